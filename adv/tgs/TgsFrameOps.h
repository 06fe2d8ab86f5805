#pragma once
// The frame operations the scenario command handlers call: the message
// windows, waits, scene layers, effects, transitions and sound. The frame's
// scene, window and sound machinery implements them; tests record them.
// Operations are the commands' own (TgsOp) and take their arguments in the
// order the commands give them; strings travel as zero-terminated text (null when
// absent). Results follow the engine's rule: 0 success, -1 the game is
// ending, positive a failure or (for the waits) a pending action.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pmk {

// The operations the handlers name, in no particular order.
enum class TgsOp {
    StopSkip,
    SetButtonState,
    FlushText,
    NextLine,
    GetTextSpeed,
    CompleteReveal,
    AdvancePageMark,
    WaitClickable,
    WaitPlain,
    SetCurrentWindowFlag,
    OpenHistoryPage,
    SetWindowVisible,
    SetWindowLayout,
    SetWindowAnchor,
    MarkRubyStart,
    DrawRuby,
    WindowPanime,
    SetSpriteImage,
    PlaceSprite,
    SetBgColour,
    ClearSprites,
    Cross,
    SetBgImage,
    SetBgTone,
    ClearWindow,
    ApplyWindowPanime,
    KillWindowMotion,
    WaitWindowMotion,
    SetBgColourValue,
    SetBgFilter,
    SetBgOffset,
    FreezeBg,
    SetBgViewRect,
    ApplyBgZoom,
    ApplyBgRot,
    BgZoom,
    BgRot,
    BgPanime,
    ApplyBgPanime,
    BgBlur,
    BgBlurPath,
    ApplyBgBlurText,
    KillEffectSlot,
    WaitEffectSlot,
    Noise,
    BgRaster,
    BgLoop,
    LayerParts,
    BgCross,
    ParticleEffect,
    CommandScreenEffect,
    StopScreenEffect,
    WaitScreenEffect,
    BgAnime,
    ControlBgAnime,
    SyncBgAnime,
    WaitBgAnime,
    SetSpriteTone,
    SetSpriteFilter,
    MoveSprite,
    BringSpriteToFront,
    SendSpriteToBack,
    SpCfade,
    SpPanime,
    ApplySpPanime,
    SpChange,
    SpPartsFromTable,
    StopSpriteEffect,
    WaitSpriteEffect,
    PreloadImage,
    CopySceneToBack,
    FinishTransition,
    WaitTransition,
    Rule,
    Trans,
    IndexedTransition,
    Scroll,
    Ripple,
    ScreenQuake,
    Quake,
    KillBgSecondEffect,
    WaitBgSecondEffect,
    FlashToColour,
    ChangeBgThroughColour,
    FadeWindows,
    SetWindowsVisible,
    WaitBgmFade,
    WaitBgmEnd,
    PlaySe,
    FadeInSe,
    FadeOutSe,
    StopSe,
    StopAllSe,
    StopChannel,
    WaitSeFade,
    WaitSeEnd,
    PlayVoiceCommand,
};

// The operations' names, by TgsOp (for recordings and messages).
inline constexpr const char* kTgsOpNames[] = {
    "StopSkip",
    "SetButtonState",
    "FlushText",
    "NextLine",
    "GetTextSpeed",
    "CompleteReveal",
    "AdvancePageMark",
    "WaitClickable",
    "WaitPlain",
    "SetCurrentWindowFlag",
    "OpenHistoryPage",
    "SetWindowVisible",
    "SetWindowLayout",
    "SetWindowAnchor",
    "MarkRubyStart",
    "DrawRuby",
    "WindowPanime",
    "SetSpriteImage",
    "PlaceSprite",
    "SetBgColour",
    "ClearSprites",
    "Cross",
    "SetBgImage",
    "SetBgTone",
    "ClearWindow",
    "ApplyWindowPanime",
    "KillWindowMotion",
    "WaitWindowMotion",
    "SetBgColourValue",
    "SetBgFilter",
    "SetBgOffset",
    "FreezeBg",
    "SetBgViewRect",
    "ApplyBgZoom",
    "ApplyBgRot",
    "BgZoom",
    "BgRot",
    "BgPanime",
    "ApplyBgPanime",
    "BgBlur",
    "BgBlurPath",
    "ApplyBgBlurText",
    "KillEffectSlot",
    "WaitEffectSlot",
    "Noise",
    "BgRaster",
    "BgLoop",
    "LayerParts",
    "BgCross",
    "ParticleEffect",
    "CommandScreenEffect",
    "StopScreenEffect",
    "WaitScreenEffect",
    "BgAnime",
    "ControlBgAnime",
    "SyncBgAnime",
    "WaitBgAnime",
    "SetSpriteTone",
    "SetSpriteFilter",
    "MoveSprite",
    "BringSpriteToFront",
    "SendSpriteToBack",
    "SpCfade",
    "SpPanime",
    "ApplySpPanime",
    "SpChange",
    "SpPartsFromTable",
    "StopSpriteEffect",
    "WaitSpriteEffect",
    "PreloadImage",
    "CopySceneToBack",
    "FinishTransition",
    "WaitTransition",
    "Rule",
    "Trans",
    "IndexedTransition",
    "Scroll",
    "Ripple",
    "ScreenQuake",
    "Quake",
    "KillBgSecondEffect",
    "WaitBgSecondEffect",
    "FlashToColour",
    "ChangeBgThroughColour",
    "FadeWindows",
    "SetWindowsVisible",
    "WaitBgmFade",
    "WaitBgmEnd",
    "PlaySe",
    "FadeInSe",
    "FadeOutSe",
    "StopSe",
    "StopAllSe",
    "StopChannel",
    "WaitSeFade",
    "WaitSeEnd",
    "PlayVoiceCommand",
};

// One operation argument: an integer or a text.
struct TgsOpValue {
    TgsOpValue(int32_t v) : value(v) {}  // NOLINT: arguments are written inline
    TgsOpValue(const char* t) : text(t), isText(true) {}  // NOLINT
    int32_t value = 0;
    const char* text = nullptr;
    bool isText = false;
};

// What the commands read of a sprite slot.
struct TgsSpriteSlotView {
    int32_t character = -1;  // -1: the slot is empty
    bool hasImage = false;
    int32_t x = 0, y = 0;
    int32_t originX = 0, originY = 0;
    // The first parts-anchor record of the slot's image with table number 0.
    std::optional<std::pair<int32_t, int32_t>> partsAnchor;
};

// The choice list's operations: the list a choice command builds item by item.
class TgsChoiceOps {
public:
    virtual ~TgsChoiceOps() = default;
    // The choice set's number and the script int address the pick goes to.
    virtual int SetupChoiceList(int32_t set, int32_t resultAddress) = 0;
    virtual int BeginChoices(int32_t count) = 0;
    // taken: 1 when the player picked this choice before.
    virtual int AddChoice(const char* text, int32_t taken) = 0;
    virtual int EndChoices() = 0;
};

// Music by track number: the scripts' own player.
class TgsMusicOps {
public:
    virtual ~TgsMusicOps() = default;
    virtual int PlayBgmNumber(int32_t track, int32_t fadeMs, int32_t loop) = 0;
    virtual int StopBgm() = 0;
};

// The player's waits: a click or a pick, and the page's voice when the page ends.
class TgsPlayerOps {
public:
    virtual ~TgsPlayerOps() = default;
    virtual int WaitForClick(int32_t mode, int32_t pageEnd) = 0;
    virtual int WaitForChoice() = 0;
    virtual int EndPageVoice(int32_t clicked) = 0;
};

// The history log's size, when the history setting changes.
class TgsHistoryOps {
public:
    virtual ~TgsHistoryOps() = default;
    virtual int ResizeHistory(int32_t capacity) = 0;
};

// The user settings' operations on the message fonts (0 text, 1 name) and the choice list, and the in-text font changes.
class TgsSettingsOps {
public:
    virtual ~TgsSettingsOps() = default;
    virtual int SetChoiceHighlight(int32_t shown) = 0;
    virtual int SetFontEffect(int32_t font, int32_t kind, int32_t shadowX, int32_t shadowY) = 0;
    virtual int SetFontGradient(int32_t font, int32_t on) = 0;
    virtual int SetFontStyle(int32_t font, int32_t antialias) = 0;
    virtual int RecreateFont(int32_t font, const char* face, int32_t height, int32_t bold) = 0;
    virtual int SetTextColour(int32_t colour) = 0;
    virtual int SetEdgeColour(int32_t colour) = 0;
    virtual int SetTextFont(int32_t height, int32_t bold, const char* face) = 0;
    virtual int SetTextFace(const char* face) = 0;
    virtual int SetNameFace(const char* face) = 0;
    virtual int SetTextHeight(int32_t height) = 0;
};

class TgsFrameOps : public TgsChoiceOps, public TgsMusicOps, public TgsPlayerOps, public TgsHistoryOps, public TgsSettingsOps {
public:
    virtual int Call(TgsOp operation, std::initializer_list<TgsOpValue> args) = 0;
    // The sprite slot (index, scene, group kind); empty when there is none.
    virtual std::optional<TgsSpriteSlotView> GetSpriteSlot(int32_t index, int32_t scene, int32_t group) = 0;
    // Whether the persistent screen-effect slot holds an effect.
    virtual bool IsScreenEffectInUse(int32_t slot) = 0;
    // The music player's remembered BGM number (0 none).
    virtual int32_t RememberedBgmNumber() = 0;
    // The current window's layout anchor and vertical-writing flag.
    virtual std::pair<int32_t, int32_t> LayoutAnchor() = 0;
    virtual bool IsVerticalWindow() = 0;
    // Face names of the installed Shift-JIS fonts.
    virtual std::vector<std::string> InstalledFaces() = 0;
    // The message fonts (0 text, 1 name): face, bold (weight 700 or more), height.
    virtual std::string FontFace(int font) = 0;
    virtual bool FontBold(int font) = 0;
    virtual int32_t FontHeight(int font) = 0;
    virtual int32_t HistoryCapacity() = 0;
};

// The frame's own until the scene machinery lands: every operation succeeds
// and does nothing, so scenarios run through.
class TgsNullFrameOps : public TgsFrameOps {
public:
    int Call(TgsOp, std::initializer_list<TgsOpValue>) override { return 0; }
    int SetChoiceHighlight(int32_t) override { return 0; }
    int SetFontEffect(int32_t, int32_t, int32_t, int32_t) override { return 0; }
    int SetFontGradient(int32_t, int32_t) override { return 0; }
    int SetFontStyle(int32_t, int32_t) override { return 0; }
    int RecreateFont(int32_t, const char*, int32_t, int32_t) override { return 0; }
    int SetTextColour(int32_t) override { return 0; }
    int SetEdgeColour(int32_t) override { return 0; }
    int SetTextFont(int32_t, int32_t, const char*) override { return 0; }
    int SetTextFace(const char*) override { return 0; }
    int SetNameFace(const char*) override { return 0; }
    int SetTextHeight(int32_t) override { return 0; }
    int ResizeHistory(int32_t) override { return 0; }
    int WaitForClick(int32_t, int32_t) override { return 0; }
    int WaitForChoice() override { return 0; }
    int EndPageVoice(int32_t) override { return 0; }
    int PlayBgmNumber(int32_t, int32_t, int32_t) override { return 0; }
    int StopBgm() override { return 0; }
    int SetupChoiceList(int32_t, int32_t) override { return 0; }
    int BeginChoices(int32_t) override { return 0; }
    int AddChoice(const char*, int32_t) override { return 0; }
    int EndChoices() override { return 0; }
    std::optional<TgsSpriteSlotView> GetSpriteSlot(int32_t, int32_t, int32_t) override { return std::nullopt; }
    bool IsScreenEffectInUse(int32_t) override { return false; }
    int32_t RememberedBgmNumber() override { return 0; }
    std::pair<int32_t, int32_t> LayoutAnchor() override { return {0, 0}; }
    bool IsVerticalWindow() override { return false; }
    // The Shift-JIS faces the font service offers, enumerated once.
    std::vector<std::string> InstalledFaces() override;
    std::string FontFace(int) override { return {}; }
    bool FontBold(int) override { return false; }
    int32_t FontHeight(int) override { return 24; }
    int32_t HistoryCapacity() override { return 0; }
};

}  // namespace pmk
