// The version stamp of our binaries. Kept in a section of its own so that a
// program can read another program's version from its file (the desktop
// program shows the installed service's version).
#include "platform/os/FileVersion.h"

#ifndef SHOPBRIDGE_VERSION_MAJOR
#define SHOPBRIDGE_VERSION_MAJOR 0
#define SHOPBRIDGE_VERSION_MINOR 0
#define SHOPBRIDGE_VERSION_RELEASE 0
#define SHOPBRIDGE_VERSION_BUILD 0
#endif

namespace os {

namespace {

__attribute__((used, section(".shopbridge.version"))) const VersionStamp kStamp = {
    "SHOPBRIDGE-VER1",
    0xFEEF04BDu,
    {SHOPBRIDGE_VERSION_MAJOR, SHOPBRIDGE_VERSION_MINOR, SHOPBRIDGE_VERSION_RELEASE, SHOPBRIDGE_VERSION_BUILD},
    {SHOPBRIDGE_VERSION_MAJOR, SHOPBRIDGE_VERSION_MINOR, SHOPBRIDGE_VERSION_RELEASE, SHOPBRIDGE_VERSION_BUILD},
    "ShopBridge",
    "ShopBridge",
};

}  // namespace

FileVersionInfo StampToInfo(const VersionStamp& s);

const FileVersionInfo& OwnVersionInfo() {
    static const FileVersionInfo info = StampToInfo(kStamp);
    return info;
}

}  // namespace os
