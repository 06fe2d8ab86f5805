#pragma once
// LZSS with a 4096-byte window, matches of 3 to 18 bytes and binary search
// trees for match finding. The packed stream has no header: containers store
// the unpacked (and packed) sizes beside it. The object is ~54 KB of working
// state; one may be reused for any number of calls, by one thread at a time.
#include <cstdint>

namespace pmk {

class Lzss {
public:
    static constexpr int kWindow = 4096;
    static constexpr int kMaxMatch = 18;
    static constexpr int kNil = kWindow;

    // Packs n bytes. 0: *outBlock is a new platform::GlobalAlloc block (n - 8
    // bytes; free with platform::GlobalFree) holding *packedSize bytes of stream.
    // 1: n <= 8, or the stream would not be shorter than n - 8 (no block).
    // 2: the block cannot be allocated. With allocate false only *packedSize is
    // measured and nothing is written.
    int Compress(const void* input, void** outBlock, uint32_t n, uint32_t* packedSize, bool allocate);

    // Unpacks exactly length bytes from packedSize bytes of stream. 0 success;
    // 1 length 0; 2 no output block (allocation failed, or allocate false and
    // *outBlock null); 3 the stream ended before length bytes came out (an
    // allocated block is freed and *outBlock cleared; a caller's block holds
    // what was unpacked). With allocate *outBlock becomes a new GlobalAlloc
    // block of length bytes.
    int Decompress(const void* packed, uint32_t packedSize, void** outBlock, uint32_t length, bool allocate);

    // The match finder of Compress.
    void InitTree();
    void InsertNode(int r);
    void DeleteNode(int p);

private:
    uint8_t window_[kWindow + kMaxMatch - 1];  // the first 17 bytes mirrored after the end
    int32_t parent_[kWindow + 1];
    int32_t left_[kWindow + 1];
    int32_t right_[kWindow + 257];  // then the 256 roots, one per first byte
    int32_t matchPosition_ = 0;
    int32_t matchLength_ = 0;
};

}  // namespace pmk
