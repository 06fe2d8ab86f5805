/*
 * Checks the references that turn null when their drawable or render item is destroyed. A
 * reference links itself into a chain kept for its target, and the target's destructor walks that
 * chain to clear the links. The tests therefore unlink, copy and move references in different
 * orders before destroying the target.
 */
#include "display/scene/DrawableRef.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/items/GradientQuadItem.h"
#include "display/scene/RectItem.h"
#include "display/scene/Sprite.h"

namespace pmk {
namespace {

TEST(DrawableRef, EveryReferenceReadsNullOnceTheDrawableIsGone) {
    auto sprite = std::make_unique<Sprite>();
    Sprite other;
    std::vector<DrawableRef> refs;
    for (int i = 0; i < 4; ++i) refs.emplace_back(sprite.get());
    // A copy or an assignment must add its own link; with the pointer alone copied, it would
    // dangle after the reset below.
    DrawableRef copy = refs[1];
    DrawableRef moved;
    moved = refs[2];
    refs[3].Reset(&other);  // unlinks from the middle of the chain
    refs[0].Reset(nullptr);
    EXPECT_EQ(copy.Get(), sprite.get());
    sprite.reset();
    // Reference 0 was emptied by hand, 1 and 2 by the sprite's destructor. Reference 3 had moved
    // to the other sprite and keeps it.
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(refs[static_cast<size_t>(i)]) << i;
    EXPECT_FALSE(copy);
    EXPECT_FALSE(moved);
    EXPECT_EQ(refs[3].Get(), &other);
}

TEST(DrawableRef, AReferenceThatGoesFirstLeavesTheOthersLinked) {
    auto sprite = std::make_unique<Sprite>();
    DrawableRef kept(sprite.get());
    {
        // Both die before the sprite. Had they stayed linked, the sprite's destructor would write
        // into dead stack objects.
        DrawableRef a(sprite.get());
        DrawableRef b(sprite.get());
    }
    sprite.reset();  // walks only the live references (ASan)
    EXPECT_FALSE(kept);
}

TEST(DrawableRef, MovingAReferenceToAnotherDrawableLeavesTheFirstsListWhole) {
    auto first = std::make_unique<RectItem>();
    auto second = std::make_unique<RectItem>();
    DrawableRef a(first.get()), b(first.get()), c(second.get());
    b.Reset(second.get());
    EXPECT_EQ(b.Get(), second.get());
    first.reset();
    EXPECT_FALSE(a);
    EXPECT_EQ(b.Get(), second.get());
    // A reference that was cleared by a destructor can be linked again.
    a.Reset(second.get());
    c.Reset(nullptr);
    second.reset();
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);
}

TEST(RenderItemRef, ReadsNullOnceTheItemIsDestroyed) {
    auto item = std::make_unique<GradientQuadItem>();
    auto other = std::make_unique<GradientQuadItem>();
    RenderItemRef a, b;
    a.Reset(item.get());
    b.Reset(item.get());
    b.Reset(other.get());
    item.reset();
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.Get(), other.get());
    other.reset();
    EXPECT_EQ(b.Get(), nullptr);
}

}  // namespace
}  // namespace pmk
