// References to drawables that read null once the drawable is gone.
#include <gtest/gtest.h>

#include <memory>

#include "display/items/GradientQuadItem.h"
#include "display/scene/Drawable.h"
#include "display/scene/RectItem.h"

namespace pmk {
namespace {

TEST(DrawableWatch, ReadsNullOnceTheDrawableIsDestroyed) {
    auto first = std::make_unique<RectItem>();
    auto second = std::make_unique<RectItem>();
    DrawableWatch a(first.get()), b(first.get()), c(second.get());
    {
        DrawableWatch shortLived(first.get());  // leaves the drawable's list when it goes
    }
    // b leaves first's list while first is still alive, so the destruction below has to null a but
    // leave b pointing at second.
    b.Reset(second.get());
    EXPECT_EQ(b.Get(), second.get());
    first.reset();
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.Get(), second.get());
    // a was emptied by the destruction and is put to use again. c is detached by hand before
    // second goes, so it reads null for another reason than a and b.
    a.Reset(second.get());
    c.Reset(nullptr);
    second.reset();
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.Get(), nullptr);
    EXPECT_EQ(c.Get(), nullptr);
}

TEST(RenderItemWatch, ReadsNullOnceTheItemIsDestroyed) {
    auto item = std::make_unique<GradientQuadItem>();
    auto other = std::make_unique<GradientQuadItem>();
    RenderItemWatch a, b;
    a.Reset(item.get());
    b.Reset(item.get());
    // Moving b straight to other has to unhook it from item, or item's destruction would clear it
    // too.
    b.Reset(other.get());
    item.reset();
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.Get(), other.get());
    other.reset();
    EXPECT_EQ(b.Get(), nullptr);
}

}  // namespace
}  // namespace pmk
