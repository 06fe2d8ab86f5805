#pragma once
// The frame, menu, sound and display around the text history screen, as a
// log of calls ("enter", "windows 0 1", "sound 2", "voice V1", "open canvas",
// ...). Each frame step advances the injected clock by 16 ms and runs what
// the test queued for that step; the input of a step is what the test set
// for it. The UI root is a scripted container the test moves and clicks.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "adv/text/MessageTextWindow.h"
#include "adv/text/TextHistoryScreen.h"
#include "display/scene/DrawList.h"
#include "platform/core/Clock.h"
#include "tests/support/ScriptedUiContainer.h"

namespace pmk::testsupport {

class RecordingHistoryHost : public TextHistoryHost {
public:
    RecordingHistoryHost(MessageTextWindow& window, platform::ManualClock& clock) : window_(window), clock_(clock) {}

    int FrameStep() override {
        ++steps;
        clock_.AdvanceMs(16);
        if (auto it = atStep.find(steps); it != atStep.end()) it->second();
        return steps > endAfter ? 0 : 1;
    }
    TextHistoryInput ReadInput() override {
        auto it = inputs.find(steps);
        return it != inputs.end() ? it->second : TextHistoryInput{};
    }
    int32_t TakeClickedWord() override {
        if (root.clicked.empty()) return -1;
        const int32_t word = root.clicked.back();
        root.clicked.clear();
        return word;
    }
    UiContainer& Root() override { return root; }
    DrawList* FrameDrawList() override { return &frameList; }
    bool IsMenuCommandEnabled(int kind) override { return menu[kind]; }
    void SetMenuCommandEnabled(int kind, bool enabled) override {
        menu[kind] = enabled;
        calls.push_back("menu " + std::to_string(kind) + " " + std::to_string(enabled));
    }
    MessageTextWindow& EnterHistory() override {
        calls.push_back("enter");
        return window_;
    }
    void LeaveHistory() override { calls.push_back("leave"); }
    void SetWindowsVisible(bool visible, bool withBar) override {
        calls.push_back("windows " + std::to_string(visible) + " " + std::to_string(withBar));
    }
    void PlaySound(int channel) override { calls.push_back("sound " + std::to_string(channel)); }
    bool PlayVoice(const char* name) override {
        calls.push_back(std::string("voice ") + name);
        return voicePlays;
    }
    void DuckMusicForVoice() override { calls.push_back("duck"); }
    void UnloadVoice() override { calls.push_back("unload voice"); }
    DrawList* OpenSnapshotCanvas(ImageSurface** picture) override {
        calls.push_back("open canvas");
        if (picture_.Create(1024, 576, 32, 0) != 0) return nullptr;
        *picture = &picture_;
        return &canvasList;
    }
    void InvalidateSnapshot() override { calls.push_back("invalidate"); }
    void CloseSnapshotCanvas(ImageSurface* last) override {
        calls.push_back(last ? "close canvas, keep picture" : "close canvas");
        if (!canvasList.IsEmpty()) calls.push_back("canvas still holds drawables");
    }
    void ResumeScreenEffects() override { calls.push_back("resume effects"); }

    const ImageSurface& Picture() const { return picture_; }

    ScriptedUiContainer root;
    DrawList frameList;
    DrawList canvasList;
    std::map<int, TextHistoryInput> inputs;
    std::map<int, std::function<void()>> atStep;
    std::vector<std::string> calls;
    bool menu[4] = {false, false, true, true};  // by kind: save starts disabled
    bool voicePlays = true;
    int steps = 0;
    int endAfter = 1000;

private:
    MessageTextWindow& window_;
    platform::ManualClock& clock_;
    ImageSurface picture_;
};

}  // namespace pmk::testsupport
