#pragma once
// The settings records of the application: packed little-endian byte records
// read by offset, exactly as the files store them. The game layer fills them
// from its files before start-up reads them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace pmk {

// A packed record of N bytes with typed little-endian access by offset.
template <size_t N>
class PackedRecord {
public:
    static constexpr size_t kSize = N;

    uint8_t U8(size_t at) const { return bytes_[at]; }
    uint16_t U16(size_t at) const { return static_cast<uint16_t>(bytes_[at] | bytes_[at + 1] << 8); }
    uint32_t U32(size_t at) const {
        return static_cast<uint32_t>(bytes_[at]) | static_cast<uint32_t>(bytes_[at + 1]) << 8 |
               static_cast<uint32_t>(bytes_[at + 2]) << 16 | static_cast<uint32_t>(bytes_[at + 3]) << 24;
    }
    int32_t I32(size_t at) const { return static_cast<int32_t>(U32(at)); }
    void SetU8(size_t at, uint8_t v) { bytes_[at] = v; }
    void SetU16(size_t at, uint16_t v) {
        bytes_[at] = static_cast<uint8_t>(v);
        bytes_[at + 1] = static_cast<uint8_t>(v >> 8);
    }
    void SetU32(size_t at, uint32_t v) {
        for (size_t i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    void SetI32(size_t at, int32_t v) { SetU32(at, static_cast<uint32_t>(v)); }

    // Reads "a 16-bit length, then that many bytes" from data: at most the
    // record's size is copied over its start and the rest of the block is
    // skipped. Returns the bytes the block takes in data (0 when even the
    // length is missing); a block cut short copies what is there.
    size_t Load(const uint8_t* data, size_t size) {
        if (!data || size < 2) return 0;
        const size_t length = static_cast<size_t>(data[0] | data[1] << 8);
        const size_t block = length < size - 2 ? length : size - 2;
        // The stored length may exceed the record: never copy past it.
        std::memcpy(bytes_.data(), data + 2, block < N ? block : N);
        return 2 + block;
    }

    const std::array<uint8_t, N>& Bytes() const { return bytes_; }
    // The record in place, for the natives that read and write it by offset.
    uint8_t* Data() { return bytes_.data(); }

protected:
    std::array<uint8_t, N> bytes_{};
};

class WindowSettings : public PackedRecord<23> {
public:
    WindowSettings();
    // As PackedRecord::Load; a logical size of 0 keeps the default.
    size_t Load(const uint8_t* data, size_t size);

    uint16_t Width() const { return U16(0); }
    uint16_t Height() const { return U16(2); }
    uint32_t Style() const { return U32(4); }
    uint32_t ExStyle() const { return U32(8); }
    uint16_t IconId() const { return U16(12); }
    uint16_t MenuId() const { return U16(14); }
    uint16_t AcceleratorId() const { return U16(16); }
    uint8_t SingleInstance() const { return U8(18); }
    uint8_t ScreenModesOffered() const { return U8(19); }  // 0 window only, 1 full screen only, 2 both
    uint8_t AllowCdStart() const { return U8(20); }
    uint8_t SaveFolderKind() const { return U8(21); }
    uint8_t FullScreenMenuKind() const { return U8(22); }

    void SetWidth(uint16_t v) { SetU16(0, v); }
    void SetHeight(uint16_t v) { SetU16(2, v); }
    void SetStyle(uint32_t v) { SetU32(4, v); }
    void SetIconId(uint16_t v) { SetU16(12, v); }
    void SetMenuId(uint16_t v) { SetU16(14, v); }
    void SetAcceleratorId(uint16_t v) { SetU16(16, v); }
    void SetSingleInstance(uint8_t v) { SetU8(18, v); }
    void SetScreenModesOffered(uint8_t v) { SetU8(19, v); }
    void SetSaveFolderKind(uint8_t v) { SetU8(21, v); }
    void SetFullScreenMenuKind(uint8_t v) { SetU8(22, v); }
};

class EngineSettings : public PackedRecord<72> {
public:
    EngineSettings();
    uint8_t RunMode() const { return U8(0); }
    uint8_t AllowCmov() const { return U8(1); }
    uint8_t AllowMmx() const { return U8(2); }
    uint8_t AllowSse() const { return U8(3); }
    uint8_t AllowSse2() const { return U8(4); }
    uint8_t ScreenCanvas() const { return U8(5); }
    uint8_t LogDirect3DCaps() const { return U8(10); }
    uint8_t ZBuffer() const { return U8(11); }
    uint8_t TripleBuffer() const { return U8(12); }
    uint8_t GiveModeBackOnDeactivate() const { return U8(13); }
    uint8_t WriteStartupLog() const { return U8(14); }
    uint8_t LogCpuClock() const { return U8(15); }
    uint8_t InputKind() const { return U8(16); }
    uint8_t Joystick() const { return U8(17); }
    uint8_t SoftwareSoundBuffers() const { return U8(18); }
    uint8_t SoundGlobalFocus() const { return U8(20); }
    // The sound side's second option: the stream-preload default.
    uint8_t SoundOption2() const { return U8(22); }
    uint8_t CanvasOption() const { return U8(23); }
    uint8_t ScreenSaverOff() const { return U8(24); }
    uint8_t PowerSavingOff() const { return U8(25); }
    uint8_t KeepAwake() const { return U8(26); }

    void SetRunMode(uint8_t v) { SetU8(0, v); }
    void SetInputKind(uint8_t v) { SetU8(16, v); }
};

class ScreenState : public PackedRecord<14> {
public:
    ScreenState();
    uint8_t Mode() const { return U8(0); }  // 0 not chosen, 1 full screen, 2 window
    uint8_t FullScreenDepth() const { return U8(1); }
    int32_t WindowLeft() const { return I32(2); }
    int32_t WindowTop() const { return I32(6); }
    uint8_t KeepCursor() const { return U8(10); }
    uint16_t MenuShowDelay() const { return U16(11); }
    uint8_t GameByte13() const { return U8(13); }
    void SetMode(uint8_t m) { SetU8(0, m); }
    void SetFullScreenDepth(uint8_t d) { SetU8(1, d); }
    void SetWindowPosition(int32_t left, int32_t top) {
        SetI32(2, left);
        SetI32(6, top);
    }
};

// Held in memory only; texts are Shift-JIS.
struct ApplicationInfo {
    uint8_t versionMajor = 1;
    uint8_t versionMinor = 0;
    uint8_t versionRevision = 0;
    std::string appName;
    std::string productTitle;
    std::string rightsNotice;
    std::string webPage;
    std::string saveFolderName;
    bool hasSaveFolderName = false;

    ApplicationInfo() { SetDefaults(); }
    // The four default texts; no save-folder name.
    void SetDefaults();
};

// Reads the application information file: three version bytes, then five
// texts, each a byte length (NUL included) and the bytes. A file cut short
// leaves info at the defaults, never half read, and answers false.
bool ReadAppInfo(const uint8_t* data, size_t size, ApplicationInfo* info);

}  // namespace pmk
