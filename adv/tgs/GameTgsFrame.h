#pragma once
// The game's TGS frame: its operations go through a router, with the
// message windows' share answered by the frame's own message windows. The
// other parts of the game layer route theirs into Router() as they land.
#include <memory>

#include "adv/scene/TgsScene.h"
#include "adv/text/MessageHistoryLog.h"
#include "adv/tgs/FrameState.h"
#include "adv/tgs/HistoryLogPages.h"
#include "adv/tgs/MessageWindowFrame.h"
#include "adv/tgs/TgsFrame.h"
#include "adv/tgs/TgsFrameOpsRouter.h"

namespace pmk {

// Built before the frame, which keeps a pointer to it.
struct TgsRouterHolder {
    TgsFrameOpsRouter router;
};

class GameTgsFrame : private TgsRouterHolder, public TgsFrame, private SceneHost {
public:
    // The services and settings must outlive the frame. The scene takes its
    // canvases, registries, task lists and sound from sceneDeps (its host and
    // voice table are the frame's own).
    GameTgsFrame(GameScriptHost& host, MessageFrameServices& services, MessageWindowSettings& settings,
                 const SceneDeps& sceneDeps = {});

    // A run starts and ends the windows' run state with the frame's.
    int BeginRun(bool resume) override;
    void EndRun() override;

    TgsFrameOpsRouter& Router() { return router; }
    MessageWindowFrame& MessageWindows() { return windows_; }
    TgsScene& Scene() { return *scene_; }
    MessageHistoryLog& History() { return history_; }

    // The frame's part of a saved game (the machine's state, then the frame state parts).
    uint32_t GetFrameStateSize(bool history) override;
    int SaveFrameState(std::vector<uint8_t>* out, bool history) override;
    int LoadFrameState(ByteReader& in, bool keepHistory) override;
    std::string SaveTitle() override { return saveTitle; }
    // The current window's page for a save's excerpt: 0; 1 no text; 2 nothing remains.
    int BuildTextExcerpt(std::string* out) override;
    // The screen's picture averaged into the thumbnail: 0; 1 no screen.
    int RenderSaveThumbnail(SaveSlotHeader* header, bool withoutWindows) override;
    // The screen of a loaded game rebuilt from what the load left (the
    // resumed run does it first): sprites, backgrounds with their tones and
    // filters, looping sounds, window texts and music. 0.
    int RebuildScene();
    // What the last load left for the scene's rebuild; null when none.
    const FrameStateParts* LoadedState() const { return loadedTail_.get(); }

private:
    // Music by track number: the scripts' own player, whose number the scene remembers.
    class MusicOps : public TgsNullFrameOps {
    public:
        explicit MusicOps(TgsScene& scene) : scene_(scene) {}
        int Call(TgsOp operation, std::initializer_list<TgsOpValue> args) override;

    private:
        TgsScene& scene_;
    };

    bool IsSkipRequested(int flags) override { return windows_.IsSkipRequested(flags); }
    bool IsSkipMode() override { return windows_.skipMode || windows_.readSkip; }
    bool IsFastForwardKeyDown() override { return services_.IsFastForwardKeyDown(); }
    int RunFramePass() override { return services_.RunFramePass(); }

    void WireHistory();
    FrameStateParts GatherFrameState(bool history);
    void ApplyFrameState(const FrameStateParts& parts, bool keepHistory);

    MessageFrameServices& services_;
    MessageHistoryLog history_;
    HistoryLogPages historyPages_{history_};
    MessageWindowFrame windows_;
    std::unique_ptr<TgsScene> scene_;
    MusicOps music_{*scene_};
    std::unique_ptr<FrameStateParts> loadedTail_;
};

}  // namespace pmk
