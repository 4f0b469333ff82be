// Window captures on Windows: the screen under a window copied into a kept 32-bit bitmap, written
// as the frame file and offered on the clipboard.
//
// The frame file is opened with read and delete sharing, so that a viewer may keep it open.
//
// The clipboard gets every frame by delayed rendering: each capture makes Quorvel's clipboard
// window the owner of a bitmap that is drawn from the kept frame only when a program asks for it.
// Handing over a full frame costs ~45 ms under Wine (it is copied through the server) and the
// bite watch captures many times a second; a promise costs well under a millisecond. Whoever
// pastes gets the last frame, as if it had been handed over.
#pragma once

#include <string>

#include "platform/platform.h"

namespace win {

// Copies the screen under the window's outer rectangle, writes it to `path` and, when asked, puts
// it on the clipboard. An empty rectangle or a failed copy leaves file and clipboard as they were
// and is reported as not written; so is a file that could not be opened or written whole.
platform::CaptureResult CaptureWindowToFile(platform::WindowHandle window,
                                            const std::wstring& path,
                                            bool offerOnClipboard);

// The capture's three steps, which the call above makes in this order (apart for measuring them):
// copy the screen under the window into the kept frame (false when nothing was copied), write the
// kept frame to a file, and put it on the clipboard (promised when Quorvel's clipboard window
// exists, handed over at once otherwise).
bool CopyWindowToFrame(platform::WindowHandle window);
platform::CaptureResult WriteFrameFile(const std::wstring& path);
void OfferFrameOnClipboard();

// Puts the frame that the clipboard was promised on it for real, so that it stays there when the
// process ends (a promise dies with its owner). Does nothing when another program has put
// something on the clipboard since.
void SettleClipboard();

}  // namespace win
