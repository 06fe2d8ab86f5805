#pragma once
// Which parts of an image changed since the display last took them. The list
// keeps its rectangles disjoint and sorted (by top, then left) in a circular
// doubly linked list; the display layer walks it from Head() until next
// returns to the head, then clears it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "framework/core/Rect.h"

namespace pmk {

struct DirtyRectNode {
    int32_t left, top, right, bottom;
    DirtyRectNode* prev;
    DirtyRectNode* next;

    Rect ToRect() const { return {left, top, right, bottom}; }
};

// Fixed-size nodes shared by every list, grown 256 at a time and recycled;
// nothing goes back to the heap while the program runs.
class DirtyRectPool {
public:
    ~DirtyRectPool();
    DirtyRectNode* Alloc();
    void Free(DirtyRectNode* node);
    uint32_t Total() const { return total_; }
    // Nodes on the free list (tests).
    size_t FreeCount() const { return free_ ? free_->size() : 0; }

private:
    void Grow();
    void Release();

    uint32_t total_ = 0;
    std::vector<DirtyRectNode*>* free_ = nullptr;
    std::vector<DirtyRectNode*>* blocks_ = nullptr;
    DirtyRectNode* reserve_ = nullptr;
    bool takingReserve_ = false;
};

extern DirtyRectPool gDirtyRectPool;

class DirtyRectList {
public:
    DirtyRectList();
    ~DirtyRectList();
    DirtyRectList(const DirtyRectList&) = delete;
    DirtyRectList& operator=(const DirtyRectList&) = delete;

    void Add(const Rect& r);
    void Clear();
    // Coalesces side-by-side neighbours into bands, then stacks bands of equal width.
    void Merge();

    // Inserts a rectangle that overlaps no node; false for an empty one.
    bool InsertSorted(const Rect& r);
    // Replaces the node by its parts outside r (the node must overlap r).
    void SplitAround(DirtyRectNode* node, const Rect& r);
    void RemoveNode(DirtyRectNode* node);
    void UpdateBounds();

    DirtyRectNode* Head() const { return head_; }
    int32_t Count() const { return count_; }
    const Rect& Bounds() const { return bounds_; }
    bool BoundsValid() const { return boundsValid_ != 0; }
    // The nodes in list order (tests and diagnostics).
    std::vector<Rect> Rects() const;

private:
    DirtyRectNode* NewNode(const Rect& r);
    // Where an add's walk may start: every node before it ends above r.
    DirtyRectNode* WalkStart(const Rect& r) const;
    void LinkBefore(DirtyRectNode* node, DirtyRectNode* at);

    DirtyRectPool* pool_;
    DirtyRectNode* head_ = nullptr;
    DirtyRectNode* cursor_ = nullptr;
    // Nodes earlier walks passed, one per band of 64 rows by where they
    // start, and a height no node has exceeded since the list was cleared.
    static constexpr int kMarks = 32;
    DirtyRectNode* marks_[kMarks] = {};
    int64_t tallest_ = 0;
    int32_t count_ = 0;
    Rect bounds_;
    uint8_t boundsValid_ = 0;
};

}  // namespace pmk
