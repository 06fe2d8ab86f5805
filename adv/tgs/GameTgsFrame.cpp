#include "adv/tgs/GameTgsFrame.h"

namespace pmk {

namespace {

SceneDeps WithFrame(SceneDeps deps, SceneHost* host, const GameScriptHost& scriptHost) {
    deps.host = host;
    deps.voiceInfo = &scriptHost;
    return deps;
}

}  // namespace

GameTgsFrame::GameTgsFrame(GameScriptHost& host, MessageFrameServices& services, MessageWindowSettings& settings,
                           const SceneDeps& sceneDeps)
    : TgsFrame(host, &router),
      services_(services),
      windows_(*this, services, settings),
      scene_(std::make_unique<TgsScene>(WithFrame(sceneDeps, this, host))) {
    router.Route(MessageWindowFrame::Operations(), &windows_);
    router.SetWindowQueries(&windows_);
    RouteSceneOps(router, *scene_);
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
