/*
 * Checks the text input dialog from its settings to its result: SetTexts stores the texts,
 * switches and placement, Place turns them into rectangles, and Ok or the panel filters what was
 * typed into Text. The first tests call these steps directly, and the last drives a whole panel by
 * mouse and keyboard.
 */
#include <gtest/gtest.h>

#include <string>

#include "adv/app/TextInputDialog.h"
#include "tests/support/DialogDriver.h"

namespace pmk {
namespace {

using platform::RECT;

void ExpectRect(const RECT& r, const RECT& want, const char* what) {
    EXPECT_EQ(r.left, want.left) << what;
    EXPECT_EQ(r.top, want.top) << what;
    EXPECT_EQ(r.right, want.right) << what;
    EXPECT_EQ(r.bottom, want.bottom) << what;
}

TEST(TextInputDialogTest, NullTextsKeepWhatWasSetAndEmptyOnesEmptyIt) {
    TextInputDialog d;
    // The literal is split after \x83 because a hex escape takes in every hex digit that follows,
    // and the f would become part of it.
    EXPECT_EQ(d.Caption(), "\x83" "f\x81[\x83^\x93\xFC\x97\xCD");  // the template's "データ入力"
    d.SetTexts("Title", "Name?", 0, 0, 0, 0, -1, -1);
    d.SetTexts(nullptr, nullptr, 0, 0, 1, 0, -1, -1);
    EXPECT_EQ(d.Caption(), "Title");
    EXPECT_EQ(d.Prompt(), "Name?");
    EXPECT_TRUE(d.OpensInputMethod());
    d.SetTexts("", "", 0, 0, 0, 0, -1, -1);
    EXPECT_EQ(d.Caption(), "\x83" "f\x81[\x83^\x93\xFC\x97\xCD");
    EXPECT_EQ(d.Prompt(), "");
}

// A -1 in either coordinate centres the dialog on both axes. The template is 260 x 84, so over the
// 1024 x 576 parent at (100, 50) it lands at (100 + 382, 50 + 246) = (482, 296). A width of 400
// adds 140: the edit field grows by all of it, to 392, and the button moves by half, from 95 to
// 165.
TEST(TextInputDialogTest, PlacedCentredOrAtItsPointOverTheParentOrTheScreen) {
    const RECT parent{100, 50, 1124, 626};
    struct Case {
        const char* what;
        bool hasParent;
        int32_t width, x, y;
        RECT dialog;
        RECT edit;
        RECT ok;
        bool topmost;
    } cases[] = {
        {"centred on the parent", true, 0, -1, 5, {482, 296, 742, 380}, {8, 28, 252, 48}, {95, 54, 165, 76}, false},
        {"at a point of the parent", true, 0, 10, 20, {110, 70, 370, 154}, {8, 28, 252, 48}, {95, 54, 165, 76},
         false},
        {"centred on the screen", false, 0, 3, -1, {380, 258, 640, 342}, {8, 28, 252, 48}, {95, 54, 165, 76}, true},
        {"at a point of the screen", false, 0, 0, 0, {0, 0, 260, 84}, {8, 28, 252, 48}, {95, 54, 165, 76}, true},
        {"wider", true, 400, 0, 0, {100, 50, 500, 134}, {8, 28, 392, 48}, {165, 54, 235, 76}, false},
        {"too narrow keeps the template", true, 10, 0, 0, {100, 50, 360, 134}, {8, 28, 252, 48}, {95, 54, 165, 76},
         false},
    };
    for (const Case& c : cases) {
        TextInputDialog d;
        d.SetTexts(nullptr, nullptr, 0, 0, 0, c.width, c.x, c.y);
        // Without a parent the 1020 x 600 screen is the area to place in, and the dialog becomes
        // topmost.
        const TextInputLayout l = d.Place(c.hasParent ? &parent : nullptr, 1020, 600);
        ExpectRect(l.dialog, c.dialog, c.what);
        ExpectRect(l.edit, c.edit, c.what);
        EXPECT_EQ(l.prompt.right - l.prompt.left, l.edit.right - l.edit.left) << c.what;
        ExpectRect(l.ok, c.ok, c.what);
        EXPECT_EQ(l.topmost, c.topmost) << c.what;
    }
}

// Typed text arrives as UTF-8 and is kept as Shift-JIS. The limit counts bytes of the latter, 0
// meaning no limit here: two characters need four bytes, so a limit of 3 keeps one. An empty
// result still replaces the default.
TEST(TextInputDialogTest, OkKeepsWhatTheSwitchesAllow) {
    struct Case {
        uint8_t fullWidthOnly, maxLength;
        std::string typed, result;
    } cases[] = {
        {1, 0, "abc", ""},
        {0, 0, "abc", "abc"},
        {0, 2, "abc", "ab"},
        {1, 3, "\xE3\x81\x82\xE3\x81\x82", "\x82\xA0"},
    };
    for (const Case& c : cases) {
        TextInputDialog d;
        d.SetText("default");
        EXPECT_EQ(d.Text(), "default");
        d.SetTexts(nullptr, nullptr, c.fullWidthOnly, c.maxLength, 0, 0, -1, -1);
        d.Ok(c.typed);
        EXPECT_EQ(d.Text(), c.result) << c.typed;
    }
}

// Typing goes on after the default text, "na" and "me" giving "name". With no limit set, the panel
// still stops at 254 bytes.
TEST(TextInputDialogTest, OnlyOkEndsThePanelWithTheFilteredText) {
    struct Case {
        uint8_t fullWidthOnly, maxLength;
        const char* defaultText;
        std::string typed, result;
    } cases[] = {
        {1, 0, nullptr, "abc", ""},
        {0, 0, "na", "me", "name"},
        {0, 3, "", "\x82\xA0\x82\xA0", "\x82\xA0"},  // never half a character
        {0, 0, nullptr, std::string(300, 'x'), std::string(254, 'x')},
    };
    for (const Case& c : cases) {
        TextInputDialog d;
        d.SetTexts("Title", "Prompt", c.fullWidthOnly, c.maxLength, 0, 0, -1, -1);
        DialogPanel panel = d.MakePanel(c.defaultText, nullptr, 1024, 576);
        panel.Open();
        testsupport::DialogDriver driver(panel);
        EXPECT_EQ(panel.Caption(), "Title");
        EXPECT_EQ(driver.Control(kInputPrompt)->text, "Prompt");
        // Typing goes to the focused control, so the edit field is clicked first.
        ASSERT_TRUE(driver.Click(kInputEdit));
        EXPECT_TRUE(driver.Type(c.typed));
        // Neither Escape nor the close box may end the panel; Tab and Enter then reach the OK
        // button.
        driver.Escape();
        driver.CloseBox();
        EXPECT_FALSE(driver.Ended());
        driver.Tab();
        EXPECT_EQ(driver.Focused(), kInputOk);
        driver.Enter();
        ASSERT_TRUE(driver.Ended());
        EXPECT_EQ(driver.Result(), 1);
        EXPECT_EQ(d.Text(), c.result) << c.typed;
    }
}

}  // namespace
}  // namespace pmk
