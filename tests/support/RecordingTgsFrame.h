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
    int ApplyUserConfig(bool choiceList, bool fonts, bool historySize, bool onlyIfChanged, bool clearChanged) override {
        log_->push_back("ApplyUserConfig(" + std::to_string(choiceList) + std::to_string(fonts) +
                        std::to_string(historySize) + std::to_string(onlyIfChanged) + std::to_string(clearChanged) +
                        ")");
        return configResult;
    }
    // No part of a save: the state is empty and any is taken.
    uint32_t GetFrameStateSize(bool) override {
        log_->push_back("GetFrameStateSize");
        return 0;
    }
    int SaveFrameState(std::vector<uint8_t>*, bool) override {
        log_->push_back("SaveFrameState");
        return 0;
    }
    int LoadFrameState(ByteReader&, bool) override {
        log_->push_back("LoadFrameState");
        return 0;
    }
    std::string SaveTitle() override { return title; }
    int BuildTextExcerpt(std::string* out) override {
        log_->push_back("BuildTextExcerpt");
        if (excerpt.empty()) return 1;
        *out = excerpt;
        return 0;
    }
    int RenderSaveThumbnail(SaveSlotHeader*, bool) override {
        log_->push_back("RenderSaveThumbnail");
        return thumbnailResult;
    }

    int buildResult = 0;
    int beginResult = 0;
    int runResult = 0;
    int snapshotResult = 0;
    int configResult = 0;
    int thumbnailResult = 1;  // no screen to take it from
    std::string title;
    std::string excerpt;  // empty: no text
    std::vector<std::string> calls;

private:
    std::vector<std::string>* log_;
};

}  // namespace pmk::testsupport
