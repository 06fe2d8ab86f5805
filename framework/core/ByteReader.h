#pragma once
// Little-endian reader over a (pointer, size) span, used by every file-format
// reader. It never reads past the end: an overrun sets a sticky failure flag,
// yields zeros, and leaves the position at the end.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pmk {

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const void* data, size_t size) : data_(static_cast<const uint8_t*>(data)), size_(data ? size : 0) {}

    uint8_t U8() {
        uint8_t v[1];
        return Take(v, 1) ? v[0] : 0;
    }
    uint16_t U16() {
        uint8_t v[2];
        return Take(v, 2) ? static_cast<uint16_t>(v[0] | v[1] << 8) : 0;
    }
    uint32_t U32() {
        uint8_t v[4];
        return Take(v, 4) ? static_cast<uint32_t>(v[0]) | static_cast<uint32_t>(v[1]) << 8 |
                                static_cast<uint32_t>(v[2]) << 16 | static_cast<uint32_t>(v[3]) << 24
                          : 0;
    }
    uint64_t U64() {
        uint64_t lo = U32();
        uint64_t hi = U32();
        return lo | hi << 32;
    }
    int8_t I8() { return static_cast<int8_t>(U8()); }
    int16_t I16() { return static_cast<int16_t>(U16()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }

    // Copies n bytes; on overrun copies nothing and zero-fills the destination.
    bool Bytes(void* out, size_t n) {
        if (Take(out, n)) return true;
        if (out && n) std::memset(out, 0, n);
        return false;
    }
    // A pointer to the next n bytes inside the span, or null on overrun.
    const uint8_t* Span(size_t n) {
        if (!Has(n)) {
            Fail();
            return nullptr;
        }
        const uint8_t* p = data_ + pos_;
        pos_ += n;
        return p;
    }
    bool Skip(size_t n) { return Span(n) != nullptr || n == 0; }
    bool Seek(size_t pos) {
        if (pos > size_) {
            Fail();
            return false;
        }
        pos_ = pos;
        return true;
    }

    bool Has(size_t n) const { return n <= size_ - pos_; }
    size_t Position() const { return pos_; }
    size_t Size() const { return size_; }
    size_t Remaining() const { return size_ - pos_; }
    const uint8_t* Data() const { return data_; }
    // False once any read ran past the end.
    bool Ok() const { return ok_; }

private:
    bool Take(void* out, size_t n) {
        if (!Has(n)) {
            Fail();
            return false;
        }
        if (n) std::memcpy(out, data_ + pos_, n);
        pos_ += n;
        return true;
    }
    void Fail() {
        ok_ = false;
        pos_ = size_;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
    bool ok_ = true;
};

}  // namespace pmk
