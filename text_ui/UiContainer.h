#pragma once
// Owns elements for input purposes: an ordered child list, whose order is the
// hit-test priority and the Tab order. Only the list itself so far.
#include <cstddef>
#include <cstdint>
#include <list>

namespace pmk {

class UiElement;

class UiContainer {
public:
    UiContainer() = default;
    // Children stay alive; they only lose their owner.
    virtual ~UiContainer();
    UiContainer(const UiContainer&) = delete;
    UiContainer& operator=(const UiContainer&) = delete;

    // 0; 1 no element; 2 the element already has an owner; 3 out of memory.
    // position < 0 appends, 0 inserts at the front, n > 0 after the n-th
    // child (at the end when there are fewer).
    virtual int AddChild(UiElement* element, int32_t position);
    // Unlinks the element and clears its owner; an element not here is left alone.
    virtual void RemoveChild(UiElement* element);

    size_t ChildCount() const { return children_.size(); }
    // The n-th child in list order, or null.
    UiElement* ChildAt(size_t n) const;

private:
    std::list<UiElement*> children_;
};

}  // namespace pmk
