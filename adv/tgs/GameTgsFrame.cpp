#include "adv/tgs/GameTgsFrame.h"

namespace pmk {

GameTgsFrame::GameTgsFrame(GameScriptHost& host, MessageFrameServices& services, MessageWindowSettings& settings)
    : TgsFrame(host, &router), windows_(*this, services, settings) {
    router.Route(MessageWindowFrame::Operations(), &windows_);
    router.SetWindowQueries(&windows_);
}

int GameTgsFrame::BeginRun(bool resume) {
    const int r = TgsFrame::BeginRun(resume);
    windows_.ResetRun(resume);
    return r;
}

void GameTgsFrame::EndRun() {
    windows_.runActive = false;
    TgsFrame::EndRun();
}

}  // namespace pmk
