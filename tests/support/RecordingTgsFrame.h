#pragma once
// A scenario frame that logs each run step and screen call it is asked for,
// in order, and answers with the results a test sets.
#include <string>
#include <vector>

#include "script/host/GameScriptHost.h"

namespace pmk::testsupport {

class RecordingTgsFrame : public TgsFrameBase {
public:
    // log: where the calls go (null: the frame's own).
    explicit RecordingTgsFrame(GameScriptHost& host, std::vector<std::string>* log = nullptr)
        : TgsFrameBase(host.Arena(), host.Files()), log_(log ? log : &calls) {}

    int BuildScreen(ImageBase* canvas) override {
        log_->push_back(canvas ? "BuildScreen(canvas)" : "BuildScreen");
        return buildResult;
    }
    int BeginRun(bool resume) override {
        log_->push_back(resume ? "BeginRun(resume)" : "BeginRun");
        return beginResult;
    }
    int Interpret() override {
        log_->push_back("Interpret");
        return runResult;
    }
    void EndRun() override { log_->push_back("EndRun"); }
    int SnapshotScreen() override {
        log_->push_back("Snapshot");
        return snapshotResult;
    }
    void Suspend() override { log_->push_back("Suspend"); }

    int buildResult = 0;
    int beginResult = 0;
    int runResult = 0;
    int snapshotResult = 0;
    std::vector<std::string> calls;

private:
    std::vector<std::string>* log_;
};

}  // namespace pmk::testsupport
