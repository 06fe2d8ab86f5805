/*
 * Checks an image button made from a borrowed surface, an image file or a caption it draws itself.
 * All three end in a strip of frames side by side, of which the sprite shows the one for the
 * current state; the strip may lack the hover or the disabled frame. In the container, pointer and
 * key input take effect when Update runs, and the sounds, commands and clicks that follow are
 * recorded there. The decide key's delay runs on the manual clock.
 */
#include "text_ui/controls/ImageButtonPart.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "display/scene/DrawList.h"
#include "graphics/BlendTables.h"
#include "graphics/Kernels.h"
#include "platform/core/Clock.h"
#include "tests/support/BmpFixtures.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/ImageFolder.h"
#include "tests/support/RecordingTvpgl.h"
#include "tests/support/ScriptedUiContainer.h"
#include "text_ui/fonts/GdiFont.h"

namespace pmk {
namespace {

using testsupport::ScriptedUiContainer;
using Sound = ScriptedUiContainer::Sound;

// Holds what a button borrows: draw list, container and strip. The tests create their buttons as
// locals, which are destroyed before these members, so no button outlives the list, container or
// strip it uses.
class ImageButtonPartTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        ASSERT_TRUE(library.Installed());
        clock.SetMs(1000);
    }

    // A strip with no colour key: the rectangle is the hit area.
    void MakeStrip(int32_t width, int32_t height = 10) { ASSERT_EQ(strip.Create(width, height, 32, 0), 0); }
    // Frames lie side by side, so the source rectangle's left edge divided by the frame width is
    // the frame's number: 100 / 50 = 2.
    int32_t ShownFrame(const ImageButtonPart& b) const {
        return b.GetSprite().GetSourceRect().left / b.GetWidth();
    }
    // Mouse over the button's middle, one Update.
    int HoverAt(ImageButtonPart& b, uint32_t now) {
        box.MoveTo(b.GetX() + b.GetWidth() / 2, b.GetY() + b.GetHeight() / 2);
        return box.Update(now);
    }

    testsupport::RecordingTvpgl library;  // sprites take images only with it
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{&clock};
    ScriptedUiContainer box;
    DrawList list;
    ImageSurface strip;
};

TEST_F(ImageButtonPartTest, FramesByStateAndStrip) {
    // The strip has a normal and a pressed frame, and each flag adds one; the width is divided by
    // that count and rounded down, as 100 / 3 = 33. Without a hover frame the pressed one moves up
    // to index 1 and hover shows it too; without a disabled frame state 3 shows frame 0.
    struct Case {
        const char* name;
        bool hover, disabled;
        int32_t width;
        int32_t frameWidth;
        int32_t frames[4];  // shown for states 0 normal, 1 hover, 2 pressed, 3 disabled
    };
    const Case cases[] = {
        {"all four", true, true, 200, 50, {0, 1, 2, 3}},
        {"no hover frame", false, true, 100, 33, {0, 1, 1, 2}},
        {"no disabled frame", true, false, 90, 30, {0, 1, 2, 0}},
        {"two frames", false, false, 40, 20, {0, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSurface s;
        ASSERT_EQ(s.Create(c.width, 10, 32, 0), 0);
        ImageButtonPart b;
        ASSERT_EQ(b.CreateFromSurface(&list, 5, &s, c.disabled, c.hover, 0, 0, 0, 255, 7), 0);
        EXPECT_EQ(b.GetWidth(), c.frameWidth);
        EXPECT_EQ(b.GetGroupId(), 7);
        EXPECT_EQ(b.GetSprite().GetOwnerList(), &list);
        for (uint8_t state : {1, 2, 3, 0}) {
            b.SetState(state);
            EXPECT_EQ(ShownFrame(b), c.frames[state]) << "state " << int{state};
        }
    }
}

TEST_F(ImageButtonPartTest, CreationRefusals) {
    ImageButtonPart b;
    ImageSurface empty;
    MakeStrip(3);  // three frames need three pixels: two frames and a half is not a strip
    EXPECT_EQ(b.CreateFromSurface(nullptr, 0, &strip, false, false, 0, 0, 0, 255, 0), 1);
    EXPECT_EQ(b.CreateFromSurface(&list, 0, &empty, false, false, 0, 0, 0, 255, 0), 1);
    // With both flags the strip has four frames, and 3 / 4 leaves them no width; the answer is -1,
    // against 1 for a wrong argument. The button stays uncreated.
    EXPECT_EQ(b.CreateFromSurface(&list, 0, &strip, true, true, 0, 0, 0, 255, 0), -1);
    EXPECT_FALSE(b.IsCreated());
    EXPECT_TRUE(list.IsEmpty());
    // A height of 7 is refused here, though a null text and font are accepted with 20 x 12 in a
    // later test.
    EXPECT_EQ(b.CreateFromText(&list, 0, nullptr, nullptr, 0, 0, 40, 7, false, 0), 1);
    EXPECT_FALSE(b.IsCreated());
    EXPECT_EQ(b.CreateFromFile(&list, 0, nullptr, false, false, 0, 0, 0, 255, -1, -1, 0), 1);
    EXPECT_EQ(b.SetPriority(1, 0, false), 1);
}

TEST_F(ImageButtonPartTest, FromFilesWithTheirColourKeys) {
    testsupport::ImageFolder folder;
    testsupport::BmpSpec spec;
    spec.width = 90;
    spec.height = 10;
    std::vector<uint32_t> pixels(900, 0x00336699);
    // Rows are 90 pixels long, so (2, 1) is index 1 * 90 + 2. In both files this pixel differs
    // from the rest, which lets the key show whether it came from a pixel or a value.
    pixels[1 * 90 + 2] = 0x00FF00FF;  // the key pixel at (2, 1)
    const std::string first = folder.Write("first.bmp", testsupport::BuildBmp(spec, pixels));
    const std::string second = folder.Write("second.bmp", testsupport::BuildBmp(spec, pixels));
    struct Case {
        const char* name;
        int32_t keyX, keyY;
        int blendMode;
        uint32_t key;
        bool rectangle;
    };
    const Case cases[] = {
        {"key from a pixel", 2, 1, 0, 0x00FF00FF, false},
        {"key value", 0x00336699, -1, 0, 0x00336699, false},
        {"no key, plain copy: the rectangle is the hit area", -1, -1, 0, kNoColorKey, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageButtonPart b;
        ASSERT_EQ(b.CreateFromFile(&list, 0, first.c_str(), false, true, 7, 8, c.blendMode, 255, c.keyX, c.keyY, 0), 0);
        EXPECT_EQ(b.GetWidth(), 30);
        EXPECT_EQ(b.GetOwnImage().GetColorKey() & 0x00FFFFFF, c.key & 0x00FFFFFF);
        EXPECT_EQ(b.IsRectangleHit(), c.rectangle);
        // The new image takes over the position and key settings from the creation; no key is
        // passed along with the second file.
        ASSERT_EQ(b.SetImageFile(second.c_str()), 0);
        EXPECT_EQ(b.GetX(), 7);
        EXPECT_EQ(b.GetOwnImage().GetColorKey() & 0x00FFFFFF, c.key & 0x00FFFFFF) << "the key survives";
    }
    ImageButtonPart b;
    EXPECT_EQ(b.CreateFromFile(&list, 0, "missing.bmp", false, true, 0, 0, 0, 255, -1, -1, 0), 2);
    EXPECT_FALSE(b.IsCreated());
}

TEST_F(ImageButtonPartTest, ClickNeedsPressAndReleaseWithoutLeaving) {
    MakeStrip(40);
    ImageButtonPart b;
    ASSERT_EQ(b.CreateFromSurface(&list, 0, &strip, false, true, 100, 100, 0, 255, 0), 0);
    b.SetUserWord(12);
    box.AddChild(&b, -1);

    HoverAt(b, 1000);
    EXPECT_EQ(b.GetState(), kButtonHover);
    box.MouseButton(0, true);
    EXPECT_EQ(box.Update(1010), 1);
    EXPECT_EQ(b.GetState(), kButtonPressed);
    box.MoveTo(0, 0);  // off while held
    box.Update(1020);
    // Leaving ends the press for good; coming back with the mouse button held gives the hover
    // look, and the release then clicks nothing.
    EXPECT_EQ(b.GetState(), kButtonNormal);
    HoverAt(b, 1030);  // back, still held: only the hover look
    EXPECT_EQ(b.GetState(), kButtonHover);
    box.MouseButton(0, false);
    box.Update(1040);
    EXPECT_TRUE(box.clicked.empty());
    EXPECT_EQ(box.sounds, (std::vector<Sound>{{"", -3}, {"", -2}, {"", -3}}));

    box.MouseButton(0, true);
    box.Update(1050);
    box.MouseButton(0, false);
    EXPECT_EQ(box.Update(1060), 1);
    EXPECT_EQ(box.clicked, (std::vector<int32_t>{12}));
    EXPECT_EQ(box.sounds.back(), (Sound{"", -4}));
}

TEST_F(ImageButtonPartTest, NotifyRecordFlagsSoundsAndCommand) {
    int32_t clicked = 0, hover = 0, leave = 1;
    MakeStrip(40);
    ImageButtonPart b;
    ASSERT_EQ(b.CreateFromSurface(&list, 0, &strip, false, true, 0, 0, 0, 255, 0), 0);
    box.AddChild(&b, -1);
    b.SetNotify("arg", 0, "cmd", &clicked, &hover, &leave, "click.ogg", nullptr, nullptr, 9, 4, -1);
    HoverAt(b, 1000);
    EXPECT_EQ(hover, 1);
    EXPECT_EQ(leave, 0);
    EXPECT_TRUE(b.Click());
    EXPECT_EQ(clicked, 1);
    // The hover sound has no file name, so its number 4 plays. The click has one, and the name
    // goes before its number 9.
    EXPECT_EQ(box.sounds, (std::vector<Sound>{{"", 4}, {"click.ogg", 0}}));
    EXPECT_EQ(box.commands, (std::vector<ScriptedUiContainer::Command>{{"cmd", "arg", 0}}));
    EXPECT_TRUE(box.clicked.empty()) << "no user word";
    box.RemoveChild(&b);
    // Once the button is out of its container, Click has nobody to tell and answers false.
    EXPECT_FALSE(b.Click());
}

TEST_F(ImageButtonPartTest, DecideKeyPressesThenClicksAfter100Ms) {
    struct Case {
        const char* name;
        uint64_t start;
        bool hoverFrame;
    };
    // The 32-bit count is what can wrap: from 50 ms before the wrap, 100 ms later it reads 50. At
    // tick 0 the press time is 0 itself, so 0 cannot stand for "not pressed".
    const Case cases[] = {
        {"text button", 1000, true},
        {"across the clock wrap", 0x100000000ull - 50, true},
        {"pressed at tick 0", 0x100000000ull, true},
        {"no hover frame: at once", 1000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageSurface s;  // borrowed: outlives the button
        ASSERT_EQ(s.Create(40, 10, 32, 0), 0);
        ScriptedUiContainer root;
        ImageButtonPart b;
        ASSERT_EQ(b.CreateFromSurface(&list, 0, &s, false, c.hoverFrame, 0, 0, 0, 255, 0), 0);
        b.SetUserWord(3);
        root.AddChild(&b, -1);
        clock.SetMs(c.start);
        uint32_t now = static_cast<uint32_t>(c.start);
        ASSERT_EQ(root.SetFocus(&b), 0);
        root.Press(4);
        EXPECT_EQ(root.Update(now), 2);
        if (!c.hoverFrame) {
            EXPECT_EQ(root.clicked, (std::vector<int32_t>{3}));
            continue;
        }
        EXPECT_EQ(b.GetState(), kButtonPressed);
        clock.AdvanceMs(100);
        root.Update(now + 100);
        EXPECT_TRUE(root.clicked.empty()) << "not before 100 ms have passed";
        clock.AdvanceMs(1);
        root.Update(now + 101);
        EXPECT_EQ(root.clicked, (std::vector<int32_t>{3}));
        EXPECT_EQ(b.GetState(), kButtonHover);
    }
}

TEST_F(ImageButtonPartTest, TextButtonSizesFromTheFont) {
    testsupport::ScopedFakeFonts fonts;
    GdiFont font;
    ASSERT_EQ(font.SetFont(16, false, false, "IPAGothic"), 0);
    ImageButtonPart b;
    // Width and height 0 mean a size from the text: 2 x 8 + 8 = 24 wide and 16 + 8 = 24 high, with
    // all four frames in a 96-pixel image.
    ASSERT_EQ(b.CreateFromText(&list, 0, "AB", &font, 10, 20, 0, 0, true, 0), 0);
    EXPECT_EQ(b.GetWidth(), 16 + 8);  // two half-width characters of 8
    EXPECT_EQ(b.GetHeight(), 16 + 8);
    EXPECT_EQ(b.GetOwnImage().GetWidth(), 4 * 24);
    EXPECT_TRUE(b.IsRectangleHit());
    EXPECT_EQ(b.GetX(), 10);
    EXPECT_EQ(font.textColor.r, 255) << "the disabled caption's colours are restored";
    // "ABCD" alone would need 4 x 8 + 8 = 40 pixels; the size from the creation is kept instead.
    ASSERT_EQ(b.SetText("ABCD"), 0);
    EXPECT_EQ(b.GetWidth(), 24) << "re-created at the same size";
}

TEST_F(ImageButtonPartTest, FaceAlphaBecomesTheOpacity) {
    ImageButtonPart b;
    // The face colour is set first, because the creation takes the opacity from its top byte, 0x80
    // = 128.
    b.SetFaceColor(0x80D4D0C8);
    ASSERT_EQ(b.CreateFromText(&list, 0, nullptr, nullptr, 0, 0, 20, 12, false, 0), 0);
    EXPECT_EQ(b.GetAlpha(), 128);
}

TEST_F(ImageButtonPartTest, TextButtonBevels) {
    const int32_t w = 20, h = 12;
    const uint32_t face = PushButtonControl::kDefaultFace;
    const uint32_t light = ShadeColorFactor(face, 3);
    const uint32_t dark1 = ShadeColorShift(face, -1);
    const uint32_t dark2 = ShadeColorShift(face, -2);
    ImageButtonPart b;
    ASSERT_EQ(b.CreateFromText(&list, 0, nullptr, nullptr, 0, 0, w, h, true, 0), 0);
    const ImageSurface& img = b.GetOwnImage();
    ASSERT_EQ(img.GetWidth(), 4 * w);

    // The highlight over the face, as blended by the fill.
    ImageSurface ref;
    // The expected highlight is blended on a single pixel by the same kind of fill, so the check
    // does not depend on how the blend rounds.
    ASSERT_EQ(ref.Create(1, 1, 32, 0), 0);
    ref.FillArgbRect(face, nullptr);
    ref.FillBlendRect(0x00, 0x80, 0xFF, 0x40, nullptr);
    const uint32_t lit = ref.GetPixel(0, 0);

    // x and y count inside one frame. The highlight covers 2 to w - 4 in the hover frame, and in
    // the pressed frame the face moves in by one, so the highlight is checked at 3.
    struct Case {
        int32_t frame, x, y;
        uint32_t expected;
        const char* what;
    };
    const Case cases[] = {
        {0, 0, 0, light, "top line"},
        {0, 0, h - 2, light, "left line"},
        {0, w - 1, 0, dark2, "right line, top pixel"},
        {0, 0, h - 1, dark2, "bottom line, left pixel"},
        {0, 5, h - 2, dark1, "inner bottom line"},
        {0, w - 2, 5, dark1, "inner right line"},
        {0, 5, 5, face, "face"},
        {1, 1, 1, face, "hover: copied face outside the highlight"},
        {1, 2, 2, lit, "hover: highlight"},
        {1, w - 4, h - 4, lit, "hover: highlight's last pixel"},
        {1, w - 3, h - 4, face, "hover: past the highlight"},
        {2, 0, 0, 0, "pressed: outer lines 0"},
        {2, w - 1, 5, 0, "pressed: right line 0"},
        {2, 1, 1, dark1, "pressed: inner top shadow"},
        {2, 1, h - 3, dark1, "pressed: inner left shadow"},
        {2, 2, 2, face, "pressed: face moved in"},
        {2, 3, 3, lit, "pressed: highlight"},
        {2, w - 2, 5, dark1, "pressed: inner right line"},
        {3, 0, 0, light, "disabled: top line"},
        {3, 5, 5, face, "disabled: face"},
    };
    for (const Case& c : cases) {
        // Frame 2 starts at 2 x 20 = 40, so its x of 18 is image column 58.
        EXPECT_EQ(img.GetPixel(c.frame * w + c.x, c.y), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace pmk
