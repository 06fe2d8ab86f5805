#pragma once
// The game's TGS frame: its operations go through a router, with the
// message windows' share answered by the frame's own message windows. The
// other parts of the game layer route theirs into Router() as they land.
#include <array>
#include <memory>
#include <vector>

#include "adv/scene/TgsScene.h"
#include "adv/text/MessageHistoryLog.h"
#include "adv/tgs/FrameChoiceList.h"
#include "adv/tgs/FrameState.h"
#include "adv/tgs/HistoryLogPages.h"
#include "adv/tgs/MessageWaitCursor.h"
#include "adv/tgs/MessageWindowFrame.h"
#include "adv/tgs/SystemCommands.h"
#include "adv/tgs/TgsFrame.h"
#include "adv/tgs/TgsFrameOpsRouter.h"
#include "display/device/Canvas.h"
#include "text_ui/controls/ButtonItem.h"
#include "text_ui/fonts/GlyphFont.h"

namespace pmk {

class PartFactory;
class PopupHintWindow;
class TextViewWidget;

// The frame's operations as its commands reach them: the router's, with the
// switches the commands set on the frame (tint, rule mirrors, the loaded
// rule's number) handed to the scene first, and the rule number the scene
// settles on taken back.
class TgsSceneStateOps final : public TgsFrameOps {
public:
    explicit TgsSceneStateOps(TgsFrameOps& inner) : inner_(inner) {}
    void Bind(TgsFrame* frame, TgsScene* scene) {
        frame_ = frame;
        scene_ = scene;
    }

    int Call(TgsOp operation, std::initializer_list<TgsOpValue> args) override;
    int SetupChoiceList(int32_t set, int32_t resultAddress) override {
        return Synced([&] { return inner_.SetupChoiceList(set, resultAddress); });
    }
    int BeginChoices(int32_t count) override { return Synced([&] { return inner_.BeginChoices(count); }); }
    int AddChoice(const char* text, int32_t taken) override {
        return Synced([&] { return inner_.AddChoice(text, taken); });
    }
    int EndChoices() override { return Synced([&] { return inner_.EndChoices(); }); }
    int SetChoiceHighlight(int32_t shown) override {
        return Synced([&] { return inner_.SetChoiceHighlight(shown); });
    }
    int SetFontEffect(int32_t font, int32_t kind, int32_t shadowX, int32_t shadowY) override {
        return Synced([&] { return inner_.SetFontEffect(font, kind, shadowX, shadowY); });
    }
    int SetFontGradient(int32_t font, int32_t on) override {
        return Synced([&] { return inner_.SetFontGradient(font, on); });
    }
    int SetFontStyle(int32_t font, int32_t antialias) override {
        return Synced([&] { return inner_.SetFontStyle(font, antialias); });
    }
    int RecreateFont(int32_t font, const char* face, int32_t height, int32_t bold) override {
        return Synced([&] { return inner_.RecreateFont(font, face, height, bold); });
    }
    int SetTextColour(int32_t colour) override {
        return Synced([&] { return inner_.SetTextColour(colour); });
    }
    int SetEdgeColour(int32_t colour) override {
        return Synced([&] { return inner_.SetEdgeColour(colour); });
    }
    int SetTextFont(int32_t height, int32_t bold, const char* face) override {
        return Synced([&] { return inner_.SetTextFont(height, bold, face); });
    }
    int SetTextFace(const char* face) override {
        return Synced([&] { return inner_.SetTextFace(face); });
    }
    int SetNameFace(const char* face) override {
        return Synced([&] { return inner_.SetNameFace(face); });
    }
    int SetTextHeight(int32_t height) override {
        return Synced([&] { return inner_.SetTextHeight(height); });
    }
    int ResizeHistory(int32_t capacity) override {
        return Synced([&] { return inner_.ResizeHistory(capacity); });
    }
    int WaitForClick(int32_t mode, int32_t pageEnd) override {
        return Synced([&] { return inner_.WaitForClick(mode, pageEnd); });
    }
    int WaitForChoice() override {
        return Synced([&] { return inner_.WaitForChoice(); });
    }
    int EndPageVoice(int32_t clicked) override {
        return Synced([&] { return inner_.EndPageVoice(clicked); });
    }
    int PlayBgmNumber(int32_t track, int32_t fadeMs, int32_t loop) override {
        return Synced([&] { return inner_.PlayBgmNumber(track, fadeMs, loop); });
    }
    int StopBgm() override {
        return Synced([&] { return inner_.StopBgm(); });
    }
    std::optional<TgsSpriteSlotView> GetSpriteSlot(int32_t index, int32_t scene, int32_t group) override {
        return inner_.GetSpriteSlot(index, scene, group);
    }
    bool IsScreenEffectInUse(int32_t slot) override { return inner_.IsScreenEffectInUse(slot); }
    int32_t RememberedBgmNumber() override { return inner_.RememberedBgmNumber(); }
    std::pair<int32_t, int32_t> LayoutAnchor() override { return inner_.LayoutAnchor(); }
    bool IsVerticalWindow() override { return inner_.IsVerticalWindow(); }
    std::vector<std::string> InstalledFaces() override { return inner_.InstalledFaces(); }
    std::string FontFace(int font) override { return inner_.FontFace(font); }
    bool FontBold(int font) override { return inner_.FontBold(font); }
    int32_t FontHeight(int font) override { return inner_.FontHeight(font); }
    int32_t HistoryCapacity() override { return inner_.HistoryCapacity(); }

private:
    template <class Operation>
    int Synced(Operation operation);

    TgsFrameOps& inner_;
    TgsFrame* frame_ = nullptr;
    TgsScene* scene_ = nullptr;
};

template <class Operation>
int TgsSceneStateOps::Synced(Operation operation) {
    if (frame_ && scene_) {
        scene_->tintSwitch = frame_->tintSwitch;
        scene_->ruleMirror1 = frame_->ruleMirrorH;
        scene_->ruleMirror2 = frame_->ruleMirrorV;
        scene_->ruleNumber = frame_->ruleNumber;
    }
    const int r = operation();
    if (frame_ && scene_) frame_->ruleNumber = scene_->ruleNumber;
    return r;
}

// Built before the frame, which keeps a pointer to them.
struct TgsRouterHolder {
    TgsFrameOpsRouter router;
    TgsSceneStateOps stateOps{router};
};

class GameTgsFrame : private TgsRouterHolder, public TgsFrame, private SceneHost {
public:
    // The services and settings must outlive the frame. The scene takes its
    // canvases, registries, task lists and sound from sceneDeps (its host and
    // voice table are the frame's own).
    GameTgsFrame(GameScriptHost& host, MessageFrameServices& services, MessageWindowSettings& settings,
                 const SceneDeps& sceneDeps = {});

    ~GameTgsFrame() override;

    // The screen: the given canvas (a DcCanvas object) or the frame's own,
    // the message fonts, the frame images and DATA/BG.TXT. 0; 1 no UI root;
    // 2 the given canvas has no layer.
    int BuildScreen(ImageBase* canvas) override;
    // Puts the run's screen up (windows, choice list, bar, the buttons of
    // SYS/SYS_FRAM.GMP) and starts the windows' run state, rebuilding a
    // loaded scene: 0; -2 no screen; -1 the game ended while it faded in.
    int BeginRun(bool resume) override;
    // Takes the run's screen down again and ends the run.
    void EndRun() override;

    // The player's commands and waits over the application's services and
    // its configuration record (both outlive the frame). Without a choice
    // list of the application's the frame's own answers.
    void AttachPlayer(const PlayerServices& services, const uint8_t* config);
    SystemCommands* Player() { return player_.get(); }
    bool IsScreenBuilt() const { return built_; }
    Canvas* ScreenCanvas() const { return screen_; }
    TextViewWidget* ChoiceList() const { return choices_.get(); }
    // The choices the choice command set up, as the choice wait uses them.
    FrameChoiceList& Choices() { return choiceList_; }
    MessageWaitCursor& WaitCursor(int window) { return cursors_[static_cast<size_t>(window)]; }
    // The full-screen button that takes clicks on the scene.
    ButtonItem& ClickCatcher() { return clickCatcher_; }
    GlyphFont& TextFont() { return textFont_; }
    GlyphFont& NameFont() { return nameFont_; }
    const std::vector<int32_t>& BgVariants() const { return bgVariants_; }

    TgsFrameOpsRouter& Router() { return router; }
    MessageWindowFrame& MessageWindows() { return windows_; }
    TgsScene& Scene() { return *scene_; }
    MessageHistoryLog& History() { return history_; }

    // The configuration's user settings onto the message fonts, the choice
    // list and the history, with the application's settings-changed byte.
    using TgsFrame::ApplyUserConfig;
    int ApplyUserConfig(bool choiceList, bool fonts, bool historySize, bool onlyIfChanged,
                        bool clearChanged) override;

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
    // resumed run does it first): sprites with their pending paths and parts,
    // backgrounds with their animation, look and view, the lasting screen
    // effects and quake, looping sounds, the windows and music; faded in
    // over 500 ms unless option0_0 is set or something moves on its own,
    // the player's notice held still meanwhile.
    // 0; -1 the game is ending during the fade.
    int RebuildScene();
    static constexpr int32_t kLoadFadeMs = 500;
    // What the last load left for the scene's rebuild; null when none.
    const FrameStateParts* LoadedState() const { return loadedTail_.get(); }

private:
    // Music by track number: the scripts' own player, whose number the scene remembers.
    class MusicOps : public TgsMusicOps {
    public:
        explicit MusicOps(TgsScene& scene) : scene_(scene) {}
        int PlayBgmNumber(int32_t track, int32_t fadeMs, int32_t loop) override;
        int StopBgm() override;

    private:
        TgsScene& scene_;
    };

    // The user settings' operations on the message fonts (0 text, 1 name) and the choice list, and
    // the in-text font changes (colour, edge, face, height) until the fonts are refreshed.
    class SettingsOps : public TgsSettingsOps {
    public:
        explicit SettingsOps(GameTgsFrame& frame) : frame_(frame) {}
        int SetChoiceHighlight(int32_t shown) override;
        int SetFontEffect(int32_t font, int32_t kind, int32_t shadowX, int32_t shadowY) override;
        int SetFontGradient(int32_t font, int32_t on) override;
        int SetFontStyle(int32_t font, int32_t antialias) override;
        int RecreateFont(int32_t font, const char* face, int32_t height, int32_t bold) override;
        int SetTextColour(int32_t colour) override;
        int SetEdgeColour(int32_t colour) override;
        int SetTextFont(int32_t height, int32_t bold, const char* face) override;
        int SetTextFace(const char* face) override;
        int SetNameFace(const char* face) override;
        int SetTextHeight(int32_t height) override;

    private:
        // The message font 0 (text) or 1 (name); null for any other number.
        GlyphFont* Font(int32_t font);
        GameTgsFrame& frame_;
    };

    bool IsSkipRequested(int flags) override { return windows_.IsSkipRequested(flags); }
    bool IsSkipMode() override { return windows_.skipMode || windows_.readSkip; }
    bool IsFastForwardKeyDown() override { return services_.IsFastForwardKeyDown(); }
    int RunFramePass() override { return services_.RunFramePass(); }
    void PlayBgmTrack(int32_t track, uint32_t fadeMs, bool loop) override {
        router.PlayBgmNumber(track, static_cast<int32_t>(fadeMs), loop ? 1 : 0);
    }

    class PartButton;
    void SetUpFonts();
    void TakeButtons();
    // Plays picture 0 (plain) or 1 (auto mode) in window i's wait cursor; a missing picture 1
    // keeps picture 0. A shown cursor is shown again with the new picture.
    void OpenWaitCursor(int window, size_t picture);
    void TearDownScreen();
    void WireHistory();
    FrameStateParts GatherFrameState(bool history);
    // The rebuild's steps; each clears *fade when it starts something that moves.
    void RebuildSprites(bool* fade);
    void RebuildBackgrounds(bool* fade);
    void RestoreBgView(int scene, const BgSlotSaved& saved);
    bool HasSprite(int scene);
    // True when the record's effect started again.
    bool RestartScreenEffect(int slot, const ScreenEffectRecord& record);
    void RebuildWindows(const FrameStateParts& loaded);
    void ApplyFrameState(const FrameStateParts& parts, bool keepHistory);

    MessageFrameServices& services_;
    MessageHistoryLog history_;
    HistoryLogPages historyPages_{history_};
    MessageWindowFrame windows_;
    FrameChoiceList choiceList_{*this, windows_, services_, history_};
    std::unique_ptr<TgsScene> scene_;
    MusicOps music_{*scene_};
    SettingsOps settingsOps_{*this};
    std::unique_ptr<FrameStateParts> loadedTail_;
    std::unique_ptr<SystemCommands> player_;
    PlayerDialog* dialog_ = nullptr;  // the player's, for its notice

    TimerTaskList* effectTasks_;  // the bar's fade runs here
    PopupHintWindow* uiRoot_;
    PartFactory* factory_;
    bool built_ = false;
    bool runScreen_ = false;  // the run's parts are up
    Canvas* screen_ = nullptr;
    Canvas* previousScreen_ = nullptr;  // the display's before the frame's own
    std::unique_ptr<DcCanvas> ownScreen_;
    std::unique_ptr<MemoryCanvas> ownBack_;
    std::vector<int32_t> bgVariants_;
    TgsUserSettings userSettings_;
    GlyphFont textFont_, nameFont_, historyTextFont_, historyNameFont_;
    std::unique_ptr<TextViewWidget> choices_;
    ButtonItem clickCatcher_;
    std::array<ImageSurface, 2> cursorImages_;  // SYS/MS_CUR0.OZG, SYS/MS_CUR1.OZG
    std::array<MessageWaitCursor, MessageWindowFrame::kWindowCount> cursors_;
    std::vector<std::unique_ptr<PartButton>> buttonParts_;
};

}  // namespace pmk
