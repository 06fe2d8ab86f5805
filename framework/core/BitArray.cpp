/*
 * Keeps a bit count and a byte count next to one zero-filled allocation. Resize has to succeed
 * before Set or CopyBytes can store anything. CountSet works on whole bytes, whereas AllSet stops
 * at the bit count.
 */
#include "framework/core/BitArray.h"

#include <bit>
#include <cstring>
#include <new>

namespace pmk {

void BitArray::Clear() {
    bytes_.reset();
    bitCount_ = byteCount_ = 0;
}

int BitArray::Resize(uint32_t n) {
    if (n == 0) return 1;
    Clear();
    // Rounds up to whole bytes, 12 bits taking (12 + 7) / 8 = 2. The 64-bit sum keeps counts near
    // the 32-bit limit from wrapping to a tiny size.
    uint32_t bytes = static_cast<uint32_t>((uint64_t{n} + 7) / 8);
    bytes_.reset(new (std::nothrow) uint8_t[bytes]);
    if (!bytes_) return 2;
    std::memset(bytes_.get(), 0, bytes);
    bitCount_ = n;
    byteCount_ = bytes;
    return 0;
}

int BitArray::CopyBytes(const void* source, uint32_t count) {
    if (!bytes_ || !source || count > byteCount_) return 1;
    std::memcpy(bytes_.get(), source, count);
    return 0;
}

int BitArray::Set(uint32_t i, bool value) {
    if (!bytes_) return 1;
    if (i >= bitCount_) return 2;
    auto bit = static_cast<uint8_t>(1u << (i % 8));
    if (value)
        bytes_[i / 8] |= bit;
    else
        bytes_[i / 8] &= static_cast<uint8_t>(~bit);
    return 0;
}

bool BitArray::Test(uint32_t i) const { return bytes_ && i < bitCount_ && (bytes_[i / 8] >> (i % 8) & 1); }

int BitArray::CountSet() const {
    int n = 0;
    for (uint32_t i = 0; i < byteCount_; ++i) n += std::popcount(static_cast<unsigned>(bytes_[i]));
    return n;
}

bool BitArray::AllSet() const {
    if (!bytes_) return false;
    for (uint32_t i = 0; i < bitCount_ / 8; ++i)
        if (bytes_[i] != 0xFF) return false;
    uint32_t rest = bitCount_ % 8;
    if (rest == 0) return true;
    // For 12 bits rest is 4 and the mask 0x0F, so the unused upper half of the last byte has no
    // say.
    auto mask = static_cast<uint8_t>((1u << rest) - 1);
    return (bytes_[bitCount_ / 8] & mask) == mask;
}

}  // namespace pmk
