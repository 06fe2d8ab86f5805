#include "resources/ArchiveEntryStream.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define PMK_UNSCRAMBLE_AVX2 1
#endif

#include "platform/core/Cpuid.h"

namespace pmk {

#if defined(PMK_UNSCRAMBLE_AVX2)
uint8_t gUnscrambleAvx2 = platform::ProcessorHasAvx2() ? 1 : 0;
#else
uint8_t gUnscrambleAvx2 = 0;
#endif

namespace {

// The two xors fall on opposite halves: each byte comes out with its halves
// swapped and xored with 0x3E, which eight bytes of a word take at once.
constexpr uint64_t kLowHalves = 0x0F0F0F0F0F0F0F0FULL;
constexpr uint64_t kMask = 0x3E3E3E3E3E3E3E3EULL;

inline uint64_t UnscrambleWord(uint64_t w) { return (((w & kLowHalves) << 4) | ((w >> 4) & kLowHalves)) ^ kMask; }

#if defined(PMK_UNSCRAMBLE_AVX2)
// The SSE2 steps below at twice the width, 128 bytes a step; the bytes past the
// last whole step are left to them. Shifts are what bound the narrower steps.
// Each vector is its own load, swap and store: kept in an array, the vectors went through the
// stack and back.
__attribute__((target("avx2"))) size_t UnscrambleAvx2(uint8_t* data, size_t count) {
    const __m256i low = _mm256_set1_epi8(0x0F), mask = _mm256_set1_epi8(0x3E);
    const auto step = [&](uint8_t* at) __attribute__((target("avx2"), always_inline)) {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(at),
                            _mm256_xor_si256(_mm256_or_si256(_mm256_slli_epi16(_mm256_and_si256(w, low), 4),
                                                             _mm256_and_si256(_mm256_srli_epi16(w, 4), low)),
                                             mask));
    };
    size_t i = 0;
    for (; i + 128 <= count; i += 128) {
        step(data + i);
        step(data + i + 32);
        step(data + i + 64);
        step(data + i + 96);
    }
    return i;
}
#endif

}  // namespace

void UnscrambleEntryBytes(uint8_t* data, size_t count) {
    size_t i = 0;
#if defined(PMK_UNSCRAMBLE_AVX2)
    if (gUnscrambleAvx2) i = UnscrambleAvx2(data, count);
#endif
#if defined(__SSE2__)
    // Sixty-four bytes a step in vector registers, which the compiler does not find on its own:
    // the byte halves swap as two 16-bit shifts whose spill into the neighbour byte is masked off.
    const __m128i low = _mm_set1_epi8(0x0F), mask = _mm_set1_epi8(0x3E);
    const auto step = [&](uint8_t* at) __attribute__((always_inline)) {
        const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(at),
                         _mm_xor_si128(_mm_or_si128(_mm_slli_epi16(_mm_and_si128(w, low), 4),
                                                    _mm_and_si128(_mm_srli_epi16(w, 4), low)),
                                       mask));
    };
    for (; i + 64 <= count; i += 64) {
        step(data + i);
        step(data + i + 16);
        step(data + i + 32);
        step(data + i + 48);
    }
#endif
    // Then four words a step, and one.
    for (; i + 32 <= count; i += 32) {
        uint64_t w[4];
        std::memcpy(w, data + i, sizeof w);
        for (uint64_t& v : w) v = UnscrambleWord(v);
        std::memcpy(data + i, w, sizeof w);
    }
    for (; i + 8 <= count; i += 8) {
        uint64_t w;
        std::memcpy(&w, data + i, 8);
        w = UnscrambleWord(w);
        std::memcpy(data + i, &w, 8);
    }
    for (; i < count; ++i) data[i] = static_cast<uint8_t>(UnscrambleWord(data[i]));
}

ArchiveEntryStream::~ArchiveEntryStream() {
    if (handle_ != platform::HFILE_ERROR) platform::CloseHandle(handle_);
}

bool ArchiveEntryStream::Setup(platform::HFILE handle, uint64_t dataOffset, uint32_t size,
                               std::unique_ptr<uint8_t[]> head, uint16_t headLength, bool scrambled) {
    if (handle_ != platform::HFILE_ERROR) platform::CloseHandle(handle_);
    handle_ = handle;
    dataOffset_ = dataOffset;
    size_ = size;
    head_ = std::move(head);
    headLength_ = head_ ? std::min<uint32_t>(headLength, size) : 0;
    scrambled_ = scrambled;
    position_ = 0;
    return PositionFile() == 0;
}

int ArchiveEntryStream::PositionFile() {
    platform::SetFileError(0);
    uint64_t pos = dataOffset_ + (position_ >= headLength_ ? position_ - headLength_ : 0);
    int32_t high = static_cast<int32_t>(pos >> 32);
    uint32_t low = platform::SetFilePointer(handle_, static_cast<int32_t>(static_cast<uint32_t>(pos)), &high,
                                            platform::FILE_BEGIN);
    return (low == platform::INVALID_SET_FILE_POINTER && platform::GetFileError() != 0) ? 1 : 0;
}

int ArchiveEntryStream::Seek(uint32_t offset) {
    MoveTo(offset);
    return PositionFile();
}

int ArchiveEntryStream::SeekRelative(int32_t delta) {
    MoveBy(delta);
    return PositionFile();
}

int ArchiveEntryStream::SeekFromEnd(uint32_t distance) {
    MoveBackFromEnd(distance);
    return PositionFile();
}

uint32_t ArchiveEntryStream::Read(void* buffer, uint32_t count) {
    if (position_ >= size_ || !buffer) return 0;
    count = std::min(count, size_ - position_);
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t fromHead = 0;
    if (position_ < headLength_) {
        fromHead = std::min<uint32_t>(count, headLength_ - position_);
        std::memcpy(out, head_.get() + position_, fromHead);
        position_ += fromHead;
        if (fromHead == count) return count;
        // The handle still points at the first file byte: it moves only with file reads.
    }
    uint32_t read = 0;
    if (handle_ == platform::HFILE_ERROR || !platform::ReadFile(handle_, out + fromHead, count - fromHead, &read))
        return fromHead;
    if (scrambled_) UnscrambleEntryBytes(out + fromHead, read);
    position_ += read;
    return fromHead + read;
}

}  // namespace pmk
