#pragma once
// The scenario frame without a screen of its own, for tests that drive the
// interpreter and the windows: there is no picture to keep or cursor to give back.
#include "adv/tgs/TgsFrame.h"

namespace pmk::testsupport {

class ScreenlessTgsFrame : public TgsFrame {
public:
    using TgsFrame::TgsFrame;
    // There is no UI root to build a screen on.
    int BuildScreen(ImageBase*) override { return 1; }
    int SnapshotScreen() override { return 1; }
    void Suspend() override {}
    // The settings a test gives, applied through the frame's operations.
    using TgsFrame::ApplyUserConfig;
    int ApplyUserConfig(bool choiceList, bool fonts, bool historySize, bool onlyIfChanged, bool clearChanged) override {
        return TgsFrame::ApplyUserConfig(userSettings, choiceList, fonts, historySize, onlyIfChanged, clearChanged);
    }
    // A save holds the machine's state only: there is no scene, text or picture.
    uint32_t GetFrameStateSize(bool) override { return GetStateSize(); }
    int SaveFrameState(std::vector<uint8_t>* out, bool) override { return SaveState(out) == 0 ? 0 : 2; }
    int LoadFrameState(ByteReader& in, bool) override { return LoadState(&in) == 0 ? 0 : 1; }
    std::string SaveTitle() override { return saveTitle; }
    int BuildTextExcerpt(std::string*) override { return 1; }
    int RenderSaveThumbnail(SaveSlotHeader*, bool) override { return 1; }

    TgsUserSettings userSettings;
};

}  // namespace pmk::testsupport
