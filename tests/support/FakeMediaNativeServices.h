#pragma once
// A recording stand-in for what the sound and movie natives reach of the
// game application: settings bytes, the dialogs asked for, the frame task
// list, the movie lock and state byte, and what movies open on.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/RecursiveLock.h"
#include "script/natives/MediaNativeServices.h"

namespace pmk::testsupport {

class FakeMediaNativeServices : public MediaNativeServices {
public:
    FakeMediaNativeServices() { gMediaNativeServices = this; }
    ~FakeMediaNativeServices() override { gMediaNativeServices = nullptr; }

    uint8_t* SoundWarningFlag() override { return &warning; }
    uint8_t DefaultStreamPreload() override { return preloadDefault; }
    void RequestDialog(uint8_t kind, const char* text, uint8_t* option, int32_t a, int32_t b) override {
        dialogs.push_back({kind, text ? text : "", option, option ? *option : uint8_t{0xFF}, a, b});
    }
    TimerTaskList* FrameTasks() override { return frameTasks; }
    int32_t DuckPercent() override { return duckPercent; }

    RecursiveLock* MovieLock() override { return &movieLock; }
    uint8_t* MovieStateByte() override { return &movieState; }
    bool SpriteMovieMode() override { return spriteMode; }
    void* MainWindow() override { return window; }
    MovieDisplay* WindowMovieDisplay() override { return movieDisplay; }
    MovieResourceDisplay* PrimMovieDisplay() override { return primDisplay; }

    struct Dialog {
        uint8_t kind;
        std::string text;
        uint8_t* option;
        uint8_t optionWhenAsked;
        int32_t a, b;
    };
    std::vector<Dialog> dialogs;
    uint8_t warning = 1;
    uint8_t preloadDefault = 0;
    TimerTaskList* frameTasks = nullptr;
    int32_t duckPercent = 50;
    RecursiveLock movieLock;
    uint8_t movieState = 0;
    bool spriteMode = false;
    void* window = nullptr;
    MovieDisplay* movieDisplay = nullptr;
    MovieResourceDisplay* primDisplay = nullptr;
};

}  // namespace pmk::testsupport
