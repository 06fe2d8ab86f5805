/*
 * Keeps a doubly linked chain of nodes sorted by priority and walks it to draw, restore, show or
 * hide items. Both inserts go through InsertNode and both priority changes through MovePriority,
 * and Link alone decides where a node lands. Every removal goes through Drop, which also clears
 * the item's ownerList_. That back pointer is what limits an item to one list at a time, so the
 * chain and the pointer must change together. The list owns its nodes but not the items.
 */
#include "display/items/RenderList.h"

#include <new>

#include "display/device/Display.h"
#include "display/items/RenderItem.h"

namespace pmk {

RenderList::~RenderList() { Clear(); }

RenderListNode* RenderList::Find(const RenderItem* item) const {
    for (RenderListNode* n = head_; n != nullptr; n = n->next) {
        if (n->item == item) return n;
    }
    return nullptr;
}

void RenderList::Link(RenderListNode* node, bool beforeEquals) {
    // The last node that stays ahead: greater priorities, and equal ones unless placed before them.
    RenderListNode* after = nullptr;
    for (RenderListNode* n = head_; n != nullptr; n = n->next) {
        // With priorities 9, 5, 5, 2 in the list, a new 5 goes after the second 5, or straight
        // after the 9 when beforeEquals is set.
        if (n->priority > node->priority || (!beforeEquals && n->priority == node->priority)) {
            after = n;
        } else {
            break;
        }
    }
    node->prev = after;
    // When nothing stays ahead, the old head becomes the successor, which also covers an empty
    // list.
    node->next = after != nullptr ? after->next : head_;
    if (node->next != nullptr) node->next->prev = node;
    if (after != nullptr) {
        after->next = node;
    } else {
        head_ = node;
    }
}

void RenderList::Unlink(RenderListNode* node) {
    if (node->prev != nullptr) {
        node->prev->next = node->next;
    } else {
        head_ = node->next;
    }
    if (node->next != nullptr) node->next->prev = node->prev;
    node->prev = node->next = nullptr;
}

int RenderList::InsertNode(RenderItem* item, uint32_t priority, int32_t group, bool beforeEquals) {
    if (item == nullptr) return kNullItem;
    if (item->ownerList_ != nullptr) return kAlreadyListed;
    auto* node = new (std::nothrow) RenderListNode;
    if (node == nullptr) return kNoMemory;
    node->item = item;
    node->priority = priority;
    // Only the low byte is kept, so group 300 is stored as 44 and later matches both 44 and 300.
    node->group = static_cast<uint8_t>(group);
    Link(node, beforeEquals);
    item->ownerList_ = this;
    return kOk;
}

int RenderList::Insert(RenderItem* item, uint32_t priority, int32_t group) {
    return InsertNode(item, priority, group, false);
}

int RenderList::InsertBeforeEquals(RenderItem* item, uint32_t priority, int32_t group) {
    return InsertNode(item, priority, group, true);
}

void RenderList::Drop(RenderListNode* node) {
    Unlink(node);
    // The item is reached through the node, so this has to come before the delete.
    node->item->ownerList_ = nullptr;
    delete node;
}

void RenderList::Remove(RenderItem* item) {
    if (item == nullptr || item->ownerList_ != this) return;
    if (RenderListNode* n = Find(item)) Drop(n);
}

void RenderList::RemoveByPriority(uint32_t priority) {
    RenderListNode* n = head_;
    while (n != nullptr && n->priority != priority) n = n->next;
    // Link keeps equal priorities side by side, so the loop can stop at the first different one.
    while (n != nullptr && n->priority == priority) {
        RenderListNode* next = n->next;
        Drop(n);
        n = next;
    }
}

void RenderList::RemoveByGroup(int32_t group) {
    const auto key = static_cast<uint8_t>(group);
    for (RenderListNode* n = head_; n != nullptr;) {
        // Drop deletes the node, so its successor is read beforehand.
        RenderListNode* next = n->next;
        if (n->group == key) Drop(n);
        n = next;
    }
}

bool RenderList::MovePriority(RenderItem* item, uint32_t priority, bool keepIfSame, bool beforeEquals) {
    if (item == nullptr) return false;
    RenderListNode* n = Find(item);
    if (n == nullptr) return false;
    if (keepIfSame && n->priority == priority) return false;
    // The same node is taken out and linked again, so nothing is allocated and the item's group
    // and owner stay as they were.
    Unlink(n);
    n->priority = priority;
    Link(n, beforeEquals);
    return true;
}

bool RenderList::SetPriority(RenderItem* item, uint32_t priority, bool keepIfSame) {
    return MovePriority(item, priority, keepIfSame, false);
}

bool RenderList::SetPriorityBeforeEquals(RenderItem* item, uint32_t priority, bool keepIfSame) {
    return MovePriority(item, priority, keepIfSame, true);
}

void RenderList::SetVisibleWhere(bool visible, int32_t priority, int32_t group) {
    for (RenderListNode* n = head_; n != nullptr; n = n->next) {
        if (priority != -1 && n->priority != static_cast<uint32_t>(priority)) continue;
        // The wildcard is tested on the full integer before the cast, so -1 matches every group
        // while 255 picks only group 255.
        if (group != -1 && n->group != static_cast<uint8_t>(group)) continue;
        n->item->SetVisible(visible);
    }
}

void RenderList::Clear() {
    while (head_ != nullptr) Drop(head_);
}

int RenderList::RenderAll(platform::DirectDrawSurface* target, const Rect* clip, Display* display) {
    platform::Direct3DDevice* device = display != nullptr ? display->GetDevice() : nullptr;
    if (device != nullptr && platform::FAILED(device->BeginScene())) return -1;
    int result = 0;
    for (RenderListNode* n = head_; n != nullptr; n = n->next) {
        result = n->item->Render(target, clip, display);
        if (result != 0) break;
    }
    // Reached after a failed item too, so each scene that was begun is also ended.
    if (device != nullptr) device->EndScene();
    return result;
}

int RenderList::RestoreAll() {
    for (RenderListNode* n = head_; n != nullptr; n = n->next) {
        if (int r = n->item->Restore(); r != 0) return r;
    }
    return 0;
}

}  // namespace pmk
