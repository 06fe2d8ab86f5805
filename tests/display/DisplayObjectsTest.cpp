// The display's factory: what it makes, stamps and destroys, and what lets go
// of an image before the image is deleted.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "display/DisplayTextCreators.h"
#include "display/device/Canvas.h"
#include "display/device/DDrawImageSurface.h"
#include "display/device/Display.h"
#include "display/items/ImageItem.h"
#include "display/scene/Layer.h"
#include "display/scene/RectItem.h"
#include "display/scene/Sprite.h"
#include "graphics/BlendTables.h"
#include "graphics/ImageSurface.h"
#include "platform/backend/headless/HeadlessDirectDraw.h"
#include "tests/support/DesktopFixtures.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"

namespace pmk {
namespace {

using namespace platform;
using testsupport::DesktopScope;
using testsupport::Monitor;

// Tests open the display themselves instead of in SetUp, because some of them need it unopened.
// display_ is the last member and so is destroyed first, while the desktop and the image folder
// still exist.
class DisplayObjectsTest : public ::testing::Test {
protected:
    // The blend tables are shared data, so one setup for the whole suite is enough.
    static void SetUpTestSuite() { InitBlendTables(); }
    void Open() {
        desktop_.SetMonitors({Monitor(0, 640, 480)});
        display_.SetScreenSize(640, 480);
        ASSERT_EQ(display_.Open(reinterpret_cast<HWND>(uintptr_t{0x1000}), true, false, false), 0);
        // The global has to point at this test's display, since each test has its own.
        gResourceDisplay = &display_;
    }
    template <class T, class U>
    static bool Holds(const std::list<T*>& list, U* object) {
        return std::find(list.begin(), list.end(), object) != list.end();
    }

    DesktopScope desktop_;
    testsupport::ImageFolder folder_;
    Display display_;
};

// Bit 1 of the flags extends the destruction from items to resources, and bit 2 turns the match
// round. For tag 5, flags 0 removes item 5, flags 1 removes item 5 and surface 5, and flags 3
// removes item 6 and surface 6, keeping what tag 5 owns.
TEST_F(DisplayObjectsTest, DestroyByOwnerTagPicksItemsAndResources) {
    Open();
    struct Case {
        uint32_t flags;
        bool item5, item6, surface5, surface6;  // what is left
    };
    for (const Case c :
         {Case{0, false, true, true, true}, Case{1, false, true, false, true}, Case{3, true, false, true, false}}) {
        DDrawImageSurface* surfaces[2] = {};
        ImageItem* items[2] = {};
        for (int i = 0; i < 2; ++i) {
            display_.SetResourceTag(5 + i);
            ASSERT_EQ(display_.CreateDDrawSurface(&surfaces[i], 8, 8, false), 0);
            ASSERT_EQ(display_.CreateImageItem(&items[i], surfaces[i], nullptr, 0, 0), 0);
            EXPECT_EQ(surfaces[i]->GetOwnerTag(), 5u + i);
            EXPECT_EQ(items[i]->GetOwnerTag(), 5 + i);
        }
        // Changing the current tag affects later creations only.
        display_.SetResourceTag(9);
        EXPECT_EQ(surfaces[0]->GetOwnerTag(), 5u);  // the tag stays with what was made under it
        display_.DestroyByOwnerTag(5, c.flags);
        EXPECT_EQ(Holds(display_.RenderItems(), items[0]), c.item5) << c.flags;
        EXPECT_EQ(Holds(display_.RenderItems(), items[1]), c.item6) << c.flags;
        EXPECT_EQ(Holds(display_.Resources(), surfaces[0]), c.surface5) << c.flags;
        EXPECT_EQ(Holds(display_.Resources(), surfaces[1]), c.surface6) << c.flags;
        // Empties the display for the next round, which makes tags 5 and 6 again.
        display_.DestroyAllObjects();
    }
}

TEST_F(DisplayObjectsTest, FailedOrForeignObjectsLeaveTheListsAlone) {
    // Under GDI presentation there is no DirectDraw to hold device images.
    DDrawImageSurface* surface = reinterpret_cast<DDrawImageSurface*>(uintptr_t{1});
    gResourceDisplay = &display_;
    EXPECT_EQ(display_.CreateDDrawSurface(&surface, 8, 8, false), 2);
    EXPECT_EQ(surface, nullptr);
    Open();
    EXPECT_EQ(display_.CreateDDrawSurface(&surface, 0, 8, false), 1);
    const std::vector<uint8_t> junk = {1, 2, 3, 4};
    // Four bytes that hold no image: the load fails, and the half-made surface must not end up in
    // the resource list.
    EXPECT_EQ(display_.LoadDDrawSurface(&surface, nullptr, junk.data(), uint32_t(junk.size()), false), 2);
    EXPECT_EQ(surface, nullptr);
    ImageSurface* memory = nullptr;
    ASSERT_EQ(display_.CreateImage(&memory, 8, 8, 32, 0), 0);
    ImageItem* item = reinterpret_cast<ImageItem*>(uintptr_t{1});
    // An image item takes only device images. The refusal also clears the caller's pointer, like
    // the failed surface above.
    EXPECT_EQ(display_.CreateImageItem(&item, memory, nullptr, 0, 0), 1);  // not a device image
    EXPECT_EQ(item, nullptr);
    EXPECT_TRUE(display_.RenderItems().empty());
    // The one resource is the memory image; the failed creations added nothing.
    EXPECT_EQ(display_.Resources().size(), 1u);

    // These live on the stack and were not made by the display, so it must refuse them: deleting
    // them would be undefined behaviour. 2 means not in the lists, 1 means a null argument.
    DDrawImageSurface stranger;
    ImageItem strangeItem;
    EXPECT_EQ(display_.DestroyObject(&stranger), 2);
    EXPECT_EQ(display_.DestroyRenderItem(&strangeItem), 2);
    EXPECT_EQ(display_.DestroyRenderItem(nullptr), 1);
    Drawable* none = nullptr;
    EXPECT_EQ(display_.DestroyDrawableRef(&none), 1);
    DisplayFont strangeFont;
    DisplayFont* foreign = &strangeFont;
    EXPECT_EQ(display_.DestroyFont(&foreign), 2);
    // A refused font leaves the caller's pointer as it was; a destroyed one, below, sets it to
    // null.
    EXPECT_EQ(foreign, &strangeFont);
    // Allocated with new because AdoptFont hands it to the display, which destroys it on
    // DestroyFont.
    DisplayFont* font = new DisplayFont;
    display_.AdoptFont(font);
    EXPECT_EQ(display_.DestroyFont(&font), 0);
    EXPECT_EQ(font, nullptr);
}

// Deleting an image must clear each pointer to it first, or a later drawing would read freed
// memory. The holders covered are an image item, a sprite, the sprite's copy and a layer
// background.
TEST_F(DisplayObjectsTest, DestroyingAnImageUnbindsWhatShowsIt) {
    Open();
    testsupport::RecordingTvpgl library;
    ASSERT_TRUE(library.Installed());
    DDrawImageSurface* device = nullptr;
    ASSERT_EQ(display_.CreateDDrawSurface(&device, 8, 8, false), 0);
    ImageSurface* picture = nullptr;
    ASSERT_EQ(display_.CreateImage(&picture, 8, 8, 32, 0), 0);
    ImageItem* item = nullptr;
    ASSERT_EQ(display_.CreateImageItem(&item, device, nullptr, 3, 4), 0);
    Sprite* sprite = nullptr;
    ASSERT_EQ(display_.CreateSprite(&sprite, picture, nullptr, 1, 2), 0);
    Sprite* copy = nullptr;
    ASSERT_EQ(display_.CreateSpriteCopy(&copy, sprite), 0);
    // The copy shares the picture instead of duplicating it, so it has to be unbound separately
    // from the original.
    EXPECT_EQ(copy->GetImage(), picture);
    Canvas* canvas = nullptr;
    ASSERT_EQ(display_.CreateMemoryCanvas(&canvas, 16, 16, 32, true), 0);
    Layer* layer = canvas->GetLayer();
    ASSERT_NE(layer, nullptr);
    layer->SetBackgroundColor(1, 2, 3, false);
    ASSERT_TRUE(layer->SetBackgroundImage(picture, 0, 0, false));

    EXPECT_EQ(display_.DestroyObject(device), 0);
    EXPECT_EQ(item->GetImage(), nullptr);
    EXPECT_FALSE(item->IsVisible());  // so the render list is not stopped by it
    const Rect screen{0, 0, 640, 480};
    // Puts the unbound item into the drawing order, so that RenderAll really meets an item without
    // an image and still succeeds.
    display_.Insert(item, 0, 0);
    EXPECT_EQ(display_.RenderAll(display_.GetBackSurface(), &screen, &display_), 0);

    // DestroyObjectRef sets the pointer it is given to null, so it needs an ImageBase pointer of
    // its own; picture itself is not cleared.
    ImageBase* doomed = picture;
    EXPECT_EQ(display_.DestroyObjectRef(&doomed), 0);
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(sprite->GetImage(), nullptr);
    EXPECT_EQ(copy->GetImage(), nullptr);
    // Starts non-null, so the null found afterwards must have been written by GetBackground.
    ImageBase* background = picture;
    int32_t x = 0, y = 0;
    int r = 0, g = 0, b = 0;
    layer->GetBackground(&background, &x, &y, &r, &g, &b);
    EXPECT_EQ(background, nullptr);
    // Losing the image leaves the background colour in place: 1, 2 and 3 pack to 0x010203.
    EXPECT_EQ((r << 16) | (g << 8) | b, 0x010203);

    display_.SetDrawableTag(4);
    RectItem* rect = nullptr;
    ASSERT_EQ(display_.CreateRectItem(&rect, 4, 4, 0xFF00FF00u, 0, 0), 0);
    // With true the match is reversed: everything not tagged 4 goes, including both sprites, and
    // the rectangle remains.
    display_.DestroyDrawablesByOwnerTag(4, true);
    EXPECT_EQ(display_.Drawables().size(), 1u);
    EXPECT_EQ(display_.Drawables().front(), static_cast<Drawable*>(rect));
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

// Makes memory images and plain fonts, and counts what it was asked for.
class FakeTextCreators : public DisplayTextCreators {
public:
    int CreateDDrawTextSurface(ImageBase** out, const char*, DisplayFont*) override { return Image(out); }
    int CreateTextTexture(ImageBase** out, uint32_t, const char*, DisplayFont*) override { return Image(out); }
    int CreateTextImage(ImageBase** out, const char*, DisplayFont*, int) override { return Image(out); }
    int CreateGdiFont(DisplayFont** out, const char*, int32_t) override { return Font(out); }
    int CreateGlyphFont(DisplayFont** out, const char*, int32_t) override { return Font(out); }
    // Returned by every creator. Anything but 0 also makes them answer a null object, so a test
    // can play a failure by setting this.
    int result = 0;
    int calls = 0;

private:
    // The new image passes to the display, which lists and later destroys it; nothing is kept or
    // tagged here.
    int Image(ImageBase** out) {
        ++calls;
        *out = result == 0 ? new ImageSurface : nullptr;
        return result;
    }
    int Font(DisplayFont** out) {
        ++calls;
        *out = result == 0 ? new DisplayFont : nullptr;
        return result;
    }
};

TEST_F(DisplayObjectsTest, TextObjectsComeFromTheInstalledCreators) {
    ImageBase* image = nullptr;
    DisplayFont* font = nullptr;
    // Without creators each call fails with its own code, and the text image's is 6 where the
    // others give 2. The display needs no Open for any of this.
    EXPECT_EQ(display_.CreateDDrawTextSurface(&image, "a", nullptr), 2);
    EXPECT_EQ(display_.CreateTextImage(&image, "a", nullptr, 0), 6);
    EXPECT_EQ(display_.CreateGdiFont(&font, "face", 16), 2);
    FakeTextCreators creators;
    display_.SetTextCreators(&creators);
    display_.SetResourceTag(3);
    ASSERT_EQ(display_.CreateDDrawTextSurface(&image, "a", nullptr), 0);
    // The fake never sets a tag, so the 3 was stamped by the display on the finished object.
    EXPECT_EQ(image->GetOwnerTag(), 3u);
    ASSERT_EQ(display_.CreateTextTexture(&image, 32, "a", nullptr), 0);
    ASSERT_EQ(display_.CreateTextImage(&image, "a", nullptr, 0), 0);
    ASSERT_EQ(display_.CreateGdiFont(&font, "face", 16), 0);
    ASSERT_EQ(display_.CreateGlyphFont(&font, "face", 16), 0);
    // image was overwritten twice, but the display still lists all three images and will destroy
    // them.
    EXPECT_EQ(display_.Resources().size(), 3u);
    EXPECT_EQ(display_.FontCount(), 2u);
    creators.result = 5;
    // The creator's own code comes through unchanged, and the failed font is not counted.
    EXPECT_EQ(display_.CreateGlyphFont(&font, "face", 16), 5);
    EXPECT_EQ(font, nullptr);
    EXPECT_EQ(display_.FontCount(), 2u);
    EXPECT_EQ(display_.DestroyObject(image), 0);
    display_.DestroyAllFonts();
    EXPECT_EQ(display_.FontCount(), 0u);
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

// DirectDraw can lose a surface's memory, and restoring it does not bring the contents back. The
// image must therefore remember how it was filled and repeat that.
TEST_F(DisplayObjectsTest, RestoreResourcesBringsBackLostDeviceImages) {
    Open();
    DDrawImageSurface* cleared = nullptr;
    ASSERT_EQ(display_.CreateDDrawSurface(&cleared, 8, 8, false), 0);
    ASSERT_EQ(cleared->Clear(1, 2, 3), 0);
    // Never filled, so there is no content to repeat; restoring its memory must still succeed.
    DDrawImageSurface* blank = nullptr;
    ASSERT_EQ(display_.CreateDDrawSurface(&blank, 8, 8, false), 0);
    SetSurfaceLost(cleared->GetDirectDrawSurface(), true);
    SetSurfaceLost(blank->GetDirectDrawSurface(), true);
    EXPECT_EQ(display_.RestoreResources(true), 0);
    // The far corner of the 8x8 image has the colour again, which shows that the fill was repeated
    // over the whole area.
    EXPECT_EQ(cleared->GetPixel(7, 7), 0x010203);
    EXPECT_EQ(blank->GetDirectDrawSurface()->IsLost(), DD_OK);
}

}  // namespace
}  // namespace pmk
