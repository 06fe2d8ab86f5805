/*
 * Keeps a layer's drawables in a doubly linked list sorted by ascending priority, with one owned
 * node per drawable. Insertions and moves both end in Link, which alone picks the place, and
 * single or filtered removals go through Drop. A drawable's ownerList_ is set while it is listed,
 * so it can be in one list at a time. Changes reach the screen by marking the drawable dirty or by
 * handing its last drawn rect to the owner layer.
 */
#include "display/scene/DrawList.h"

#include <new>

#include "display/scene/Drawable.h"
#include "display/scene/Layer.h"

namespace pmk {

namespace {

// A key of -1 matches with or without invert. Otherwise invert flips the test: key 3 against value
// 5 fails plainly and passes inverted.
bool KeyMatches(int32_t key, int32_t value, bool invert) { return key == -1 || ((key == value) != invert); }

}  // namespace

DrawList::~DrawList() { Clear(); }

int DrawList::Insert(Drawable* drawable, uint32_t priority, int32_t group) {
    return InsertNode(drawable, priority, group, false);
}

int DrawList::InsertAfterEquals(Drawable* drawable, uint32_t priority, int32_t group) {
    return InsertNode(drawable, priority, group, true);
}

int DrawList::InsertNode(Drawable* drawable, uint32_t priority, int32_t group, bool afterEquals) {
    if (!drawable) return kNullDrawable;
    // A drawable in another list, or already in this one, is refused; it must be removed there
    // first.
    if (drawable->ownerList_) return kAlreadyListed;
    auto* node = new (std::nothrow) DrawListNode;
    if (!node) return kNoMemory;
    node->drawable = drawable;
    node->priority = priority;
    node->group = group;
    Link(node, afterEquals);
    drawable->ownerList_ = this;
    drawable->SetDirty(true);
    return kOk;
}

// The walk stops where the node belongs. Adding 3 to 1, 3, 3, 5 stops at the first 3, or at the 5
// with afterEquals.
void DrawList::Link(DrawListNode* node, bool afterEquals) {
    DrawListNode* passed = nullptr;
    for (DrawListNode* n = head_; n; n = n->next) {
        if (afterEquals ? n->priority > node->priority : n->priority >= node->priority) break;
        passed = n;
    }
    node->prev = passed;
    node->next = passed ? passed->next : head_;
    if (node->next)
        node->next->prev = node;
    else
        tail_ = node;
    if (passed)
        passed->next = node;
    else
        head_ = node;
}

void DrawList::Unlink(DrawListNode* node) {
    if (node->prev)
        node->prev->next = node->next;
    else
        head_ = node->next;
    if (node->next)
        node->next->prev = node->prev;
    else
        tail_ = node->prev;
    node->prev = node->next = nullptr;
}

DrawListNode* DrawList::Find(const Drawable* drawable) const {
    for (DrawListNode* n = head_; n; n = n->next)
        if (n->drawable == drawable) return n;
    return nullptr;
}

bool DrawList::MovePriority(Drawable* drawable, uint32_t priority, bool keepIfSame, bool afterEquals) {
    DrawListNode* node = Find(drawable);
    if (!node) return false;
    // Without keepIfSame an unchanged priority still moves the node to the front or back of its
    // equals.
    if (keepIfSame && node->priority == priority) return true;
    Unlink(node);
    node->priority = priority;
    Link(node, afterEquals);
    drawable->SetDirty(true);
    return true;
}

bool DrawList::SetPriority(Drawable* drawable, uint32_t priority, bool keepIfSame) {
    return MovePriority(drawable, priority, keepIfSame, false);
}

bool DrawList::SetPriorityAfterEquals(Drawable* drawable, uint32_t priority, bool keepIfSame) {
    return MovePriority(drawable, priority, keepIfSame, true);
}

void DrawList::Drop(DrawListNode* node) {
    Unlink(node);
    // The rect must be read before the node is freed; without it the old picture would stay on the
    // target.
    if (node->HasLastRect() && ownerLayer_) ownerLayer_->AddDirtyRect(node->lastRect);
    node->drawable->ownerList_ = nullptr;
    delete node;
}

bool DrawList::Remove(Drawable* drawable) {
    DrawListNode* node = Find(drawable);
    if (!node) return false;
    Drop(node);
    return true;
}

void DrawList::RemoveByPriority(uint32_t priority, bool invert) {
    if (invert) {
        for (DrawListNode* n = head_; n;) {
            // The successor is taken first because Drop frees the node.
            DrawListNode* next = n->next;
            if (n->priority != priority) Drop(n);
            n = next;
        }
        return;
    }
    // The list is sorted, so equal priorities stand together and the first run holds them all.
    DrawListNode* n = head_;
    while (n && n->priority != priority) n = n->next;
    while (n && n->priority == priority) {
        DrawListNode* next = n->next;
        Drop(n);
        n = next;
    }
}

void DrawList::RemoveWhere(int32_t group, int32_t tag, bool invert) {
    for (DrawListNode* n = head_; n;) {
        DrawListNode* next = n->next;
        // Both keys must pass. With invert, group 2 and tag 7 keep a node of group 2 and tag 9,
        // since its group test fails.
        if (KeyMatches(group, n->group, invert) && KeyMatches(tag, n->drawable->GetOwnerTag(), invert)) Drop(n);
        n = next;
    }
}

void DrawList::SetVisibleWhere(bool visible, int32_t priority, int32_t group, int32_t tag, bool invert) {
    for (DrawListNode* n = head_; n; n = n->next) {
        const bool priorityMatches =
            priority == -1 || ((n->priority == static_cast<uint32_t>(priority)) != invert);
        if (priorityMatches && KeyMatches(group, n->group, invert) &&
            KeyMatches(tag, n->drawable->GetOwnerTag(), invert))
            n->drawable->SetVisible(visible ? 1 : 0);
    }
}

// Frees the nodes without calling the owner layer, which matters when the list is destroyed as a
// member of that layer.
void DrawList::Clear() {
    for (DrawListNode* n = head_; n;) {
        DrawListNode* next = n->next;
        n->drawable->ownerList_ = nullptr;
        delete n;
        n = next;
    }
    head_ = tail_ = nullptr;
}

bool DrawList::InvalidateRect(const Rect& rect) {
    if (!ownerLayer_) return false;
    Rect copy = rect;
    return ownerLayer_->InvalidateRect(&copy);
}

}  // namespace pmk
