// A message box a host draws itself: the answers its keys, clicks and close
// box give, and the text wrapped to the box.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/backend/MessageBoxPainter.h"
#include "platform/win/Dialog.h"
#include "platform/win/KeyState.h"
#include "platform/win/MessageBoxNavigator.h"

namespace platform {
namespace {

// The two negative values cannot clash with real virtual keys, which are positive.
constexpr int kSpace = 0x20, kClose = -1, kShiftTab = -2;

TEST(MessageBoxNavigatorTest, KeysClicksAndTheCloseBoxAnswer) {
    struct Input {
        int vk;         // kClose: the close box; kShiftTab; else a key
        // -1 cannot serve as the "no click" mark, because a click at -1, beside the buttons, is
        // itself a tested input.
        int click = -9;  // a click on this button instead, when not -9
    };
    struct Case {
        const char* name;
        UINT type;
        std::vector<Input> inputs;
        // Button ids start at 1, so 0 is free to mean unanswered. Escape and the close box need a
        // Cancel button, or a lone OK, to answer; Yes/No has neither, so the box stays up.
        int answer;  // 0: still up
        // Button index after all inputs. With three buttons Down, Tab, Tab goes 0, 1, 2, 0, while
        // Left from 0 lands on 2. A click moves the focus to its button; Escape leaves it where it
        // was.
        size_t focused;
    } cases[] = {
        {"Return takes the first button", MB_YESNO, {{VK_RETURN}}, IDYES, 0},
        {"Return takes the second default", MB_YESNO | MB_DEFBUTTON2, {{VK_RETURN}}, IDNO, 1},
        {"space takes the focused one", MB_OKCANCEL, {{VK_RIGHT}, {kSpace}}, IDCANCEL, 1},
        {"Escape cancels", MB_YESNOCANCEL, {{VK_ESCAPE}}, IDCANCEL, 0},
        {"Escape on a lone button", MB_OK, {{VK_ESCAPE}}, IDOK, 0},
        {"Escape answers no question", MB_YESNO, {{VK_ESCAPE}}, 0, 0},
        {"nor does the close box", MB_ABORTRETRYIGNORE, {{kClose}}, 0, 0},
        {"the close box cancels", MB_RETRYCANCEL, {{kClose}}, IDCANCEL, 0},
        {"Left wraps to the last", MB_ABORTRETRYIGNORE, {{VK_LEFT}, {VK_RETURN}}, IDIGNORE, 2},
        {"Down and Tab go on and round", MB_YESNOCANCEL, {{VK_DOWN}, {VK_TAB}, {VK_TAB}}, 0, 0},
        {"shift+Tab goes back", MB_YESNOCANCEL, {{kShiftTab}}, 0, 2},
        {"a click answers", MB_YESNOCANCEL, {{0, 1}}, IDNO, 1},
        {"a click beside the buttons does nothing", MB_OKCANCEL, {{0, 2}, {0, -1}}, 0, 0},
        {"the first answer stands", MB_OKCANCEL, {{VK_RETURN}, {VK_ESCAPE}, {0, 1}}, IDOK, 0},
        {"an unknown type is OK alone", 0xE, {{VK_RETURN}}, IDOK, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageBoxNavigator nav(c.type);
        for (const Input& in : c.inputs) {
            // A click takes precedence; its vk is just a filler 0.
            if (in.click != -9) {
                nav.Click(in.click);
            } else if (in.vk == kClose) {
                nav.Close();
            } else if (in.vk == kShiftTab) {
                // The second argument says that shift is held.
                nav.Key(VK_TAB, true);
            } else {
                nav.Key(in.vk);
            }
        }
        EXPECT_EQ(nav.Answer(), c.answer);
        // Answered must agree with the answer itself, so a box that is still up reports 0 and
        // false together.
        EXPECT_EQ(nav.Answered(), c.answer != 0);
        EXPECT_EQ(nav.Focused(), c.focused);
    }
}

TEST(MessageBoxPainterTest, TextWrapsInsideTheWidth) {
    MessageBoxPainter painter;
    // "あいうえお、" ten times: no spaces, a comma every sixth character.
    std::string kana;
    // Six characters of two bytes, ten times: 120 bytes. The comma's second byte is 0x41, an ASCII
    // 'A', so wrapping has to step by whole characters and not by bytes.
    for (int i = 0; i < 10; ++i) kana += "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x81\x41";
    const std::string comma = "\x81\x41";
    struct Case {
        const char* name;
        std::string text;
        int width;
        // Given where the breaks follow from the text. The other two cases depend on glyph widths,
        // so only their properties are checked.
        std::vector<std::string> lines;  // empty: checked by the rules below only
    } cases[] = {
        {"its own line ends", "one\ntwo\r\n\nthree", 400, {"one", "two", "", "three"}},
        {"a word moves down whole", "a folder named Documents", 80, {"a folder", "named", "Documents"}},
        {"a word longer than the line is broken", "SaveDataFolderName", 50, {}},
        {"Japanese breaks anywhere, a comma stays", kana, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = painter.Wrap(c.text, c.width);
        if (!c.lines.empty()) {
            EXPECT_EQ(lines, c.lines);
            continue;
        }
        std::string joined;
        for (const std::string& line : lines) {
            joined += line;
            EXPECT_FALSE(line.empty());
            // compare gives 0 on a match, so any other value means the line does not begin with
            // the comma.
            EXPECT_NE(line.compare(0, comma.size(), comma), 0) << "a line starts with a comma";
        }
        // Holds only for text without spaces or line ends, since wrapping drops those at a break:
        // "a folder", "named". A new case containing them has to list its lines.
        EXPECT_EQ(joined, c.text) << "nothing lost or doubled";
        // More than one line proves that the width really forced a break.
        EXPECT_GT(lines.size(), 1u);
    }
    // The box is as wide as the longest line and holds every line.
    const MessageBoxLayout l = painter.Layout("caption", kana, MessageBoxButtons(MB_YESNO));
    // An upper bound only: the widest text allowed plus the fixed space around it.
    EXPECT_LE(l.width, MessageBoxPainter::kMaxTextWidth + 2 * 14 + 24);
    EXPECT_GT(l.lines.size(), 1u);
    EXPECT_LT(l.buttons[1].bottom, l.height);
    // The text block ends at textTop plus one kLineHeight per line; the buttons must start at or
    // below that, or they would cover the last line.
    EXPECT_GE(l.buttons[0].top, l.textTop + static_cast<int>(l.lines.size()) * MessageBoxPainter::kLineHeight);
}

}  // namespace
}  // namespace platform
