#pragma once
// Render items in descending unsigned priority from the head. The list is
// drawn from the head, so the largest priority lands at the back and
// priority 0 in front, as with the layers' draw lists.
#include <cstdint>

#include "framework/core/Rect.h"
#include "platform/ddraw/DirectDraw.h"

namespace pmk {

class Display;
class RenderItem;

struct RenderListNode {
    RenderItem* item = nullptr;
    RenderListNode* prev = nullptr;
    RenderListNode* next = nullptr;
    uint32_t priority = 0;
    uint8_t group = 0;
};

class RenderList {
public:
    // Insert results.
    static constexpr int kOk = 0;
    static constexpr int kNullItem = 1;
    static constexpr int kAlreadyListed = 2;
    static constexpr int kNoMemory = 3;

    RenderList() = default;
    virtual ~RenderList();
    RenderList(const RenderList&) = delete;
    RenderList& operator=(const RenderList&) = delete;

    // After items of equal priority (drawn in front of them).
    int Insert(RenderItem* item, uint32_t priority, int32_t group);
    // Before items of equal priority (drawn behind them).
    int InsertBeforeEquals(RenderItem* item, uint32_t priority, int32_t group);
    // Nothing when the item is not in this list.
    void Remove(RenderItem* item);
    // The first run of nodes with that priority.
    void RemoveByPriority(uint32_t priority);
    // Every node whose group equals the key's low byte.
    void RemoveByGroup(int32_t group);
    // False for a null item, one not in the list, or (keepIfSame) an unchanged priority.
    bool SetPriority(RenderItem* item, uint32_t priority, bool keepIfSame);
    bool SetPriorityBeforeEquals(RenderItem* item, uint32_t priority, bool keepIfSame);
    // Keys of -1 match every node; the group compares its low byte.
    void SetVisibleWhere(bool visible, int32_t priority, int32_t group);
    // Drops every node; the items stay.
    void Clear();
    // Draws from the head inside one scene when the display has a Direct3D device; stops at
    // the first item that fails and returns its code (-1: the scene could not begin).
    int RenderAll(platform::DirectDrawSurface* target, const Rect* clip, Display* display);
    // Restores each item from the head; the first failure ends the pass and is returned.
    int RestoreAll();

    RenderListNode* Head() const { return head_; }
    RenderListNode* Find(const RenderItem* item) const;
    bool GetApplyItemStates() const { return applyItemStates_ != 0; }
    void SetApplyItemStates(bool on) { applyItemStates_ = on ? 1 : 0; }

private:
    int InsertNode(RenderItem* item, uint32_t priority, int32_t group, bool beforeEquals);
    void Link(RenderListNode* node, bool beforeEquals);
    void Unlink(RenderListNode* node);
    bool MovePriority(RenderItem* item, uint32_t priority, bool keepIfSame, bool beforeEquals);
    void Drop(RenderListNode* node);

    RenderListNode* head_ = nullptr;
    uint8_t applyItemStates_ = 1;
};

}  // namespace pmk
