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
};

}  // namespace pmk::testsupport
