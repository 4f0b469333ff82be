// The release this build of the program checks against, compiled in (see CMakeLists.txt here).
#pragma once

namespace updater {

// Address of the release manifest.
const wchar_t* ManifestUrl();

// This build's version tag, compared with the manifest's first line.
const char* CurrentVersion();

}  // namespace updater
