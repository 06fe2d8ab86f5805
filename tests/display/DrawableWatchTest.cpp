// References to drawables that read null once the drawable is gone.
#include <gtest/gtest.h>

#include <memory>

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
    b.Reset(second.get());
    EXPECT_EQ(b.Get(), second.get());
    first.reset();
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.Get(), second.get());
    a.Reset(second.get());
    c.Reset(nullptr);
    second.reset();
    EXPECT_EQ(a.Get(), nullptr);
    EXPECT_EQ(b.Get(), nullptr);
    EXPECT_EQ(c.Get(), nullptr);
}

}  // namespace
}  // namespace pmk
