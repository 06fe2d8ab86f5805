/*
 * Sets up and takes down what the scenario tests run on: a manual clock, script files held in
 * memory, a script host and a frame whose operations go to a recorder. SetUp loads the variables
 * before the frame is built on the host, then the name table. Put turns an assembled stream into a
 * file, and Run puts A, loads it, begins the run and interprets it, so a test reads the outcome
 * from the return value, the recorder and Text.
 */
#pragma once
// A TGS frame over a real game script host, with its operations recorded:
// one variable of two words (7 and 42), "A" in the name table, and the
// scenario under test written as SCRIPT\A.TOB.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adv/tgs/TgsFrame.h"
#include "adv/tgs/TgsFrameOpsRouter.h"
#include "platform/core/Clock.h"
#include "script/host/ScriptHostBase.h"
#include "tests/support/RecordingFrameOps.h"
#include "tests/support/RecordingHostServices.h"
#include "tests/support/ScenarioAssembler.h"
#include "tests/support/ScreenlessTgsFrame.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"
#include "tests/support/TobWriter.h"

namespace pmk::testsupport {

// Keeps the messages that script code asks to show, so tests can compare their bytes.
class MessageRecordingServices : public RecordingHostServices {
public:
    void ShowFrameMessage(const char* text) override { messages.push_back(text); }
    std::vector<std::string> messages;
};

class TgsFrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SetClockSource(&clock);
        // A global, so a request left by an earlier test would otherwise reach this one.
        gScriptRequest = 0;
        host = std::make_unique<GameScriptHost>(&services);
        host->SetFileAccess(&files);
        SobVariablesFile vars;
        // Two little-endian words, element 0 and element 1.
        vars.data = {7, 0, 0, 0, 42, 0, 0, 0};
        vars.variables = {{0, 1, 0, 8}};
        files.files["SCRIPT\\USER_VAR.SOB"] = BuildVariablesFile(vars);
        ASSERT_EQ(host->LoadProgram(nullptr, "SCRIPT\\USER_VAR.SOB", nullptr, false, false), 0);
        files.files["SCRIPT\\TGS_INIT.DAT"] = WriteTgsInit({{"A", 16, 0}, {"B", 4, 0}}).bytes;
        frame = std::make_unique<testsupport::ScreenlessTgsFrame>(*host, &ops);
        frame->SetScriptDirectory("SCRIPT\\");
        ASSERT_EQ(frame->LoadInitData("TGS_INIT.DAT"), 0);
    }
    void TearDown() override {
        // The frame was built on the host, so it goes first. The clock is a member of the fixture,
        // so the global clock source is cleared before the fixture dies.
        frame.reset();
        host.reset();
        gScriptRequest = 0;
        platform::SetClockSource(nullptr);
    }
    void Put(const std::string& name, const ScenarioAssembler& s, std::vector<std::pair<std::string, uint32_t>> labels = {}) {
        TobSpec tob;
        tob.code = s.Code();
        tob.labels = std::move(labels);
        files.files["SCRIPT\\" + name + ".TOB"] = WriteTob(tob).bytes;
    }
    // Loads "A" from the assembled stream and interprets it.
    int Run(const ScenarioAssembler& s, std::vector<std::pair<std::string, uint32_t>> labels = {}) {
        Put("A", s, std::move(labels));
        // EXPECT rather than ASSERT, because a fatal assertion needs a void function.
        EXPECT_EQ(frame->LoadScript("A"), 0);
        frame->BeginRun(false);
        return frame->Interpret();
    }
    std::string Text() const {
        const auto& t = frame->TextBuffer();
        return std::string(t.begin(), t.end());
    }

    // Every slice of the router's operations and queries to the recorder.
    void RouteAllToRecorder(TgsFrameOpsRouter& router) {
        router.SetSceneQueries(&ops);
        router.SetWindowQueries(&ops);
        router.SetWindows(&ops);
        router.SetScene(&ops);
        router.SetChoices(&ops);
        router.SetMusic(&ops);
        router.SetPlayer(&ops);
        router.SetHistory(&ops);
        router.SetSettings(&ops);
    }

    platform::ManualClock clock{1000};
    MemoryScriptFiles files;
    MessageRecordingServices services;
    std::unique_ptr<GameScriptHost> host;
    RecordingFrameOps ops;
    std::unique_ptr<TgsFrame> frame;
};

}  // namespace pmk::testsupport
