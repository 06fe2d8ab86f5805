#include "display/scene/DrawableRef.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "display/scene/Sprite.h"

namespace pmk {
namespace {

TEST(DrawableRef, EveryReferenceReadsNullOnceTheDrawableIsGone) {
    auto sprite = std::make_unique<Sprite>();
    Sprite other;
    std::vector<DrawableRef> refs;
    for (int i = 0; i < 4; ++i) refs.emplace_back(sprite.get());
    DrawableRef copy = refs[1];
    DrawableRef moved;
    moved = refs[2];
    refs[3].Reset(&other);  // unlinks from the middle of the chain
    refs[0].Reset(nullptr);
    EXPECT_EQ(copy.Get(), sprite.get());
    sprite.reset();
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(refs[static_cast<size_t>(i)]) << i;
    EXPECT_FALSE(copy);
    EXPECT_FALSE(moved);
    EXPECT_EQ(refs[3].Get(), &other);
}

TEST(DrawableRef, AReferenceThatGoesFirstLeavesTheOthersLinked) {
    auto sprite = std::make_unique<Sprite>();
    DrawableRef kept(sprite.get());
    {
        DrawableRef a(sprite.get());
        DrawableRef b(sprite.get());
    }
    sprite.reset();  // walks only the live references (ASan)
    EXPECT_FALSE(kept);
}

}  // namespace
}  // namespace pmk
