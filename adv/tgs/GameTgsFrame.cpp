#include "adv/tgs/GameTgsFrame.h"

#include <algorithm>
#include <string>

#include "adv/tgs/BgVariantTable.h"
#include "display/device/Display.h"
#include "display/scene/Layer.h"
#include "effects/base/CanvasLookup.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/GameCommandNatives.h"
#include "script/natives/ImageMapNatives.h"
#include "script/natives/PopupHintWindow.h"
#include "script/natives/ScriptGlobals.h"
#include "script/natives/ScriptHandleTable.h"
#include "text_ui/PartFactory.h"
#include "text_ui/controls/CheckButtonControl.h"
#include "text_ui/controls/ImageButtonPart.h"
#include "text_ui/controls/TextViewWidget.h"
#include "text_ui/controls/ToggleButtonBase.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk {

namespace {

constexpr int32_t kScreenPriority = 10000;
constexpr int32_t kButtonGroup = 1000;
constexpr int32_t kTextHeight = 24, kNameHeight = 13;
// "ＭＳ ゴシック" and "ＭＳＰ ゴシック".
constexpr const char* kGothic = "\x82\x6c\x82\x72\x20\x83\x53\x83\x56\x83\x62\x83\x4e";
constexpr const char* kPGothic = "\x82\x6c\x82\x72\x82\x6f\x20\x83\x53\x83\x56\x83\x62\x83\x4e";

SceneDeps WithFrame(SceneDeps deps, SceneHost* host, SceneWindows* windows, const GameScriptHost& scriptHost) {
    deps.host = host;
    deps.windows = windows;
    deps.voiceInfo = &scriptHost.Voices();
    return deps;
}

}  // namespace

GameTgsFrame::GameTgsFrame(GameScriptHost& host, MessageFrameServices& services, MessageWindowSettings& settings,
                           const SceneDeps& sceneDeps)
    : TgsFrame(host, &stateOps),
      services_(services),
      windows_(*this, services, settings),
      scene_(std::make_unique<TgsScene>(WithFrame(sceneDeps, this, &windows_, host))),
      effectTasks_(sceneDeps.effectTasks),
      uiRoot_(&gScriptUiContainer),
      factory_(&gPartFactory) {
    stateOps.Bind(this, scene_.get(), &services_);
    // Nested main-script code that waits a frame (a system script's own screen) runs the game's frame loop.
    SetFramePass([this] { return services_.RunFramePass(); });
    windows_.SetWaitCursorSwitch([this](bool autoPicture) {
        if (!runScreen_) return;
        for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) OpenWaitCursor(i, autoPicture ? 1 : 0);
    });
    windows_.SetFontRefresh([this] { RefreshMessageFonts(); });
    router.SetWindows(&windows_.WindowOps());
    router.SetWindowQueries(&windows_);
    RouteSceneOps(router, *scene_);
    router.SetMusic(&music_);
    router.SetSettings(&settingsOps_);
    WireHistory();
}

void GameTgsFrame::WireHistory() {
    windows_.SetHistory(&historyPages_);
    router.SetChoices(&choiceList_);
    router.SetHistory(&choiceList_);
}

int GameTgsFrame::MusicOps::PlayBgmNumber(int32_t track, int32_t fadeMs, int32_t loop) {
    const int r = pmk::PlayBgmNumber(track, static_cast<uint32_t>(fadeMs), loop != 0);
    scene_.bgmNumber = CurrentBgmNumber();
    scene_.bgmLoops = CurrentBgmLoops();
    return r;
}

int GameTgsFrame::MusicOps::StopBgm() {
    if (gSoundManager) gSoundManager->StopBgm();
    return 0;
}

GlyphFont* GameTgsFrame::SettingsOps::Font(int32_t font) {
    if (font != 0 && font != 1) return nullptr;
    return font == 0 ? &frame_.textFont_ : &frame_.nameFont_;
}

int GameTgsFrame::SettingsOps::SetChoiceHighlight(int32_t shown) {
    if (frame_.choices_) frame_.choices_->SetShowBoundState(shown != 0);
    return 0;
}

int GameTgsFrame::SettingsOps::SetFontEffect(int32_t font, int32_t kind, int32_t shadowX, int32_t shadowY) {
    GlyphFont* f = Font(font);
    if (!f) return 0;
    // A kind the drawing does not know draws plain.
    f->effect =
        kind >= 0 && kind <= static_cast<int32_t>(TextEffect::Edge) ? static_cast<TextEffect>(kind) : TextEffect::None;
    f->shadowX = shadowX;
    f->shadowY = shadowY;
    return 0;
}

int GameTgsFrame::SettingsOps::SetFontGradient(int32_t font, int32_t on) {
    GlyphFont* f = Font(font);
    return f ? f->SetGradient(on != 0, f->GradientTop(), f->GradientBottom(), true) : 0;
}

int GameTgsFrame::SettingsOps::SetFontStyle(int32_t font, int32_t antialias) {
    if (GlyphFont* f = Font(font)) f->SetAntialias(static_cast<uint8_t>(std::clamp(antialias, 0, 255)));
    return 0;
}

int GameTgsFrame::SettingsOps::RecreateFont(int32_t font, const char* face, int32_t height, int32_t bold) {
    GlyphFont* f = Font(font);
    if (!f) return 0;
    // An empty face in the settings keeps the font's own.
    return f->SetFont(height, bold != 0, f->logFont.lfItalic != 0, face && face[0] ? face : nullptr);
}

int GameTgsFrame::SettingsOps::SetTextColour(int32_t colour) {
    frame_.CurrentTextFont().textColor = frame_.CurrentNameFont().textColor = RgbOfWord(static_cast<uint32_t>(colour));
    return 0;
}

int GameTgsFrame::SettingsOps::SetEdgeColour(int32_t colour) {
    frame_.CurrentTextFont().effectColor = frame_.CurrentNameFont().effectColor =
        RgbOfWord(static_cast<uint32_t>(colour));
    return 0;
}

int GameTgsFrame::SettingsOps::SetTextFont(int32_t height, int32_t bold, const char* face) {
    frame_.CurrentTextFont().SetFont(height, bold != 0, false, face);
    return 0;
}

int GameTgsFrame::SettingsOps::SetTextFace(const char* face) {
    frame_.CurrentTextFont().SetFace(face);
    return 0;
}

int GameTgsFrame::SettingsOps::SetNameFace(const char* face) {
    frame_.CurrentNameFont().SetFace(face);
    return 0;
}

int GameTgsFrame::SettingsOps::SetTextHeight(int32_t height) {
    frame_.CurrentTextFont().SetHeight(height);
    return 0;
}

void GameTgsFrame::RefreshMessageFonts() {
    if (fontRefresh == 0) return;
    GlyphFont& text = CurrentTextFont();
    GlyphFont& name = CurrentNameFont();
    text.textColor = name.textColor = Rgb{255, 255, 255};
    if (historyRendering) {
        text.effectColor = name.effectColor = Rgb{34, 75, 179};
        text.SetHeight(kTextHeight);
    } else if (fontRefresh == 2) {
        text.effectColor = name.effectColor = Rgb{0, 0, 0};
        services_.ReadUserSettings(userSettings_);
        // Without a face in the settings the frame's own comes back.
        const char* face = userSettings_.messageFontName.empty() ? kGothic : userSettings_.messageFontName.c_str();
        text.SetFont(kTextHeight, userSettings_.messageFont4 != 0, false, face);
        name.SetFont(kNameHeight, userSettings_.messageFont5 != 0, false, face);
    } else {
        text.effectColor = name.effectColor = Rgb{0, 0, 0};
        text.SetHeight(kTextHeight);
    }
    fontRefresh = 0;
}

int GameTgsFrame::ApplyUserConfig(bool choiceList, bool fonts, bool historySize, bool onlyIfChanged,
                                  bool clearChanged) {
    services_.ReadUserSettings(userSettings_);
    // The face and weight a page's font change asks for by "user".
    messageFontName = userSettings_.messageFontName;
    textFontBold = userSettings_.messageFont4;
    uint8_t* changed = gAppNativeServices ? gAppNativeServices->SettingsChangedFlag() : nullptr;
    userSettings_.settingsChanged = changed ? *changed : 0;
    const uint8_t r = TgsFrame::ApplyUserConfig(userSettings_, choiceList, fonts, historySize, onlyIfChanged,
                                                clearChanged);
    if (changed) *changed = userSettings_.settingsChanged;
    return r;
}

void GameTgsFrame::AttachPlayer(const PlayerServices& services, const uint8_t* config) {
    settingsRecord = config;
    router.SetPlayer(nullptr);
    choiceList_.SetPlayer(nullptr);
    PlayerServices own = services;
    if (!own.choices) own.choices = &choiceList_;
    dialog_ = services.dialog;
    player_ = std::make_unique<SystemCommands>(*this, windows_, services_, own, config);
    choiceList_.SetPlayer(player_.get());
    router.SetPlayer(player_.get());
}

// A system button over a part the layout made. It finds the part by its
// handle, so a part deleted behind the frame's back is simply absent.
class GameTgsFrame::PartButton final : public SystemButton {
public:
    explicit PartButton(UiElement* part) : handle_(ScriptHandles().HandleOf<UiElement>(part)) {}
    void SetEnabled(bool enabled) override {
        if (UiElement* p = Part()) p->SetEnabled(enabled);
    }
    void SetVisible(bool visible) override {
        if (UiElement* p = Part()) p->SetVisible(visible);
    }
    bool IsToggle() const override {
        UiElement* p = Part();
        return p && p->GetKind() == kUiKindToggleButton;
    }
    void SetChecked(bool checked) override {
        if (IsToggle()) static_cast<ToggleButtonBase*>(Part())->SetChecked(checked);
    }
    void SetHint(const char* text) override {
        if (UiElement* p = Part()) p->SetName(text);
    }
    Sprite* FadeSprite() override {
        UiElement* p = Part();
        if (auto* image = dynamic_cast<ImageButtonPart*>(p)) return &image->GetSprite();
        if (auto* check = dynamic_cast<CheckButtonControl*>(p)) return &check->GetSprite();
        return nullptr;
    }
    bool IsUnderPointer() const override {
        UiElement* p = Part();
        UiContainer* root = p ? p->GetOwner() : nullptr;
        return root && root->IsHovered(p);
    }

private:
    UiElement* Part() const { return ScriptHandles().Resolve<UiElement>(handle_); }
    int32_t handle_;
};

GameTgsFrame::~GameTgsFrame() {
    if (runScreen_) TearDownScreen();
    // A given canvas outlives the frame: its layer must not keep the frame's picture.
    ForgetLastPicture();
    windows_.Buttons().Clear();
    if (gDefaultFont == &textFont_) gDefaultFont = nullptr;
    // The display must not keep showing a canvas that goes with the frame.
    if (gDisplay && ownScreen_ && gDisplay->GetScreenCanvas() == ownScreen_.get()) {
        gDisplay->SetScreenCanvas(previousScreen_);
    }
    UnaimOwnScreen();
}

void GameTgsFrame::UnaimOwnScreen() {
    // A script that aimed its parts at the screen (a system screen's) left the factory on its
    // layer: the next part made, or the bar's buttons put back, would go into a freed list.
    for (Canvas* own : {static_cast<Canvas*>(ownScreen_.get()), static_cast<Canvas*>(ownBack_.get())})
        if (own && own->GetLayer() && factory_->GetTarget() == own->GetLayer()) factory_->SetTarget(nullptr);
}

void GameTgsFrame::SetUpFonts() {
    auto message = [](GlyphFont& font, int32_t height, const char* face) {
        font.SetFont(height, false, false, face);
        font.textColor = Rgb{255, 255, 255};
        font.SetGradient(true, 0xFFEB00, 0xFF4646, true);
    };
    message(textFont_, kTextHeight, kGothic);
    message(nameFont_, kNameHeight, kGothic);
    auto history = [](GlyphFont& font, int32_t height) {
        if (font.SetFont(height, false, false, kPGothic) != 0) font.SetFont(height, false, false, kGothic);
        font.textColor = Rgb{255, 255, 255};
        font.effect = TextEffect::Edge;
        font.shadowX = 2;
        font.shadowY = 2;
        font.effectColor = Rgb{34, 75, 179};
    };
    history(historyTextFont_, kTextHeight);
    history(historyNameFont_, kNameHeight);
    gDefaultFont = &textFont_;
}

int GameTgsFrame::BuildScreen(ImageBase* canvas) {
    if (!uiRoot_) return 1;
    Canvas* screen = nullptr;
    if (canvas) {
        screen = GetImageCanvas(canvas);
        if (!screen || !screen->GetImage()->GetBits() || !screen->GetLayer()) return 2;
    }
    // The run's parts live in the old screen's lists.
    if (runScreen_) TearDownScreen();
    if (!canvas) {
        if (!ownScreen_) {
            const int32_t w = gDisplay && gDisplay->ScreenWidth() > 0 ? gDisplay->ScreenWidth() : 1024;
            const int32_t h = gDisplay && gDisplay->ScreenHeight() > 0 ? gDisplay->ScreenHeight() : 576;
            auto dc = std::make_unique<DcCanvas>();
            auto memory = std::make_unique<MemoryCanvas>();
            if (dc->Create(w, h, 32, 2) != 0 || memory->Create(w, h, 32, true) != 0) return 2;
            dc->SetNextScene(memory.get());
            ownScreen_ = std::move(dc);
            ownBack_ = std::move(memory);
        }
        screen = ownScreen_.get();
    }
    if (gDisplay) {
        if (gDisplay->GetScreenCanvas() != ownScreen_.get()) previousScreen_ = gDisplay->GetScreenCanvas();
        gDisplay->SetScreenCanvas(screen);
    }
    // The own canvases go only once the display has let go of them.
    if (canvas) {
        UnaimOwnScreen();
        ownScreen_.reset();
        ownBack_.reset();
    }
    screen_ = screen;
    scene_->SetCanvases(screen, screen->GetNextScene());
    scene_->variantTable = LoadBgVariantTable("DATA/BG.TXT", &bgVariants_) == 0 ? &bgVariants_ : nullptr;
    SetUpFonts();
    uiRoot_->SetOwner(GetItemOwner(screen));
    windows_.LoadFrameImages();
    // Missing cursor images leave the windows without a wait cursor.
    for (size_t i = 0; i < cursorImages_.size(); ++i) {
        const std::string name = "SYS/MS_CUR" + std::to_string(i) + ".OZG";
        cursorImages_[i].LoadImage(name.c_str(), nullptr, 0, 0);
    }
    built_ = true;
    return 0;
}

void GameTgsFrame::TakeButtons() {
    std::vector<UiElement*> parts;
    const int32_t group = factory_->GetGroupId();
    const bool second = factory_->GetUseSecondList();
    Layer* target = factory_->GetTarget();
    factory_->SetGroupId(kButtonGroup);
    factory_->SetUseSecondList(true);
    if (target != screen_->GetLayer()) factory_->SetTarget(screen_->GetLayer());
    // A map that cannot be read leaves every button absent.
    // Numbered from 0, so a click on one reports its command.
    LoadPartsFromMap(*factory_, *uiRoot_, "SYS/SYS_FRAM.GMP", kScreenPriority, &parts, 0);
    if (target != screen_->GetLayer()) factory_->SetTarget(target);
    factory_->SetGroupId(group);
    factory_->SetUseSecondList(second);
    buttonParts_.clear();
    std::vector<SystemButton*> buttons;
    for (UiElement* part : parts) {
        if (buttons.size() == SystemButtons::kCount) break;
        buttonParts_.push_back(std::make_unique<PartButton>(part));
        buttons.push_back(buttonParts_.back().get());
    }
    windows_.Buttons().Take(buttons);
}

int GameTgsFrame::BeginRun(bool resume) {
    if (!built_) return -2;
    // What the last run left on screen stays until the new run paints over it.
    ForgetLastPicture();
    const int r = TgsFrame::BeginRun(resume);
    // The last run ended with its pending action and the main script has carried it out: a run
    // that kept it would end with it again at the first wait that looks.
    if (player_) player_->ClearPendingAction();
    if (runScreen_) TearDownScreen();
    Layer* layer = screen_->GetLayer();
    DrawList* overlay = layer->GetOverlayList() ? layer->GetOverlayList() : layer->GetDrawList();
    windows_.CreateWindows(overlay, &textFont_, &nameFont_, &historyTextFont_, &historyNameFont_);
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
        OpenWaitCursor(i, 0);
        uiRoot_->AddChild(&windows_.Window(i), -1);
    }

    choices_ = std::make_unique<TextViewWidget>();
    choices_->SetLayout(overlay, kScreenPriority, 158, 240, 0, 22, 12, &textFont_, 0);
    choices_->SetImagesFromFiles(2, false, false, "SYS/MS_SEL.OZG", nullptr, nullptr, nullptr, nullptr, nullptr,
                                 nullptr, nullptr, nullptr);
    choices_->SetTextColours(0xFFFFFF, 0x8FDFDF, 0xFFF000, 0x909090);
    choices_->SetGradientColours(0xFFEB00, 0xFF4646, 0x00FFEB, 0x26DD26, 0xFFFF46, 0xFF9292, 0xB0B0B0, 0x595959);
    choices_->SetUserWord(20);
    choices_->SetVisible(false);
    uiRoot_->AddChild(choices_.get(), -1);
    windows_.SetChoiceList(choices_.get());

    // Without a bar picture the bar stays absent. It goes where its buttons go: the screen's
    // overlay stays with the screen when a scene change exchanges the layers, the draw list not.
    windows_.CreateSystemBar(overlay);
    TakeButtons();
    windows_.StartBarFader(effectTasks_);

    // Last in the root, which hit-tests in order: the bar's buttons take their presses first.
    clickCatcher_.Setup(0, 0, 1024, 576, -1, -1, true, true, 0);
    uiRoot_->AddChild(&clickCatcher_, -1);
    choiceList_.Attach(choices_.get(), uiRoot_, &clickCatcher_);
    runScreen_ = true;

    // Tinted sprites need the background groups of DATA/BG.TXT.
    if (!resume) tintSwitch = scene_->variantTable != nullptr;
    waitChain = 0;
    messageRead = resume && messageNumber >= 0 && IsMessageRead(static_cast<uint32_t>(messageNumber));
    windows_.ResetRun(resume);
    RefreshMessageFonts();
    ApplyUserConfig(true, true, true, false, true);
    uiRoot_->ResetInputState();
    // A game that ends while the loaded picture fades in ends the run as a wait would.
    if (resume && loadedTail_ && RebuildScene() == -1) return -1;
    return r;
}

void GameTgsFrame::OpenWaitCursor(int i, size_t picture) {
    if (!cursorImages_[picture].GetBits()) picture = 0;
    MessageTextWindow& window = windows_.Window(i);
    MessageWaitCursor& cursor = cursors_[static_cast<size_t>(i)];
    ImageSurface* strip = &cursorImages_[picture];
    if (cursor.IsRunning() && cursor.Player().GetSource() == strip) return;
    // Hidden first, so that the old cels give back the pixels they covered.
    const bool shown = window.IsWaitCursorShown();
    window.ShowWaitCursor(false);
    if (cursor.Open(strip, 6, 100, &window.Surface(), &window.GetSprite(), effectTasks_) != 0) {
        window.StopWaitCursor();
        return;
    }
    window.SetWaitCursor(&cursor, true);
    if (shown) window.ShowWaitCursor(true);
}

void GameTgsFrame::TearDownScreen() {
    scene_->FinishTransition();
    windows_.StopBarFader();
    uiRoot_->RemoveAllChildren();
    for (int i = 0; i < MessageWindowFrame::kWindowCount; ++i) {
        windows_.Window(i).Release();
        cursors_[static_cast<size_t>(i)].Reset();
    }
    windows_.HistoryWindow().Release();
    choiceCount = 0;
    windows_.choicePending = false;
    choiceList_.Attach(nullptr, nullptr, nullptr);
    windows_.SetChoiceList(nullptr);
    choices_.reset();
    clickCatcher_.SetEnabled(true);
    windows_.Buttons().Clear();
    buttonParts_.clear();
    factory_->DeletePartsByGroup(kButtonGroup, false);
    windows_.ReleaseSystemBar();
    for (int slot = 0; slot < TgsScene::kScreenSlots; ++slot) scene_->StopScreenEffect(slot, true);
    for (int s = 0; s < 2; ++s) {
        if (scene_->Bg(s).frozen != 0) scene_->FreezeBg(false, s, false);
        scene_->SetBgImage(nullptr, s);
        scene_->KillBgSecondEffect(s);
        scene_->ClearSprites(s, -1);
    }
    for (int w = 0; w < MessageWindowFrame::kWindowCount; ++w) scene_->KillWindowMotion(w);
    scene_->RuleSurface().Destroy();
    scene_->ruleNumber = ruleNumber = -1;
    runScreen_ = false;
}

int GameTgsFrame::SnapshotScreen() {
    ForgetLastPicture();
    Layer* layer = screen_ ? screen_->GetLayer() : nullptr;
    if (!layer) return 1;
    const ImageSurface& target = *screen_->GetImage();
    if ((!lastPicture_.GetBits() || lastPicture_.GetWidth() != target.GetWidth() ||
         lastPicture_.GetHeight() != target.GetHeight()) &&
        lastPicture_.Create(target.GetWidth(), target.GetHeight(), 32, 0) != 0) {
        return 1;
    }
    // Tag -1 leaves out what is not the run's (the in-game notice), which stays drawn over it.
    if (layer->RenderTo(&lastPicture_, 2, -1, true) != 0) return 1;
    lastPictureState_ = LastPicture::kTaken;
    return 0;
}

void GameTgsFrame::ForgetLastPicture() {
    if (lastPictureState_ == LastPicture::kShown && screen_) {
        Canvas* next = screen_->GetNextScene();
        for (Layer* layer : {screen_->GetLayer(), next ? next->GetLayer() : nullptr}) {
            ImageBase* shown = nullptr;
            if (layer) layer->GetBackground(&shown, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (shown == &lastPicture_) layer->SetBackgroundPixel(colourUnderLastPicture_, false);
        }
    }
    lastPictureState_ = LastPicture::kNone;
}

void GameTgsFrame::Suspend() { windows_.RestoreCursor(); }

void GameTgsFrame::EndRun() {
    windows_.runActive = false;
    windows_.RestoreCursor();
    if (runScreen_) TearDownScreen();
    // Taking the run down cleared the layer; it repaints from the picture taken before.
    Layer* layer = screen_ ? screen_->GetLayer() : nullptr;
    if (lastPictureState_ == LastPicture::kTaken && layer) {
        colourUnderLastPicture_ = layer->GetBackgroundPixel();
        layer->SetBackgroundImage(&lastPicture_, 0, 0, true);
        lastPictureState_ = LastPicture::kShown;
    }
    TgsFrame::EndRun();
    history_.Clear();
    choiceList_.HistoryReplaced();
}

}  // namespace pmk
