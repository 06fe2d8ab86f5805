// Commands for text, choices and windows: choices, page ends, windows,
// fonts and faces, the speaker and voice names.
#include <algorithm>

#include "tests/adv/TgsFrameFixture.h"

namespace pmk {
namespace {

using namespace testsupport;
using TextCommands = TgsFrameTest;
using Calls = std::vector<std::string>;

// Counts the recorded calls that start with prefix. Searching backwards from position 0 can match
// only at the very start, so this is a starts-with test. Keep the opening bracket in the prefix,
// or a longer call name with the same beginning would be counted too.
int CountOf(const Calls& calls, const std::string& prefix) {
    int n = 0;
    for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// The texts are counted from argument 1 up to the first absent one. With a1, a2 and a4 given, the
// gap at a3 ends the row, so "four" is never offered and the count is 2. In the full case the
// number after the eighth text is not taken for a choice.
TEST_F(TextCommands, ChoicesCountTheGivenTextsInARow) {
    struct Case {
        const char* name;
        std::vector<ScenarioValue> args;
        int count;
    } cases[] = {
        {"a1, a2 and a4", {Absent(), Str("one"), Str("two"), Absent(), Str("four")}, 2},
        {"eight", {Absent(), Str("1"), Str("2"), Str("3"), Str("4"), Str("5"), Str("6"), Str("7"), Str("8"), Int(3)}, 8},
        {"none", {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One frame serves all the cases, so the previous run is ended and the recorded calls are
        // dropped before the next script. Otherwise the counts below would add up over the cases.
        frame->EndRun();
        ops.calls.clear();
        ops.Answer("FlushText", {1});  // no page text to flush
        // Record 13 puts the choices up and record 17 waits for one to be picked. With no choices
        // there is nothing to pick, so record 17 must pass on without calling WaitForChoice.
        EXPECT_EQ(Run(ScenarioAssembler().Record(13, c.args).Record(17).End()), 0);
        EXPECT_EQ(frame->choiceCount, c.count);
        EXPECT_EQ(CountOf(ops.calls, "AddChoice("), c.count);
        EXPECT_EQ(CountOf(ops.calls, "WaitForChoice("), c.count == 0 ? 0 : 1);
    }
}

// Record 19 marks a choice by its index from 0, so Int(1) means the second text, "b". The mark
// reaches AddChoice as its second argument and is used up there: it must read 0 afterwards, or it
// would carry over to the next set of choices.
TEST_F(TextCommands, ChoicesShowTakenMarksAndClearThem) {
    ops.Answer("FlushText", {1});
    EXPECT_EQ(Run(ScenarioAssembler().Record(19, {Int(1)}).Record(13, {Absent(), Str("a"), Str("b")}).End()), 0);
    EXPECT_EQ(ops.calls, (Calls{"FlushText()", "SetupChoiceList(0,0)", "BeginChoices(2)", "AddChoice(\"a\",0)",
                               "AddChoice(\"b\",1)", "EndChoices()"}));
    EXPECT_EQ(frame->choiceMarks[1], 0);
}

// FlushText is given no answer of 1 here, so the choices must wait for a click on the page text
// before they appear. The wait answers 2, which stops the script at once and comes back as the
// result of the run. No choice call may have been made by then.
TEST_F(TextCommands, ChoicesAfterPageTextWaitForTheClickFirst) {
    ops.Answer("WaitForClick", {2});
    EXPECT_EQ(Run(ScenarioAssembler().Text("t").Record(13, {Absent(), Str("a")}).End()), 2);
    EXPECT_EQ(ops.calls, (Calls{"FlushText()", "WaitForClick(0,1)"}));
}

// An answer of 0 from the wait lets the script go on, so the page mark advances only after the
// click. The first argument of WaitForClick is 2 for a page end, where the wait ahead of choices
// passes 0.
TEST_F(TextCommands, PageEndFlushesWaitsAndAdvances) {
    ops.Answer("WaitForClick", {0});
    EXPECT_EQ(Run(ScenarioAssembler().Text("t").Record(16).End()), 0);
    EXPECT_EQ(ops.calls, (Calls{"FlushText()", "WaitForClick(2,1)", "AdvancePageMark()"}));
}

// Font changes work in two stages. Running record 28 only queues the command, so that text already
// queued ahead of it keeps the old font. The change is made when the queue is read back, which the
// test does by hand with DecodeQueuedCommand and DispatchCommand.
TEST_F(TextCommands, FontChangeActsWhenTheWindowReachesIt) {
    struct Case {
        const char* name;
        std::vector<ScenarioValue> args;
        bool vertical;
        // Calls are recorded with decimal numbers: 0x123456 appears as 1193046. A colour of -1
        // picks a default, 16777215 (0xFFFFFF) for the text and 0 for its edge. An absent argument
        // leaves its setting alone, so a size alone calls SetTextHeight, a face alone SetTextFace,
        // and both together a single SetTextFont.
        Calls calls;
    } cases[] = {
        {"size 0 is 24", {Int(0)}, false, {"SetTextHeight(24)"}},
        {"no size keeps it", {Absent(), Int(0x123456)}, false, {"SetTextColour(1193046)"}},
        {"-1 colours", {Absent(), Int(-1), Int(-1)}, false, {"SetTextColour(16777215)", "SetEdgeColour(0)"}},
        {"second face installed", {Int(30), Absent(), Absent(), Str("Nope, Second")}, false,
         {"SetTextFont(30,0,\"Second\")", "SetNameFace(\"Second\")"}},
        {"vertical face", {Absent(), Absent(), Absent(), Str("@Second")}, true,
         {"SetTextFace(\"@Second\")", "SetNameFace(\"@Second\")"}},
        {"user face", {Absent(), Absent(), Absent(), Str("user")}, false,
         {"SetTextFace(\"Second\")", "SetNameFace(\"Second\")"}},
    };
    ops.faces = {"First", "Second"};
    // The face name "user" in a script stands for this setting, so that case ends up with
    // "Second".
    frame->messageFontName = "Second";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        ops.calls.clear();
        ops.vertical = c.vertical;
        EXPECT_EQ(Run(ScenarioAssembler().Record(28, c.args).End()), 0);
        // Nothing may reach the window yet, because the command is still waiting in the queue.
        EXPECT_TRUE(ops.calls.empty());
        // Reading starts at offset 2 of the queue, where the command from this run is found.
        size_t pos = 2;
        TgsQueuedCommand q;
        ASSERT_EQ(frame->DecodeQueuedCommand(&pos, &q), 0);
        frame->DispatchCommand(q.opcode, q.args);
        // The release comes after the dispatch, which still reads the arguments held in q.
        frame->ReleaseQueued(&q);
        EXPECT_EQ(ops.calls, c.calls);
        EXPECT_NE(frame->fontRefresh, 0);
    }
}

// A list is tried from left to right, with the spaces after a comma skipped, and the first
// installed name wins. In vertical mode "@Alpha" is matched against the installed "Alpha", but the
// result keeps its "@".
TEST_F(TextCommands, FaceListsFindTheFirstInstalledName) {
    // The second name holds two-byte characters whose second bytes are plain letters, so the list
    // has to be split and compared without damaging them.
    const std::vector<std::string> installed = {"Alpha", "\x82l\x82r Gothic"};
    struct Case {
        const char* list;
        bool vertical;
        int result;
        std::string face;
    } cases[] = {
        {"Beta, Alpha", false, 0, "Alpha"},
        {"Beta,  @Alpha", true, 0, "@Alpha"},
        {"Beta,\x82l\x82r Gothic", false, 0, "\x82l\x82r Gothic"},
        {"Beta, Gamma", false, 0, ""},
        {nullptr, false, 1, ""},
        {"Beta, ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456, Alpha", false, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list ? c.list : "null");
        // Starting from a non-empty string shows that out is emptied when no face is found, rather
        // than left as it was.
        std::string out = "stale";
        // A result of 0 means the list was read through, even if nothing matched, so callers must
        // look at the face as well. A null list gives 1. The 33-character name gives 2 and ends
        // the search, although the installed "Alpha" comes after it.
        EXPECT_EQ(FindInstalledFace(&out, c.list, c.vertical, installed), c.result);
        EXPECT_EQ(out, c.face);
    }
}

// A negative index starts from the layout anchor: 100+5 and 200-10 give 105,190. Otherwise the
// start is the sprite's position less its origin: 300-50+5 is 255 and 400-60-10 is 330. A sprite
// without an image leaves the window where it is, so only the lookup is recorded.
TEST_F(TextCommands, AnchoringFollowsTheLayoutOrTheSprite) {
    ops.layoutAnchor = {100, 200};
    TgsSpriteSlotView slot;
    slot.character = 2;
    slot.hasImage = true;
    slot.x = 300;
    slot.y = 400;
    slot.originX = 50;
    slot.originY = 60;
    struct Case {
        const char* name;
        std::optional<TgsSpriteSlotView> sprite;
        int32_t index;
        Calls calls;
    } cases[] = {
        {"negative index: the layout anchor", slot, -1, {"SetWindowAnchor(105,190,-2)"}},
        {"sprite", slot, 1, {"GetSpriteSlot(1,0,2)", "SetWindowAnchor(255,330,-2)"}},
        {"sprite without image", TgsSpriteSlotView{}, 1, {"GetSpriteSlot(1,0,2)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        frame->EndRun();
        ops.calls.clear();
        ops.sprite = c.sprite;
        EXPECT_EQ(Run(ScenarioAssembler().Record(24, {Int(c.index), Int(5), Int(-10), Int(2)}).End()), 0);
        EXPECT_EQ(ops.calls, c.calls);
    }
    slot.partsAnchor = std::make_pair(7, 8);
    ops.sprite = slot;
    ops.calls.clear();
    frame->EndRun();
    EXPECT_EQ(Run(ScenarioAssembler().Record(24, {Int(0), Int(0), Int(0), Int(0)}).End()), 0);
    // Only the last call is compared, since the sprite is looked up before the anchor is set.
    EXPECT_EQ(ops.calls.back(), "SetWindowAnchor(357,348,-2)");
}

// Script numbers at the ends of the 32-bit range put the window far off the
// screen, held at the range's end rather than wrapped round onto it.
TEST_F(TextCommands, AnchorsFromNumbersAtTheEndsOfTheRangeHoldThere) {
    TgsSpriteSlotView slot;
    slot.hasImage = true;
    slot.x = INT32_MAX;
    slot.y = INT32_MIN;
    slot.originX = -50;
    slot.originY = 60;
    slot.partsAnchor = std::make_pair(INT32_MAX, INT32_MIN);
    ops.layoutAnchor = {INT32_MAX, INT32_MIN};
    // In the first row both sums overflow, so x is held at the largest value and y at the
    // smallest. In the second row the layout anchor and the script's numbers cancel out to exactly
    // -1, so nothing is held. In the last row the sprite lies so far out that offsets in the
    // opposite direction do not bring it back.
    struct Case {
        int32_t index, x, y;
        const char* call;
    } cases[] = {
        {-1, INT32_MAX, INT32_MIN, "SetWindowAnchor(2147483647,-2147483648,-2)"},
        {-1, INT32_MIN, INT32_MAX, "SetWindowAnchor(-1,-1,-2)"},
        {0, INT32_MAX, INT32_MIN, "SetWindowAnchor(2147483647,-2147483648,-2)"},
        {0, INT32_MIN, INT32_MAX, "SetWindowAnchor(2147483647,-2147483648,-2)"},
    };
    ops.sprite = slot;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        frame->EndRun();
        ops.calls.clear();
        EXPECT_EQ(Run(ScenarioAssembler().Record(24, {Int(c.index), Int(c.x), Int(c.y), Int(0)}).End()), 0);
        EXPECT_EQ(ops.calls.back(), c.call);
    }
}

// Record 22 selects a window. The old window's flag is cleared first and the chosen one's is set
// last, with the pending text flushed in between. Choosing window 0 again goes through the same
// steps but opens no history page. The record naming window 5 adds no calls at all.
TEST_F(TextCommands, SelectingTheCurrentWindowFlushesWithoutAHistoryPage) {
    EXPECT_EQ(Run(ScenarioAssembler().Text("t").Record(22, {Int(0)}).Record(22, {Int(5)}).End()), 0);
    EXPECT_EQ(ops.calls, (Calls{"SetCurrentWindowFlag(0,0)", "FlushText()", "SetWindowVisible(1,-1)", "CompleteReveal(0)",
                               "SetCurrentWindowFlag(0,1)"}));
    frame->EndRun();
    ops.calls.clear();
    // For a different window the history page is opened before the flush.
    EXPECT_EQ(Run(ScenarioAssembler().Text("t").Record(22, {Int(3)}).End()), 0);
    EXPECT_EQ(ops.calls, (Calls{"SetCurrentWindowFlag(0,0)", "OpenHistoryPage()", "FlushText()",
                               "SetWindowVisible(1,-1)", "CompleteReveal(3)", "SetCurrentWindowFlag(3,1)"}));
    EXPECT_EQ(frame->windowIndex, 3);
}

TEST_F(TextCommands, NamesAreCutOnACharacterBoundary) {
    // 15 one-byte characters and then a two-byte one: 16 bytes would split it.
    const std::string speaker = std::string(15, 's') + "\x82\xA0";
    // Here the two-byte character would end exactly at byte 16. It is dropped whole, along with
    // the "x" after it, so at most 15 bytes of a name are kept.
    const std::string voice = std::string(14, 'v') + "\x82\xA0" + "x";
    // A cut at 40 bytes would leave half a character at the end of the title.
    const std::string title = std::string(39, 't') + "\x82\xA0";
    EXPECT_EQ(Run(ScenarioAssembler().Record(25, {Str(speaker), Str(voice)}).Record(18, {Str(title)}).End()), 0);
    EXPECT_EQ(frame->speaker, std::string(15, 's'));
    EXPECT_EQ(frame->voice, std::string(14, 'v'));
    EXPECT_EQ(frame->saveTitle, std::string(39, 't'));
    frame->EndRun();
    // A record 25 without arguments clears the speaker instead of keeping the last one.
    EXPECT_EQ(Run(ScenarioAssembler().Record(25).End()), 0);
    EXPECT_EQ(frame->speaker, "");
    // Text that fits the limit exactly is kept whole: two characters of two bytes each in 4 bytes.
    EXPECT_EQ(CutOnCharacter("\x82\xA0\x82\xA1", 4), "\x82\xA0\x82\xA1");
}

// The settings are read as they stand at each message: the settings screen can change them mid-run.
TEST_F(TextCommands, MessageStartStopsSkippingAtUnreadTextWhenTheSettingsSaySo) {
    uint8_t settings[6] = {0, 0, 0, 0, 0, 1};  // byte 5: stop at unread text
    // The frame keeps a pointer to this array, so the later write to byte 5 takes effect without
    // setting it again.
    frame->settingsRecord = settings;
    // The script is loaded and started step by step because message 2 has to be marked as read
    // after loading but before the run begins.
    Put("A", ScenarioAssembler().Record(12, {Int(3)}).Record(12, {Int(2)}).End());
    ASSERT_EQ(frame->LoadScript("A"), 0);
    frame->MarkMessageRead(2);
    frame->BeginRun(false);
    EXPECT_EQ(frame->Interpret(), 0);
    // Message 3 is unread, so skipping stops and button 5 goes to 0. Message 2 has been read, so
    // the button goes back to 1 and skipping is not stopped again.
    EXPECT_EQ(ops.calls, (Calls{"StopSkip()", "SetButtonState(5,0)", "SetButtonState(5,1)"}));
    EXPECT_EQ(frame->messageNumber, 2);
    EXPECT_TRUE(frame->messageRead);

    settings[5] = 0;
    frame->EndRun();
    ops.calls.clear();
    EXPECT_EQ(Run(ScenarioAssembler().Record(12, {Int(3)}).End()), 0);
    EXPECT_EQ(ops.calls, Calls{}) << "skipping runs on over unread text";
}

// Each wait stops skipping for itself, even straight after another wait that has already done so.
TEST_F(TextCommands, PlainWaitSwitchesSkipOffFirst) {
    EXPECT_EQ(Run(ScenarioAssembler().Record(21, {Int(500)}).Record(21, {Int(500)}).End()), 0);
    EXPECT_EQ(ops.calls, (Calls{"StopSkip()", "WaitPlain(500)", "StopSkip()", "WaitPlain(500)"}));
}

}  // namespace
}  // namespace pmk

namespace pmk {
namespace {

using namespace testsupport;
using UserConfig = TgsFrameTest;

// The fonts in use are compared with the settings by face and weight. A difference in either one
// recreates both fonts, and a full match recreates none.
TEST_F(UserConfig, FontsAreRecreatedOnlyForANewFaceOrWeight) {
    struct Case {
        const char* name;
        std::string face;
        bool bold;
        bool recreated;
    } cases[] = {
        {"same face and weight", "Face", false, false},
        {"other face", "Old", false, true},
        {"other weight", "Face", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ops.calls.clear();
        ops.fontFace[0] = ops.fontFace[1] = c.face;
        ops.fontBold[0] = ops.fontBold[1] = c.bold;
        // The height in use is negative, but the font is recreated with 24, so its size stays the
        // same while its face or weight changes.
        ops.fontHeight[0] = -24;
        TgsUserSettings s;
        s.messageFontName = "Face";
        s.settingsChanged = 1;
        // The first flag limits the work to changed settings. The next three select the fonts, the
        // history and the choice highlight, and the last one clears settingsChanged. The result is
        // 1 when the settings were marked as changed.
        EXPECT_EQ(frame->ApplyUserConfig(s, false, true, false, false, true), 1);
        EXPECT_EQ(s.settingsChanged, 0);
        int recreated = 0;
        for (const std::string& call : ops.calls) recreated += call.rfind("RecreateFont(", 0) == 0 ? 1 : 0;
        EXPECT_EQ(recreated, c.recreated ? 2 : 0);
        if (c.recreated) {
            EXPECT_EQ(ops.calls[3], "RecreateFont(0,\"Face\",24,0)");
        }
    }
}

// A history of n pages needs a capacity of n+1: 100 pages match 101 and need no call, while 20
// pages ask for 21. Zero pages ask for 0, without the extra one.
TEST_F(UserConfig, HistoryIsResizedWhenItsCapacityDiffers) {
    struct Case {
        uint8_t pages;
        int32_t capacity;
        std::vector<std::string> calls;
    } cases[] = {
        {100, 101, {}},
        {20, 101, {"ResizeHistory(21)"}},
        {0, 101, {"ResizeHistory(0)"}},
    };
    for (const Case& c : cases) {
        // The cast makes the trace print a number, since a uint8_t would be printed as a
        // character.
        SCOPED_TRACE(int{c.pages});
        ops.calls.clear();
        ops.historyCapacity = c.capacity;
        TgsUserSettings s;
        s.historyPages = c.pages;
        EXPECT_EQ(frame->ApplyUserConfig(s, false, false, true, false, false), 0);
        EXPECT_EQ(ops.calls, c.calls);
    }
}

TEST_F(UserConfig, OnlyIfChangedDoesNothingWithoutAChange) {
    TgsUserSettings s;
    s.historyPages = 5;
    // Five history pages would normally need a resize, and every part is asked for, but the
    // unchanged settings stop the call before any of it.
    EXPECT_EQ(frame->ApplyUserConfig(s, true, true, true, true, true), 0);
    EXPECT_TRUE(ops.calls.empty());
    s.settingsChanged = 1;
    s.option0_1 = 0;
    // Only the highlight is asked for, so the history is left alone despite its different page
    // count. The last flag is false, so the change mark stays for a later call.
    EXPECT_EQ(frame->ApplyUserConfig(s, true, false, false, true, false), 1);
    EXPECT_EQ(ops.calls, std::vector<std::string>{"SetChoiceHighlight(0)"});
    EXPECT_EQ(s.settingsChanged, 1);
}

}  // namespace
}  // namespace pmk

#include "adv/tgs/TgsFrameOpsRouter.h"
#include "tests/support/FakeFontService.h"

namespace pmk {
namespace {

TEST(TgsFaces, TheFramesOwnListHoldsTheShiftJisFaces) {
    // The fake fonts have to be in place before the router is asked for its faces.
    testsupport::ScopedFakeFonts fonts;
    TgsFrameOpsRouter own;
    const std::vector<std::string> faces = own.InstalledFaces();
    auto has = [&](const char* name) { return std::find(faces.begin(), faces.end(), name) != faces.end(); };
    EXPECT_TRUE(has("IPAGothic"));
    EXPECT_TRUE(has("IPAPGothic"));
    EXPECT_FALSE(has("FakeSans"));
    std::string out;
    // "FakeSans" is not in the router's list, so the search passes over it and takes the second
    // name.
    EXPECT_EQ(FindInstalledFace(&out, "FakeSans, IPAPGothic", false, faces), 0);
    EXPECT_EQ(out, "IPAPGothic");
}

}  // namespace
}  // namespace pmk
