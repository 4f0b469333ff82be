// Only these definitions may live in this file: a test build of the program links its own copy
// of them ahead of the updater library, which then never pulls this one in.
#include "updater/release_win.h"

#ifndef QUORVEL_MANIFEST_URL
#error "QUORVEL_MANIFEST_URL must name the release manifest"
#endif
#ifndef QUORVEL_CURRENT_VERSION
#error "QUORVEL_CURRENT_VERSION must name this build's version"
#endif
#ifndef QUORVEL_UPDATE_KEYS
#error "QUORVEL_UPDATE_KEYS must name the keys that sign the manifest"
#endif

namespace updater {

const wchar_t* ManifestUrl() {
    return L"" QUORVEL_MANIFEST_URL;
}

const char* CurrentVersion() {
    return QUORVEL_CURRENT_VERSION;
}

const char* UpdateKeys() {
    return QUORVEL_UPDATE_KEYS;
}

}  // namespace updater
