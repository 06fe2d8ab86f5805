#pragma once
// The frame operations the scenario command handlers call: the message
// windows, waits, scene layers, effects, transitions and sound. The frame's
// scene, window and sound machinery implements them; tests record them.
// Each part owns a slice of the operations (one interface per slice); the
// operations take their arguments in the order the commands give them; strings travel as zero-terminated text (null
// when absent). Results follow the engine's rule: 0 success, -1 the game is ending, positive a failure or (for the
// waits) a pending action.
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pmk {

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

// The user settings' operations on the message fonts (0 text, 1 name) and the choice list, and the in-text font
// changes.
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

// The scene's operations: layers, sprites, effects, transitions, sound and the windows' motions.
class TgsSceneOps {
public:
    virtual ~TgsSceneOps() = default;
    virtual int SetSpriteImage(int32_t index, const char* name, int32_t scene, int32_t group, int32_t toFront) = 0;
    virtual int PlaceSprite(int32_t index, int32_t place, int32_t outside, int32_t scene, int32_t group) = 0;
    virtual int SetBgColour(int32_t colour, int32_t scene) = 0;
    virtual int ClearSprites(int32_t scene, int32_t group) = 0;
    virtual int Cross(int32_t time) = 0;
    virtual int SetBgImage(const char* name, int32_t scene) = 0;
    virtual int SetBgTone(int32_t tone, int32_t mirror1, int32_t mirror2, int32_t letterbox, int32_t scene) = 0;
    virtual int SetBgColourValue(int32_t colour, int32_t scene) = 0;
    virtual int SetBgFilter(int32_t level, int32_t scene) = 0;
    virtual int SetBgOffset(int32_t x, int32_t y, int32_t scene) = 0;
    virtual int FreezeBg(int32_t on, int32_t scene, int32_t withOverlay) = 0;
    virtual int SetBgViewRect(int32_t x, int32_t y, int32_t w, int32_t h, int32_t scene) = 0;
    virtual int ApplyBgZoom(int32_t x, int32_t y, const char* zoomText, int32_t scene) = 0;
    virtual int ApplyBgRot(int32_t angle, const char* zoomText, int32_t x, int32_t y, int32_t scene) = 0;
    virtual int BgZoom(int32_t scene, int32_t x, int32_t y, const char* zoomText, const char* easing,
                       int32_t duration) = 0;
    virtual int BgRot(int32_t scene, int32_t angle, const char* zoomText, int32_t x, int32_t y, const char* easing,
                      int32_t duration) = 0;
    virtual int BgPanime(int32_t scene, const char* path, int32_t p2, int32_t p3, int32_t p4, int32_t p5,
                         int32_t n) = 0;
    virtual int ApplyBgPanime(const char* path, int32_t scene) = 0;
    virtual int BgBlur(int32_t scene, int32_t x, int32_t y, const char* startZoom, const char* startAngle,
                       const char* endZoom, const char* endAngle, int32_t duration, int32_t opacity, int32_t easing,
                       int32_t sourceImage, int32_t sourceOp16, int32_t sourceOp14, int32_t intoBackground,
                       int32_t filter, int32_t firstDelay, int32_t keep, int32_t wait, int32_t skippable) = 0;
    virtual int BgBlurPath(int32_t scene, const char* points, int32_t smooth, int32_t duration, int32_t opacity,
                           int32_t easing, int32_t sourceImage, int32_t sourceOp16, int32_t sourceOp14,
                           int32_t intoBackground, int32_t filter, int32_t firstDelay, int32_t keep, int32_t wait,
                           int32_t skippable) = 0;
    virtual int ApplyBgBlurText(int32_t scene, int32_t x, int32_t y, const char* zoomText, const char* angleText) = 0;
    virtual int KillEffectSlot(int32_t slot) = 0;
    virtual int WaitEffectSlot(int32_t slot, int32_t skippable) = 0;
    virtual int Noise(int32_t slot, int32_t a, int32_t b, int32_t c) = 0;
    virtual int BgRaster(int32_t scene, int32_t variant, int32_t r2, int32_t r3, int32_t r4, int32_t n, int32_t r6,
                         int32_t r7, int32_t r8) = 0;
    virtual int BgLoop(int32_t scene, int32_t l1, int32_t l2, int32_t n) = 0;
    virtual int BgCross(int32_t c0, int32_t n, int32_t c2, int32_t c3) = 0;
    virtual int ParticleEffect(int32_t slot, int32_t kind, int32_t e2, int32_t e3, const char* text, int32_t f1,
                               int32_t f2) = 0;
    virtual int CommandScreenEffect(int32_t slot, int32_t b1, int32_t b2) = 0;
    virtual int StopScreenEffect(int32_t slot, int32_t atOnce) = 0;
    virtual int WaitScreenEffect(int32_t slot, int32_t skippable) = 0;
    virtual int BgAnime(const char* name, int32_t section, int32_t record, int32_t scene) = 0;
    virtual int ControlBgAnime(int32_t scene, int32_t code, int32_t b, int32_t c) = 0;
    virtual int WaitBgAnime(int32_t scene, int32_t skippable) = 0;
    virtual int SyncBgAnime(int32_t scene) = 0;
    virtual int LayerParts(const char* table, int32_t priority, int32_t scene, int32_t n, int32_t p4, int32_t p5,
                           int32_t p6) = 0;
    virtual int SetSpriteTone(int32_t index, int32_t tone, int32_t mirror1, int32_t mirror2, int32_t scene,
                              int32_t group) = 0;
    virtual int SetSpriteFilter(int32_t index, int32_t level, int32_t scene, int32_t group) = 0;
    virtual int MoveSprite(int32_t index, int32_t x, int32_t y, int32_t scene, int32_t group) = 0;
    virtual int BringSpriteToFront(int32_t index, int32_t scene, int32_t group, int32_t direct) = 0;
    virtual int SendSpriteToBack(int32_t index, int32_t scene, int32_t group, int32_t direct) = 0;
    virtual int SpCfade(int32_t index, const char* name, int32_t place, int32_t time, int32_t toFront, int32_t scene,
                        int32_t group) = 0;
    virtual int SpPanime(int32_t index, const char* path, int32_t p2, int32_t scene, int32_t group, int32_t loop) = 0;
    virtual int ApplySpPanime(int32_t index, const char* path, int32_t scene, int32_t group) = 0;
    virtual int SpChange(int32_t index, const char* name, const char* path, int32_t c3, int32_t c4, int32_t toFront,
                         int32_t sizeMode, int32_t scene, int32_t group) = 0;
    virtual int SpPartsFromTable(int32_t index, int32_t number, int32_t scene, int32_t group, int32_t keep) = 0;
    virtual int StopSpriteEffect(int32_t index, int32_t scene, int32_t group, int32_t atOnce) = 0;
    virtual int WaitSpriteEffect(int32_t index, int32_t skippable, int32_t scene, int32_t group) = 0;
    virtual int CopySceneToBack() = 0;
    virtual int FinishTransition() = 0;
    virtual int WaitTransition(int32_t skippable) = 0;
    virtual int Rule(int32_t number, int32_t time, int32_t softEdge) = 0;
    virtual int Trans(int32_t t0, int32_t time, int32_t preExchange) = 0;
    virtual int IndexedTransition(int32_t index, int32_t time, int32_t i1, int32_t i2, int32_t i3) = 0;
    virtual int Scroll(int32_t time, int32_t s1, int32_t s2, int32_t s3) = 0;
    virtual int Ripple(int32_t time, int32_t r1, int32_t r2, int32_t r3, int32_t r4, int32_t r5, int32_t r6) = 0;
    virtual int ScreenQuake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t duration, int32_t endFactor,
                            int32_t fillBorders, int32_t typeFlag, int32_t boost) = 0;
    virtual int Quake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t n, int32_t endFactor,
                      int32_t workImage, int32_t shakeCurrent, int32_t shakeNext, int32_t scene, int32_t boost) = 0;
    virtual int KillBgSecondEffect(int32_t scene) = 0;
    virtual int WaitBgSecondEffect(int32_t scene, int32_t skippable) = 0;
    virtual int FlashToColour(int32_t time, int32_t colour) = 0;
    virtual int ChangeBgThroughColour(const char* name, int32_t time, int32_t colour) = 0;
    virtual int WaitBgmEnd(int32_t skippable) = 0;
    virtual int PlaySe(const char* name, int32_t number, int32_t streamed, int32_t loop) = 0;
    virtual int StopSe(int32_t number) = 0;
    virtual int StopChannel(int32_t channel) = 0;
    virtual int StopAllSe() = 0;
    virtual int PreloadImage(const char* name) = 0;
    virtual int WaitSeEnd(int32_t number, int32_t skippable, int32_t optionSkip) = 0;
    virtual int FadeInSe(const char* name, int32_t time, int32_t number, int32_t streamed) = 0;
    virtual int FadeOutSe(int32_t time, int32_t number) = 0;
    virtual int WaitSeFade(int32_t number, int32_t skippable, int32_t stopOnSkip, int32_t optionSkip) = 0;
    virtual int WaitBgmFade(int32_t skippable) = 0;
    virtual int PlayVoiceCommand(const char* name, int32_t loop) = 0;
    virtual int WindowPanime(const char* path, int32_t p1, int32_t window) = 0;
    virtual int ApplyWindowPanime(const char* path, int32_t window) = 0;
    virtual int KillWindowMotion(int32_t window) = 0;
    virtual int WaitWindowMotion(int32_t window, int32_t skippable) = 0;
};

// What the commands read of the scene.
class TgsSceneQueries {
public:
    virtual ~TgsSceneQueries() = default;
    // The sprite slot (index, scene, group kind); empty when there is none.
    virtual std::optional<TgsSpriteSlotView> GetSpriteSlot(int32_t index, int32_t scene, int32_t group) = 0;
    // Whether the persistent screen-effect slot holds an effect.
    virtual bool IsScreenEffectInUse(int32_t slot) = 0;
    // The music player's remembered BGM number (0 none).
    virtual int32_t RememberedBgmNumber() = 0;
};

// What the commands read of the message windows.
class TgsWindowQueries {
public:
    virtual ~TgsWindowQueries() = default;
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

// The message windows' operations: text, waits, ruby, layout and visibility.
class TgsWindowOps {
public:
    virtual ~TgsWindowOps() = default;
    virtual int StopSkip() = 0;
    virtual int SetButtonState(int32_t button, int32_t state) = 0;
    virtual int FlushText() = 0;
    virtual int NextLine() = 0;
    virtual int GetTextSpeed() = 0;
    virtual int CompleteReveal(int32_t window) = 0;
    virtual int AdvancePageMark() = 0;
    virtual int WaitClickable(int32_t ms, int32_t clickable) = 0;
    virtual int WaitPlain(int32_t ms) = 0;
    virtual int SetCurrentWindowFlag(int32_t window, int32_t on) = 0;
    virtual int OpenHistoryPage() = 0;
    virtual int SetWindowVisible(int32_t visible, int32_t window) = 0;
    virtual int SetWindowLayout(int32_t mode, int32_t x, int32_t y, int32_t frameChoice, int32_t opacity,
                                int32_t window) = 0;
    virtual int SetWindowAnchor(int32_t x, int32_t y, int32_t left) = 0;
    virtual int MarkRubyStart() = 0;
    virtual int DrawRuby(const char* text) = 0;
    virtual int ClearWindow(int32_t window) = 0;
    virtual int FadeWindows(int32_t show, int32_t duration, int32_t skippable) = 0;
    virtual int SetWindowsVisible(int32_t visible, int32_t withBar) = 0;
};

// The Shift-JIS faces the font service offers, enumerated once.
std::vector<std::string> InstalledShiftJisFaces();

class TgsFrameOps : public TgsSceneQueries,
                    public TgsWindowQueries,
                    public TgsChoiceOps,
                    public TgsMusicOps,
                    public TgsPlayerOps,
                    public TgsHistoryOps,
                    public TgsSettingsOps,
                    public TgsSceneOps,
                    public TgsWindowOps {
public:
};

}  // namespace pmk
