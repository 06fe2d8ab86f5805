// The frame's part of a saved game: its parts written, sized and read back
// with their checks, and the game frame's save and load around them.
#include "adv/tgs/FrameState.h"

#include <gtest/gtest.h>

#include "adv/tgs/GameTgsFrame.h"
#include "tests/adv/TgsFrameFixture.h"
#include "tests/support/FrameStateWriter.h"
#include "tests/support/HistoryStreamWriter.h"
#include "tests/support/QuietFrameServices.h"

namespace pmk {
namespace {

using namespace testsupport;

// Parts with every kind of content, varied by seed.
FrameStateParts Generated(uint32_t seed) {
    // The parts depend on the seed alone, since unsigned arithmetic wraps the same way everywhere.
    // Seed 0 starts x at 1.
    uint32_t x = seed * 2654435761u + 1;
    auto next = [&x](uint32_t n) {
        x = x * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat quickly, the lowest one simply
        // alternating, so they are shifted out before the remainder; otherwise next(2) would flip
        // on each call.
        return (x >> 8) % n;
    };
    FrameStateParts p;
    // The draws below span the ranges the parser must accept, ends included: next(5) - 1 gives -1
    // to 3, next(6) - 1 gives -1 to 4. Widening one past its limit makes the round trip fail for
    // some seeds. Each draw advances x, so adding or moving one also changes every later value for
    // that seed.
    p.run.messageNumber = static_cast<int32_t>(next(5)) - 1;
    p.run.windowIndex = static_cast<int32_t>(next(5));
    p.run.seRotor = static_cast<int32_t>(next(4));
    p.run.voicedWindow = static_cast<int32_t>(next(6)) - 1;
    p.run.quake.active = static_cast<int32_t>(next(2));
    p.run.effects[1].kind = static_cast<int32_t>(next(14));
    CopyField(p.run.effects[1].text, "snow");
    CopyField(p.bg[0].name, "BG01");
    p.bg[1].zoom = 1.25F;
    p.group20000[3].character = static_cast<int32_t>(next(9));
    CopyField(p.group20000[3].name, "CH01");
    p.windows[2].frameChoice = static_cast<int32_t>(next(9)) - 1;
    p.windows[2].endZoom = 0.5F;
    // A draw of 0 leaves the history out, so the seeds can exercise both forms of the part.
    if (next(2)) {
        p.hasHistory = true;
        p.history = HistoryStreamWriter().Text("Kei", "", {'a', 'b'}, 24, 0).Finish();
    }
    for (size_t c = 0; c < p.sounds.size(); ++c) {
        // Names are 1 to 20 characters long. The braces fix the order of the two draws, left to
        // right, which plain function arguments would not do.
        if (next(2)) p.sounds[c] = {std::string(1 + next(20), 'S'), static_cast<uint8_t>(next(2))};
    }
    // The length runs from 0 to 40, so an empty title is possible.
    p.title = std::string(next(41), 't');
    if (next(2)) {
        FramePendingChoice c;
        c.listValue = next(1000);
        // One to eight items; the refusal test below uses nine as the first count too many.
        const uint32_t n = 1 + next(8);
        for (uint32_t i = 0; i < n; ++i) c.items.push_back({i * 7, static_cast<uint8_t>(next(2)), std::string(next(12), 'c')});
        p.choice = c;
    }
    for (size_t w = 0; w < p.texts.size(); ++w) {
        // A skipped window keeps its empty text, speaker and voice, while a chosen one gets at
        // least one byte of text.
        if (!next(2)) continue;
        p.texts[w].blob.assign(1 + next(30), 'x');
        p.texts[w].speaker = next(2) ? "Kei" : "";
        p.texts[w].voice = next(2) ? "v001" : "";
    }
    return p;
}

// The comparison is between bytes, not structs: whatever the parser drops or alters shows up when
// its result is written again, provided the writer stores it.
TEST(FrameStateParts, SizeIsTheBytesWrittenAndTheBytesReadBackTheSame) {
    for (uint32_t seed = 0; seed < 64; ++seed) {
        const FrameStateParts p = Generated(seed);
        std::vector<uint8_t> bytes;
        WriteFrameStateParts(p, &bytes);
        ASSERT_EQ(bytes.size(), FrameStatePartsSize(p)) << seed;
        bytes.push_back(0xAB);  // what follows the part
        ByteReader in(bytes.data(), bytes.size());
        FrameStateParts back;
        ASSERT_EQ(ParseFrameStateParts(in, &back), 0) << seed;
        // Exactly the marker byte is left over, so the parser stops at the end of its own part and
        // whatever is stored behind it can be read next.
        EXPECT_EQ(in.Remaining(), 1u) << seed;
        std::vector<uint8_t> again;
        WriteFrameStateParts(back, &again);
        // The first vector still carries its marker, so the second needs one too before they can
        // be equal.
        again.push_back(0xAB);
        EXPECT_EQ(again, bytes) << seed;
    }
}

TEST(FrameStateParts, NoLoopingSoundsAreFourZeroBytes) {
    FrameStateParts p;
    std::vector<uint8_t> bytes;
    WriteFrameStateParts(p, &bytes);
    // After the run block, the slot records, the window records and the history byte.
    constexpr size_t kSounds = 284 + 2 * 124 + 22 * 140 + 5 * 48 + 1;
    // The offset comes to 284 + 248 + 3080 + 240 + 1 = 3853, so the history byte is at 3852 and
    // the sounds start right after it. The size check comes first because the lines below index
    // that far. A change to any record size or count has to be carried into this sum.
    ASSERT_GT(bytes.size(), kSounds + 4);
    EXPECT_EQ(bytes[kSounds - 1], 0) << "no history";
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + kSounds, bytes.begin() + kSounds + 4), std::vector<uint8_t>(4, 0));
}

// The writer stores bad values without complaint; the refusal is the parser's work, with code 3
// for each case here.
TEST(FrameStateParts, IndexesOutOfRangeAreRefused) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to a plain function pointer.
        void (*change)(FrameStateParts&);
    };
    const Case cases[] = {
        {"window index 5", [](FrameStateParts& p) { p.run.windowIndex = 5; }},
        {"window index -1", [](FrameStateParts& p) { p.run.windowIndex = -1; }},
        {"effect rotor 4", [](FrameStateParts& p) { p.run.seRotor = 4; }},
        {"voiced window 5", [](FrameStateParts& p) { p.run.voicedWindow = 5; }},
        {"screen-effect kind 14", [](FrameStateParts& p) { p.run.effects[2].kind = 14; }},
        {"frame choice 8", [](FrameStateParts& p) { p.windows[4].frameChoice = 8; }},
        {"sprite character 9", [](FrameStateParts& p) { p.group30000[5].character = 9; }},
        {"nine pending choices", [](FrameStateParts& p) {
             // A new choice is assigned first because the generated state may have none, and items
             // cannot be resized through an empty optional.
             p.choice = FramePendingChoice{};
             p.choice->items.resize(9);
         }},
    };
    for (const Case& c : cases) {
        // Seed 3 is among those that the round trip above reads back with 0, so the one changed
        // field is what causes the refusal.
        FrameStateParts p = Generated(3);
        c.change(p);
        std::vector<uint8_t> bytes;
        WriteFrameStateParts(p, &bytes);
        ByteReader in(bytes.data(), bytes.size());
        FrameStateParts out;
        // The marker shows that a refused state leaves the caller's object alone, which lets a
        // caller parse straight into something it wants to keep.
        out.title = "untouched";
        EXPECT_EQ(ParseFrameStateParts(in, &out), 3) << c.name;
        EXPECT_EQ(out.title, "untouched") << c.name;
    }
}

TEST(FrameStateParts, EveryCutFailsAndABrokenHistoryIsItsOwnFailure) {
    FrameStateParts p = Generated(5);
    p.hasHistory = true;
    p.history = HistoryStreamWriter().Text("", "", {'a'}, 1, 0).Finish();
    std::vector<uint8_t> bytes;
    WriteFrameStateParts(p, &bytes);
    // The reader is given only the first cut bytes, from none up to one short of the whole. Any
    // nonzero code will do, as the kind of failure may depend on where the cut falls. The history
    // is forced on above so that some cuts land inside it.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        ByteReader in(bytes.data(), cut);
        FrameStateParts out;
        EXPECT_NE(ParseFrameStateParts(in, &out), 0) << cut;
    }
    // The state is complete again and only its history entry has a kind that is not accepted. The
    // code is 2, apart from the 3 given for indexes out of range.
    p.history = HistoryStreamWriter().Kind(7).Finish();
    bytes.clear();
    WriteFrameStateParts(p, &bytes);
    ByteReader in(bytes.data(), bytes.size());
    FrameStateParts out;
    EXPECT_EQ(ParseFrameStateParts(in, &out), 2);
}

// Here the bytes come from the test's own table writer rather than WriteFrameStateParts, so a
// mistake shared by the real writer and parser would not cancel out as it could in a pure round
// trip.
TEST(FrameStateParts, TableWrittenStateReadsIntoItsRecordsAndWritesBackTheSame) {
    FrameStateRecords r;
    r.messageNumber = 1;
    r.quakeState = 1;
    r.quake = {3, 4, 5, 6, 1};
    r.effects[0] = {10, {40, 2, 3}, "SNOW.OZG"};
    r.effects[2] = {8, {500, 1, 0, 2, 1}, "SYS/CA001.TXT"};
    r.bg[0].view = {100, 40, 612, 328};
    r.bg[1].animeName = "ANIM.QAD";
    r.bg[1].animeMode = 1;
    r.bg[1].zoom = 1.5F;
    // Scene 1, slot 4 of a group with five slots per scene is 1 * 5 + 4 = 9, the index checked in
    // group20000 below.
    FrameStateSprite& s = r.sprites[FrameStateRecords::SpriteIndex(0, 1, 4)];
    s.name = "CH01.OZG";
    s.character = 2;
    s.pendingKind = 1;
    s.pendingText = "PATH.TXT";
    r.windows[2].frameChoice = 3;
    r.windows[2].endZoom = 1.25F;
    r.history = HistoryStreamWriter().Text("Kei", "V01", {'h', 'i'}, 28, 1).Finish();
    r.loops[1] = {"SE_RAIN", 1};
    r.title = "chapter";
    r.choice = std::make_pair(7u, std::vector<FrameStateChoice>{{0, 1, "yes"}, {1, 0, "no"}});
    r.texts[2] = {{'p', 'a', 'g', 'e'}, "Kei", "V01"};
    const FieldFile file = WriteFrameState(r);
    const FieldSpan& machine = file.Field("machine");
    // The frame's parts start right after the machine field and run to the end of the file, so
    // that prefix is cut off before parsing.
    const std::vector<uint8_t> parts(file.bytes.begin() + static_cast<std::ptrdiff_t>(machine.offset + machine.size),
                                     file.bytes.end());

    ByteReader in(parts.data(), parts.size());
    FrameStateParts p;
    ASSERT_EQ(ParseFrameStateParts(in, &p), 0);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(p.run.quake.active, 1);
    EXPECT_EQ(p.run.quake.q5, 6);
    EXPECT_EQ(p.run.effects[0].kind, 10);
    EXPECT_STREQ(p.run.effects[2].text, "SYS/CA001.TXT");
    EXPECT_EQ(p.run.effects[2].args[3], 2);
    EXPECT_EQ(p.bg[0].view[2], 612);
    EXPECT_STREQ(p.bg[1].animeName, "ANIM.QAD");
    // 1.5 and 1.25 are exact in binary, so plain equality holds for these floats.
    EXPECT_EQ(p.bg[1].zoom, 1.5F);
    EXPECT_EQ(p.group20000[9].pendingKind, 1) << "scene 1's fifth slot of the five-slot group";
    EXPECT_STREQ(p.group20000[9].pendingText, "PATH.TXT");
    EXPECT_EQ(p.windows[2].frameChoice, 3);
    EXPECT_EQ(p.windows[2].endZoom, 1.25F);
    EXPECT_EQ(p.history, *r.history);
    EXPECT_EQ(p.sounds[1].name, "SE_RAIN");
    ASSERT_TRUE(p.choice);
    EXPECT_EQ(p.choice->listValue, 7u);
    ASSERT_EQ(p.choice->items.size(), 2u);
    EXPECT_EQ(p.choice->items[1].text, "no");
    EXPECT_EQ(p.texts[2].voice, "V01");
    std::vector<uint8_t> again;
    WriteFrameStateParts(p, &again);
    EXPECT_EQ(again, parts);
}

// Runs a real GameTgsFrame on a small two-page script. The tests fill it with Populate, take its
// bytes with Save, disturb the live values, then load and compare.
class GameFrameState : public TgsFrameTest {
protected:
    void SetUp() override {
        TgsFrameTest::SetUp();
        TobSpec tob;
        tob.code = ScenarioAssembler().Text("first page").Text("second page").End().Code();
        // The entries are the messages' offsets from the start of the code: message 1 begins at 6,
        // and message 2 at 5000 cannot be reached.
        tob.entries = {0, 6, 5000};  // the last one lies past the stream: the script still loads
        files.files["SCRIPT\\A.TOB"] = WriteTob(tob).bytes;
        game = std::make_unique<GameTgsFrame>(*host, quiet, settings);
        game->SetScriptDirectory("SCRIPT\\");
        ASSERT_EQ(game->LoadInitData("TGS_INIT.DAT"), 0);
        ASSERT_EQ(game->LoadScript("A"), 0);
        game->History().SetCapacity(8);
    }
    // A run starts on a built screen (the frame's own canvases here).
    void BuildScreen() { ASSERT_EQ(game->BuildScreen(nullptr), 0); }
    // The frame was built on the base fixture's host, so it goes before the base takes its own
    // things down.
    void TearDown() override {
        game.reset();
        TgsFrameTest::TearDown();
    }
    // A frame in the middle of the second page, with history, a looping sound and a title.
    void Populate() {
        game->messageNumber = 1;
        // Offset 9 is three bytes into message 1, which starts at 6, so a load that returns to the
        // message's start can be told from one that keeps the exact position.
        game->SetPosition(game->CurrentScript()->CodeStart() + 9);
        game->saveTitle = "chapter";
        game->Scene().SetSoundLoop(9, "SE_RAIN", 1);
        CopyField(game->Scene().Bg(0).name, "BG02");
        game->MessageWindows().Slot(1).layoutX = 300;
        const uint8_t page[] = {'h', 'i'};
        game->History().AddText(page, 2, 28, "Kei", nullptr, 0);
    }
    std::vector<uint8_t> Save(bool history) {
        std::vector<uint8_t> out;
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_EQ(game->SaveFrameState(&out, history), 0);
        return out;
    }

    // Members are destroyed in reverse order, so the services and settings handed to the frame are
    // declared before it and outlive it.
    testsupport::QuietFrameServices quiet;
    MessageWindowSettings settings;
    std::unique_ptr<GameTgsFrame> game;
};

TEST_F(GameFrameState, SizeIsWhatIsWritten) {
    Populate();
    for (bool history : {true, false}) EXPECT_EQ(Save(history).size(), game->GetFrameStateSize(history)) << history;
}

TEST_F(GameFrameState, LoadResumesAtTheSavedMessageAndSavesTheSameBytesAgain) {
    Populate();
    const auto saved = Save(true);
    // The live values are changed first, so that the checks below can only pass if the load
    // restores them.
    game->saveTitle = "other";
    game->messageNumber = -1;
    game->Scene().SetSoundLoop(9, "", 0);
    game->History().Clear();
    ByteReader in(saved.data(), saved.size());
    ASSERT_EQ(game->LoadFrameState(in, true), 0);
    EXPECT_EQ(in.Remaining(), 0u);
    EXPECT_EQ(game->Position(), game->CurrentScript()->CodeStart() + 6) << "the start of message 1";
    EXPECT_EQ(game->saveTitle, "chapter");
    EXPECT_EQ(game->Scene().SoundRecordName(9), "SE_RAIN");
    EXPECT_EQ(game->MessageWindows().Slot(1).layoutX, 300);
    ASSERT_EQ(game->History().Count(), 1);
    ASSERT_NE(game->LoadedState(), nullptr);
    // The load left the position at 6, while the first save was made at 9; it is put back so that
    // the two saves describe the same moment.
    game->SetPosition(game->CurrentScript()->CodeStart() + 9);
    EXPECT_EQ(Save(true), saved);
}

// Populate leaves one history entry, so the first load, with the flag false, also has to empty the
// live history.
TEST_F(GameFrameState, StateWithoutHistoryLoadsWithEitherKeepFlag) {
    Populate();
    const auto saved = Save(false);
    for (bool keep : {false, true}) {
        // Reading uses the reader up, so each load gets a new one over the same bytes.
        ByteReader in(saved.data(), saved.size());
        EXPECT_EQ(game->LoadFrameState(in, keep), 0) << keep;
        EXPECT_EQ(game->History().Count(), 0) << keep;
    }
}

TEST_F(GameFrameState, MessageNotInTheTableOrPastTheStreamFailsAndChangesNothing) {
    for (int32_t message : {2, 3}) {  // entry 2 lies past the stream; there is no entry 3
        SCOPED_TRACE(message);
        Populate();
        game->messageNumber = message;
        // Saving does not check the message number; only the load looks it up in the script's
        // table.
        const auto saved = Save(true);
        // These values differ from the saved ones, so a load that applied anything before refusing
        // would be noticed.
        game->messageNumber = 0;
        game->saveTitle = "kept";
        const uint32_t position = game->Position();
        ByteReader in(saved.data(), saved.size());
        EXPECT_EQ(game->LoadFrameState(in, true), 3);
        EXPECT_EQ(game->saveTitle, "kept");
        EXPECT_EQ(game->messageNumber, 0);
        EXPECT_EQ(game->Position(), position);
        EXPECT_EQ(game->LoadedState(), nullptr);
    }
}

TEST_F(GameFrameState, ExcerptLeavesOutQueuedCommandsAndFullWidthSpaces) {
    MessageTextWindow& w = game->MessageWindows().Window(0);
    std::string out = "unchanged";
    EXPECT_EQ(game->BuildTextExcerpt(&out), 1) << "no text";
    // "ab", a queued record (length 12: length field, opcode, no arguments), a full-width space, "cd".
    const std::vector<uint8_t> page{'a', 'b', 0, '[', 12, 0, 0, 0, 14, 0, 0, 0, 0, 0, 0, 0, 0x81, 0x40, 'c', 'd'};
    // The record's length of 12 counts its own field but not the two marker bytes before it. From
    // the marker at byte 2 the skip therefore ends at byte 16, where the full-width space begins.
    // The zeros inside the record must not end the text early.
    ASSERT_EQ(w.SetText(page.data(), page.size()), 0);
    ASSERT_EQ(game->BuildTextExcerpt(&out), 0);
    EXPECT_EQ(out, "abcd");
    w.SetNameAndVoice("Kei", "");
    ASSERT_EQ(game->BuildTextExcerpt(&out), 0);
    // The speaker goes on a line of its own in double-byte Shift-JIS brackets. The escape \x79
    // ends only because K is no hex digit; a name starting with A to F would be swallowed into it.
    EXPECT_EQ(out, "\x81\x79Kei\x81\x7a\nabcd");
    const std::vector<uint8_t> blank{0x81, 0x40, 0x81, 0x40};
    ASSERT_EQ(w.SetText(blank.data(), blank.size()), 0);
    // Text made only of full-width spaces gives 2, unlike the 1 for a window with no text at all.
    EXPECT_EQ(game->BuildTextExcerpt(&out), 2);
    // The window texts travel in the state for the rebuild.
    ASSERT_EQ(w.SetText(page.data(), page.size()), 0);
    const auto saved = Save(true);
    ByteReader in(saved.data(), saved.size());
    ASSERT_EQ(game->LoadFrameState(in, true), 0);
    ASSERT_NE(game->LoadedState(), nullptr);
    // The state keeps the raw page, with its queued record and space, not the shortened excerpt.
    EXPECT_EQ(game->LoadedState()->texts[0].blob, page);
}

TEST_F(GameFrameState, ResumedRunRebuildsTheWindowsFromTheLoadedState) {
    Populate();
    const std::vector<uint8_t> page{'s', 'a', 'v', 'e', 'd'};
    game->MessageWindows().Window(2).SetText(page.data(), page.size());
    game->MessageWindows().Window(2).SetNameAndVoice("Kei", "v01");
    // Window 3 is shown but has no text, which sets up the check that the rebuild hides it.
    game->MessageWindows().Slot(3).visible = 1;
    const auto saved = Save(true);
    game->MessageWindows().Window(2).ClearText();
    ByteReader in(saved.data(), saved.size());
    ASSERT_EQ(game->LoadFrameState(in, true), 0);
    BuildScreen();
    // LoadFrameState only keeps the window texts aside; beginning a resumed run puts them into the
    // windows and then drops the loaded state, so a second run could not reuse it.
    game->BeginRun(true);
    EXPECT_EQ(game->LoadedState(), nullptr) << "used once";
    const MessageTextWindow& w = game->MessageWindows().Window(2);
    EXPECT_EQ(std::vector<uint8_t>(w.Text().begin(), w.Text().begin() + 5), page);
    EXPECT_EQ(w.Speaker(), "Kei");
    EXPECT_EQ(w.Voice(), "v01");
    EXPECT_EQ(game->MessageWindows().Slot(3).visible, 0) << "a window without text is hidden";
    EXPECT_EQ(game->Scene().SoundRecordName(9), "SE_RAIN") << "the loop is still remembered";
    game->EndRun();
}

// The test builds no screen before asking, and the call answers with 1 instead of drawing.
TEST_F(GameFrameState, ThumbnailNeedsAScreen) {
    SaveSlotHeader header;
    EXPECT_EQ(game->RenderSaveThumbnail(&header, true), 1);
}

}  // namespace
}  // namespace pmk
