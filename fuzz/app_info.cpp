// The application information file as a game folder holds it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/app/AppSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<uint8_t> exact(data, data + size);
    pmk::ApplicationInfo info;
    info.appName = "from before";
    if (pmk::ReadAppInfo(exact.data(), exact.size(), &info)) return 0;
    // A refused file leaves the defaults: a failure box never shows a half-read name.
    const pmk::ApplicationInfo defaults;
    if (info.appName != defaults.appName || info.productTitle != defaults.productTitle ||
        info.rightsNotice != defaults.rightsNotice || info.webPage != defaults.webPage ||
        !info.saveFolderName.empty() || info.hasSaveFolderName || info.versionMajor != defaults.versionMajor ||
        info.versionMinor != defaults.versionMinor || info.versionRevision != defaults.versionRevision)
        __builtin_trap();
    return 0;
}
