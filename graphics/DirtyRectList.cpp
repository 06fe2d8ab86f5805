#include "graphics/DirtyRectList.h"

#include <algorithm>
#include <iterator>
#include <new>

namespace pmk {

DirtyRectPool gDirtyRectPool;

namespace {

constexpr int kGrowBy = 256;

bool Before(const Rect& a, const DirtyRectNode* b) { return a.top < b->top || (a.top == b->top && a.left < b->left); }
bool Before(const DirtyRectNode* a, const Rect& b) { return a->top < b.top || (a->top == b.top && a->left < b.left); }
bool SameRows(const DirtyRectNode* n, const Rect& r) { return n->top == r.top && n->bottom == r.bottom; }
int MarkOf(int64_t top, int marks) { return static_cast<int>(std::clamp<int64_t>(top >> 6, 0, marks - 1)); }

}  // namespace

DirtyRectPool::~DirtyRectPool() {
    // Static teardown hands the reserve back; the pool empties if every list is gone.
    if (reserve_) {
        DirtyRectNode* r = reserve_;
        reserve_ = nullptr;
        Free(r);
    }
}

void DirtyRectPool::Grow() {
    auto* block = new DirtyRectNode[kGrowBy];  // throws rather than hand out a missing node
    if (!blocks_) blocks_ = new std::vector<DirtyRectNode*>;
    blocks_->push_back(block);
    for (int i = 0; i < kGrowBy; ++i) free_->push_back(&block[i]);
    total_ += kGrowBy;
}

DirtyRectNode* DirtyRectPool::Alloc() {
    if (!free_) free_ = new std::vector<DirtyRectNode*>;
    if (free_->empty()) Grow();
    DirtyRectNode* node = free_->back();
    free_->pop_back();
    if (!reserve_ && !takingReserve_) {
        takingReserve_ = true;
        reserve_ = Alloc();
    }
    return node;
}

void DirtyRectPool::Free(DirtyRectNode* node) {
    if (!free_) free_ = new std::vector<DirtyRectNode*>;
    free_->push_back(node);
    if (free_->size() == total_) Release();
}

void DirtyRectPool::Release() {
    if (blocks_) {
        for (DirtyRectNode* block : *blocks_) delete[] block;
        delete blocks_;
        blocks_ = nullptr;
    }
    delete free_;
    free_ = nullptr;
    total_ = 0;
    takingReserve_ = false;
}

DirtyRectList::DirtyRectList() : pool_(&gDirtyRectPool) {}

DirtyRectList::~DirtyRectList() { Clear(); }

std::vector<Rect> DirtyRectList::Rects() const {
    std::vector<Rect> out;
    if (!head_) return out;
    const DirtyRectNode* n = head_;
    do {
        out.push_back(n->ToRect());
        n = n->next;
    } while (n != head_);
    return out;
}

DirtyRectNode* DirtyRectList::NewNode(const Rect& r) {
    DirtyRectNode* n = pool_->Alloc();
    n->left = r.left;
    n->top = r.top;
    n->right = r.right;
    n->bottom = r.bottom;
    n->prev = n->next = n;
    tallest_ = std::max(tallest_, int64_t{r.bottom} - r.top);
    return n;
}

void DirtyRectList::LinkBefore(DirtyRectNode* node, DirtyRectNode* at) {
    node->next = at;
    node->prev = at->prev;
    at->prev->next = node;
    at->prev = node;
    ++count_;
}

void DirtyRectList::Clear() {
    if (head_) {
        DirtyRectNode* n = head_;
        do {
            DirtyRectNode* next = n->next;
            pool_->Free(n);
            n = next;
        } while (n != head_);
    }
    head_ = cursor_ = nullptr;
    count_ = 0;
    bounds_ = Rect{};
    boundsValid_ = 0;
    std::fill(std::begin(marks_), std::end(marks_), nullptr);
    tallest_ = 0;
}

void DirtyRectList::RemoveNode(DirtyRectNode* n) {
    // Only a merge moves a node's top, and it drops every mark first.
    if (DirtyRectNode*& mark = marks_[MarkOf(n->top, kMarks)]; mark == n) mark = nullptr;
    if (n == head_) head_ = n->next;
    --count_;
    if (count_ == 0) {
        head_ = cursor_ = nullptr;
    } else {
        if (n == cursor_) cursor_ = n->prev;
        n->prev->next = n->next;
        n->next->prev = n->prev;
    }
    pool_->Free(n);
}

void DirtyRectList::UpdateBounds() {
    if (!head_) {
        bounds_ = Rect{};
        return;
    }
    bounds_ = head_->ToRect();
    for (const DirtyRectNode* n = head_->next; n != head_; n = n->next) {
        if (n->left >= n->right || n->top >= n->bottom) continue;
        bounds_.left = std::min(bounds_.left, n->left);
        bounds_.top = std::min(bounds_.top, n->top);
        bounds_.right = std::max(bounds_.right, n->right);
        bounds_.bottom = std::max(bounds_.bottom, n->bottom);
    }
}

bool DirtyRectList::InsertSorted(const Rect& r) {
    if (r.IsEmpty()) return false;
    if (!head_) {
        head_ = cursor_ = NewNode(r);
        count_ = 1;
        return true;
    }
    if (!cursor_) cursor_ = head_;
    if (Before(r, cursor_)) {
        while (cursor_ != head_ && !Before(cursor_->prev, r)) cursor_ = cursor_->prev;
        if (SameRows(cursor_, r) && cursor_->left == r.right) {
            cursor_->left = r.left;  // r touches the cursor on its left
        } else {
            DirtyRectNode* n = NewNode(r);
            LinkBefore(n, cursor_);
            if (cursor_ == head_) head_ = n;
        }
        return true;
    }
    for (;;) {
        DirtyRectNode* p = cursor_->next;
        if (p == head_) {
            if (SameRows(cursor_, r) && cursor_->right == r.left)
                cursor_->right = r.right;
            else
                LinkBefore(NewNode(r), head_);
            return true;
        }
        if (Before(r, p)) {
            if (SameRows(p, r) && p->left == r.right) {
                p->left = r.left;
                if (SameRows(cursor_, r) && cursor_->right == r.left) {
                    // r bridges the cursor and p: one node covers all three.
                    p->left = cursor_->left;
                    RemoveNode(cursor_);
                }
            } else {
                LinkBefore(NewNode(r), p);
            }
            return true;
        }
        cursor_ = p;
    }
}

void DirtyRectList::SplitAround(DirtyRectNode* n, const Rect& r) {
    cursor_ = n;  // the pieces sort after n: their inserts walk on from it
    const bool leftIn = r.left <= n->left && n->left <= r.right;
    const bool rightIn = r.left <= n->right && n->right <= r.right;
    const bool topIn = r.top <= n->top && n->top <= r.bottom;
    const bool bottomIn = r.top <= n->bottom && n->bottom <= r.bottom;
    const int32_t midTop = std::max(n->top, r.top), midBottom = std::min(n->bottom, r.bottom);
    const Rect top{n->left, n->top, n->right, r.top};
    const Rect bottom{n->left, r.bottom, n->right, n->bottom};
    const Rect left{n->left, midTop, r.left, midBottom};
    const Rect right{r.right, midTop, n->right, midBottom};

    Rect keep;
    bool keeps = true;
    if (!topIn)
        keep = top;
    else if (!leftIn)
        keep = left;
    else
        keeps = false;

    if (!leftIn && !topIn) InsertSorted(left);
    if (!rightIn) InsertSorted(right);
    if (!bottomIn) InsertSorted(bottom);
    if (keeps) {
        n->right = keep.right;
        n->bottom = keep.bottom;
    } else {
        RemoveNode(n);
    }
}

void DirtyRectList::Add(const Rect& r) {
    if (r.IsEmpty()) return;
    if (!head_) {
        InsertSorted(r);
        bounds_ = r;
        boundsValid_ = 1;
        return;
    }
    if (!boundsValid_) UpdateBounds();
    const bool overlapsBounds =
        bounds_.left < r.right && bounds_.top < r.bottom && r.left < bounds_.right && r.top < bounds_.bottom;
    const Rect widened{std::min(bounds_.left, r.left), std::min(bounds_.top, r.top), std::max(bounds_.right, r.right),
                       std::max(bounds_.bottom, r.bottom)};
    if (!overlapsBounds) {
        if (InsertSorted(r)) bounds_ = widened;
        return;
    }
    bounds_ = widened;
    // Cutting re-inserts pieces and may extend or remove nodes after the cut
    // one, but every piece sorts after it and lies outside r, and the nodes
    // before it stay as they were: the walk goes on from where the cut node stood.
    // The walk passes every node that sorts before r, so it also notes where
    // r goes: after the last of them.
    DirtyRectNode* n = WalkStart(r);
    DirtyRectNode* before = nullptr;
    while (n && n->top < r.bottom) {
        // Each test whole, without a branch per edge: a layer's repaint adds
        // a rect for every moved drawable, and the edges follow no pattern.
        // Most nodes miss r, and a node that holds r meets it: the walk makes
        // one test per node.
        if ((n->left < r.right) & (r.left < n->right) & (r.top < n->bottom)) {
            if ((n->left <= r.left) & (n->top <= r.top) & (n->right >= r.right) & (n->bottom >= r.bottom)) return;
            DirtyRectNode* previous = n == head_ ? nullptr : n->prev;
            SplitAround(n, r);
            n = previous ? previous->next : head_;
            if (n == head_ && previous) n = nullptr;
            continue;
        }
        if (Before(n, r)) before = n;
        n = n->next == head_ ? nullptr : n->next;
    }
    if (before) marks_[MarkOf(before->top, kMarks)] = before;
    // Puts the cursor beside where the insert's own walk from it would stop,
    // on the same side of r, so the insert joins the same neighbours without
    // walking there.
    if (head_) {
        const DirtyRectNode* from = cursor_ ? cursor_ : head_;
        DirtyRectNode* first = before ? before->next : head_;
        if (!Before(r, from)) {
            if (before) cursor_ = before;
        } else if (first != head_ || !before) {
            if (Before(r, first)) cursor_ = first;
        }
    }
    InsertSorted(r);
}

DirtyRectNode* DirtyRectList::WalkStart(const Rect& r) const {
    // The list runs by top: a node that starts tallest_ rows or more above r
    // ends above it, and so does every node before it.
    const int64_t above = int64_t{r.top} - tallest_;
    for (int band = MarkOf(above, kMarks); band >= 0; --band) {
        DirtyRectNode* mark = marks_[band];
        if (mark && mark->top <= above) return mark;
    }
    return head_;
}

void DirtyRectList::Merge() {
    if (count_ < 2) return;
    std::fill(std::begin(marks_), std::end(marks_), nullptr);
    // A restart looks at c again: every change sorts after c and leaves c in
    // place (the pieces start lower than c), so the nodes before it stay as they were.
    DirtyRectNode* c = head_;
    for (;;) {
        if (c->next == head_) break;
        bool restart = false;
        DirtyRectNode* s = c->next;
        while (s != head_ && s->top < c->bottom) {
            const bool touchesLeft = s->right == c->left;
            const bool touchesRight = c->right == s->left;
            if (!touchesLeft && !touchesRight) {
                s = s->next;
                continue;
            }
            const bool sameTop = s->top == c->top, sameBottom = s->bottom == c->bottom;
            if ((touchesLeft && sameBottom) || (touchesRight && !sameTop && sameBottom)) {
                // The part of c beside s joins s; the scan goes on.
                c->bottom = s->top;
                if (touchesLeft)
                    s->right = c->right;
                else
                    s->left = c->left;
                s = s->next;
                continue;
            }
            Rect rest;
            bool hasRest = false;
            if (touchesRight && sameTop && sameBottom) {
                c->right = s->right;
                cursor_ = c;
                RemoveNode(s);
            } else if (touchesRight && sameTop) {
                const int32_t oldBottom = s->bottom, oldLeft = s->left;
                c->right = s->right;
                if (c->bottom > oldBottom) {
                    s->left = c->left;
                    s->top = oldBottom;
                    s->right = oldLeft;
                    s->bottom = c->bottom;
                    c->bottom = oldBottom;
                } else {
                    s->top = c->bottom;
                }
            } else {
                // Different tops and bottoms: cut the lower end of whichever reaches lower.
                if (s->bottom < c->bottom) {
                    rest = {c->left, s->bottom, c->right, c->bottom};
                } else {
                    rest = {s->left, c->bottom, s->right, s->bottom};
                    s->bottom = c->bottom;
                }
                hasRest = true;
                c->bottom = s->top;
                if (touchesLeft)
                    s->right = c->right;
                else
                    s->left = c->left;
            }
            if (!(touchesRight && sameTop && sameBottom)) {
                const Rect moved = s->ToRect();
                cursor_ = c;
                RemoveNode(s);
                cursor_ = c;
                InsertSorted(moved);
                if (hasRest) {
                    cursor_ = c;
                    InsertSorted(rest);
                }
            }
            restart = true;
            break;
        }
        if (!restart) {
            c = c->next;
            if (c == head_) break;
        }
    }

    if (count_ < 2) return;
    cursor_ = head_;
    for (c = head_; c->next != head_;) {
        DirtyRectNode* s = c->next;
        while (s != head_ && s->top <= c->bottom) {
            DirtyRectNode* next = s->next;
            if (s->top == c->bottom && s->left == c->left && s->right == c->right) {
                c->bottom = s->bottom;
                tallest_ = std::max(tallest_, int64_t{c->bottom} - c->top);
                RemoveNode(s);
            }
            s = next;
        }
        c = c->next;
        if (c == head_) break;
    }
}

}  // namespace pmk
