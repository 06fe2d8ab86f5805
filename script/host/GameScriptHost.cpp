#include "script/host/GameScriptHost.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "framework/app/Application.h"

#include "effects/EffectCatalog.h"
#include "effects/transitions/TransitionCatalog.h"
#include "effects/base/EffectArgs.h"
#include "effects/base/SubtractiveRandom.h"
#include "effects/screen/StaffRollEffect.h"
#include "framework/core/TimerResolution.h"
#include "resources/DcpObjectManager.h"
#include "resources/ImageBase.h"
#include "resources/TcpObjectManager.h"
#include "script/host/NativeTable.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/ClockNatives.h"
#include "script/natives/FolderNatives.h"
#include "script/natives/ImageMapNatives.h"
#include "script/natives/PopupHintWindow.h"
#include "script/natives/ScriptArgWords.h"
#include "script/natives/ScriptGlobals.h"
#include "script/natives/ScriptHandleTable.h"
#include "text_ui/controls/ListBoxControl.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/SurfaceText.h"
#include "text_ui/text/TextListPart.h"
#include "script/vm/ScriptFileAccess.h"

namespace pmk {

SoundManager* gSoundManager = nullptr;

namespace {

// The script's effect keywords in registration order; each kind comes from the catalogue.
constexpr const char* kEffects[] = {"quake",   "noise", "sp_cfade", "sp_change", "sp_parts", "sp_fade", "sp_gfade",
                                    "sp_loop", "staff", "paper",    "light",     "snow",     "rain"};

// Null when the machine behind the arguments is not a GameScriptHost, so the natives test the
// result before they use it.
GameScriptHost* HostOf(NativeArgs& args) { return dynamic_cast<GameScriptHost*>(args.Vm()); }

// The last letter stands in a literal of its own because a hex escape takes every hex digit after
// it: \x81 followed directly by B would be read as one escape, \x81B.
constexpr char kNoFrame[] =
    "TGS\x83t\x83\x8C\x81[\x83\x80\x82\xAA\x8F\x89\x8A\xFA\x89\xBB\x82\xB3\x82\xEA\x82\xC4\x82\xA2\x82\xDC"
    "\x82\xB9\x82\xF1\x81"
    "B";  // "TGSフレームが初期化されていません。"
constexpr char kScriptLoadFailed[] =
    "TGS\x83X\x83N\x83\x8A\x83v\x83g\x81u%s\x81v\x82\xCC\x83\x8D\x81[\x83h\x82\xC9\x8E\xB8\x94s\x81"
    "B";  // "TGSスクリプト「%s」のロードに失敗。"
// The kind a canvas must report before Native_TgsInit accepts it.
constexpr uint8_t kDcCanvasKind = 9;

// Fields of the application's settings block that the user settings apply.
constexpr size_t kShowBoundByte = 4;
constexpr size_t kHistoryPagesByte = 29;
constexpr size_t kFontFaceField = 36;
// The face field fills bytes 36 to 67, right up to the antialias byte at 68, so a full field has
// no room for a terminator.
constexpr size_t kFontFaceBytes = 32;
constexpr size_t kAntialiasByte = 68;
constexpr size_t kGradientByte = 69;
constexpr size_t kEffectByte = 70;
constexpr size_t kBoldByte = 71;
constexpr size_t kBackgroundOnByte = 73;
constexpr size_t kBackgroundAlphaByte = 74;
constexpr size_t kBackgroundColourWord = 76;

void ApplyMessageFontSettings(GlyphFont& font, const uint8_t* settings) {
    const uint8_t effect = settings[kEffectByte];
    // A kind the drawing does not know draws plain rather than garbage.
    font.effect = effect <= static_cast<uint8_t>(TextEffect::Edge) ? static_cast<TextEffect>(effect) : TextEffect::None;
    font.shadowX = 2;
    font.shadowY = 2;
    // Only the on/off state comes from the settings; the font's two gradient colours are passed
    // back as they are.
    font.SetGradient(settings[kGradientByte] != 0, font.GradientTop(), font.GradientBottom(), true);
    // The setting is doubled and kept to eight bits: 3 becomes 6.
    font.SetAntialias(static_cast<uint8_t>(settings[kAntialiasByte] * 2));
    // The face field need not end in a NUL.
    const char* field = reinterpret_cast<const char*>(settings + kFontFaceField);
    const std::string face(field, strnlen(field, kFontFaceBytes));
    const bool bold = settings[kBoldByte] != 0;
    // Setting the font again empties its glyph cache: only a new face or weight does it.
    // An empty face keeps the font's own.
    const bool newFace = !face.empty() && face != font.logFont.lfFaceName;
    // A weight of 700 or more counts as bold. A font of weight 400 with the bold byte set is
    // therefore set again, while one already at 700 is left alone. When only the weight differs,
    // null is passed for the face.
    if (newFace || bold != (font.logFont.lfWeight >= 700)) {
        font.SetFont(font.logFont.lfHeight, bold, font.logFont.lfItalic != 0, newFace ? face.c_str() : nullptr);
    }
}

}  // namespace

namespace {

// Without a game there is no screen and no interpreter: the screen needs no
// building, a run interprets nothing, and there is no cursor to give back.
// A save keeps the machine's own state and has no title, text or picture.
class ScreenlessFrame final : public TgsFrameBase {
public:
    using TgsFrameBase::TgsFrameBase;
    int BuildScreen(ImageBase*) override { return 0; }
    int BeginRun(bool) override { return 0; }
    // RunFrame treats this as a finished run without a script: it writes -2 for the script and
    // calls EndRun, which unloads what was loaded.
    int Interpret() override { return -2; }
    void EndRun() override { UnloadAll(); }
    int SnapshotScreen() override { return 1; }
    void Suspend() override {}
    // Nothing on screen takes the settings: only the changed byte answers.
    int ApplyUserConfig(bool, bool, bool, bool onlyIfChanged, bool clearChanged) override {
        uint8_t* flag = gAppNativeServices ? gAppNativeServices->SettingsChangedFlag() : nullptr;
        const uint8_t changed = flag ? *flag : 0;
        if (onlyIfChanged && changed == 0) return 0;
        if (clearChanged && flag) *flag = 0;
        return changed;
    }
    uint32_t GetFrameStateSize(bool) override { return GetStateSize(); }
    // The history flag is ignored, as there is no history here; a failure of the machine's state
    // is reported as 2 when saving and as 1 when loading.
    int SaveFrameState(std::vector<uint8_t>* out, bool) override { return SaveState(out) == 0 ? 0 : 2; }
    int LoadFrameState(ByteReader& in, bool) override { return LoadState(&in) == 0 ? 0 : 1; }
    std::string SaveTitle() override { return {}; }
    int BuildTextExcerpt(std::string*) override { return 1; }
    int RenderSaveThumbnail(SaveSlotHeader*, bool) override { return 1; }
};

}  // namespace

std::unique_ptr<TgsFrameBase> MakeBaseFrame(GameScriptHost& host) {
    // The frame works in the host's own arena and files, so the host must outlive it.
    return std::make_unique<ScreenlessFrame>(host.Arena(), host.Files());
}

void ShowFrameMessageBox(const char* text) {
    if (gApplication) gApplication->RequestMessageBox(0, text, 4);
}

namespace {

// What a host made without a game reaches: the base frame and the notices; nothing else is there.
class HostlessServices final : public GameHostServices {
public:
    // CreateFrame makes these services as a local object. That works because the frame takes only
    // the host's arena and files and keeps nothing of the services.
    std::unique_ptr<TgsFrameBase> MakeFrame(GameScriptHost& host) override { return MakeBaseFrame(host); }
    TimerTaskList* FrameTaskList() override { return nullptr; }
    void ConfigurePartFactory() override {}
    void InitInGameDialog() override {}
    void HideInGameNotice() override {}
    void EndPacingOverrides() override {}
    void ShowFrameMessage(const char* text) override { ShowFrameMessageBox(text); }
    bool EndRequested() override { return false; }
};

}  // namespace

bool GameSoundManager::VoiceRepeatListed() const {
    // APP_CFG.DAT's byte 8, read as it stands when the voice loads.
    const uint8_t* settings = gAppNativeServices ? gAppNativeServices->SettingsBlock() : nullptr;
    // Without a settings block the answer is yes.
    return settings == nullptr || settings[8] != 0;
}

// The sound manager and printer are made first, since the global pointers set below refer to them
// and RegisterEffects hands the sound manager on to the credits. The services are optional, so
// each call to them is guarded.
GameScriptHost::GameScriptHost(GameHostServices* services) : services_(services) {
    sound_ = std::make_unique<GameSoundManager>(this);
    sound_->SetVoiceTable(&Voices());
    printer_ = std::make_unique<ScriptTextPrinter>(*this);
    gSharedRandom.Seed(static_cast<int32_t>(NowMs()));
    RegisterNativeRange(*this, 3, kNativeCount - 1);
    if (services_) sound_->SetFadeList(services_->FrameTaskList());
    gScriptTextPrinter = printer_.get();
    gSoundManager = sound_.get();
    gScriptUiContainer.SetSoundManager(sound_.get());
    SetTranslationArena(&Arena());
    gEffectAddressTranslator = &PmkTranslateScriptAddress;
    gEffectDrawableResolver = &ResolveScriptDrawable;
    if (services_) services_->ConfigurePartFactory();
    RegisterEffects();
    if (services_) services_->InitInGameDialog();
}

GameScriptHost::~GameScriptHost() {
    if (services_) services_->HideInGameNotice();
    // The frame goes first, while the UI container, printer, sound manager and script memory it
    // may use are still there.
    frame_.reset();
    while (gScriptUiContainer.ChildCount() != 0) gScriptUiContainer.RemoveChild(gScriptUiContainer.ChildAt(0));
    ClearScriptPartLayout();  // it lists parts the factory is about to delete
    gScriptImageMap.Clear();
    gScriptUiContainer.SetClickedValue(-1);
    gPartFactory.DeleteAllParts();
    gPartFactory.DestroyImeIndicator();
    gPartFactory.SetTarget(nullptr);
    gScriptDirectoryListing.Clear();
    saveBlock.clear();
    saveBlock.shrink_to_fit();
    // These blocks and the handed-out copies belong to script memory, not to C++ owners, so each
    // must be given back by address before the lists holding the addresses are emptied.
    for (uint32_t block : gScriptMemoryBlocks) Arena().Free(block);
    gScriptMemoryBlocks.clear();
    for (const auto& copy : handedOut_) Arena().Free(copy.second);
    gScriptStopwatches.Free();
    ResetScriptPreloader();
    handedOut_.clear();
    twister_.reset();
    // The global is cleared only if it still points to this host's printer; if another host has
    // put its own there since, that one stays. The sound pointers and the translation arena below
    // follow the same rule.
    if (gScriptTextPrinter == printer_.get()) gScriptTextPrinter = nullptr;
    printer_.reset();
    if (gSoundManager == sound_.get()) gSoundManager = nullptr;
    if (gStaffRollSoundManager == sound_.get()) gStaffRollSoundManager = nullptr;
    gScriptUiContainer.SetSoundManager(nullptr);
    if (TranslationArena() == &Arena()) SetTranslationArena(nullptr);
    // Destroyed last, once the pointers to it have been dropped.
    sound_.reset();
}

int GameScriptHost::ApplyPopupHintSettings() {
    const uint8_t* settings = gAppNativeServices ? gAppNativeServices->SettingsBlock() : nullptr;
    if (!settings) return 0;
    uint32_t delay = 0;
    // Copied byte by byte, since the settings are a plain byte block and the word is not read
    // through a cast pointer.
    std::memcpy(&delay, settings + 20, 4);
    gScriptUiContainer.SetHintMode(settings[16] != 0, delay, 0);
    return 0;
}

int GameScriptHost::ApplyUserConfig(bool onlyIfChanged, bool clearChanged, int32_t textWindow, int32_t listPart,
                                    int32_t font, bool applyFont, bool applyBacklog) {
    // With a frame the part handles are not used: textWindow only says whether the choice list
    // takes the settings (anything but -1), and listPart and font are ignored.
    if (frame_) return frame_->ApplyUserConfig(textWindow != -1, applyFont, applyBacklog, onlyIfChanged, clearChanged);
    uint8_t* changedFlag = gAppNativeServices ? gAppNativeServices->SettingsChangedFlag() : nullptr;
    // Read before anything is applied, so the caller still gets the value on entry after the flag
    // has been cleared at the end.
    const uint8_t changed = changedFlag ? *changedFlag : 0;
    if (onlyIfChanged && changed == 0) return 0;
    const uint8_t* settings = gAppNativeServices ? gAppNativeServices->SettingsBlock() : nullptr;
    if (settings) {
        const uint8_t backgroundOn = settings[kBackgroundOnByte];
        const uint8_t alpha = settings[kBackgroundAlphaByte];
        uint32_t colour = 0;
        std::memcpy(&colour, settings + kBackgroundColourWord, 4);
        // Keeps the low 24 bits; the opacity comes from its own byte.
        colour &= 0xFFFFFFu;
        UiElement* window = textWindow != -1 ? ScriptHandles().Resolve<UiElement>(textWindow) : nullptr;
        if (window && (window->GetKind() == kUiKindTextList || window->GetKind() == kUiKindGameTextWindow)) {
            if (auto* part = dynamic_cast<TextListPart*>(window)) part->SetBackground(backgroundOn, colour, alpha, false);
        }
        UiElement* list = ScriptHandles().Resolve<UiElement>(listPart);
        if (list && list->GetKind() == kUiKindListBox) {
            if (auto* box = dynamic_cast<ListBoxControl*>(list)) {
                box->SetBackground(backgroundOn, colour, alpha);
                box->SetShowBoundState(settings[kShowBoundByte] != 0);
            }
        }
        if (applyFont) {
            FontBase* target = font != 0 ? ScriptHandles().Resolve<FontBase>(font) : gDefaultFont;
            // The static_cast below checks nothing, so this kind test is what guarantees that the
            // font is a GlyphFont.
            if (target && target->GetKind() == 1) {
                auto* glyph = static_cast<GlyphFont*>(target);
                ApplyMessageFontSettings(*glyph, settings);
            }
        }
        if (applyBacklog && printer_) {
            const uint8_t pages = settings[kHistoryPagesByte];
            // 0 pages turns the backlog off; otherwise one more than the setting is kept, so 5
            // gives a capacity of 6 and 255 gives 256.
            const int32_t capacity = pages != 0 ? pages + 1 : 0;
            // An unchanged capacity is not set again, so applying the same settings twice leaves
            // the backlog alone.
            if (capacity != printer_->BacklogCapacity()) printer_->SetBacklogCapacity(capacity);
        }
    }
    // Cleared even when there was no settings block to apply.
    if (clearChanged && changedFlag) *changedFlag = 0;
    return changed;
}

void GameScriptHost::RegisterEffects() {
    // The screen canvas outlives every owner tag the scripts destroy by.
    if (gDisplay && gDisplay->GetScreenCanvas()) {
        if (auto* image = dynamic_cast<ImageBase*>(gDisplay->GetScreenCanvas())) image->SetOwnerTag(0xFFFFFFFFu);
    }
    if (gTransitionRegistry) RegisterHostTransitions(*gTransitionRegistry);
    if (gEffectRegistry) {
        ConnectScreenEffectRandom();
        for (const char* name : kEffects) {
            // A keyword the catalogue does not know is skipped and the rest are still registered.
            if (const BuiltInEffect* e = FindBuiltInEffect(name))
                gEffectRegistry->RegisterBuiltIn(e->factory, e->name, e->kind, e->assist, e->assist2, 0);
        }
        // The credits play their music through the host's sound manager.
        gStaffRollSoundManager = sound_.get();
    }
    // The fields that natives set go back to their defaults here too, so a call after construction
    // discards what the script had stored in them.
    for (int32_t& p : tgsParameters) p = 0;
    saveThumbnailSource = 0;
    saveThumbnailName = 0;
    messageFlagVariable = 0;
    saveTitle = 0;
    saveBlock.clear();
    restartBootValue = 1;
}

void GameScriptHost::SaveChoicesToBacklog() {
    if (printer_) printer_->SaveChoicesToBacklog();
}

int GameScriptHost::RestartMain(bool positive) {
    // The sign tells the script which kind of restart it is: a stored value of 1 arrives as 1 or
    // as -1. The value is widened first so that the whole 16-bit range can be negated.
    const int32_t boot = positive ? int32_t{restartBootValue} : -int32_t{restartBootValue};
    ResetScript(boot);
    // A failed load returns before the pacing overrides are ended, though the script has already
    // been reset.
    if (LoadScript("MAIN", nullptr) != 0) return 1;
    if (services_) services_->EndPacingOverrides();
    return 0;
}

uint32_t GameScriptHost::HandOutBytes(const void* owner, int key, const void* data, uint32_t size) {
    if (!data) return 0;
    // A new key starts with address 0, which stands for no block yet.
    uint32_t& address = handedOut_[{owner, key}];
    // Equal bytes keep their address, so a script may hold on to it. After "abc", asking again for
    // "abc" returns the same block, while "abd" frees it and allocates another, and the old
    // address is no longer valid. A shorter string does not match by its beginning, because the
    // compared size includes the terminator.
    if (address && Arena().BlockSize(address) >= size && std::memcmp(Arena().Ptr(address), data, size) == 0)
        return address;
    if (address) Arena().Free(address);
    // When the arena is full, 0 is stored and returned, and the next call for the key tries again.
    address = Arena().Allocate(size);
    if (address) std::memcpy(Arena().Ptr(address), data, size);
    return address;
}

void GameScriptHost::DropHandedOut(const void* owner) {
    // The map is sorted by owner and then by key, so starting at the smallest possible int finds
    // the owner's first entry, and the others follow it without a gap.
    auto it = handedOut_.lower_bound({owner, INT_MIN});
    while (it != handedOut_.end() && it->first.first == owner) {
        Arena().Free(it->second);
        // erase returns the next entry; the erased iterator cannot be advanced.
        it = handedOut_.erase(it);
    }
}

void GameScriptHost::DropHandedOut(const void* owner, int key) {
    auto it = handedOut_.find({owner, key});
    if (it == handedOut_.end()) return;
    Arena().Free(it->second);
    handedOut_.erase(it);
}

MersenneTwister& GameScriptHost::Twister() {
    if (!twister_) twister_ = std::make_unique<MersenneTwister>();
    return *twister_;
}

void GameScriptHost::DeleteFrame() { frame_.reset(); }

int GameScriptHost::CreateFrame(ImageBase* canvas) {
    // The old frame is gone before the new one is built, and the new one stays in a local until
    // the last step. An early return therefore leaves the host with no frame.
    frame_.reset();
    HostlessServices defaults;
    std::unique_ptr<TgsFrameBase> frame = (services_ ? services_ : &defaults)->MakeFrame(*this);
    if (!frame) return -1;
    if (frame->BuildScreen(canvas) != 0) return 2;
    // The frame takes a copy, so a parameter set later reaches only the next frame.
    for (int i = 0; i < 6; ++i) frame->parameters[i] = tgsParameters[i];
    frame->SetScriptDirectory("SCRIPT\\");
    // 1 is a missing table, which a game without scenarios may have.
    if (frame->LoadInitData("TGS_INIT.DAT") > 1) return 3;
    frame->SetLogFolder(SaveFolder());
    frame->SetLogFileName("TEXT_LOG.DAT");
    // The result is not checked: a read log that cannot be loaded does not stop the frame from
    // being made.
    frame->LoadLog(nullptr);
    frame_ = std::move(frame);
    return 0;
}

// A loadFlag of 0 or more loads the named scenario and starts it; a negative one resumes what the
// frame already holds and ignores the name.
int GameScriptHost::RunFrame(int32_t loadFlag, const char* name) {
    HostlessServices defaults;
    GameHostServices& services = services_ ? *services_ : defaults;
    if (services.EndRequested()) {
        // A return to the title is pending and the script starts another run instead of waiting
        // for the restart: that run would end at once, again and again. It ends here, and the
        // script stops at its next jump, where the restart takes it.
        Context().PauseAtNextTransfer();
        return 1;
    }
    TgsFrameBase* frame = frame_.get();
    if (!frame) {
        services.ShowFrameMessage(kNoFrame);
        return 1;
    }
    if (loadFlag >= 0 && frame->LoadScript(name ? name : "") != 0) {
        char text[512];
        // Cut to the buffer's size when the name is long.
        std::snprintf(text, sizeof text, kScriptLoadFailed, name ? name : "");
        services.ShowFrameMessage(text);
        return 2;
    }
    if (loadFlag >= 0) services.ScenarioLoaded();
    int result = frame->BeginRun(loadFlag < 0);
    // If BeginRun fails, nothing is interpreted and its code goes on as the run's result: -2 for
    // no screen ends the run below, and -1 is handled as a game that is ending.
    if (result == 0) result = frame->Interpret();
    // The main script reads the run's result (a pending action among them) from retTgsExp; a game
    // may read it where the application's procedures leave their word for the script as well.
    Arena().Write32(RetTgsExpAddress(), result);
    SetRetAppProc(result);
    if (result == -1) {
        // Only a return to the title takes the scene down; a closing game leaves it.
        if (!services.EndRequested()) return 1;
        services.HideInGameNotice();
        // The picture must be taken before EndRun, which removes the scene it is drawn from. The
        // same order holds in the branches below.
        frame->SnapshotScreen();
        frame->EndRun();
    } else if (result == 4) {
        // The scene and its scripts stay, so a later call with a negative loadFlag can go on from
        // here.
        frame->Suspend();
    } else if (result <= 0) {
        // Reached by 0, -2 and -4: the run ends without its last picture being kept.
        frame->EndRun();
    } else if (result == 2) {
        // Stop code 2 keeps the picture but leaves the in-game notice alone; the remaining
        // positive codes, such as 1, 3 or 5, hide it first.
        frame->SnapshotScreen();
        frame->EndRun();
    } else {
        services.HideInGameNotice();
        frame->SnapshotScreen();
        frame->EndRun();
    }
    // Returned for error results such as -4 as well, so the script has to read the stored result
    // to learn how the run ended.
    return 0;
}

int32_t Native_ApplyUserConfig(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    if (!host) return 0;
    return host->ApplyUserConfig(args.i32(0) != 0, args.i32(1) != 0, args.i32(2), args.i32(3), args.i32(4),
                                 args.i32(5) != 0, args.i32(6) != 0);
}

int32_t Native_SetRestartValues(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    const int32_t boot = args.i32(0);
    // Zero is refused because RestartMain tells its two cases apart by sign, and 0 has none.
    // Nothing is changed then, and the marked variables stay.
    if (!host || boot == 0) return 0;
    host->restartBootValue = static_cast<uint16_t>(boot);
    host->saveTitle = args.u32(1);
    host->messageFlagVariable = args.u32(2);
    // Starts a new set of marks, so a script has to call this native before it marks its
    // variables.
    host->ClearMarkedVariables();
    return 1;
}

int32_t Native_MarkVariable(NativeArgs& args) {
    const uint32_t cell = args.u32(0);
    if (!args.Vm() || cell == 0) return 0;
    // Marking belongs to the machine itself, so this works without a GameScriptHost.
    args.Vm()->MarkVariable(cell);
    return 1;
}

int32_t Native_SetSaveThumbnail(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    if (!host) return 0;
    // Only stored: the canvas is not looked up here, so a wrong handle is not noticed by this
    // call.
    host->saveThumbnailSource = args.i32(0);
    host->saveThumbnailName = args.u32(1);
    return 1;
}

int32_t Native_TgsInit(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    if (!host) return -1;
    // Done before the canvas is checked, so a refused canvas also leaves the script without a
    // frame.
    host->DeleteFrame();
    ImageBase* canvas = nullptr;
    const uint32_t word = args.u32(2);
    // The word names a canvas only if the handle bit is set and it is positive as a signed number.
    // Anything else, 0 and -1 included, leaves canvas null and the frame uses its own.
    if ((word & ScriptHandleTable::kHandleBit) != 0 && static_cast<int32_t>(word) > 0) {
        canvas = ScriptHandles().Resolve<ImageBase>(static_cast<int32_t>(word));
        if (!canvas || canvas->GetKind() != kDcCanvasKind) return 1;
    }
    return host->CreateFrame(canvas);
}

int32_t Native_TgsRelease(NativeArgs& args) {
    if (GameScriptHost* host = HostOf(args)) host->DeleteFrame();
    return 0;
}

int32_t Native_TgsRun(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    if (!host) return 1;
    const int32_t loadFlag = args.i32(0);
    // The name argument is read only when a scenario is to be loaded, so a resuming call need not
    // pass a valid string.
    return host->RunFrame(loadFlag, loadFlag >= 0 ? args.str(1) : nullptr);
}

int32_t Native_TgsSetParam(NativeArgs& args) {
    GameScriptHost* host = HostOf(args);
    const int32_t n = args.i32(0);
    // An index outside 0 to 5 is ignored, and the native still returns 0.
    if (host && n >= 0 && n < 6) host->tgsParameters[n] = args.i32(1);
    return 0;
}

}  // namespace pmk
