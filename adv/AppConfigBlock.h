#pragma once
// The 192-byte settings block of APP_CFG.DAT (after its 32-bit length word),
// kept in the application object; natives 8 and 9 read and write its fields
// by offset. Words are 32-bit little-endian.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pmk {

class AppConfigBlock {
public:
    static constexpr size_t kSize = 192;

    // The values the application sets before the file is read.
    AppConfigBlock() { SetDefaults(); }
    void SetDefaults();

    // The file: the length word, then the block. False (the block unchanged)
    // unless the word says 192 and the block is whole.
    bool Load(const uint8_t* data, size_t size);
    std::vector<uint8_t> File() const;

    uint8_t Byte(size_t offset) const { return offset < kSize ? bytes_[offset] : 0; }
    void SetByte(size_t offset, uint8_t v) {
        if (offset < kSize) bytes_[offset] = v;
    }
    int32_t Word(size_t offset) const;
    void SetWord(size_t offset, int32_t v);
    const uint8_t* Bytes() const { return bytes_.data(); }

    // The keyboard keys (114-129) and joystick buttons (133-148) of action buttons 4-19.
    static constexpr size_t kKeyboardKeys = 114;
    static constexpr size_t kJoystickButtons = 133;

private:
    std::array<uint8_t, kSize> bytes_{};
};

}  // namespace pmk
