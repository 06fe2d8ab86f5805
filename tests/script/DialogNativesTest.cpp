// Text input and the file and folder choosers: the command each sends, the
// answer taken from slot 0, and no dialog without the buffers it fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/script/NativeCallFixture.h"
#include "tests/support/FakeAppNativeServices.h"

namespace pmk {
namespace {

using namespace testsupport;

// Negative markers stand for slots that get an address at run time: the loop in
// CommandsRunOnlyWithTheirBuffers swaps each for a fresh arena block, so the case table cannot use
// -1, -2 or -3 as plain numbers.
constexpr int32_t kPath = -1;   // a 260-byte buffer
constexpr int32_t kSmall = -2;  // a 16-byte buffer
constexpr int32_t kText = -3;   // a string

class DialogNatives : public NativeCall {
protected:
    void SetUp() override {
        NativeCall::SetUp();
        app.commandArena = &Arena();
        // 7 differs from the 0 and 2 that refused calls answer, so a result of 7 shows that the
        // command's own answer came back.
        app.commandAnswer = 7;
    }
    FakeAppNativeServices app;
};

TEST_F(DialogNatives, CommandsRunOnlyWithTheirBuffers) {
    struct Case {
        const char* what;
        uint32_t number;
        std::vector<int32_t> slots;
        int32_t result;
        const char* command;  // null: nothing sent
        bool faults;
    } cases[] = {
        {"input", 73, {kSmall}, 7, "command 40026", false},
        {"input without a buffer", 73, {0}, 2, nullptr, false},
        {"open", 158, {kText, kPath, kSmall, 0, kText}, 7, "command 40027", false},
        {"open without a file buffer", 158, {kText, 0, kSmall, 0, kText}, 0, nullptr, false},
        {"open without a title buffer", 158, {kText, kPath, 0, 0, kText}, 0, nullptr, false},
        {"open with a short file buffer", 158, {kText, kSmall, kSmall, 0, kText}, 0, nullptr, true},
        {"save", 159, {kText, kPath, kSmall, 0, kText, kText}, 7, "command 40028", false},
        {"save without a file buffer", 159, {kText, 0, kSmall, 0, kText, kText}, 0, nullptr, false},
        {"folder", 160, {kText, 0, kPath}, 7, "command 40029", false},
        {"folder without a buffer", 160, {kText, 0, 0}, 0, nullptr, false},
        {"folder with a short buffer", 160, {kText, 0, kSmall}, 0, nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fake lives as long as the test, so its record is emptied for each case; otherwise a
        // refused case would still show the command sent by the one before.
        app.calls.clear();
        // The markers are replaced in a copy because the case table is const here, and each case
        // gets buffers of its own.
        std::vector<int32_t> slots = c.slots;
        for (int32_t& s : slots) {
            if (s == kPath) s = A(Buf(260));
            if (s == kSmall) s = A(Buf(16));
            if (s == kText) s = A(Str("t"));
        }
        EXPECT_EQ(Call(c.number, slots), c.result);
        EXPECT_EQ(faulted, c.faults);
        EXPECT_EQ(app.calls, c.command ? std::vector<std::string>{c.command} : std::vector<std::string>{});
    }
}

TEST_F(DialogNatives, InputTextsAreCutToBytes) {
    // Three slots keep just their low byte: 0x101 arrives as 1, 2 stays 2 and 0x1FF arrives as
    // 255. The last three pass whole, so -20 and 300 are unchanged.
    EXPECT_EQ(Call(74, {A(Str("Title")), A(Str("Name?")), 0x101, 2, 0x1FF, 10, -20, 300}), 0);
    EXPECT_EQ(app.calls, std::vector<std::string>{"input texts Title Name? 1 2 255 10 -20 300"});
}

}  // namespace
}  // namespace pmk
