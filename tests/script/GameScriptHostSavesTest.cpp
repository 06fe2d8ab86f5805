// Saved games through the script host: the state's parts, slot files written
// and loaded whole, automatic slots, the remembered choice point, and the
// save natives.
#include "script/host/GameScriptHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "display/scene/Layer.h"
#include "graphics/BlendTables.h"
#include "platform/backend/headless/HeadlessFiles.h"
#include "platform/core/Clock.h"
#include "resources/ImageBase.h"
#include "script/host/NativeTable.h"
#include "script/natives/SaveNatives.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/support/FakeAppNativeServices.h"
#include "tests/support/RecordingEffects.h"
#include "tests/support/RecordingHostServices.h"
#include "tests/support/RecordingTgsFrame.h"
#include "tests/support/SaveFileFixtures.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

using namespace testsupport;

// A frame whose part of the state is a marker byte and a value; loading
// checks the marker and refuses values the test says are out of range.
class MarkerFrame : public RecordingTgsFrame {
public:
    explicit MarkerFrame(GameScriptHost& host) : RecordingTgsFrame(host) { snapshotResult = 1; }
    uint8_t value = 0;
    bool refuse = false;
    // Must match the number of bytes SaveFrameState appends: one marker and one value.
    uint32_t GetFrameStateSize(bool) override { return 2; }
    // Appends without clearing, because the buffer may already hold the parts of the state that
    // come before the frame's.
    int SaveFrameState(std::vector<uint8_t>* out, bool) override {
        out->push_back(0xF5);
        out->push_back(value);
        return 0;
    }
    // The value is stored after the checks have passed, so a refused or short state leaves the
    // frame as it was. The host turns this 3 into a code of its own, 4, as the late failure test
    // shows.
    int LoadFrameState(ByteReader& in, bool) override {
        const uint8_t marker = in.U8();
        const uint8_t v = in.U8();
        if (!in.Ok() || marker != 0xF5 || refuse) return 3;
        value = v;
        return 0;
    }
    std::string SaveTitle() override { return "frame title"; }
    int RenderSaveThumbnail(SaveSlotHeader* header, bool) override {
        // One recognisable byte, by which a test can tell that the thumbnail came from the frame
        // and not from the canvas.
        header->thumbnail[0] = 0x5A;
        return 0;
    }
};

class FrameServices : public RecordingHostServices {
public:
    // Makes the host build the marker frame whenever it creates one, which the cast in the
    // fixture's MakeFrame relies on.
    std::unique_ptr<TgsFrameBase> MakeFrame(GameScriptHost& host) override {
        return std::make_unique<MarkerFrame>(host);
    }
};

// Variables: 0 a scope-1 value (saved), 1 a scope-1 text (saved), 2 a scope-2 value (not saved).
class HostSaves : public ::testing::Test {
protected:
    // The order matters: the display must be the global one before native 238 makes a canvas, and
    // the program must be loaded before a test touches a variable.
    void SetUp() override {
        platform::SetClockSource(&clock);
        InitBlendTables();
        savedDisplay = gDisplay;
        gDisplay = &display;
        // The settings block is set up before the host exists. Zeros keep the options off apart
        // from the two set next.
        app.settings.assign(192, 0);
        app.settings[30] = 1;    // the history is saved
        app.settings[178] = 5;   // kind 11 starts at slot 5
        SobVariablesFile f;
        // The three variables fill the block without gaps: 4 bytes at 0, 16 at 4 and 4 at 20 make
        // 24. Each entry gives kind, scope, offset and size.
        f.data.assign(24, 0);
        f.variables = {{0, 1, 0, 4}, {1, 1, 4, 16}, {0, 2, 20, 4}};
        files.files["V"] = BuildVariablesFile(f);
        host = std::make_unique<GameScriptHost>(&services);
        // The program file exists in memory alone, so the host needs this access before it can
        // load it.
        host->SetFileAccess(&files);
        ASSERT_EQ(host->LoadProgram(nullptr, "V", nullptr, true, true), 0);
        host->SetSaveFolder(folder.Engine());
        // A screen canvas for the thumbnail, as native 41 names one.
        host->saveThumbnailSource = Call(238, {196, 110, 32, 1});
        ASSERT_GT(host->saveThumbnailSource, 0);
    }
    // The canvases go while the display and the host are still there. The global display and clock
    // pointers are then put back, as they would otherwise point into a fixture that is gone.
    void TearDown() override {
        display.DestroyAllObjects();
        gDisplay = savedDisplay;
        host.reset();
        platform::SetClockSource(nullptr);
    }
    // Looks the address up on each call, so a test never holds a pointer across a load.
    uint8_t* Bytes(size_t i) { return host->Arena().Ptr(host->VariableStorage(host->LiveVariables(), i)); }
    void SetValue(size_t i, int32_t v) { std::memcpy(Bytes(i), &v, 4); }
    // Copies the bytes out, as the storage is plain bytes and need not be aligned for an integer.
    int32_t Value(size_t i) {
        int32_t v = 0;
        std::memcpy(&v, Bytes(i), 4);
        return v;
    }
    int32_t Call(uint32_t number, std::vector<int32_t> slots) {
        // The extra four bytes keep the block from being empty when a native takes no slots. The
        // blocks are not freed here and go with the host's arena.
        const uint32_t block = host->Arena().Allocate(static_cast<uint32_t>(4 * slots.size() + 4));
        if (!slots.empty()) std::memcpy(host->Arena().Ptr(block), slots.data(), 4 * slots.size());
        NativeArgs args(host->Arena(), block, host.get(), number);
        return NativeFunction(number)(args);
    }
    MarkerFrame* MakeFrame() {
        // A helper that returns a value cannot use the ASSERT macros, so the callers check the
        // pointer themselves.
        EXPECT_EQ(host->CreateFrame(), 0);
        return dynamic_cast<MarkerFrame*>(host->Frame());
    }

    platform::ManualClock clock{5000};
    Display display;
    Display* savedDisplay = nullptr;
    TempFolder folder;
    FakeAppNativeServices app;
    MemoryScriptFiles files;
    FrameServices services;
    // Declared last and so destroyed first, before the files, services and folder it was given.
    std::unique_ptr<GameScriptHost> host;
};

TEST_F(HostSaves, SaveAndLoadBringBackTheSavedVariablesOnly) {
    SetValue(0, 11);
    std::strcpy(reinterpret_cast<char*>(Bytes(1)), "hello");
    SetValue(2, 22);
    // The arguments are the kind and the slot, and the file is named after both: kind 1 and slot 3
    // give DATA0103.SAV.
    ASSERT_EQ(host->WriteSaveFile(1, 3), 0);
    SetValue(0, 99);
    std::strcpy(reinterpret_cast<char*>(Bytes(1)), "other");
    SetValue(2, 77);
    ASSERT_EQ(host->LoadSaveFile(1, 3), 0);
    EXPECT_EQ(Value(0), 11);
    EXPECT_STREQ(reinterpret_cast<char*>(Bytes(1)), "hello");
    // The scope-2 value is not in the file, so it keeps what was set after the save.
    EXPECT_EQ(Value(2), 77);
    EXPECT_EQ(app.settings[186], 1);  // a save was written
    // No file was written for slot 4, which gives -1, apart from the positive codes for a file
    // that is there but broken.
    EXPECT_EQ(host->LoadSaveFile(1, 4), -1);
}

TEST_F(HostSaves, WrittenFileReadsBackThroughTheTableReader) {
    SetValue(0, 5);
    // The title is held as an address in script memory, so the text has to be copied into the
    // arena.
    host->saveTitle = host->Arena().CopyString("my title");
    // The thumbnail shows the canvas's picture, scaled down.
    auto* canvas = dynamic_cast<Canvas*>(ScriptHandles().Resolve<ImageBase>(host->saveThumbnailSource));
    ASSERT_NE(canvas, nullptr);
    canvas->GetLayer()->SetBackgroundPixel(0x112233, true);
    ASSERT_EQ(host->WriteSaveFile(2, 0), 0);
    const auto read = ReadSaveFileBytes(folder.ReadHostFile("DATA0200.SAV"));
    ASSERT_TRUE(read.complete);
    // Pixels are stored blue first, so 0x112233 becomes 33 22 11. The first and the last pixel are
    // both checked to show that the picture covers the thumbnail from end to end.
    EXPECT_EQ(std::vector<uint8_t>(read.thumbnail.begin(), read.thumbnail.begin() + 3), (std::vector<uint8_t>{0x33, 0x22, 0x11}));
    EXPECT_EQ(std::vector<uint8_t>(read.thumbnail.end() - 3, read.thumbnail.end()), (std::vector<uint8_t>{0x33, 0x22, 0x11}));
    EXPECT_EQ(read.magic, 0x3045444Eu);
    EXPECT_EQ(read.title, "my title");
    EXPECT_EQ(read.excerpt, "");  // no excerpt unless the setting asks for one
    std::vector<uint8_t> state;
    ASSERT_EQ(ParseSaveFile(folder.ReadHostFile("DATA0200.SAV"), nullptr, &state), 0);
    std::vector<uint8_t> expected;
    // Nothing has changed since the save, so building the state again must give the same bytes as
    // the file holds once unpacked.
    ASSERT_EQ(host->BuildSaveState(&expected, true), 0);
    EXPECT_EQ(state, expected);
}

TEST_F(HostSaves, ThumbnailDuringASceneChangeShowsTheSceneItLeadsTo) {
    auto* canvas = dynamic_cast<Canvas*>(ScriptHandles().Resolve<ImageBase>(host->saveThumbnailSource));
    auto* next = dynamic_cast<Canvas*>(ScriptHandles().Resolve<ImageBase>(Call(238, {196, 110, 32, 1})));
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(next, nullptr);
    // The next scene has to be set before the transition starts, since it is the picture the
    // transition leads to.
    ASSERT_EQ(canvas->SetNextScene(next), 0);
    canvas->GetLayer()->SetBackgroundPixel(0x112233, true);
    next->GetLayer()->SetBackgroundPixel(0x445566, true);
    TransitionLog log;
    // The recording transition reports to the current log, so the log is in place before the
    // transition is made.
    TransitionLog::current = &log;
    TransitionLogEntry entry;
    ASSERT_EQ(canvas->BeginTransition(new RecordingTransition("cross", &entry), 0, false, false), 0);
    ASSERT_EQ(host->WriteSaveFile(2, 1), 0);
    // The transition is ended while its log and entry, both locals of this test, still exist.
    canvas->EndTransition(false);
    TransitionLog::current = nullptr;
    const auto read = ReadSaveFileBytes(folder.ReadHostFile("DATA0201.SAV"));
    ASSERT_TRUE(read.complete);
    // These are the bytes of 0x445566, the next scene's colour. The old scene would give 33 22 11.
    EXPECT_EQ(std::vector<uint8_t>(read.thumbnail.begin(), read.thumbnail.begin() + 3),
              (std::vector<uint8_t>{0x66, 0x55, 0x44}));
}

TEST_F(HostSaves, TableWrittenFileLoads) {
    // Variable block (selector 0, two scope-1 variables), no history part.
    SaveFileFields f;
    // A selector byte, then kind 0 with 42 as four bytes, lowest first, then kind 1 with the start
    // of its text.
    f.state = {0, 0, 42, 0, 0, 0, 1, 'h', 'i'};
    // The text fills its whole 16 bytes in the file, so 14 zeros follow the two letters. The last
    // byte added, 0, says that no history follows.
    f.state.resize(f.state.size() + 14, 0);
    f.state.push_back(0);
    folder.WriteHostFile("DATA0500.SAV", WriteSaveFileBytes(f));
    ASSERT_EQ(host->LoadSaveFile(5, 0), 0);
    EXPECT_EQ(Value(0), 42);
    EXPECT_STREQ(reinterpret_cast<char*>(Bytes(1)), "hi");
}

TEST_F(HostSaves, BrokenFilesChangeNothing) {
    SetValue(0, 1);
    ASSERT_EQ(host->WriteSaveFile(1, 0), 0);
    const auto good = folder.ReadHostFile("DATA0100.SAV");
    struct Case {
        SaveFileDamage damage;
        int code;
    };
    // The format has a code of its own, 5, while the other kinds of damage share 3.
    for (const Case& c : {Case{SaveFileDamage::FlipStoredByte, 3}, Case{SaveFileDamage::Cut, 3},
                          Case{SaveFileDamage::WrongMagic, 3}, Case{SaveFileDamage::WrongFormat, 5},
                          Case{SaveFileDamage::StoredPastEnd, 3}, Case{SaveFileDamage::UnpackedTooLarge, 3}}) {
        // The damage is applied to the good bytes each time, so the cases do not add up.
        folder.WriteHostFile("DATA0100.SAV", DamageSaveFile(good, c.damage));
        // Differs from the saved 1, so a load that wrote the variable before finding the damage
        // would show.
        SetValue(0, 9);
        EXPECT_EQ(host->LoadSaveFile(1, 0), c.code) << DamageName(c.damage);
        EXPECT_EQ(Value(0), 9) << DamageName(c.damage);
    }
}

TEST_F(HostSaves, SaveFailingPartWayLeavesTheOldSlotFileWhole) {
    SetValue(0, 1);
    ASSERT_EQ(host->WriteSaveFile(1, 0), 0);
    const auto old = folder.ReadHostFile("DATA0100.SAV");
    SetValue(0, 2);
    {
        // 1000 bytes are too few for a save, so the write fails after it has begun. The block ends
        // the limit before the old file is read back.
        platform::ScopedDiskSpace space(1000);
        EXPECT_NE(host->WriteSaveFile(1, 0), 0);
        // Changing the excerpt also writes the slot file, so it has to leave the old one whole in
        // the same way.
        EXPECT_NE(host->Slots().UpdateSlotExcerpt(1, 0, "new"), 0);
    }
    EXPECT_EQ(folder.ReadHostFile("DATA0100.SAV"), old);
    ASSERT_EQ(host->LoadSaveFile(1, 0), 0);
    EXPECT_EQ(Value(0), 1);
}

TEST_F(HostSaves, StateFailingLateLeavesTheVariablesAsTheyWere) {
    MarkerFrame* frame = MakeFrame();
    ASSERT_NE(frame, nullptr);
    SetValue(0, 1);
    frame->value = 3;
    ASSERT_EQ(host->WriteSaveFile(1, 0), 0);
    SetValue(0, 2);
    frame->value = 4;
    // The variables in the file are good and the frame's part then fails, so a load that stored as
    // it read would leave Value(0) at 1.
    frame->refuse = true;
    EXPECT_EQ(host->LoadSaveFile(1, 0), 4);
    EXPECT_EQ(Value(0), 2);
    EXPECT_EQ(frame->value, 4);
    frame->refuse = false;
    // The same file loads once the frame accepts it, so the failure came from the frame and did
    // not spoil the host for later loads.
    EXPECT_EQ(host->LoadSaveFile(1, 0), 0);
    EXPECT_EQ(Value(0), 1);
    EXPECT_EQ(frame->value, 3);
    // A frame's save takes the frame's title and thumbnail.
    const auto read = ReadSaveFileBytes(folder.ReadHostFile("DATA0100.SAV"));
    EXPECT_EQ(read.title, "frame title");
    EXPECT_EQ(read.thumbnail[0], 0x5A);
}

TEST_F(HostSaves, StateEndingEarlyOrWithAStrayHistoryByteFails) {
    std::vector<uint8_t> state;
    SetValue(0, 8);
    // Built without the history part, so the last byte is the one that says whether a history
    // follows.
    ASSERT_EQ(host->BuildSaveState(&state, false), 0);
    SetValue(0, 6);
    // Each length from 0 up to one byte short is tried, so every border between two parts is cut
    // at least once, and none may change the variable.
    for (size_t cut = 0; cut < state.size(); ++cut) {
        EXPECT_NE(host->RestoreSaveState(std::span(state.data(), cut)), 0) << cut;
        EXPECT_EQ(Value(0), 6) << cut;
    }
    auto stray = state;
    // 0 means no history follows, and 2 is no value the reader knows, so the state is refused
    // although its length is right.
    stray.back() = 2;
    EXPECT_EQ(host->RestoreSaveState(stray), 3);
    EXPECT_EQ(Value(0), 6);
    EXPECT_EQ(host->RestoreSaveState(std::span<const uint8_t>()), 1);
}

TEST_F(HostSaves, AutomaticSlotsOfKind10GoRoundAndLoadTheNewest) {
    // Ten slots and eleven saves: the first ten fill slots 0 to 9, and the eleventh, with value
    // 110, replaces slot 0.
    for (int i = 0; i < 11; ++i) {
        SetValue(0, 100 + i);
        ASSERT_EQ(host->WriteSaveFile(10, -1), 0) << i;
    }
    for (int s = 0; s < 10; ++s) EXPECT_TRUE(folder.HostExists("DATA100" + std::to_string(s) + ".SAV")) << s;
    EXPECT_EQ(app.settings[187], 0);  // the last automatic slot of kind 10
    SetValue(0, 0);
    // Slot -1 asks for the newest automatic save when loading and for the next slot when writing.
    ASSERT_EQ(host->LoadSaveFile(10, -1), 0);
    EXPECT_EQ(Value(0), 110);
}

// A run killed after its quick saves: the next run reads the settings block last written, so
// its quick saves go on after the killed run's, not over them.
TEST_F(HostSaves, AutomaticSlotCountersAreWrittenWithEachSave) {
    ASSERT_EQ(host->WriteSaveFile(1, 0), 0);
    ASSERT_EQ(app.writtenSettings.size(), 1u) << "the first save is noted on disk at once";
    EXPECT_EQ(app.writtenSettings.back()[SaveSlots::kSaveWritten], 1);
    ASSERT_EQ(host->WriteSaveFile(1, 1), 0);
    EXPECT_EQ(app.writtenSettings.size(), 1u) << "a numbered slot changes nothing more";
    // Kind 11 starts at slot 5 in this fixture, so these two go to slots 5 and 6.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(host->WriteSaveFile(11, -1), 0) << i;
    ASSERT_TRUE(folder.HostExists("DATA1106.SAV"));
    // One write from the first save and one from each of the two quick saves, since the counter
    // has to be on disk after each of them.
    ASSERT_EQ(app.writtenSettings.size(), 3u);
    EXPECT_EQ(app.writtenSettings.back()[SaveSlots::kLastAutoSlot11], 6) << "the last quick slot reaches the disk";
    // A copy of the last block on disk, used by a second SaveSlots on the same folder, stands in
    // for a program started again.
    std::vector<uint8_t> nextRun = app.writtenSettings.back();
    SaveSlots slots(folder.Engine(), nextRun.data());
    std::string newest;
    ASSERT_EQ(slots.MakeSaveFileName(&newest, 11, -1), 0);
    EXPECT_EQ(newest, slots.Path(11, 6));
    // The slot after the last one used, so the next run does not overwrite slot 5 or 6.
    EXPECT_EQ(slots.TakeSlot(11, -1), 7);
}

// Quick saves on two pages fill the ring; the next one finds the folder full. Quick load
// brings back the newest save that was written, and the counter on disk still points after it.
TEST_F(HostSaves, AQuickSaveThatFailsLeavesTheNewestWholeSaveToLoad) {
    // Five saves fill slots 5 to 9, so the next one would go round to slot 5.
    for (int page : {1, 1, 1, 2, 2}) {
        SetValue(0, page);
        ASSERT_EQ(host->WriteSaveFile(11, -1), 0) << page;
    }
    // Taken before the failing save, so that any write of the settings it causes can be seen.
    const size_t writes = app.writtenSettings.size();
    SetValue(0, 3);
    {
        platform::ScopedDiskSpace space(1000);
        EXPECT_NE(host->WriteSaveFile(11, -1), 0);
    }
    EXPECT_EQ(app.writtenSettings.size(), writes) << "a failed save changes no setting";
    SetValue(0, 0);
    ASSERT_EQ(host->LoadSaveFile(11, -1), 0);
    // Slot 9 holds the last save that succeeded, made with value 2. The value 3 never reached a
    // file.
    EXPECT_EQ(Value(0), 2);
    std::vector<uint8_t> onDisk = app.writtenSettings.back();
    SaveSlots nextRun(folder.Engine(), onDisk.data());
    std::string newest;
    ASSERT_EQ(nextRun.MakeSaveFileName(&newest, 11, -1), 0);
    EXPECT_EQ(newest, nextRun.Path(11, 9));
    EXPECT_EQ(onDisk[SaveSlots::kLastAutoSlot11], 9);
}

// A copy of the save folder gives its files new times in name order and may leave the settings,
// with their counter, behind: quick load still brings back the newest save, and the next quick save
// replaces the oldest. Saves from before they kept their order go by the counter as they always did,
// and a new save among them is the newest.
TEST_F(HostSaves, QuickSavesKnowTheirOrderWhateverTheFileTimes) {
    // Says which saves carry their order number: all of them, none, or one written after the
    // numbers of the others were removed.
    enum class Saves { Numbered, OldOnes, OneNewAmongOld };
    struct Case {
        const char* label;
        Saves saves;
        bool timesInNameOrder;  // else in the order written
        bool settingsCopied;    // else the copy's counter is the first one
        int32_t newest;
        int next;
    } cases[] = {
        {"times in name order, settings copied", Saves::Numbered, true, true, 107, 8},
        {"times in name order, settings left behind", Saves::Numbered, true, false, 107, 8},
        {"old saves, times and counter as written", Saves::OldOnes, false, true, 107, 8},
        {"a new save among old ones", Saves::OneNewAmongOld, false, true, 200, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Removes what the previous case left. Removing a file that does not exist is no error, so
        // the first case needs no exception.
        for (int s = 5; s < 10; ++s) std::filesystem::remove(folder.Host() + "/DATA110" + std::to_string(s) + ".SAV");
        app.settings[SaveSlots::kNextAutoSlot11] = 5;
        // Slots 5 to 9 and round again to 7: 105, 106, 107, 103, 104.
        std::vector<int> written;
        for (int i = 0; i < 8; ++i) {
            SetValue(0, 100 + i);
            // Asks for the slot without taking it, so the save on the next line goes to the same
            // one.
            written.push_back(host->Slots().SlotFor(11, -1));
            ASSERT_EQ(host->WriteSaveFile(11, -1), 0) << i;
        }
        // Eight saves from slot 5 use 5 to 9 and then 5 to 7, so the next is 8, which holds the
        // oldest value, 103.
        ASSERT_EQ(app.settings[SaveSlots::kNextAutoSlot11], 8);
        if (c.saves != Saves::Numbered) {
            for (int s = 5; s < 10; ++s) {
                const std::string name = "DATA110" + std::to_string(s) + ".SAV";
                auto bytes = folder.ReadHostFile(name);
                // Three zero bytes in place of the order number make the file look like one
                // written before saves had it.
                std::fill_n(bytes.begin() + SaveSlotHeader::kSequenceOffset, 3, 0);
                folder.WriteHostFile(name, bytes);
            }
        }
        // A slot written twice gets its time twice, and the later one stays: slot 5 ends with the
        // time of save 5, not of save 0. In name order slot 9 has the latest time although slot 7
        // holds the newest save.
        for (size_t i = 0; i < written.size(); ++i) {
            const int slot = written[i];
            folder.SetHostTime("DATA110" + std::to_string(slot) + ".SAV",
                               1700000000 + (c.timesInNameOrder ? slot : static_cast<int>(i)) * 60);
        }
        // The counter goes back to 5 as in a fresh block. The case still expects slot 8 next, so
        // the order must come from the files.
        if (!c.settingsCopied) app.settings[SaveSlots::kNextAutoSlot11] = 5;
        if (c.saves == Saves::OneNewAmongOld) {
            SetValue(0, 200);
            ASSERT_EQ(host->WriteSaveFile(11, -1), 0);
            // Loads by slot number, which shows where the save went without relying on the search
            // for the newest.
            ASSERT_EQ(host->LoadSaveFile(11, 8), 0);
            ASSERT_EQ(Value(0), 200) << "the new save went where the counter said";
        }
        // Cleared before each load, so a value left from the step before cannot pass for a loaded
        // one.
        SetValue(0, 0);
        ASSERT_EQ(host->LoadSaveFile(11, -1), 0);
        EXPECT_EQ(Value(0), c.newest);
        SetValue(0, 300);
        ASSERT_EQ(host->WriteSaveFile(11, -1), 0);
        SetValue(0, 0);
        // For the numbered saves slot 8 is the oldest. In the last case slot 8 has just been
        // filled with 200, so the next is 9.
        ASSERT_EQ(host->LoadSaveFile(11, c.next), 0);
        EXPECT_EQ(Value(0), 300) << "the next quick save went elsewhere";
        ASSERT_EQ(host->LoadSaveFile(11, -1), 0);
        EXPECT_EQ(Value(0), 300);
    }
}

TEST_F(HostSaves, NegativeSlotOfOtherKindsIsRefused) {
    EXPECT_EQ(host->WriteSaveFile(3, -1), -1);
    // The name that would result from putting -1 into the file name, which must not appear in the
    // folder.
    EXPECT_FALSE(folder.HostExists("DATA03-1.SAV"));
    EXPECT_EQ(host->LoadSaveFile(3, -1), -1);
}

TEST_F(HostSaves, SaveWithoutAThumbnailSourceFails) {
    // No source and a number that names no image fail alike, and before any file is made.
    for (int32_t source : {0, 12345}) {
        host->saveThumbnailSource = source;
        EXPECT_EQ(host->WriteSaveFile(1, 0), 1) << source;
        EXPECT_FALSE(folder.HostExists("DATA0100.SAV")) << source;
    }
}

TEST_F(HostSaves, RememberedStateIsRestoredOnceAndTravelsInSaves) {
    EXPECT_EQ(Call(52, {}), 0);
    // With nothing remembered the restore answers -1, and 52 tells beforehand whether there is
    // something to restore.
    EXPECT_EQ(Call(51, {}), -1);
    SetValue(0, 31);
    ASSERT_EQ(Call(50, {}), 0);
    EXPECT_EQ(Call(52, {}), 1);
    // A save carries the remembered state with the history part.
    ASSERT_EQ(host->WriteSaveFile(1, 1), 0);
    SetValue(0, 32);
    ASSERT_EQ(Call(51, {}), 0);
    EXPECT_EQ(Value(0), 31);
    // Restoring also forgets, so a second restore without a new 50 would find nothing.
    EXPECT_EQ(Call(52, {}), 0);
    // Loading brings the remembered state back from the file, which 53 then drops without
    // restoring it.
    ASSERT_EQ(host->LoadSaveFile(1, 1), 0);
    EXPECT_EQ(Call(52, {}), 1);
    EXPECT_EQ(Call(53, {}), 0);
    EXPECT_EQ(Call(52, {}), 0);
}

TEST_F(HostSaves, SlotNativesReportFilesAndCodes) {
    ASSERT_EQ(Call(43, {4, 2}), 0);
    EXPECT_EQ(Call(42, {4, 2}), 0);
    EXPECT_EQ(GlobalMessageString(), folder.Engine() + "DATA0402.SAV");
    // A missing file gives 1 and leaves the message string alone: the load below still finds
    // DATA0402.SAV through it.
    EXPECT_EQ(Call(42, {4, 3}), 1);
    SetValue(0, 1);
    // A negative kind loads the file the message string names.
    EXPECT_EQ(Call(44, {-1, 0}), 0);
    // The save was made before the variable was set to 1, so loading brings back the initial 0.
    EXPECT_EQ(Value(0), 0);
    const uint32_t text = host->Arena().CopyString("excerpt text");
    EXPECT_EQ(Call(47, {4, 2, static_cast<int32_t>(text)}), 0);
    const uint32_t out = host->Arena().Allocate(200);
    // The zeros are outputs that are not wanted, so the excerpt alone is written.
    EXPECT_EQ(Call(46, {4, 2, 0, 0, static_cast<int32_t>(out), 0, 0}), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(host->Arena().Ptr(out)), "excerpt text");
    EXPECT_EQ(Call(46, {4, 9, 0, 0, static_cast<int32_t>(out), 0, 0}), -1);
    // The same buffer is used again, so finding other bytes at its start shows that 45 wrote its
    // own text there.
    EXPECT_EQ(Call(45, {static_cast<int32_t>(out), 4, 2, 0}), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(host->Arena().Ptr(out))).substr(0, 4), "\x81\x77\x81\x78");
    // The first pair names the source and the second the target, so kind 4 slot 2 is copied to
    // kind 6 slot 1.
    EXPECT_EQ(Call(48, {4, 2, 6, 1}), 0);
    EXPECT_TRUE(folder.HostExists("DATA0601.SAV"));
    EXPECT_EQ(Call(49, {4, 2}), 0);
    // The first call removed the file, so deleting again answers 1, and so does copying from the
    // slot now empty.
    EXPECT_EQ(Call(49, {4, 2}), 1);
    EXPECT_EQ(Call(48, {4, 2, 6, 1}), 1);
}

}  // namespace
}  // namespace pmk
