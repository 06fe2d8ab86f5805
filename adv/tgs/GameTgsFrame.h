#pragma once
// The game's TGS frame: its operations go through a router, with the
// message windows' share answered by the frame's own message windows. The
// other parts of the game layer route theirs into Router() as they land.
#include "adv/tgs/MessageWindowFrame.h"
#include "adv/tgs/TgsFrame.h"
#include "adv/tgs/TgsFrameOpsRouter.h"

namespace pmk {

// Built before the frame, which keeps a pointer to it.
struct TgsRouterHolder {
    TgsFrameOpsRouter router;
};

class GameTgsFrame : private TgsRouterHolder, public TgsFrame {
public:
    // The services and settings must outlive the frame.
    GameTgsFrame(GameScriptHost& host, MessageFrameServices& services, MessageWindowSettings& settings);

    // A run starts and ends the windows' run state with the frame's.
    int BeginRun(bool resume) override;
    void EndRun() override;

    TgsFrameOpsRouter& Router() { return router; }
    MessageWindowFrame& MessageWindows() { return windows_; }

private:
    MessageWindowFrame windows_;
};

}  // namespace pmk
