#include "adv/tgs/GameTgsFrame.h"

#include "script/host/GameScriptHost.h"
#include "script/natives/GameCommandNatives.h"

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
    router.Route({TgsOp::PlayBgmNumber, TgsOp::StopBgm}, &music_);
    WireHistory();
}

void GameTgsFrame::WireHistory() {
    windows_.SetHistory(&historyPages_);
    router.Route({TgsOp::ResizeHistory}, &historyPages_);
}

int GameTgsFrame::MusicOps::Call(TgsOp operation, std::initializer_list<TgsOpValue> args) {
    const TgsOpValue* a = args.begin();
    if (operation == TgsOp::StopBgm) {
        if (gSoundManager) gSoundManager->StopBgm();
        return 0;
    }
    if (args.size() < 3) return 0;
    const int r = PlayBgmNumber(a[0].value, static_cast<uint32_t>(a[1].value), a[2].value != 0);
    scene_.bgmNumber = CurrentBgmNumber();
    return r;
}

int GameTgsFrame::BeginRun(bool resume) {
    const int r = TgsFrame::BeginRun(resume);
    windows_.ResetRun(resume);
    if (resume && loadedTail_) RebuildScene();
    return r;
}

void GameTgsFrame::EndRun() {
    windows_.runActive = false;
    TgsFrame::EndRun();
    history_.Clear();
}

}  // namespace pmk
