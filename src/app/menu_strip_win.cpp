/*
 * Draws a row of text items, tracks which one the mouse is over, and runs the popup menu of the
 * one clicked. Painting, hit testing and the popup's position share the item rectangles that
 * LayOutItems computes, so it has to run again when an item, the font or the strip's size changes.
 * The highlighted index and the open flag decide how an item is drawn, and while a menu is open
 * mouse movement leaves both alone.
 */
#include "app/menu_strip_win.h"

namespace app {
namespace {

constexpr int kItemPadding = 6;  // on each side of an item's text
constexpr int kItemTop = 2;
constexpr int kStripStart = 2;

// The casts to short keep the sign: a coordinate word of 0xFFFF means -1, not 65535.
POINT PointOf(LPARAM lParam) {
    return {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}

}  // namespace

bool MenuStrip::Create(HWND parent, const RECT& bounds, UINT_PTR id) {
    Class stripClass;
    stripClass.name = kClassName;
    Placement placement;
    placement.style = WS_CHILD | WS_VISIBLE;
    placement.at = {bounds.left, bounds.top};
    placement.size = {bounds.right - bounds.left, bounds.bottom - bounds.top};
    placement.parent = parent;
    placement.id = id;
    return Window::Create(stripClass, L"", placement);
}

void MenuStrip::AddItem(const wchar_t* text, win::Menu menu) {
    items_.push_back({text, std::move(menu), {}});
    LayOutItems();
    InvalidateRect(Handle(), nullptr, TRUE);
}

// Places items left to right with no gaps. With a first text 30 pixels wide, its item spans 2 to
// 44 (30 plus 6 on each side) and the next starts at 44. PtInRect excludes the right edge, so x =
// 44 belongs to the second item alone.
void MenuStrip::LayOutItems() {
    if (!Handle())
        return;
    RECT client{};
    GetClientRect(Handle(), &client);
    win::WindowDc dc(Handle());
    win::SelectGuard font(dc.get(), font_);
    int x = kStripStart;
    for (Item& item : items_) {
        SIZE extent{};
        GetTextExtentPoint32W(dc.get(), item.text.c_str(), static_cast<int>(item.text.size()), &extent);
        item.bounds = {x, kItemTop, x + extent.cx + 2 * kItemPadding, client.bottom - kItemTop};
        x = item.bounds.right;
    }
}

int MenuStrip::ItemAt(POINT point) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (PtInRect(&items_[i].bounds, point))
            return static_cast<int>(i);
    }
    return -1;
}

void MenuStrip::Paint() {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(Handle(), &paint);
    RECT client{};
    GetClientRect(Handle(), &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DLIGHT));  // ControlLight
    win::SelectGuard font(dc, font_);
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        RECT r = item.bounds;
        if (static_cast<int>(i) == highlighted_) {
            FillRect(dc, &r, GetSysColorBrush(open_ ? COLOR_3DSHADOW : COLOR_3DHILIGHT));
            FrameRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
        // DT_NOPREFIX draws an ampersand as itself, in agreement with GetTextExtentPoint32W, which
        // counts it in the width.
        DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    EndPaint(Handle(), &paint);
}

void MenuStrip::Highlight(int index) {
    if (highlighted_ == index)
        return;
    highlighted_ = index;
    InvalidateRect(Handle(), nullptr, TRUE);
}

void MenuStrip::OpenItem(int index) {
    const Item& item = items_[static_cast<std::size_t>(index)];
    POINT corner{item.bounds.left, item.bounds.bottom};
    ClientToScreen(Handle(), &corner);
    open_ = true;
    Highlight(index);
    // Needed even after Highlight, which returns early when the mouse had already highlighted this
    // item; the open colour would not show otherwise.
    InvalidateRect(Handle(), nullptr, TRUE);
    UpdateWindow(Handle());
    // The chosen command goes to the top-level window, as a menu bar's commands do.
    const HWND owner = GetAncestor(Handle(), GA_ROOT);
    // Blocks until the menu closes. TPM_RETURNCMD makes it return the chosen id, or 0 when the
    // user cancels.
    const UINT command = static_cast<UINT>(TrackPopupMenu(
        item.menu.get(), TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, corner.x, corner.y, 0, owner, nullptr));
    open_ = false;
    Highlight(-1);
    InvalidateRect(Handle(), nullptr, TRUE);
    // Posted, not sent, so the command runs after this click's handler has returned.
    if (command != 0)
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

LRESULT MenuStrip::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SETFONT:
            font_ = reinterpret_cast<HFONT>(wParam);
            LayOutItems();
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        case WM_SIZE:
            LayOutItems();
            break;
        // Paint fills the whole client area, so erasing first would only add flicker.
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            Paint();
            return 0;
        case WM_MOUSEMOVE:
            if (!open_) {
                // A leave request is used up once WM_MOUSELEAVE arrives, so moves renew it.
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, Handle(), 0};
                TrackMouseEvent(&track);
                Highlight(ItemAt(PointOf(lParam)));
            }
            return 0;
        case WM_MOUSELEAVE:
            if (!open_)
                Highlight(-1);
            return 0;
        case WM_LBUTTONDOWN: {
            const int index = ItemAt(PointOf(lParam));
            if (index >= 0)
                OpenItem(index);
            return 0;
        }
        default:
            break;
    }
    return DefaultHandling(message, wParam, lParam);
}

}  // namespace app
