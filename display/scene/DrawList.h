#pragma once
// A layer's drawables in ascending unsigned priority from the head. The layer
// draws from the tail, so priority 0 ends up in front. Each node remembers
// where its drawable was last drawn, so removals can repaint that area.
#include <cstdint>

#include "framework/core/Rect.h"

namespace pmk {

class Drawable;
class Layer;

struct DrawListNode {
    Drawable* drawable = nullptr;
    Rect lastRect{-1, 0, 0, 0};  // target coordinates, clipped; left -1: none
    uint32_t priority = 0;
    int32_t group = 0;
    DrawListNode* prev = nullptr;
    DrawListNode* next = nullptr;

    bool HasLastRect() const { return lastRect.left != -1; }
};

class DrawList {
public:
    // Insert results.
    static constexpr int kOk = 0;
    static constexpr int kNullDrawable = 1;
    static constexpr int kAlreadyListed = 2;
    static constexpr int kNoMemory = 3;

    DrawList() = default;
    virtual ~DrawList();
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    // Ahead of equal priorities (drawn in front of them); marks the drawable dirty.
    int Insert(Drawable* drawable, uint32_t priority, int32_t group);
    // Behind equal priorities.
    int InsertAfterEquals(Drawable* drawable, uint32_t priority, int32_t group);
    // False when absent. keepIfSame with an unchanged priority does nothing;
    // otherwise the node moves, keeping its group and last rect, and the
    // drawable is marked dirty.
    bool SetPriority(Drawable* drawable, uint32_t priority, bool keepIfSame);
    bool SetPriorityAfterEquals(Drawable* drawable, uint32_t priority, bool keepIfSame);
    // The node's last rect goes to the owner layer's dirty list.
    bool Remove(Drawable* drawable);
    // Without invert: the first run of nodes whose priority equals the key.
    // With invert: every node whose priority differs from the key (not only
    // one run of them), so only the key's plane is left.
    void RemoveByPriority(uint32_t priority, bool invert);
    // Keys of -1 match every node; else equality, or inequality with invert,
    // of the node's group and the drawable's owner tag.
    void RemoveWhere(int32_t group, int32_t tag, bool invert);
    // The same rules over three keys; priority -1 matches every node.
    void SetVisibleWhere(bool visible, int32_t priority, int32_t group, int32_t tag, bool invert);
    // Drops every node; nothing is marked dirty.
    void Clear();
    // Forwards to the owner layer; false without one.
    bool InvalidateRect(const Rect& rect);

    DrawListNode* Head() const { return head_; }
    DrawListNode* Tail() const { return tail_; }
    bool IsEmpty() const { return head_ == nullptr; }
    DrawListNode* Find(const Drawable* drawable) const;
    Layer* GetOwnerLayer() const { return ownerLayer_; }
    void SetOwnerLayer(Layer* layer) { ownerLayer_ = layer; }

private:
    int InsertNode(Drawable* drawable, uint32_t priority, int32_t group, bool afterEquals);
    void Link(DrawListNode* node, bool afterEquals);
    void Unlink(DrawListNode* node);
    bool MovePriority(Drawable* drawable, uint32_t priority, bool keepIfSame, bool afterEquals);
    // Frees the node, hands its last rect to the layer, clears the drawable's list.
    void Drop(DrawListNode* node);

    DrawListNode* head_ = nullptr;
    DrawListNode* tail_ = nullptr;
    Layer* ownerLayer_ = nullptr;
};

}  // namespace pmk
