/*
 * Checks single-line and multi-line edit boxes: their drawn border, their sizes, the blinking
 * caret and the strip that shows an input-method composition. The fixture gives them 16-pixel
 * glyphs, a manual clock and a task list, and the caret blinks only when RunDue is called after
 * the clock was set. The last tests use a window's input context, which the boxes read when OnKey
 * runs.
 */
#include "text_ui/controls/EditBoxControl.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/input/ImeContext.h"
#include "platform/backend/HostEvents.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/win/Message.h"
#include "platform/win/Window.h"
#include "tests/support/ImeWindow.h"
#include "tests/text_ui/controls/EditBoxFixture.h"
#include "text_ui/fonts/GdiFont.h"

namespace pmk {
namespace {

using testsupport::EditBoxTest;

constexpr uint32_t kDark = 0x80000000;
constexpr uint32_t kLight = 0x80FFFFFF;

TEST_F(EditBoxTest, BorderIsDarkTopLeftAndLightBottomRight) {
    auto box = Single(100, 255, 2, 1);  // 16 + 2 x 3 = 22 high
    const ImageSurface& image = box->GetImage();
    ASSERT_EQ(image.GetWidth(), 100);
    ASSERT_EQ(image.GetHeight(), 22);
    EXPECT_EQ(image.GetPixel(50, 0), kDark);
    EXPECT_EQ(image.GetPixel(0, 10), kDark);
    EXPECT_EQ(image.GetPixel(50, 21), kLight);
    EXPECT_EQ(image.GetPixel(99, 10), kLight) << "the right edge comes with the first redraw";
    EXPECT_EQ(image.GetPixel(50, 10), box->GetBackground());
}

TEST_F(EditBoxTest, MultiLineSizesFollowTheFont) {
    auto box = Multi(3, 160, 4);
    EXPECT_EQ(box->GetLineWidth(), 18);
    // The 160 pixels less two margins of 4 leave 152, or 19 characters of 8. Three lines of 19
    // give 57, and with one byte per line kept back the line width is 18 and the text holds 3 x 18
    // = 54.
    EXPECT_EQ(box->GetMaxLength(), 57);
    EXPECT_EQ(box->GetHeight(), 16 + 8 + 2 * (16 + 2));
    Type(*box, std::string(60, 'a'));
    EXPECT_EQ(box->GetTextLength(), 54) << "one byte of each line is kept for its LF";
    EXPECT_EQ(box->GetLinesUsed(), 3);
}

TEST_F(EditBoxTest, CreateRefusesWhatItCannotDraw) {
    EditBoxControl box;
    GdiFont gdi;
    EXPECT_EQ(box.Create(&list, 0, &tasks, nullptr, &gdi, 100, nullptr, 0, 0, 2, 1, 0), 1);
    EXPECT_EQ(box.Create(nullptr, 0, &tasks, nullptr, &font, 100, nullptr, 0, 0, 2, 1, 0), 1);
    EXPECT_EQ(box.Create(&list, 0, &tasks, nullptr, &font, 0, nullptr, 0, 0, 2, 1, 0), 1);
    // Two margins of 2 and two borders of 1 use up all 6 pixels.
    EXPECT_EQ(box.Create(&list, 0, &tasks, nullptr, &font, 6, nullptr, 0, 0, 2, 1, 0), 1) << "no text area";
    EXPECT_EQ(box.CreateMultiLine(&list, 0, &tasks, nullptr, &font, 1, 100, nullptr, 0, 0, 2, 0, 1, 0), 1);
    // The refusals leave neither a drawn item nor a caret task behind.
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(tasks.Count(), 0u);
    EXPECT_EQ(box.SetText("a"), 1);
}

TEST_F(EditBoxTest, CaretBlinksAndStaysOnAfterAnEdit) {
    auto box = Single();
    owner.AddChild(box.get(), -1);
    const uint32_t t0 = NowMs();
    owner.SetFocus(box.get());
    const RectItem& caret = box->GetCaretItem();
    EXPECT_TRUE(caret.IsVisible());
    EXPECT_EQ(caret.GetColor(), 0u);
    EXPECT_EQ(caret.GetAlpha(), 255);
    const struct {
        uint32_t at;
        bool visible;
    } steps[] = {{499, true}, {500, false}, {999, false}, {1000, true}, {1500, false}};
    for (const auto& s : steps) {
        clock.SetMs(t0 + s.at);
        tasks.RunDue(NowMs());
        EXPECT_EQ(caret.IsVisible(), s.visible) << s.at;
    }
    // The caret is off at 1500 ms when the edit comes; the edit shows it and restarts the 500 ms,
    // so the next change is at 2000.
    Type(*box, "a");  // on at once, for 500 ms
    EXPECT_TRUE(caret.IsVisible());
    clock.SetMs(t0 + 1999);
    tasks.RunDue(NowMs());
    EXPECT_TRUE(caret.IsVisible());
    clock.SetMs(t0 + 2000);
    tasks.RunDue(NowMs());
    EXPECT_FALSE(caret.IsVisible());
    EXPECT_EQ(caret.GetX(), 10 + 1 + 2 + 8) << "after the 'a'";
    owner.SetFocus(nullptr);
    clock.SetMs(t0 + 2500);
    tasks.RunDue(NowMs());
    EXPECT_FALSE(caret.IsVisible()) << "no blinking without the focus";
}

TEST_F(EditBoxTest, DestroyKillsTheCaretTask) {
    auto box = Single();
    EXPECT_NE(box->GetCaretTask(), nullptr);
    box.reset();
    // 600 ms is past the caret's 500 ms step, so a task left behind would run here on a destroyed
    // box.
    tasks.RunDue(NowMs() + 600);
    EXPECT_TRUE(tasks.LiveTasks().empty());
    EXPECT_TRUE(list.IsEmpty());
}

// Adds an open window with an input context. The tests' boxes are locals, so they are gone before
// TearDown closes the window whose context they were given.
class EditBoxImeTest : public EditBoxTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(main_.Open("Pmk Edit Box Test"));
        ASSERT_NE(main_.ime.GetContext(), nullptr);
    }
    void TearDown() override { main_.Close(); }

    testsupport::ImeWindow main_;
};

TEST_F(EditBoxImeTest, CompositionStripShowsAtTheCaretWithTheClauseHighlighted) {
    EditBoxControl box;
    ASSERT_EQ(box.Create(&list, 5, &tasks, &main_.ime, &font, 200, nullptr, 10, 20, 2, 1, 3), 0);
    owner.AddChild(&box, -1);
    owner.SetFocus(&box);
    Type(box, "ab");
    const Sprite* strip = box.GetCompositionSprite();
    ASSERT_NE(strip, nullptr);
    EXPECT_FALSE(strip->IsVisible());

    // Typing: the cursor at the end, nothing highlighted but the cursor's character.
    platform::SetImeComposition(main_.window, {"\x82\xA9\x82\xC8", 0, 4, 0});
    // OnKey makes the box fetch the composition, so it follows each change of the window's text
    // here.
    box.OnKey(nullptr);
    EXPECT_TRUE(strip->IsVisible());
    // Box x 10, border and margin 3, then the two typed characters of 8 each.
    EXPECT_EQ(strip->GetX(), 10 + 3 + 16);
    EXPECT_EQ(strip->GetY(), 20 + 3);
    EXPECT_EQ(strip->GetSourceRect().Width(), 32);
    const ImageSurface* image = box.GetCompositionImage();
    EXPECT_EQ(image->GetPixel(0, 0), 0xFFFFFFFFu) << "outside the range: on colour B";

    // Converting: the first clause is highlighted.
    platform::SetImeComposition(main_.window, {"\x8A\xBF\x8E\x9A", 2, 0, 0});
    box.OnKey(nullptr);
    EXPECT_EQ(image->GetPixel(0, 0), 0xFF0000FFu) << "the first clause on colour A";
    EXPECT_EQ(image->GetPixel(16, 0), 0xFFFFFFFFu);
    EXPECT_EQ(main_.ime.CandidateY(), 20 + 3 + 16);

    platform::CommitImeText(main_.window, "\x8A\xBF\x8E\x9A");
    box.OnKey(nullptr);
    EXPECT_FALSE(strip->IsVisible());
    owner.SetFocus(nullptr);
}

TEST_F(EditBoxImeTest, ALongCompositionIsCutOnACharacterBoundary) {
    EditBoxControl box;
    box.SetCompositionStyle(80, TextInputBase::kKeepColour, TextInputBase::kKeepColour);
    ASSERT_EQ(box.Create(&list, 5, &tasks, &main_.ime, &font, 200, nullptr, 10, 20, 2, 1, 3), 0);
    // "ab" then two-byte characters: the fetch keeps 127 bytes, ending in a lead byte.
    std::string text = "ab";
    while (text.size() < 200) text += "\x82\xA0";
    platform::SetImeComposition(main_.window, {text, 0, 1, 0});
    box.OnKey(nullptr);
    // Of the 127 bytes, 2 are "ab" and 125 are 62 whole two-byte characters and a lone lead byte,
    // which is dropped: 2 x 8 + 62 x 16 pixels.
    EXPECT_EQ(box.GetCompositionSprite()->GetSourceRect().Width(), 16 + 62 * 16);
}

}  // namespace
}  // namespace pmk
