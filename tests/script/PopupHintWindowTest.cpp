// The script UI root: cursor shapes and the hint offsets that go with them,
// the hint bubble's pixels and where it goes near the canvas edges, control
// sounds and the clicked value.
#include "script/natives/PopupHintWindow.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "framework/input/InputManager.h"
#include "framework/input/MouseDevice.h"
#include "graphics/BlendTables.h"
#include "media/SoundManager.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/core/Clock.h"
#include "platform/input/InputSource.h"
#include "platform/win/Cursor.h"
#include "tests/support/BoxGlyphFont.h"
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/FakeUiElement.h"
#include "tests/support/RecordingTvpgl.h"
#include "text_ui/controls/ScrollBarControl.h"

namespace pmk {
namespace {

using namespace testsupport;

// Works for 32-bit images only, since it steps four bytes per pixel. Copying the bytes avoids
// reading a uint32_t through a byte pointer. There is no range check, so x and y must lie inside
// the image.
uint32_t Pixel(const ImageSurface& image, int32_t x, int32_t y) {
    uint32_t v = 0;
    std::memcpy(&v, image.GetRowPointer(y) + 4 * x, 4);
    return v;
}

class PopupHintWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    // The input source is process-wide and is reset before devices are created on it. The two
    // cursor resources are registered under the same module value that the app services hand out,
    // because a cursor is looked up by module and number together.
    void SetUp() override {
        platform::ResetInputSource();
        ASSERT_EQ(input.CreateDevices(window, kInputMessages, kInputMessages), 0);
        input.Activate();
        app.input = &input;
        // The address of a static int serves as the module handle. The int is constexpr, so the
        // cast may only be used to pass the address on and not to write through it.
        app.module = const_cast<int*>(&module);
        platform::RegisterCursorResource(app.module, 120);
        platform::RegisterCursorResource(app.module, 121);
        ASSERT_EQ(canvas.Create(200, 100, 32, 2), 0);
        hint.SetOwner(&canvas);
        hint.SetHintFont(&font);
    }
    // Leaves no input state behind for the next test, even when this one stopped at a failed
    // ASSERT.
    void TearDown() override { platform::ResetInputSource(); }
    MouseDevice* Mouse() { return input.GetMouse(); }
    Rect HintBounds() {
        Rect r{};
        hint.HintSprite().GetBounds(&r);
        return r;
    }

    static constexpr int module = 0;
    RecordingTvpgl library;
    // Members are built in this order and destroyed in reverse. The clock has to precede the
    // object that installs it, and both precede the input manager, so the manager lives entirely
    // under the fixed time of 1000.
    platform::ManualClock clock{1000};
    platform::ScopedClock scoped{&clock};
    const platform::HWND window = reinterpret_cast<platform::HWND>(uintptr_t{0x1000});
    InputManager input;
    FakeAppNativeServices app;
    DcCanvas canvas;
    BoxGlyphFont font{10};
    // Declared last so that it is destroyed first, while the canvas and font it was given still
    // exist.
    PopupHintWindow hint;
};

TEST_F(PopupHintWindowTest, CursorShapesSetTheCursorAndTheHintOffset) {
    struct Row {
        int32_t shape;
        uint8_t standardShape;
        uint32_t resource;  // 0: a standard cursor
        int32_t hintOffsetY;
    };
    // From shape 0, then each shape after another one; 2 is the arrow as 0 is.
    const Row rows[] = {
        {1, 13, 120, 24}, {0, 0, 0, 20}, {3, 5, 0, 22}, {2, 0, 0, 20}, {4, 3, 0, 9}, {5, 14, 121, 4}, {6, 7, 0, 22},
    };
    // The order of the rows matters. Shape 0 is current at the start and choosing the current
    // shape does nothing, so the rows begin with 1 and come to 0 from there, which gives it the
    // offset 20.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "shape " << row.shape);
        EXPECT_TRUE(hint.SetCursorShape(row.shape));
        EXPECT_EQ(hint.GetCursorShape(), row.shape);
        EXPECT_EQ(hint.HintOffsetY(), row.hintOffsetY);
        // A resource cursor is recognised by its loaded handle, a standard one by the shape index
        // the mouse keeps.
        if (row.resource != 0) {
            EXPECT_EQ(Mouse()->GetCursor(), platform::LoadCursorA(app.module, row.resource));
        } else {
            EXPECT_EQ(Mouse()->GetShapeIndex(), row.standardShape);
            EXPECT_NE(Mouse()->GetCursor(), nullptr);
        }
    }
    // Taken after the last row, so it belongs to shape 6. A refused number must leave shape,
    // offset and mouse cursor as they are. 120 is a valid resource number but not a shape.
    const platform::HCURSOR cursor = Mouse()->GetCursor();
    for (int32_t refused : {7, -1, 120}) {
        EXPECT_FALSE(hint.SetCursorShape(refused)) << refused;
        EXPECT_EQ(hint.GetCursorShape(), 6);
        EXPECT_EQ(hint.HintOffsetY(), 22);
        EXPECT_EQ(Mouse()->GetCursor(), cursor);
    }
    EXPECT_TRUE(hint.SetCursorShape(6)) << "the current shape";
}

TEST_F(PopupHintWindowTest, CurrentShapeIsKeptWithoutTouchingTheMouse) {
    // Shape 0 is current from the start: the default offset stays.
    EXPECT_TRUE(hint.SetCursorShape(0));
    // Selecting shape 0 from another shape sets the offset to 20. Here it stays at the initial 22,
    // and the mouse has no cursor yet, so the call returned before doing either.
    EXPECT_EQ(hint.HintOffsetY(), 22);
    EXPECT_EQ(Mouse()->GetCursor(), nullptr);
}

TEST_F(PopupHintWindowTest, BubblePixels) {
    // "ab" at height 10 measures 10 x 10: the bubble is 20 x 20.
    hint.ShowHint("ab", 50, 30);
    const ImageSurface& image = hint.HintImage();
    ASSERT_EQ(image.GetWidth(), 20);
    ASSERT_EQ(image.GetHeight(), 20);
    struct Spot {
        const char* what;
        int32_t x, y;
        uint32_t argb;
    };
    // The shadow is the box moved by 4 in both directions, so it begins at 4 along each side. That
    // leaves two 4 x 4 corners, top right and bottom left, which must be fully transparent. The
    // top byte of each value is the alpha: 0xD0 for the fill, 0xFF for frame and text, 0x80 for
    // the shadow.
    const Spot spots[] = {
        {"fill top left", 1, 1, 0xD0FFFFE1},
        {"fill bottom right", 14, 14, 0xD0FFFFE1},
        {"frame top left", 0, 0, 0xFF445F97},
        {"frame top right", 15, 0, 0xFF445F97},
        {"frame right", 15, 7, 0xFF445F97},
        {"frame bottom", 7, 15, 0xFF445F97},
        {"frame left", 0, 7, 0xFF445F97},
        {"frame bottom right", 15, 15, 0xFF445F97},
        {"cleared top right corner", 16, 0, 0},
        {"cleared top right corner end", 19, 3, 0},
        {"cleared bottom left corner", 0, 16, 0},
        {"cleared bottom left corner end", 3, 19, 0},
        {"right shadow top", 16, 4, 0x80000000},
        {"right shadow bottom", 19, 15, 0x80000000},
        {"bottom shadow left", 4, 16, 0x80000000},
        {"bottom shadow corner", 19, 19, 0x80000000},
        {"text at 3, 3 (the glyph box one in)", 4, 4, 0xFFFFFFFF},
    };
    for (const Spot& s : spots) EXPECT_EQ(Pixel(image, s.x, s.y), s.argb) << s.what;
    // The text is drawn in a single call, so no second pass for an outline or shadow of the
    // letters is expected.
    ASSERT_EQ(font.draws.size(), 1u);
    EXPECT_EQ(font.draws[0].x, 3);
    EXPECT_EQ(font.draws[0].y, 3);
}

TEST_F(PopupHintWindowTest, HintPlacementFollowsTheCursorInsideTheCanvas) {
    struct Case {
        const char* what;
        int32_t cx, cy;
        int32_t left, top;
    };
    // The 20 x 20 bubble on the 200 x 100 canvas, 22 below the cursor.
    const Case cases[] = {
        {"below the cursor", 50, 30, 50, 52},
        {"right edge: shifted to end at it", 190, 30, 180, 52},
        {"bottom edge: above the cursor", 50, 90, 50, 70},
        {"bottom right corner", 195, 95, 180, 75},
    };
    // At 190, 30 the right end would be 210, so left becomes 200 - 20 = 180. At 50, 90 the bottom
    // would be 90 + 22 + 20 = 132, beyond 100, so the bubble goes above the cursor and top is 90 -
    // 20 = 70. The last row needs both corrections: 180 and 95 - 20 = 75.
    for (const Case& c : cases) {
        hint.ShowHint("ab", c.cx, c.cy);
        const Rect r = HintBounds();
        EXPECT_EQ(r.left, c.left) << c.what;
        EXPECT_EQ(r.top, c.top) << c.what;
    }
    // The sprite is drawn from the overlay list of the canvas layer, so being visible is of no use
    // unless it is also in that list.
    EXPECT_EQ(hint.HintSprite().GetOwnerList(), canvas.GetLayer()->GetOverlayList());
    EXPECT_TRUE(hint.HintSprite().IsVisible());
    hint.HideHintWindow();
    EXPECT_FALSE(hint.HintSprite().IsVisible());
}

TEST_F(PopupHintWindowTest, ShownHintFollowsTheCursor) {
    // The part covers 40 to 70 across and 20 to 50 down, so both cursor positions below are over
    // it. Its name is the hint text.
    FakeUiElement part(40, 20, 30, 30);
    part.SetName("ab");
    ASSERT_EQ(hint.AddChild(&part, -1), 0);
    hint.SetHintMode(true, 100, 0);
    app.cursorX = 50;
    app.cursorY = 30;
    // One update is not enough: the first finds the cursor over the part, and the second, 200
    // later, is past the delay of 100 given to SetHintMode.
    hint.Update(1000);
    hint.Update(1200);
    ASSERT_TRUE(hint.IsHintShown());
    EXPECT_EQ(HintBounds().left, 50);
    EXPECT_EQ(HintBounds().top, 52);
    app.cursorX = 60;
    app.cursorY = 35;
    // The hint is already showing, so it moves without a new delay. The new top is 35 + 22 = 57.
    hint.Update(1216);
    EXPECT_EQ(HintBounds().left, 60);
    EXPECT_EQ(HintBounds().top, 57);
    // The part is a local and is destroyed before the fixture's hint window, so it has to be taken
    // out of the window first.
    hint.RemoveChild(&part);
}

TEST_F(PopupHintWindowTest, EachUpdateTicksTheEnabledVisibleParts) {
    // Records the time of each tick instead of a flag, so a part ticked twice in one update, or
    // with the wrong time, fails as well.
    struct TickedPart : FakeUiElement {
        TickedPart() : FakeUiElement(0, 0, 10, 10) {}
        int OnFrame(uint32_t now) override {
            ticks.push_back(now);
            return 0;
        }
        std::vector<uint32_t> ticks;
    };
    struct Case {
        const char* what;
        bool enabled, visible, ticked;
    };
    const Case cases[] = {
        {"enabled and shown", true, true, true},
        {"disabled", false, true, false},
        {"hidden", true, false, false},
    };
    for (const Case& c : cases) {
        TickedPart part;
        part.SetEnabled(c.enabled);
        part.SetVisible(c.visible);
        ASSERT_EQ(hint.AddChild(&part, -1), 0);
        hint.Update(2000);
        EXPECT_EQ(part.ticks, c.ticked ? std::vector<uint32_t>{2000} : std::vector<uint32_t>{}) << c.what;
        hint.RemoveChild(&part);
    }
}

TEST_F(PopupHintWindowTest, NoHintWithoutFontOrCanvas) {
    struct Case {
        const char* what;
        bool font, owner;
    };
    const Case cases[] = {{"no font", false, true}, {"no owner", true, false}};
    for (const Case& c : cases) {
        // The fixture's window already has both a font and a canvas, so a new one is made that
        // lacks exactly one of them.
        PopupHintWindow w;
        if (c.font) w.SetHintFont(&font);
        if (c.owner) w.SetOwner(&canvas);
        w.ShowHint("ab", 10, 10);
        EXPECT_EQ(w.HintSprite().GetOwnerList(), nullptr) << c.what;
        EXPECT_FALSE(w.HintSprite().IsVisible()) << c.what;
    }
}

TEST_F(PopupHintWindowTest, ReleasedCanvasOrFontReadsAsNone) {
    // Canvas and font are on the heap so that the test can destroy them while the hint window
    // still refers to them.
    auto other = std::make_unique<DcCanvas>();
    ASSERT_EQ(other->Create(100, 100, 32, 2), 0);
    auto gone = std::make_unique<BoxGlyphFont>(10);
    hint.SetOwner(other.get());
    hint.ShowHint("ab", 10, 10);
    ASSERT_EQ(hint.HintSprite().GetOwnerList(), other->GetLayer()->GetOverlayList());
    other.reset();  // its overlay list lets the sprite go
    EXPECT_EQ(hint.HintSprite().GetOwnerList(), nullptr);
    EXPECT_EQ(hint.OwnerCanvas(), nullptr);
    // Clears the visibility left by the first ShowHint. Otherwise the check below could not tell a
    // refused second call from one that showed the hint.
    hint.HideHintWindow();
    hint.ShowHint("ab", 10, 10);
    EXPECT_FALSE(hint.HintSprite().IsVisible()) << "a stale canvas handle is no owner";

    // A live canvas is set again, so the released font is the only reason left for showing
    // nothing.
    hint.SetOwner(&canvas);
    hint.SetHintFont(gone.get());
    gone.reset();
    EXPECT_EQ(hint.HintFont(), nullptr);
    hint.ShowHint("ab", 10, 10);
    EXPECT_FALSE(hint.HintSprite().IsVisible()) << "a released font draws nothing";
}

TEST_F(PopupHintWindowTest, NewOwnerTakesTheHintOutOfTheOldList) {
    hint.ShowHint("ab", 10, 10);
    ASSERT_NE(hint.HintSprite().GetOwnerList(), nullptr);
    DcCanvas next;
    ASSERT_EQ(next.Create(100, 100, 32, 2), 0);
    // The sprite has to leave the old list at once, not at the next ShowHint; otherwise the old
    // canvas would go on showing it.
    hint.SetOwner(&next);
    EXPECT_EQ(hint.HintSprite().GetOwnerList(), nullptr);
    hint.ShowHint("ab", 10, 10);
    EXPECT_EQ(hint.HintSprite().GetOwnerList(), next.GetLayer()->GetOverlayList());
}

TEST_F(PopupHintWindowTest, ControlSounds) {
    struct Case {
        int32_t index;
        int result;
    };
    // This has to come before SetSoundManager, since it checks the answer without a manager.
    EXPECT_EQ(hint.PlayControlSound(nullptr, 0, 0, 0), -2) << "no sound manager";
    SoundManager sounds;
    hint.SetSoundManager(&sounds);
    // No configured channel: -4 to -2 play nothing; others below 0 name none;
    // 3 is a channel of the manager's, which has none (its own answer, 1).
    const Case cases[] = {{-4, -2}, {-3, -2}, {-2, -2}, {-1, -2}, {-5, -2}, {3, 1}};
    // A manager is set by now, so the -2 answers come from the index alone. Index 3 is passed on
    // to the manager, and its 1 is returned unchanged.
    for (const Case& c : cases) EXPECT_EQ(hint.PlayControlSound("x", c.index, 0, 0), c.result) << c.index;
}

TEST_F(PopupHintWindowTest, ClickedValueFromPartsAndScrollBars) {
    EXPECT_EQ(hint.TakeClickedValue(), -1);
    hint.SetClickedValue(7);
    EXPECT_EQ(hint.TakeClickedValue(), 7);
    EXPECT_EQ(hint.TakeClickedValue(), -1) << "handed out once";

    ScrollBarControl bar;
    bar.SetUserWord(42);
    // The clicked value is the bar's user word, 42, and not the 3 passed with the activation.
    hint.GetClickListener()->OnActivated(&bar, 3);
    EXPECT_EQ(hint.GetClickedValue(), 42);
    // GetClickedValue only looks at the value, so 42 is still waiting here. Resetting the input
    // state drops it, and an old click cannot be taken afterwards.
    hint.ResetInputState();
    EXPECT_EQ(hint.GetClickedValue(), -1);
}

}  // namespace
}  // namespace pmk
