#pragma once
// Freed blocks of memory that wait, still mapped and written, for the next block of their
// length: a picture made again at its size (a scene's canvas, a transition's work image) then
// writes no fresh pages, a fault each, just before it is shown. Bounded in count and bytes, the
// oldest going back to the system first, so a game that changes sizes keeps no more.
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace platform {

class BlockKeep {
public:
    struct Block {
        void* start = nullptr;  // null: none
        size_t bytes = 0;       // the length blocks are matched by
        intptr_t tag = 0;       // the owner's word about the block
    };
    static constexpr size_t kMaxBlocks = 8;
    // Gives a block back to the system for good.
    using Release = void (*)(const Block& block);

    BlockKeep(size_t maxBlocks, size_t maxBytes, Release release);
    BlockKeep(const BlockKeep&) = delete;
    BlockKeep& operator=(const BlockKeep&) = delete;

    // The newest kept block of exactly bytes, out of the keep; a null start when none.
    Block Take(size_t bytes);
    // Keeps a freed block; what no longer fits (this one too, when larger than the bound) is released.
    void Keep(const Block& block) noexcept;
    // Releases every kept block.
    void Clear() noexcept;
    size_t Count() const;
    size_t Bytes() const;

private:
    const size_t maxBlocks_;
    const size_t maxBytes_;
    const Release release_;
    mutable std::mutex mutex_;
    std::array<Block, kMaxBlocks> blocks_{};  // oldest first
    size_t count_ = 0;
    size_t total_ = 0;
};

}  // namespace platform
