/*
 * Drives MessageBoxDialog without a window: a DialogRequest goes in by constructor, Init gets a
 * measured text, and Click or Close reports the end. The answer is read back from the request and
 * the check state from the byte it points to, so both stay alive beside the dialog.
 */
#include "adv/app/MessageBoxDialog.h"

#include <gtest/gtest.h>

#include <vector>

namespace pmk {
namespace {

// Kinds 1 and 3 write the flag, kinds 0 and 2 leave its 7. Answering no in kind 3 stores 0 even
// when the box was ticked.
TEST(MessageBoxDialogTest, ClicksEndWithTheAnswerAndKeepTheCheckFlag) {
    struct Step {
        int id;
        bool checked;
    };
    struct Case {
        const char* name;
        uint32_t kind;
        std::vector<Step> clicks;
        bool ended;
        int result;
        uint8_t answer;
        uint8_t flag;
    } cases[] = {
        {"OK", 0, {{kBoxYes, false}}, true, 1, 1, 7},  // the flag is not the plain box's
        {"OK with the box ticked", 1, {{kBoxCheck, true}, {kBoxYes, false}}, true, 1, 1, 1},
        {"ticked then unticked", 1, {{kBoxCheck, true}, {kBoxCheck, false}, {kBoxYes, false}}, true, 1, 1, 0},
        {"no button in the OK box", 1, {{kBoxNo, false}}, false, -1, 1, 0},
        {"yes", 2, {{kBoxYes, false}}, true, 1, 1, 7},
        {"no", 2, {{kBoxNo, false}}, true, 0, 0, 7},
        {"ticked and yes", 3, {{kBoxCheck, true}, {kBoxYes, false}}, true, 1, 1, 1},
        {"ticked and no clears the flag", 3, {{kBoxCheck, true}, {kBoxNo, false}}, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // 7 is neither ticked nor unticked, so a 7 afterwards proves the byte was not written.
        uint8_t flag = 7;
        DialogRequest request{c.kind, "text", nullptr, &flag, 0};
        MessageBoxDialog dialog(request);
        dialog.Init({1, 10, 12});
        // Stays -1 unless a click ends the dialog, as with kBoxNo in the OK box.
        int result = -1;
        bool ended = false;
        for (const Step& s : c.clicks) ended = dialog.Click(s.id, s.checked, &result);
        EXPECT_EQ(ended, c.ended);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(request.answer, c.answer);
        EXPECT_EQ(flag, c.flag);
    }
}

TEST(MessageBoxDialogTest, CursorCloseAndFitting) {
    const platform::RECT button{100, 200, 170, 222};
    struct Case {
        uint32_t kind;
        int cursorX;
        bool closes;
    } cases[] = {{0, 156, true}, {1, 156, false}, {2, 160, false}, {3, 160, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        DialogRequest request{c.kind, "text"};
        MessageBoxDialog dialog(request);
        // The expected point lies inside the button: 56 or 60 pixels from its left edge depending
        // on the kind, and 8 below its top (200 + 8).
        const platform::POINT p = dialog.CursorOnFirstButton(button);
        EXPECT_EQ(p.x, c.cursorX);
        EXPECT_EQ(p.y, 208);
        int result = -1;
        EXPECT_EQ(dialog.Close(&result), c.closes);
        if (c.closes) {
            EXPECT_EQ(result, 0);
        }
    }
    // Only a request that asks for it is fitted.
    for (uint8_t fit : {0, 1}) {
        DialogRequest request{0, "text", nullptr, nullptr, fit};
        MessageBoxDialog dialog(request);
        dialog.Init({1, 400, 12});
        const int width = dialog.Layout().dialog.right - dialog.Layout().dialog.left;
        // The text is 400 wide and the template's text area 268, so the 300 wide box grows by 132.
        EXPECT_EQ(width, fit ? 300 + 132 : 300);
    }
}

}  // namespace
}  // namespace pmk
