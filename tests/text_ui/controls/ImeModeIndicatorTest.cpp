/*
 * Checks how the IME mode label is built from an open flag and two mode words, and how the
 * indicator's sprite follows a window's IME context. The label function is tested alone from a
 * table. The fixture then supplies a draw list, a headless window with its context and a 16-pixel
 * font, and each test creates its own indicator on them. Update carries the context's state into
 * the label and the image, so tests that change the modes or colours call it before they expect
 * the new result.
 */
#include "text_ui/controls/ImeModeIndicator.h"

#include <gtest/gtest.h>

#include <string>

#include "display/scene/DrawList.h"
#include "framework/input/ImeContext.h"
#include "graphics/BlendTables.h"
#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/win/Window.h"
#include "tests/support/FakeFontService.h"
#include "tests/support/ImeWindow.h"
#include "tests/support/RecordingTvpgl.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {
namespace {

struct LabelCase {
    bool open;
    uint32_t conversion;
    uint32_t sentence;
    const char* label;
};

class ImeModeLabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(ImeModeLabelTest, ModesGiveTheirLabels) {
    const LabelCase& c = GetParam();
    EXPECT_EQ(ImeModeLabel(c.open, c.conversion, c.sentence), c.label);
}

// The conversion word is a bit set: 0x08 gives full width, 0x01 hiragana, 0x01 with 0x02 katakana,
// 0x10 the leading Ｒ, and 0x100 overrides them all. So 0x0B = 0x08 + 0x02 + 0x01 reads 全カ, and
// sentence 0x08 appends 連. A sentence of 0 appends nothing, which leaves two characters in the
// last case. The strings are Shift-JIS, two bytes per character.
INSTANTIATE_TEST_SUITE_P(Cases, ImeModeLabelTest,
                         ::testing::Values(LabelCase{false, 0x19, 0x04,
                                                     "\x89\x70\x90\x94"},  // closed: 英数 whatever the modes
                                           LabelCase{false, 0, 0, "\x89\x70\x90\x94"},
                                           LabelCase{true, 0x119, 0x04, "\x89\x70\x90\x94"},  // no conversion
                                           LabelCase{true, 0x19, 0x04, "\x82\x71\x91\x53\x82\xD0\x8E\xA9"},  // Ｒ全ひ自
                                           LabelCase{true, 0x0B, 0x08, "\x91\x53\x83\x4A\x98\x41"},  // 全カ連
                                           LabelCase{true, 0x00, 0x01, "\x94\xBC\x89\x70\x95\xA1"},  // 半英複
                                           LabelCase{true, 0x01, 0x02, "\x94\xBC\x82\xD0\x92\x50"},  // 半ひ単
                                           LabelCase{true, 0x01, 0x00, "\x94\xBC\x82\xD0"}));

class ImeModeIndicatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InitBlendTables(); }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(main_.Open("Pmk Indicator Test"));
        ASSERT_EQ(font_.SetFont(16, false, false, "IPAGothic"), 0);
    }
    void TearDown() override { main_.Close(); }

    // Declared first so that the fake fonts exist before SetUp calls SetFont and are destroyed
    // after font_. The indicators are locals of the test bodies, so they are gone before TearDown
    // closes the window whose context they use.
    testsupport::ScopedFakeFonts fonts_;
    testsupport::RecordingTvpgl tvpgl_;
    DrawList list_;
    testsupport::ImeWindow main_;
    GlyphFont font_;
};

TEST_F(ImeModeIndicatorTest, ShowsTheContextsStateAndSizesItsImage) {
    ImeModeIndicator indicator;
    ASSERT_EQ(indicator.Create(&list_, &main_.ime, &font_, 300, 10, false, 4), 0);
    const int32_t r = font_.EdgeRadius();
    // The image has room for four 16-pixel characters, while the closed label fills only two. The
    // sprite's source rect picks out the used part, which is why its width is checked apart from
    // the image's.
    EXPECT_EQ(indicator.GetImage().GetWidth(), 4 * 16 + 10 * r);
    EXPECT_EQ(indicator.GetImage().GetHeight(), 16 + 2 * r);
    EXPECT_FALSE(indicator.IsVisible()) << "hidden until an edit box takes the focus";
    EXPECT_EQ(indicator.GetLabel(), "\x89\x70\x90\x94");

    ASSERT_EQ(main_.ime.SetOpen(true), 0);
    platform::HeadlessInput::SetImeModes(main_.window, 0x19, 0x04);
    indicator.Update();
    EXPECT_EQ(indicator.GetLabel(), "\x82\x71\x91\x53\x82\xD0\x8E\xA9");
    EXPECT_EQ(indicator.GetSprite().GetSourceRect().Width(), r + 4 * 16) << "r plus the label's travel";
    EXPECT_EQ(font_.effect, TextEffect::None) << "the font's own settings come back";
}

TEST_F(ImeModeIndicatorTest, RedrawsOnlyOnChangeOrWhenAsked) {
    ImeModeIndicator indicator;
    ASSERT_EQ(indicator.Create(&list_, &main_.ime, &font_, 300, 10, false, 4), 0);
    const int32_t drawn = indicator.DrawCount();
    indicator.Update();
    EXPECT_EQ(indicator.DrawCount(), drawn);
    // SetColors only marks a redraw as due. The next Update draws once and clears the mark, so the
    // count stops at drawn + 1.
    indicator.SetColors(0xFF0000, IndicatorBase::kKeepColour);
    EXPECT_EQ(indicator.DrawCount(), drawn) << "at the next Update, not at once";
    indicator.Update();
    EXPECT_EQ(indicator.DrawCount(), drawn + 1);
    indicator.Update();
    EXPECT_EQ(indicator.DrawCount(), drawn + 1);
}

TEST_F(ImeModeIndicatorTest, RightAlignedLabelEndsAtItsAnchor) {
    ImeModeIndicator indicator;
    ASSERT_EQ(indicator.Create(&list_, &main_.ime, &font_, 300, 10, true, 4), 0);
    const int32_t width = indicator.GetSprite().GetSourceRect().Width();
    // The anchor is the right edge, so x is the anchor less the shown width. With a width of 34, x
    // would be 266 at anchor 300 and 286 at 320.
    EXPECT_EQ(indicator.GetX() + width, 300);
    indicator.SetPosition(320, 12);
    EXPECT_EQ(indicator.GetX() + width, 320);
    EXPECT_EQ(indicator.GetY(), 12);
}

TEST_F(ImeModeIndicatorTest, CreateNeedsListContextAndFont) {
    ImeModeIndicator indicator;
    EXPECT_EQ(indicator.Create(nullptr, &main_.ime, &font_, 0, 0, false, 0), 1);
    EXPECT_EQ(indicator.Create(&list_, nullptr, &font_, 0, 0, false, 0), 1);
    EXPECT_EQ(indicator.Create(&list_, &main_.ime, nullptr, 0, 0, false, 0), 1);
    // The third call has a valid list and fails only on the font, so this also shows that a
    // refused Create leaves no sprite in the list.
    EXPECT_TRUE(list_.IsEmpty());
}

}  // namespace
}  // namespace pmk
