// Natives 791-794: creating, running and releasing the TGS frame, and what
// each run result does to the scene.
#include <gtest/gtest.h>

#include <cstring>

#include "graphics/DibSurface.h"
#include "platform/core/Clock.h"
#include "script/host/GameScriptHost.h"
#include "script/host/NativeTable.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/support/RecordingHostServices.h"
#include "tests/support/RecordingTgsFrame.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/TobWriter.h"

namespace pmk {
namespace {

using namespace testsupport;

// Host services that hand out a recording frame with prepared results. The host's service calls
// and the frame's own go into one list, calls, so a test can check their order across both.
class FrameServices : public RecordingHostServices {
public:
    std::unique_ptr<TgsFrameBase> MakeFrame(GameScriptHost& host) override {
        auto frame = std::make_unique<RecordingTgsFrame>(host, &calls);
        // The results are passed on when the frame is made, so a test has to set them before it
        // calls 791. A later change does not reach a frame that already exists.
        frame->buildResult = buildResult;
        frame->runResult = runResult;
        return frame;
    }
    void ShowFrameMessage(const char* text) override { messages.push_back(text); }
    // A return to the title asked before the run, or while it runs (once it has begun).
    bool EndRequested() override { return endRequested || (requestedInRun && !calls.empty()); }
    std::vector<std::string> messages;
    int buildResult = 0;
    int runResult = 0;
    bool endRequested = false;
    bool requestedInRun = false;
};

// The bytes are escaped so that the encoding of the source file does not matter. The last letter
// stands in a literal of its own because B is a hex digit: written together, \x81B would be read
// as one escape.
const std::string kNoFrame =
    "TGS\x83t\x83\x8C\x81[\x83\x80\x82\xAA\x8F\x89\x8A\xFA\x89\xBB\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC\x82\xB9\x82\xF1"
    "\x81"
    "B";

// Fixture with a real host over files in memory, a manual clock and the recording services. Its
// script A exists both in the name table and as a file, so 793 can load it.
class TgsNatives : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock is in place before the host is built and is taken away only after the host is
        // gone, so the host does not see the clock source change during its life.
        platform::SetClockSource(&clock);
        host = std::make_unique<GameScriptHost>(&services);
        host->SetFileAccess(&files);
        files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 4, 0}}).bytes;
        TobSpec tob;
        tob.code = {0};
        files.files["SCRIPT\\A.TOB"] = WriteTob(tob).bytes;
        // Drops what building the host may have recorded, so that tests start from an empty list.
        services.calls.clear();
    }
    void TearDown() override {
        // The host is destroyed explicitly while the services, files and clock it was given still
        // stand.
        host.reset();
        platform::SetClockSource(nullptr);
    }
    int32_t Call(uint32_t number, std::vector<int32_t> slots) {
        // The spare word keeps the block from being empty when a native takes no slots: three
        // slots ask for 16 bytes, none for 4. The copy is skipped for an empty vector, whose
        // data() may be null.
        const uint32_t block = host->Arena().Allocate(static_cast<uint32_t>(4 * slots.size() + 4));
        if (!slots.empty()) std::memcpy(host->Arena().Ptr(block), slots.data(), 4 * slots.size());
        NativeArgs args(host->Arena(), block, host.get(), number);
        return NativeFunction(number)(args);
    }
    int32_t Text(const std::string& s) {
        // One byte more than the length, so that the NUL of c_str() is copied and the native finds
        // the end of the name.
        const uint32_t a = host->Arena().Allocate(static_cast<uint32_t>(s.size() + 1));
        std::memcpy(host->Arena().Ptr(a), s.c_str(), s.size() + 1);
        return static_cast<int32_t>(a);
    }

    platform::ManualClock clock{1000};
    MemoryScriptFiles files;
    FrameServices services;
    std::unique_ptr<GameScriptHost> host;
};

TEST_F(TgsNatives, RunBeforeInitShowsItsMessage) {
    // 791 has not been called, so there is no frame. The answer is 1 and the player gets exactly
    // one message.
    EXPECT_EQ(Call(793, {0, Text("A")}), 1);
    EXPECT_EQ(services.messages, std::vector<std::string>{kNoFrame});
}

TEST_F(TgsNatives, InitFailuresLeaveNoFrame) {
    services.buildResult = 5;
    // A frame whose build fails is not kept: the answer is 2 and the host has no frame, rather
    // than one that is half built.
    EXPECT_EQ(Call(791, {0, 0, 0}), 2);
    EXPECT_EQ(host->Frame(), nullptr);
    services.buildResult = 0;
    // A broken name table is the same as none: the frame is made.
    files.files["SCRIPT\\TGS_INIT.DAT"] = {1, 2};
    EXPECT_EQ(Call(791, {0, 0, 0}), 0);
    EXPECT_NE(host->Frame(), nullptr);
    // An image of another kind, and a handle to nothing.
    files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 4, 0}}).bytes;
    DibSurface memory;
    EXPECT_EQ(Call(791, {0, 0, ScriptHandles().HandleOf<ImageBase>(&memory)}), 1);
    // The successful call above had left a frame, so the null here shows that a refused 791 takes
    // the earlier frame away too.
    EXPECT_EQ(host->Frame(), nullptr);
    // The handle bit is set, so the value has the form of a handle, but it refers to nothing. It
    // is refused with 1, as the wrong kind of image is, while a plain 0 is accepted.
    EXPECT_EQ(Call(791, {0, 0, static_cast<int32_t>(ScriptHandleTable::kHandleBit | 0xFFFF5)}), 1);
    EXPECT_EQ(host->Frame(), nullptr);
}

TEST_F(TgsNatives, InitWithoutTheNameTableSucceeds) {
    files.files.erase("SCRIPT\\TGS_INIT.DAT");
    EXPECT_EQ(Call(791, {0, 0, 0}), 0);
    EXPECT_NE(host->Frame(), nullptr);
    EXPECT_EQ(Call(792, {}), 0);
    EXPECT_EQ(host->Frame(), nullptr);
    // Releasing when there is no frame also answers 0, so a script may call 792 twice.
    EXPECT_EQ(Call(792, {}), 0);
}

TEST_F(TgsNatives, SetParamOutsideItsRangeChangesNothing) {
    // The valid indexes run from 0 to 5. The answer is 0 either way, so only the array shows
    // whether something was stored. No frame is needed, because the parameters belong to the host.
    EXPECT_EQ(Call(794, {6, 99}), 0);
    EXPECT_EQ(Call(794, {-1, 99}), 0);
    for (int32_t p : host->tgsParameters) EXPECT_EQ(p, 0);
    EXPECT_EQ(Call(794, {5, 99}), 0);
    EXPECT_EQ(host->tgsParameters[5], 99);
}

TEST_F(TgsNatives, AnUnknownScriptShowsItsNameAndLeavesTheFrameIdle) {
    ASSERT_EQ(Call(791, {0, 0, 0}), 0);
    services.calls.clear();
    EXPECT_EQ(Call(793, {0, Text("ZZ")}), 2);
    // The name the script asked for, ZZ, stands in the middle of the message.
    EXPECT_EQ(services.messages,
              std::vector<std::string>{"TGS\x83X\x83N\x83\x8A\x83v\x83g\x81uZZ\x81v\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8"
                                       "\x94s\x81"
                                       "B"});
    // The script is looked up before the run begins, so a name that cannot be loaded leaves no
    // BeginRun without its EndRun.
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(TgsNatives, RunResultsDecideWhatHappensToTheScene) {
    enum Request { kNone, kInRun };
    // One row per outcome. 0 and -4 just end the run, 2 takes a snapshot first, and 7 hides the
    // notice before that snapshot. 4 suspends and does not end. -1 answers 1 and does nothing
    // more, unless a return to the title came in during the run; then it goes the way of 7.
    struct Case {
        int run;
        Request request;
        int32_t result;
        std::vector<std::string> calls;
    } cases[] = {
        {-1, kNone, 1, {"BeginRun", "Interpret"}},
        {-1, kInRun, 0, {"BeginRun", "Interpret", "HideInGameNotice", "Snapshot", "EndRun"}},
        {4, kNone, 0, {"BeginRun", "Interpret", "Suspend"}},
        {0, kNone, 0, {"BeginRun", "Interpret", "EndRun"}},
        {-4, kNone, 0, {"BeginRun", "Interpret", "EndRun"}},
        {2, kNone, 0, {"BeginRun", "Interpret", "Snapshot", "EndRun"}},
        {7, kNone, 0, {"BeginRun", "Interpret", "HideInGameNotice", "Snapshot", "EndRun"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        services.runResult = c.run;
        services.requestedInRun = c.request == kInRun;
        // Each case creates its frame anew, since the run result is handed over only at creation.
        ASSERT_EQ(Call(791, {0, 0, 0}), 0);
        // More than tidiness: with requestedInRun set, EndRequested answers true as soon as calls
        // has an entry. Entries left from 791 would make the request look pending before the run,
        // and the run would not start.
        services.calls.clear();
        EXPECT_EQ(Call(793, {0, Text("A")}), c.result);
        EXPECT_EQ(services.calls, c.calls);
        int32_t word = 0;
        ASSERT_TRUE(host->Arena().Read32(host->RetTgsExpAddress(), word));
        // Both words hold the frame's own result, not the native's answer: in the second case 793
        // answers 0 while the words hold -1.
        EXPECT_EQ(word, c.run);
        EXPECT_EQ(host->RetAppProc(), c.run) << "a game may read the result from either word";
    }
    services.requestedInRun = false;
}

// A script that starts another run while a return to the title waits for the restart (one that
// never waits between runs): the run does not start, so the script cannot go round and round.
TEST_F(TgsNatives, ARunAskedForWhileTheTitleReturnIsPendingDoesNotStart) {
    ASSERT_EQ(Call(791, {0, 0, 0}), 0);
    services.calls.clear();
    // Unlike requestedInRun, this flag is already true when 793 checks before the run, so the
    // answer is 1 and not even BeginRun is recorded.
    services.endRequested = true;
    EXPECT_EQ(Call(793, {0, Text("A")}), 1);
    EXPECT_TRUE(services.calls.empty());
    services.endRequested = false;
}

TEST_F(TgsNatives, ANegativeLoadFlagResumesWithoutLoading) {
    ASSERT_EQ(Call(791, {0, 0, 0}), 0);
    services.calls.clear();
    // With a negative flag the name slot is not needed, so 0 is passed. The run result is 0, so
    // the run ends normally, and the empty script stack shows that nothing was loaded.
    EXPECT_EQ(Call(793, {-1, 0}), 0);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"BeginRun(resume)", "Interpret", "EndRun"}));
    EXPECT_TRUE(host->Frame()->StackScripts().empty());
}

}  // namespace
}  // namespace pmk
