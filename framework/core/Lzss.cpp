/*
 * Packs and unpacks LZSS data through a 4096-byte ring window. Compress keeps each window position
 * in a binary search tree chosen by its first byte; InsertNode adds a position and reports the
 * longest earlier match, and DeleteNode removes positions about to be overwritten. Items go out in
 * groups of eight behind a flag byte. Decompress needs no trees, but must rebuild the same window
 * byte for byte, so both directions start from zeroes.
 */
#include "framework/core/Lzss.h"

#include <cstring>

#include "platform/files/GlobalMemory.h"

namespace pmk {
namespace {
// Matches are stored as absolute window positions, so both directions must begin writing here.
constexpr int kStart = Lzss::kWindow - Lzss::kMaxMatch;  // 4078: first write position
constexpr int kMask = Lzss::kWindow - 1;
}  // namespace

void Lzss::InitTree() {
    // Only the right links of the roots are cleared, because a search always leaves a root to the
    // right. A parent of kNil marks a position that is in no tree.
    for (int i = kWindow + 1; i <= kWindow + 256; ++i) right_[i] = kNil;
    for (int i = 0; i < kWindow; ++i) parent_[i] = kNil;
}

void Lzss::InsertNode(int r) {
    const uint8_t* key = &window_[r];
    int cmp = 1;
    // The root for the first byte: 65 gives node 4162.
    int p = kWindow + 1 + key[0];
    right_[r] = left_[r] = kNil;
    matchLength_ = 0;
    for (;;) {
        if (cmp >= 0) {
            if (right_[p] == kNil) {
                right_[p] = r;
                parent_[r] = p;
                return;
            }
            p = right_[p];
        } else {
            if (left_[p] == kNil) {
                left_[p] = r;
                parent_[r] = p;
                return;
            }
            p = left_[p];
        }
        // Starts at 1 because all strings in this tree share their first byte.
        int i = 1;
        for (; i < kMaxMatch; ++i)
            if ((cmp = key[i] - window_[p + i]) != 0) break;
        if (i > matchLength_) {
            matchPosition_ = p;
            if ((matchLength_ = i) >= kMaxMatch) break;
        }
    }
    // A full match: r takes p's place in the tree.
    parent_[r] = parent_[p];
    left_[r] = left_[p];
    right_[r] = right_[p];
    // A missing child is kNil, and parent_ has a spare entry there to take the write.
    parent_[left_[p]] = r;
    parent_[right_[p]] = r;
    if (right_[parent_[p]] == p)
        right_[parent_[p]] = r;
    else
        left_[parent_[p]] = r;
    // The older position leaves the tree, so a later DeleteNode on it returns at once.
    parent_[p] = kNil;
}

void Lzss::DeleteNode(int p) {
    if (parent_[p] == kNil) return;
    int q;
    if (right_[p] == kNil) {
        q = left_[p];
    } else if (left_[p] == kNil) {
        q = right_[p];
    } else {
        // With two children, the largest node of the left subtree takes p's place, which keeps the
        // order intact.
        q = left_[p];
        if (right_[q] != kNil) {
            do q = right_[q];
            while (right_[q] != kNil);
            right_[parent_[q]] = left_[q];
            parent_[left_[q]] = parent_[q];
            left_[q] = left_[p];
            parent_[left_[p]] = q;
        }
        right_[q] = right_[p];
        parent_[right_[p]] = q;
    }
    parent_[q] = parent_[p];
    if (right_[parent_[p]] == p)
        right_[parent_[p]] = q;
    else
        left_[parent_[p]] = q;
    parent_[p] = kNil;
}

int Lzss::Compress(const void* input, void** outBlock, uint32_t n, uint32_t* packedSize, bool allocate) {
    if (n <= 8) return 1;
    const auto* src = static_cast<const uint8_t*>(input);
    // The stream must stay below this: 100 bytes of input may give at most 91.
    const uint32_t limit = n - 8;
    uint32_t packed = 0;
    InitTree();
    // The whole window, look-ahead tail and mirror too: a short input leaves
    // part of them unwritten, and the matcher compares against them.
    std::memset(window_, 0, sizeof window_);
    int s = 0, r = kStart;
    uint32_t in = 0;
    int len = 0;
    for (; len < kMaxMatch && in < n; ++len) window_[r + len] = src[in++];
    for (int i = 1; i <= kMaxMatch; ++i) InsertNode(r - i);
    // Inserted last so that matchLength_ and matchPosition_ describe the first string to be coded.
    InsertNode(r);

    uint8_t* out = nullptr;
    if (allocate) {
        out = static_cast<uint8_t*>(platform::GlobalAlloc(platform::GMEM_FIXED, limit));
        if (!out) return 2;
    }
    // One flag byte and eight items of up to two bytes.
    uint8_t group[17] = {0};
    int used = 1;
    uint8_t mask = 1;
    bool overflow = false;
    do {
        // Near the end of the input a match can run past the bytes still to be coded.
        if (matchLength_ > len) matchLength_ = len;
        // A pair costs two bytes, so shorter matches go out as one literal with its flag bit set.
        if (matchLength_ <= 2) {
            matchLength_ = 1;
            group[0] |= mask;
            group[used++] = window_[r];
        } else {
            group[used++] = static_cast<uint8_t>(matchPosition_);
            // Position 0xABC with length 5 becomes the bytes BC A2: the high position bits, then
            // the length less 3.
            group[used++] = static_cast<uint8_t>(((matchPosition_ >> 4) & 0xF0) | (matchLength_ - 3));
        }
        mask = static_cast<uint8_t>(mask << 1);
        if (mask == 0) {
            // Checked before the copy, so the block of limit bytes is never overrun.
            if (packed + used >= limit) {
                overflow = true;
                break;
            }
            if (out) std::memcpy(out + packed, group, used);
            packed += used;
            group[0] = 0;
            used = 1;
            mask = 1;
        }
        // Saved because InsertNode overwrites matchLength_ in the loops below.
        const int last = matchLength_;
        int i = 0;
        for (; i < last && in < n; ++i) {
            uint8_t c = src[in++];
            // The old string at s must leave the tree before its byte changes, or the tree's order
            // would no longer match the window.
            DeleteNode(s);
            window_[s] = c;
            // The first 17 bytes are repeated after the end so that InsertNode can compare 18
            // bytes without wrapping.
            if (s < kMaxMatch - 1) window_[s + kWindow] = c;
            s = (s + 1) & kMask;
            r = (r + 1) & kMask;
            InsertNode(r);
        }
        // Once the input is used up, the window moves on without new bytes and len shrinks to 0,
        // which ends the outer loop.
        for (; i < last; ++i) {
            DeleteNode(s);
            s = (s + 1) & kMask;
            r = (r + 1) & kMask;
            if (--len) InsertNode(r);
        }
    } while (len > 0);
    if (!overflow && used > 1) {
        if (packed + used < limit && out) std::memcpy(out + packed, group, used);
        packed += used;
    }
    if (overflow || packed >= limit) {
        platform::GlobalFree(out);
        return 1;
    }
    if (packedSize) *packedSize = packed;
    if (allocate) *outBlock = out;
    return 0;
}

int Lzss::Decompress(const void* packed, uint32_t packedSize, void** outBlock, uint32_t length, bool allocate) {
    if (length == 0) return 1;
    if (!outBlock) return 2;
    if (allocate) *outBlock = platform::GlobalAlloc(platform::GMEM_FIXED, length);
    if (!*outBlock) return 2;
    const auto* src = static_cast<const uint8_t*>(packed);
    auto* dst = static_cast<uint8_t*>(*outBlock);
    if (!src) packedSize = 0;
    std::memset(window_, 0, sizeof window_);
    uint32_t r = kStart;
    uint32_t in = 0, out = 0;
    unsigned flags = 0;
    for (;;) {
        flags >>= 1;
        if (!(flags & 0x100)) {
            if (in >= packedSize) break;
            // The upper ones count the items: after eight shifts bit 8 is clear and the next flag
            // byte is read.
            flags = src[in++] | 0xFF00u;
        }
        if (flags & 1) {
            if (in >= packedSize) break;
            uint8_t c = src[in++];
            dst[out++] = c;
            window_[r] = c;
            r = (r + 1) & kMask;
            if (out == length) return 0;
        } else {
            if (packedSize - in < 2) break;
            uint32_t b0 = src[in], b1 = src[in + 1];
            in += 2;
            uint32_t pos = b0 | ((b1 & 0xF0) << 4);
            uint32_t count = (b1 & 0x0F) + 3;
            for (uint32_t k = 0; k < count; ++k) {
                // Copied one byte at a time because a match may reach into bytes this loop has
                // just written: starting at r - 1, it repeats the last byte.
                uint8_t c = window_[(pos + k) & kMask];
                dst[out++] = c;
                window_[r] = c;
                r = (r + 1) & kMask;
                if (out == length) return 0;
            }
        }
    }
    // The stream ran out before the output was full.
    if (allocate) {
        platform::GlobalFree(*outBlock);
        *outBlock = nullptr;
    }
    return 3;
}

}  // namespace pmk
