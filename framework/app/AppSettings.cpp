/*
 * Sets the defaults of the settings records and reads the application texts from a length-prefixed
 * byte block. Constructors fill the packed bytes first, so loading a shorter block later leaves
 * the remaining defaults in place.
 */
#include "framework/app/AppSettings.h"

#include <cstring>

namespace pmk {

WindowSettings::WindowSettings() {
    SetWidth(640);
    SetHeight(480);
    SetStyle(0x00CA0000);
    SetSingleInstance(1);
    SetScreenModesOffered(2);
    SetSaveFolderKind(1);
    SetFullScreenMenuKind(1);
}

size_t WindowSettings::Load(const uint8_t* data, size_t size) {
    uint16_t width = Width();
    uint16_t height = Height();
    size_t used = PackedRecord<23>::Load(data, size);
    if (Width() == 0) SetWidth(width);
    if (Height() == 0) SetHeight(height);
    return used;
}

EngineSettings::EngineSettings() {
    // The other 45 of the 72 bytes stay zero from the array's own initialiser.
    const uint8_t defaults[27] = {0, 1, 1, 1, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 2, 1, 1, 0, 1, 2, 1, 1, 0, 0, 0};
    std::memcpy(bytes_.data(), defaults, sizeof defaults);
}

ScreenState::ScreenState() {
    SetU8(1, 3);
    SetI32(2, -1);
    SetI32(6, -1);
    SetU8(10, 1);
}

void ApplicationInfo::SetDefaults() {
    appName = "PMK DX Application";
    productTitle = "Pellmark DX";
    rightsNotice = "Copyright (C) Pellmark developers. All rights reserved.";
    webPage = "http://";
    saveFolderName.clear();
    hasSaveFolderName = false;
}

namespace {

bool ParseAppInfo(const uint8_t* data, size_t size, ApplicationInfo* info) {
    if (!data || size < 3) return false;
    info->versionMajor = data[0];
    info->versionMinor = data[1];
    info->versionRevision = data[2];
    size_t at = 3;
    std::string* texts[] = {&info->appName, &info->productTitle, &info->rightsNotice, &info->webPage,
                            &info->saveFolderName};
    for (int i = 0; i < 5; ++i) {
        if (at >= size) return false;
        const size_t n = data[at++];
        // Since at never passes size here, the subtraction cannot wrap; a length of 9 with 4 bytes
        // left fails.
        if (n > size - at) return false;
        // Bytes from the first NUL on are dropped; without one the whole text is kept.
        std::string s(reinterpret_cast<const char*>(data + at), n);
        at += n;
        *texts[i] = s.substr(0, s.find('\0'));
        if (i == 4) info->hasSaveFolderName = n != 0;
    }
    return true;
}

}  // namespace

bool ReadAppInfo(const uint8_t* data, size_t size, ApplicationInfo* info) {
    // Parsing into a local keeps a failure from leaving info partly overwritten.
    ApplicationInfo read;
    const bool ok = ParseAppInfo(data, size, &read);
    *info = ok ? std::move(read) : ApplicationInfo();
    return ok;
}

}  // namespace pmk
