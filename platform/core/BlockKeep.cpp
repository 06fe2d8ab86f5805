/*
 * Caches freed blocks in a fixed array, oldest at the front, with one mutex over the array and its
 * two totals. Keep appends at the end and evicts from the front; Take searches from the end and
 * hands its block over to the caller. Blocks pushed out by Keep or Clear are first copied to a
 * local array and reach release_ from there.
 */
#include "platform/core/BlockKeep.h"

#include <algorithm>

namespace platform {

BlockKeep::BlockKeep(size_t maxBlocks, size_t maxBytes, Release release)
    : maxBlocks_(std::min(maxBlocks, kMaxBlocks)), maxBytes_(maxBytes), release_(release) {}

BlockKeep::Block BlockKeep::Take(size_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (size_t i = count_; i-- > 0;) {
        if (blocks_[i].bytes != bytes) continue;
        const Block block = blocks_[i];
        // Closes the gap without changing the order by age: with A, B, C kept and B taken, C moves
        // to slot 1.
        std::copy(blocks_.begin() + ptrdiff_t(i) + 1, blocks_.begin() + ptrdiff_t(count_), blocks_.begin() + ptrdiff_t(i));
        --count_;
        total_ -= bytes;
        return block;
    }
    return {};
}

void BlockKeep::Keep(const Block& block) noexcept {
    if (block.start == nullptr) return;
    if (block.bytes > maxBytes_ || maxBlocks_ == 0) {
        release_(block);
        return;
    }
    // Released once the lock is let go: a release may take its owner's own lock.
    std::array<Block, kMaxBlocks> gone{};
    size_t goneCount = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With a bound of 100 bytes and 40 and 50 kept, a block of 30 evicts the 40 and leaves 80.
        // The check above guarantees that an emptied keep has room, so the loop ends.
        while (count_ > 0 && (count_ == maxBlocks_ || total_ + block.bytes > maxBytes_)) {
            gone[goneCount++] = blocks_[0];
            total_ -= blocks_[0].bytes;
            std::copy(blocks_.begin() + 1, blocks_.begin() + ptrdiff_t(count_), blocks_.begin());
            --count_;
        }
        blocks_[count_++] = block;
        total_ += block.bytes;
    }
    for (size_t i = 0; i < goneCount; ++i) release_(gone[i]);
}

void BlockKeep::Clear() noexcept {
    std::array<Block, kMaxBlocks> gone{};
    size_t goneCount = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::copy(blocks_.begin(), blocks_.begin() + ptrdiff_t(count_), gone.begin());
        goneCount = count_;
        count_ = 0;
        total_ = 0;
    }
    for (size_t i = 0; i < goneCount; ++i) release_(gone[i]);
}

size_t BlockKeep::Count() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return count_;
}

size_t BlockKeep::Bytes() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return total_;
}

}  // namespace platform
