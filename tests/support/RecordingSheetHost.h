#pragma once
// A settings-sheet host that records what the sheet asks of the game, in order.
#include <cstdint>
#include <string>
#include <vector>

#include "adv/app/SettingsSheet.h"

namespace pmk::testsupport {

class RecordingSheetHost : public SettingsSheetHost {
public:
    void ApplyKeyBindings() override { calls.push_back("keys"); }
    void ApplyPadAndMouseBindings() override { calls.push_back("pad"); }
    void ApplyDisplayOptions(uint8_t method, bool always, bool pow2, bool bilinear, bool dc) override {
        calls.push_back("display " + std::to_string(method) + " " + std::to_string(always) + std::to_string(pow2) +
                        std::to_string(bilinear) + std::to_string(dc));
    }
    void SetFullScreenTopmost(bool on) override { calls.push_back("topmost " + std::to_string(on)); }
    void PreviewMovieVolume(int32_t v) override { calls.push_back("volume " + std::to_string(v)); }
    void SaveSettings() override { calls.push_back("save"); }
    void ApplyPopupHints() override { calls.push_back("hints"); }
    void MarkSettingsChanged() override { ++changedMarks; }
    int changedMarks = 0;  // the application's settings-changed byte was set this often
    std::vector<std::string> calls;
};

}  // namespace pmk::testsupport
