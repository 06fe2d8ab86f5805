#pragma once
// A stand-in for what the game script host reaches of the game: records each
// call in order, so tests can check how the host is made and torn down.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/host/GameScriptHost.h"

namespace pmk::testsupport {

class RecordingHostServices : public GameHostServices {
public:
    std::unique_ptr<TgsFrameBase> MakeFrame(GameScriptHost& host) override {
        calls.push_back("MakeFrame");
        return makeFrame ? makeFrame(host) : MakeBaseFrame(host);
    }
    TimerTaskList* FrameTaskList() override { return frameTasks; }
    void ConfigurePartFactory() override { calls.push_back("ConfigurePartFactory"); }
    void InitInGameDialog() override { calls.push_back("InitInGameDialog"); }
    void HideInGameNotice() override { calls.push_back("HideInGameNotice"); }
    void EndPacingOverrides() override { calls.push_back("EndPacingOverrides"); }
    void ShowFrameMessage(const char* text) override { ShowFrameMessageBox(text); }
    bool EndRequested() override { return endRequested; }

    std::vector<std::string> calls;
    bool endRequested = false;
    TimerTaskList* frameTasks = nullptr;
    // The frame native 791 makes (unset: the base frame).
    std::function<std::unique_ptr<TgsFrameBase>(GameScriptHost&)> makeFrame;
};

}  // namespace pmk::testsupport
