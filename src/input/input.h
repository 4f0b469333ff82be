// Keys, mouse buttons, pointer moves, text entry and the login sequence, as the game receives
// them. Every operation brings the game window to the foreground, waits a random pause and
// blocks the caller until its last event has been sent and its last pause has passed.
#pragma once

#include <cstdint>
#include <string>

#include "platform/platform.h"


// Click modes: the button action that follows a pointer move.
enum ClickMode : int {
    kClickNone = 0,
    kClickLeft = 1,
    kClickRight = 2,
    kClickDouble = 3,
    kClickLeftDown = 4,
    kClickLeftUp = 5,
};

void PressKey(std::uint16_t key, std::int32_t x, platform::WindowHandle hwnd);
void PressTwoKeys(std::uint16_t key, std::uint16_t key2, std::int32_t x, platform::WindowHandle hwnd);
void ClickMouse(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);
void DoubleClickMouse(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);
void RightClickMouse(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);
void RightClickMouseAndKey(std::int32_t x, std::int32_t y, std::int32_t z, platform::WindowHandle hwnd, std::uint16_t key);
void ClickDown(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);
void ClickUp(std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);
void MoveMouse(std::int32_t x, std::int32_t y, std::int32_t rmouse, platform::WindowHandle hwnd);

// Performs click mode `rmouse` at (x, y); any unknown mode does nothing.
void PerformClickMode(std::int32_t rmouse, std::int32_t x, std::int32_t y, platform::WindowHandle hwnd);

void SendText(std::string text, platform::WindowHandle hwnd);
void CharacterSelect(std::int32_t x, platform::WindowHandle hwnd);
void Login(std::string username, std::string password, std::int32_t charList, platform::WindowHandle hwnd);
