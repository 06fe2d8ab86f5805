#pragma once
// The game's settings records: the 192-byte application configuration of
// APP_CFG.DAT, the 17 bytes of the game's user options in USER.CFG, their
// defaults, and the (group, index) keys through which scripts reach single
// fields. Records are packed little-endian, byte for byte as the files hold them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "framework/app/AppSettings.h"

namespace pmk {

// One scripts' key of AppConfig: where the field lies and how wide it is
// (1 byte, 4 a word, 32 the font face text).
struct AppConfigKey {
    uint8_t group;
    uint8_t index;
    uint16_t offset;
    uint8_t width;
};

class AppConfig : public PackedRecord<192> {
public:
    AppConfig() { SetDefaults(); }
    void SetDefaults();

    // APP_CFG.DAT: a u32 length, then that many bytes over the record's
    // start. A length past the end of the data copies what is there; one
    // beyond the record copies the record's size. False when even the
    // length word is missing (the record is then unchanged).
    bool Load(const uint8_t* data, size_t size);
    std::vector<uint8_t> File() const;

    uint8_t Byte(size_t offset) const { return offset < kSize ? bytes_[offset] : 0; }
    void SetByte(size_t offset, uint8_t v) {
        if (offset < kSize) bytes_[offset] = v;
    }
    int32_t Word(size_t offset) const { return offset + 4 <= kSize ? I32(offset) : 0; }
    void SetWord(size_t offset, int32_t v) {
        if (offset + 4 <= kSize) SetI32(offset, v);
    }
    uint8_t* Data() { return bytes_.data(); }
    const uint8_t* Bytes() const { return bytes_.data(); }

    // The scripts' keys. Reading: the field's value, the address of the face
    // text for (2, 0), 0 for an unknown key or (0, 7). Writing: 0, 1 for
    // (0, 7) (nothing changes), -1 for an unknown key; bytes take the low
    // byte, the face takes at most 31 bytes of text.
    intptr_t ReadKey(int32_t group, int32_t index) const;
    int32_t WriteKey(int32_t group, int32_t index, intptr_t value);
    // The key's entry, null for an unknown key or one without a field.
    static const AppConfigKey* FindKey(int32_t group, int32_t index);
    static const std::vector<AppConfigKey>& Keys();

    // Offsets other code reads by name.
    static constexpr size_t kKeyboardKeys = 114;     // input buttons 4-19
    static constexpr size_t kJoystickButtons = 133;  // input buttons 4-19
    static constexpr size_t kFontFace = 36;
    static constexpr size_t kSoundEnabled = 81, kBgmEnabled = 82, kKind1Enabled = 83, kKind2Enabled = 84,
                            kVoiceEnabled = 85;
    static constexpr size_t kMasterVolume = 88, kBgmVolume = 92, kKind1Volume = 96, kKind2Volume = 100,
                            kVoiceVolume = 104;
    static constexpr size_t kUseJoystickButtons = 132;
    static constexpr size_t kFullScreenChangesResolution = 154;
    static constexpr size_t kResolutionChangeKind = 156;
    static constexpr size_t kMonitorIndex = 157;  // 0 the monitor holding the window, n the n-th listed
    static constexpr size_t kStartWindowed = 158;
    static constexpr size_t kSaveWindowPosition = 159;
    static constexpr size_t kScalingDrawMethod = 160, kScalingMethodAlways = 161, kPowerOfTwoTextures = 162,
                            kBilinearFilter = 163, kVramCopyThroughDc = 164;
};

// USER.CFG's third block.
class GameUserOptions : public PackedRecord<17> {
public:
    GameUserOptions();
    uint8_t UseScriptCompiler() const { return U8(0); }
    uint8_t VsyncMode() const { return U8(1); }
    uint8_t PrecisePacing() const { return U8(2); }
    uint8_t VsyncMethod() const { return U8(3); }
    uint8_t DispatchMouseMoves() const { return U8(4); }
    uint8_t FrameSkip() const { return U8(5); }
    uint8_t WarnNoSound() const { return U8(6); }
    uint8_t MoviesAvailable() const { return U8(7); }
    uint8_t MovieOpenFlag() const { return U8(8); }
    uint8_t SystemOption5() const { return U8(9); }
    uint8_t ImageCacheSize() const { return U8(10); }
    uint16_t GlyphCacheLimit() const { return U16(11); }
    uint8_t AllowScriptVsync() const { return U8(13); }
    uint8_t LayerDrawOptionA() const { return U8(14); }
    uint8_t NoPriorityChanges() const { return U8(15); }
    uint8_t LayerDrawOptionB() const { return U8(16); }
    void SetVsyncMode(uint8_t v) { SetU8(1, v); }
    void SetPrecisePacing(uint8_t v) { SetU8(2, v); }
    void SetFrameSkip(uint8_t v) { SetU8(5, v); }
    void SetWarnNoSound(uint8_t v) { SetU8(6, v); }
    void SetMoviesAvailable(uint8_t v) { SetU8(7, v); }
    void SetSystemOption5(uint8_t v) { SetU8(9, v); }
    void SetGlyphCacheLimit(uint16_t v) { SetU16(11, v); }
    void SetNoPriorityChanges(uint8_t v) { SetU8(15, v); }
};

// USER.CFG: the three records of the user's settings and the chosen save folder.
struct UserConfigRecords {
    EngineSettings* framework;
    ScreenState* placement;
    GameUserOptions* game;
    std::string* customSaveFolder;  // empty: none
};
// Reads the four blocks in order, each by its own length word: blocks the
// data ends before keep their defaults; surplus bytes beyond a record are
// skipped; the folder text ends at its first NUL or at its block's end.
// False, with every record untouched, for a damaged file: a length word that
// runs past the end of the data.
bool ReadUserConfig(const uint8_t* data, size_t size, const UserConfigRecords& records);
std::vector<uint8_t> UserConfigFile(const UserConfigRecords& records);

// The cache budget passed for the stored size: -1 automatic, 0 off, else (n - 1) * 4 megabytes.
int32_t ImageCacheBudget(uint8_t stored);

}  // namespace pmk
