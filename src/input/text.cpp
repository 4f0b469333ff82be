// Text typed as single key presses, and the login and character-selection sequences built on it.
#include <array>
#include <iostream>
#include <string>
#include <utility>

#include "input/input.h"

namespace {

// Window offsets of the rows of the game's character list, first to tenth character.
constexpr int kCharacterRowX = 901;
constexpr std::array<int, 10> kCharacterRowY = {110, 170, 220, 280, 335, 390, 440, 490, 540, 610};

constexpr std::uint16_t kTabKey = 9;
constexpr std::uint16_t kEnterKey = 13;

// Upper case of the default locale: only a to z change.
char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

void SendText(std::string text, platform::WindowHandle hwnd) {
    for (const char c : text) {
        // The character code is the virtual-key code. Codes from 128 up name no key at all, so
        // such characters are left out rather than sent as some unrelated key.
        if (static_cast<unsigned char>(c) >= 128)
            continue;
        PressKey(static_cast<std::uint16_t>(UpperAscii(c)), 0, hwnd);
    }
}

void CharacterSelect(std::int32_t characterNumber, platform::WindowHandle hwnd) {
    if (characterNumber >= 1 && characterNumber <= static_cast<std::int32_t>(kCharacterRowY.size())) {
        MoveMouse(kCharacterRowX, kCharacterRowY[static_cast<size_t>(characterNumber - 1)], ClickMode::Left, hwnd);
        PressKey(kEnterKey, 0, hwnd);
    }
    // Park the pointer at the window's corner, out of the way.
    MoveMouse(0, 0, ClickMode::None, hwnd);
}

void Login(std::string username, std::string password, std::int32_t charList, platform::WindowHandle hwnd) {
    std::cout << "Logging in..." << std::endl;
    SendText(std::move(username), hwnd);
    PressKey(kTabKey, 0, hwnd);
    SendText(std::move(password), hwnd);
    PressKey(kEnterKey, 0, hwnd);
    platform::RunCommand("CLS");
    std::cout << "Selecting Character Number (" << charList << ")..." << std::endl;
    platform::Sleep(5000);
    CharacterSelect(charList, hwnd);
}
