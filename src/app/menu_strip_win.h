// A menu bar drawn as a strip inside the client area, so that the window's other controls keep
// their client positions: each item opens its drop-down menu when clicked, and the chosen
// command reaches the top-level window as WM_COMMAND with no control.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/win_handles.h"
#include "ui/window_win.h"

namespace app {

class MenuStrip final : public ui::Window {
  public:
    static constexpr wchar_t kClassName[] = L"Quorvel.MenuStrip";

    // Creates the strip as a child of `parent` at `bounds` (client pixels); false when it fails.
    bool Create(HWND parent, const RECT& bounds, UINT_PTR id);

    // Adds an item after the existing ones that opens `menu`, which the strip then owns.
    void AddItem(const wchar_t* text, win::Menu menu);

  private:
    struct Item {
        std::wstring text;
        win::Menu menu;
        RECT bounds{};
    };

    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void LayOutItems();
    int ItemAt(POINT point) const;
    void Paint();
    void Highlight(int index);
    void OpenItem(int index);

    std::vector<Item> items_;
    HFONT font_ = nullptr;
    int highlighted_ = -1;
    bool open_ = false;
};

}  // namespace app
