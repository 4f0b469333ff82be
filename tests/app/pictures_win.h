// The pictures of the player's guide (scripts/pictures.sh), run by app_e2e_tests.exe --pictures:
// the real program beside the practice pond, driven as a player drives it.
#pragma once

#include <string>

namespace e2e {

// Starts Quorvel and the pond in `folder`\work and, at each picture, writes `folder`\NAME.ready
// holding the screen rectangle to photograph ("WxH+X+Y") and waits for `folder`\NAME.done:
//   main-window      Quorvel as it opens
//   frame            the pond with the pointer resting on the bobber, as F5 captures it
//   pick-window      File > Pick Bobber Pixel... with the pointer on the indicator pixel
//   overlay          the scan-area frame over the pond
//   session          Quorvel and the pond once a session has caught a fish
// 0 when every picture was taken.
int RunPictures(const std::wstring& folder);

}  // namespace e2e
