#pragma once
// Little-endian fields read in order from a stream, for formats read without
// loading the file whole. Each read says whether every byte came; the caller
// compares counts with Remaining before it allocates by them.
#include <cstdint>

#include "framework/core/ByteReader.h"
#include "framework/core/StreamBase.h"

namespace pmk {

class StreamReader {
public:
    explicit StreamReader(StreamBase& stream) : stream_(stream) {}

    bool Bytes(void* out, uint32_t n) { return n == 0 || stream_.Read(out, n) == n; }
    bool U16(uint16_t& v) { return Field(v); }
    bool U32(uint32_t& v) { return Field(v); }
    bool I16(int16_t& v) { return Field(v); }
    bool I32(int32_t& v) { return Field(v); }
    // Forward by n; false when that passes the end.
    bool Skip(uint32_t n) {
        if (n > Remaining()) return false;
        return SeekTo(Position() + n);
    }
    bool SeekTo(uint32_t offset) { return stream_.Seek(offset) == 0 && stream_.Tell() == offset; }
    uint32_t Position() { return stream_.Tell(); }
    uint32_t Size() { return stream_.GetSize(); }
    uint32_t Remaining() {
        const uint32_t size = stream_.GetSize(), at = stream_.Tell();
        return at < size ? size - at : 0;
    }

private:
    template <typename T>
    bool Field(T& v) {
        uint8_t bytes[sizeof(T)];
        if (stream_.Read(bytes, sizeof bytes) != sizeof bytes) {
            v = 0;
            return false;
        }
        ByteReader r(bytes, sizeof bytes);
        if constexpr (sizeof(T) == 2) {
            v = static_cast<T>(r.U16());
        } else {
            v = static_cast<T>(r.U32());
        }
        return true;
    }
    StreamBase& stream_;
};

}  // namespace pmk
