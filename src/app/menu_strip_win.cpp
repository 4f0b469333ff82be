#include "app/menu_strip_win.h"

#include <string>
#include <vector>

#include "platform/win32/win_handles.h"

namespace app {
namespace {

constexpr int kItemPadding = 6;  // on each side of an item's text
constexpr int kItemTop = 2;
constexpr int kStripStart = 2;

struct Item {
    std::wstring text;
    HMENU menu = nullptr;
    RECT bounds{};
};

struct Strip {
    std::vector<Item> items;
    int highlighted = -1;
    bool open = false;
};

Strip* StripOf(HWND window) {
    return reinterpret_cast<Strip*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void LayOut(HWND window, Strip& strip) {
    RECT client{};
    GetClientRect(window, &client);
    win::WindowDc dc(window);
    win::SelectGuard font(dc.get(), reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    int x = kStripStart;
    for (Item& item : strip.items) {
        SIZE extent{};
        GetTextExtentPoint32W(dc.get(), item.text.c_str(), static_cast<int>(item.text.size()), &extent);
        item.bounds = {x, kItemTop, x + extent.cx + 2 * kItemPadding, client.bottom - kItemTop};
        x = item.bounds.right;
    }
}

int ItemAt(const Strip& strip, POINT point) {
    for (std::size_t i = 0; i < strip.items.size(); ++i) {
        if (PtInRect(&strip.items[i].bounds, point))
            return static_cast<int>(i);
    }
    return -1;
}

void Paint(HWND window, const Strip& strip) {
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    RECT client{};
    GetClientRect(window, &client);
    FillRect(dc, &client, GetSysColorBrush(COLOR_3DLIGHT));  // ControlLight
    win::SelectGuard font(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(window, WM_GETFONT, 0, 0)));
    SetBkMode(dc, TRANSPARENT);
    for (std::size_t i = 0; i < strip.items.size(); ++i) {
        const Item& item = strip.items[i];
        RECT r = item.bounds;
        if (static_cast<int>(i) == strip.highlighted) {
            FillRect(dc, &r, GetSysColorBrush(strip.open ? COLOR_3DSHADOW : COLOR_3DHILIGHT));
            FrameRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        SetTextColor(dc, GetSysColor(COLOR_MENUTEXT));
        DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &r,
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    EndPaint(window, &paint);
}

void Highlight(HWND window, Strip& strip, int index) {
    if (strip.highlighted == index)
        return;
    strip.highlighted = index;
    InvalidateRect(window, nullptr, TRUE);
}

void OpenItem(HWND window, Strip& strip, int index) {
    Item& item = strip.items[static_cast<std::size_t>(index)];
    POINT corner{item.bounds.left, item.bounds.bottom};
    ClientToScreen(window, &corner);
    strip.open = true;
    Highlight(window, strip, index);
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
    // The chosen command goes to the top-level window, as a menu bar's commands do.
    const HWND owner = GetAncestor(window, GA_ROOT);
    const UINT command = static_cast<UINT>(
        TrackPopupMenu(item.menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RETURNCMD, corner.x, corner.y, 0, owner, nullptr));
    strip.open = false;
    Highlight(window, strip, -1);
    InvalidateRect(window, nullptr, TRUE);
    if (command != 0)
        PostMessageW(owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
}

LRESULT CALLBACK StripProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Strip* strip = StripOf(window);
    switch (message) {
        case WM_NCCREATE:
            SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(new Strip));
            break;
        case WM_NCDESTROY:
            delete strip;
            SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            RemovePropW(window, L"Quorvel.Font");
            break;
        case WM_SETFONT:
            SetPropW(window, L"Quorvel.Font", reinterpret_cast<HANDLE>(wParam));
            if (strip)
                LayOut(window, *strip);
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(GetPropW(window, L"Quorvel.Font"));
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT:
            if (strip)
                Paint(window, *strip);
            return 0;
        case WM_MOUSEMOVE:
            if (strip && !strip->open) {
                TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window, 0};
                TrackMouseEvent(&track);
                Highlight(window, *strip, ItemAt(*strip, {LOWORD(lParam), HIWORD(lParam)}));
            }
            return 0;
        case WM_MOUSELEAVE:
            if (strip && !strip->open)
                Highlight(window, *strip, -1);
            return 0;
        case WM_LBUTTONDOWN:
            if (strip) {
                const int index = ItemAt(*strip, {LOWORD(lParam), HIWORD(lParam)});
                if (index >= 0)
                    OpenItem(window, *strip, index);
            }
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

void RegisterMenuStripClass() {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = &StripProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kMenuStripClass;
    RegisterClassExW(&windowClass);
}

void AddMenuStripItem(HWND strip, const wchar_t* text, HMENU menu) {
    Strip* state = StripOf(strip);
    if (!state)
        return;
    state->items.push_back({text, menu, {}});
    LayOut(strip, *state);
    InvalidateRect(strip, nullptr, TRUE);
}

}  // namespace app
