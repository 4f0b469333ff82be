// The whisper alert: every frame the session captures anyway is also searched for chat text in the
// game's default whisper colour, and a rise in how much of it shows means a whisper came in.
#pragma once

#include <optional>

#include "bmp/bmp.h"

namespace fishing {

// The game's default colour of whispers in the chat. A colour the player changed in the game's
// chat settings is not seen.
inline constexpr int kWhisperRed = 255;
inline constexpr int kWhisperGreen = 128;
inline constexpr int kWhisperBlue = 255;

// Pixels of the whisper colour one frame must show more than the frame before it for a whisper to
// have come in. A chat line starts with the sender's name in brackets and " whispers: ", about 17
// letters before the message, and every letter shows dozens of pixels of its exact colour (the
// practice pond's smallest letter 28, its whisper line 1,024); a few stray pixels of that colour
// elsewhere in the game's world (a spell's edge, a name plate) stay under it.
inline constexpr int kWhisperRise = 20;

inline constexpr char kWhisperLine[] = "A whisper came in.\n";

// Pixels of exactly the whisper colour in `frame`, outside the bite watch's square around the
// pointer at (pointerX, pointerY), in window coordinates.
int CountWhisperPixels(const BMP& frame, int pointerX, int pointerY);

// Tells, frame after frame of one session, when a whisper came in: once per whisper, however many
// frames show it. The session's first frame only sets the count: what shows when the session starts
// was there before it.
class WhisperWatch {
  public:
    // The count of the session's next whole frame; true when a whisper came in with it.
    bool NewWhisper(int count);

  private:
    std::optional<int> previous_;
};

}  // namespace fishing
