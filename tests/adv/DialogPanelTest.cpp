#include "adv/app/DialogPanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adv/app/MessageBoxDialog.h"
#include "tests/support/DialogDriver.h"

namespace pmk {
namespace {

using testsupport::DialogDriver;

// "いいえ" (button 2) and "はい" (button 1) of the Yes/No box with its check box.
TEST(DialogPanelTest, MessageBoxesAnswerClicksKeysAndTheCloseBox) {
    enum Step { kClickCheck, kClickYes, kClickNo, kEnter, kEscape, kClose, kTabEnter };
    struct Case {
        const char* name;
        uint32_t kind;
        std::vector<Step> steps;
        bool ended;
        int result;
        uint8_t answer, flag;
    } cases[] = {
        {"ticked, then no", 3, {kClickCheck, kClickNo}, true, 0, 0, 0},
        {"ticked, then yes", 3, {kClickCheck, kClickYes}, true, 1, 1, 1},
        {"ticked twice, then yes", 3, {kClickCheck, kClickCheck, kClickYes}, true, 1, 1, 0},
        {"OK box ticked", 1, {kClickCheck, kClickYes}, true, 1, 1, 1},
        {"Enter is yes", 2, {kEnter}, true, 1, 1, 0},
        {"Escape is no", 2, {kEscape}, true, 0, 0, 0},
        {"Tab to no, Enter", 2, {kTabEnter}, true, 0, 0, 0},
        {"Escape leaves the OK box open", 0, {kEscape}, false, 0, 1, 0},
        {"the close box ends the OK box", 0, {kClose}, true, 0, 1, 0},
        {"the close box leaves the Yes/No box open", 2, {kClose}, false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t flag = 0;
        DialogRequest request{c.kind, "question", nullptr, &flag, 0};
        MessageBoxDialog dialog(request);
        dialog.Init({});
        DialogPanel panel = dialog.MakePanel("Game");
        panel.Open();
        DialogDriver driver(panel);
        for (Step s : c.steps) {
            switch (s) {
            case kClickCheck: EXPECT_TRUE(driver.Click(kBoxCheck)); break;
            case kClickYes: EXPECT_TRUE(driver.Click(kBoxYes)); break;
            case kClickNo: EXPECT_TRUE(driver.Click(kBoxNo)); break;
            case kEnter: driver.Enter(); break;
            case kEscape: driver.Escape(); break;
            case kClose: driver.CloseBox(); break;
            case kTabEnter:
                driver.Tab();
                driver.Enter();
                break;
            }
        }
        EXPECT_EQ(driver.Ended(), c.ended);
        if (c.ended) {
            EXPECT_EQ(driver.Result(), c.result);
        }
        EXPECT_EQ(request.answer, c.answer);
        EXPECT_EQ(flag, c.flag);
        EXPECT_EQ(panel.Caption(), "Game");
        EXPECT_EQ(driver.Control(kBoxText)->text, "question");
    }
}

TEST(DialogPanelTest, FocusTypingRadiosAndDisabledControls) {
    std::vector<std::string> commands;
    std::vector<PanelItem> items = {
        {1, PanelItemKind::PushButton, {10, 60, 80, 80}, "OK"},
        {1012, PanelItemKind::Edit, {10, 10, 200, 30}, "ab"},
        {1072, PanelItemKind::RadioButton, {10, 35, 60, 50}, "Shift", true, true, 1},
        {1073, PanelItemKind::RadioButton, {70, 35, 120, 50}, "Ctrl", true, false, 1},
        {1068, PanelItemKind::CheckBox, {130, 35, 200, 50}, "x", false},
    };
    DialogPanel panel("t", {0, 0, 220, 90}, items, [&](DialogPanel& p, DialogPanel::Event e, int id) {
        if (e == DialogPanel::Event::Command) commands.push_back(std::to_string(id));
        if (e == DialogPanel::Event::Command && id == 1) p.End(1);
    });
    panel.Open();
    DialogDriver driver(panel);
    EXPECT_EQ(driver.Focused(), 1);
    driver.Tab();
    EXPECT_EQ(driver.Focused(), 1012);
    EXPECT_TRUE(driver.Type("cd"));
    EXPECT_EQ(driver.Control(1012)->text, "abcd");
    driver.Tab(3);  // the disabled box is passed over
    EXPECT_EQ(driver.Focused(), 1);
    driver.Tab(1, true);
    EXPECT_EQ(driver.Focused(), 1073);
    EXPECT_FALSE(driver.Type("x"));  // only an edit takes text
    EXPECT_TRUE(driver.Click(1073));
    EXPECT_FALSE(driver.Control(1072)->checked);
    EXPECT_TRUE(driver.Control(1073)->checked);
    EXPECT_FALSE(driver.Click(1068));
    EXPECT_FALSE(panel.ClickAt(300, 300));
    EXPECT_TRUE(driver.Click(1));
    EXPECT_TRUE(driver.Ended());
    EXPECT_FALSE(driver.Click(1073));  // an ended dialog takes nothing more
    EXPECT_EQ(commands, (std::vector<std::string>{"1073", "1"}));
}

}  // namespace
}  // namespace pmk
