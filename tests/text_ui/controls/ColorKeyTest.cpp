/*
 * Checks how one pair of numbers gives an image its colour key: a pixel's position, a colour value
 * or no key at all.
 */
#include "text_ui/controls/ColorKey.h"

#include <gtest/gtest.h>

#include "graphics/ImageSurface.h"

namespace pmk {
namespace {

TEST(ColorKey, FromAPixelAValueOrNone) {
    struct Case {
        const char* name;
        // A keyY of 0 or more names the pixel (keyX, keyY). A negative keyY makes keyX the colour
        // itself, except that -1, -1 means no key.
        int32_t keyX, keyY;
        bool set;
        uint32_t key;  // colour bits only
    } cases[] = {
        {"the pixel at (2, 1)", 2, 1, true, 0xFF00FF},
        {"the pixel at (0, 0), not the value 0", 0, 0, true, 0x112233},
        {"a value", 0x336699, -1, true, 0x336699},
        {"a value's top byte is dropped", static_cast<int32_t>(0xAB010203u), -5, true, 0x010203},
        {"none", -1, -1, false, kNoColorKey & 0xFFFFFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSurface image;
        ASSERT_EQ(image.Create(4, 3, 32, 0), 0);
        image.FillArgbRect(0xFF112233u, nullptr);
        image.SetPixel(2, 1, 0xFFFF00FFu);
        EXPECT_EQ(ApplyColorKey(image, c.keyX, c.keyY), c.set);
        EXPECT_EQ(image.GetColorKey() & 0xFFFFFF, c.key);
    }
}

}  // namespace
}  // namespace pmk
