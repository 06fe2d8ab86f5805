/*
 * Follows icons from registration or the system set to the window that shows them. One test puts a
 * stock icon in a window class and reads it back through the host's view of the window. The other
 * registers good and malformed pictures as icons and cursors, and expects a refused one to stay
 * unloadable.
 */
#include "platform/win/Icon.h"

#include <gtest/gtest.h>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/win/Cursor.h"
#include "platform/win/Message.h"

namespace platform {
namespace {

// Only the address matters: it serves as the module handle that resources are registered under.
int gModule = 0;

// The pixel count is separate from width and height so that a test can build a picture whose sizes
// disagree.
IconImage Picture(int width, int height, size_t pixels) {
    IconImage p;
    p.width = width;
    p.height = height;
    p.pixels.assign(pixels, 0xFF112233u);
    return p;
}

TEST(Icon, TheClassIconReachesTheHost) {
    HICON app = LoadIconA(nullptr, IDI_APPLICATION);
    ASSERT_NE(app, nullptr);
    IconImage picture;
    ASSERT_TRUE(GetIconImage(app, &picture));
    EXPECT_EQ(picture.width, 32);
    EXPECT_EQ(picture.pixels.size(), 32u * 32u);
    // Row 16, column 16 of the 32 by 32 picture; the top byte is its alpha.
    EXPECT_NE(picture.pixels[16 * 32 + 16] >> 24, 0u) << "the middle is not see-through";

    WNDCLASSEXA wc{};
    wc.lpfnWndProc = &DefWindowProcA;
    wc.lpszClassName = "Icon Test";
    wc.hIcon = app;
    RegisterClassExA(&wc);
    HWND w = CreateWindowExA(0, "Icon Test", "i", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HostWindow host;
    ASSERT_TRUE(GetHostWindow(w, &host));
    EXPECT_EQ(host.icon, app);
    DestroyWindow(w);
    DiscardThreadQueue();
    // A class can be unregistered only after its last window is destroyed.
    UnregisterClassA("Icon Test", nullptr);
}

TEST(Icon, PicturesThatDoNotAddUpAreRefused) {
    struct Case {
        const char* name;
        IconImage picture;
        bool taken;
    } cases[] = {
        {"whole", Picture(4, 2, 8), true},
        {"short of pixels", Picture(4, 2, 7), false},
        {"no width", Picture(0, 2, 0), false},
        {"huge", Picture(100000, 1, 0), false},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh id for each row keeps a refused picture from finding an earlier row's icon.
        ++id;
        EXPECT_EQ(RegisterIconResource(&gModule, id, c.picture), c.taken);
        EXPECT_EQ(LoadIconA(&gModule, id) != nullptr, c.taken);
        EXPECT_EQ(RegisterCursorResource(&gModule, id, {c.picture, 1, 1}), c.taken);
        HCURSOR cursor = LoadCursorA(&gModule, id);
        EXPECT_EQ(cursor != nullptr, c.taken);
        if (cursor) {
            ASSERT_NE(cursor->image, nullptr);
            EXPECT_EQ(cursor->image->image.pixels, c.picture.pixels);
        }
    }
    // A hot spot off the picture, an unknown module icon, a forged handle.
    EXPECT_FALSE(RegisterCursorResource(&gModule, 200, {Picture(4, 2, 8), 4, 0}));
    // On a 4 by 2 picture x runs from 0 to 3 and y from 0 to 1, so 4 is just past one edge and -1
    // just before the other.
    EXPECT_FALSE(RegisterCursorResource(&gModule, 201, {Picture(4, 2, 8), 0, -1}));
    EXPECT_EQ(LoadIconA(&gModule, 999), nullptr);
    int forged = 0;
    EXPECT_FALSE(GetIconImage(&forged, nullptr));
    EXPECT_FALSE(GetIconImage(nullptr, nullptr));
}

}  // namespace
}  // namespace platform
