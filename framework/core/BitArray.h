#pragma once
// A fixed-size set of bits; bit i is bit (i mod 8), least significant first,
// of byte i / 8.
#include <cstdint>
#include <memory>

namespace pmk {

class BitArray {
public:
    BitArray() = default;
    virtual ~BitArray() { Clear(); }

    // Frees the bytes; both counts become 0.
    void Clear();
    // n bits, all 0. 1 for n = 0 (the array unchanged), 2 when out of memory (left empty).
    int Resize(uint32_t n);
    // Copies count bytes in; 1 without storage, without source or for count > ByteCount.
    // Bits past the bit count may become set this way and are then counted.
    int CopyBytes(const void* source, uint32_t count);
    // 1 without storage, 2 when i is not below the bit count.
    int Set(uint32_t i, bool value);
    bool Test(uint32_t i) const;
    // Set bits in all bytes.
    int CountSet() const;
    // True when every one of the bit-count bits is 1; false without storage.
    bool AllSet() const;

    uint32_t BitCount() const { return bitCount_; }
    uint32_t ByteCount() const { return byteCount_; }
    const uint8_t* Bytes() const { return bytes_.get(); }

private:
    uint32_t bitCount_ = 0;
    uint32_t byteCount_ = 0;
    std::unique_ptr<uint8_t[]> bytes_;
};

}  // namespace pmk
