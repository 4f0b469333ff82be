// The release this build of the program checks against, compiled in (see CMakeLists.txt here).
#pragma once

namespace updater {

// Address of the release manifest.
const wchar_t* ManifestUrl();

// This build's version tag, "v" and the project's version, compared with the manifest's first line.
const char* CurrentVersion();

// The minisign public keys (base64 lines, separated by commas) that may sign the manifest.
const char* UpdateKeys();

}  // namespace updater
