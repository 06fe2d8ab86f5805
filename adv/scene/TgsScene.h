#pragma once
// The frame's scene: a background and three groups of sprite slots on each of
// two scenes (0 the screen, 1 the back scene a transition shows next), the
// effects started on them by keyword, the scene changes through transitions,
// and the sound-effect and voice commands. It answers the frame operations it
// owns; RouteSceneOps hands them to it on a router.
//
// Records follow the picture: a scene change exchanges the background records
// and the sprite-group halves, so record i always describes scene i. An image
// both scenes show after a change is held by count; whatever changes pixels
// first gives the other scene its own copy.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/sprite/SpPanimeEffect.h"
#include "adv/scene/SceneRecords.h"
#include "adv/tgs/TgsFrameOps.h"
#include "display/scene/Sprite.h"
#include "framework/core/RefCounted.h"
#include "graphics/ImageSurface.h"
#include "media/VoiceInfoTable.h"
#include "resources/PluginModuleApi.h"
#include "resources/QadAnimationData.h"

namespace pmk {

class Canvas;
class DcpObjectManager;
class EffectObject;
class Drawable;
class Layer;
class SoundManager;
class TcpObjectManager;
class TgsFrameOpsRouter;
class TimerTaskList;
class TransitionObject;

// An argument block padded with zeros, so that an effect reading words its
// caller did not pass reads 0 instead of running past the block.
struct PaddedArgs {
    static constexpr size_t kWords = 24;
    explicit PaddedArgs(std::initializer_list<ArgWord> args) {
        size_t i = 0;
        for (ArgWord a : args) {
            if (i < kWords) words[i++] = a;
        }
    }
    std::array<ArgWord, kWords> words{};
};
int CommandEffect(EffectObject* effect, std::initializer_list<ArgWord> args);
int QueryEffect(EffectObject* effect, std::initializer_list<ArgWord> args);

// An image the scene's slots hold by count.
class SceneImage : public RefCounted, public ImageSurface {};
using SceneImagePtr = RefPtr<SceneImage>;

// What the scene asks of the frame around it.
class SceneHost {
public:
    virtual ~SceneHost() = default;
    // 1 a click, 2 the fast-forward key (3 either).
    virtual bool IsSkipRequested(int flags) = 0;
    // Skip mode or read-skip is on.
    virtual bool IsSkipMode() = 0;
    virtual bool IsFastForwardKeyDown() = 0;
    // One pass of the frame loop; 0 when the game must end.
    virtual int RunFramePass() = 0;
    // The frame pacer's counting of late frames (which skips drawing them).
    virtual void SetLateFrameCounting(bool on) = 0;
    // The scripts' music by track number (0 stops it), whose number the player remembers.
    virtual void PlayBgmTrack(int32_t track, uint32_t fadeMs, bool loop) = 0;
};

// The message windows as the window motion commands reach them.
class SceneWindows {
public:
    virtual ~SceneWindows() = default;
    virtual int CurrentWindow() = 0;
    // A balloon window without text refuses motion.
    virtual bool RefusesMotion(int window) = 0;
    virtual Drawable* WindowDrawable(int window) = 0;
    // The name plate's drawable while the plate is shown, else null.
    virtual Drawable* PlateDrawable(int window) = 0;
    // The window's picture, whose stored origin the path presets start from.
    virtual ImageSurface* WindowImage(int window) = 0;
    virtual int32_t WindowWidth(int window) = 0;
    // 0 centre, 2 right edge, else left edge.
    virtual uint8_t AnchorMode(int window) = 0;
    virtual void SetAnchor(int window, uint8_t mode, int32_t x, int32_t y) = 0;
    virtual void SetMotionEnd(int window, float zoom, int32_t angle, int32_t pivotX, int32_t pivotY) = 0;
};

struct SceneSettings {
    bool effectsEnabled = true;
    bool noPriorityChanges = false;
    bool soundKind1Enabled = true;
    bool voiceEnabled = true;
    bool option0_0 = false;
    bool frameSkip = false;
};

struct SceneDeps {
    Canvas* screen = nullptr;  // scene 0; its next scene is scene 1
    Canvas* back = nullptr;
    DcpObjectManager* effects = nullptr;
    TcpObjectManager* transitions = nullptr;
    TimerTaskList* effectTasks = nullptr;
    TimerTaskList* mainTasks = nullptr;
    SoundManager* sound = nullptr;
    SceneHost* host = nullptr;
    SceneWindows* windows = nullptr;            // may be null
    const VoiceInfoTable* voiceInfo = nullptr;  // the voice-character table; null when absent
};

struct BgSlotRecord : BgSlotSaved {
    SceneImagePtr image;
    std::unique_ptr<ImageSurface> frozenImage;
    EffectSlot effect;
    EffectSlot secondEffect;  // the background quake
    EffectSlot animeEffect;
    std::unique_ptr<QadAnimationData> anime;
};

// A sprite that keeps a claim on the image it shows, so whoever ends up
// owning it (a slot, or an effect that took it over) frees the image with it.
// The claim sits in a base class so that it is given back only after the
// sprite itself is gone.
struct SceneImageHold {
    SceneImagePtr hold;
};
class SceneSprite : public SceneImageHold, public Sprite {};

struct SpriteSlotRecord : SpriteSlotSaved {
    SceneImagePtr image;
    std::unique_ptr<SceneSprite> sprite;
    EffectSlot effect;
};

// A slot's tone on its picture: 1 grey, 2 sepia, 3 negative, 4 darkened;
// for sprites also 5 warm, 6 cool and any larger value darkened.
void ApplySceneTone(ImageSurface* image, int tone, bool sprite);

class TgsScene : public TgsSceneQueries {
public:
    static constexpr int32_t kScreenWidth = 1024;
    static constexpr int32_t kScreenHeight = 576;
    static constexpr int kGroups = 3;
    static constexpr int kScreenSlots = 3;
    static constexpr int kWindows = 5;

    explicit TgsScene(const SceneDeps& deps);
    ~TgsScene() override;
    TgsScene(const TgsScene&) = delete;
    TgsScene& operator=(const TgsScene&) = delete;

    // The frame's reset: group priorities on both halves, scene-change byte 0.
    void Reset();
    // The canvases the frame's screen settled on (scene 0 and its next scene).
    void SetCanvases(Canvas* screen, Canvas* back) {
        deps_.screen = screen;
        deps_.back = back;
    }

    // The operations the scene owns, for the frame's router.
    TgsSceneOps& SceneOps();
    std::optional<TgsSpriteSlotView> GetSpriteSlot(int32_t index, int32_t scene, int32_t group) override;
    bool IsScreenEffectInUse(int32_t slot) override;
    int32_t RememberedBgmNumber() override { return bgmNumber; }

    // Frame state the commands set.
    SceneSettings settings;
    const std::vector<int32_t>* variantTable = nullptr;  // DATA/BG.TXT, ends at 0; null when absent
    bool tintSwitch = false;
    bool ruleMirror1 = false, ruleMirror2 = false;
    int32_t ruleNumber = -1;
    int32_t bgmNumber = 0;
    bool bgmLoops = true;  // the track was started looping
    uint8_t sceneChange = 0;

    // --- Backgrounds and sprites.
    BgSlotRecord& Bg(int scene) { return *bg_[SceneIndex(scene)]; }
    Layer* SceneLayer(int scene) const;
    Canvas* SceneCanvas(int scene) const { return SceneIndex(scene) == 0 ? deps_.screen : deps_.back; }
    bool LoadBgImage(int scene);
    int SetBgImage(const char* name, int scene);
    void SetBgColour(uint32_t colour, int scene);
    void SetBgColourValue(uint32_t colour, int scene);
    bool UnshareBgImage(int scene);
    int SetBgTone(int tone, bool mirror1, bool mirror2, bool letterbox, int scene);
    int SetBgFilter(int level, int scene);
    void SetBgOffset(int32_t x, int32_t y, int scene);
    void FreezeBg(bool on, int scene, bool withOverlay);
    int SetBgViewRect(int32_t x, int32_t y, int32_t w, int32_t h, int scene);
    int ApplyBgRot(int32_t angle, const char* zoomText, int32_t x, int32_t y, int scene);

    // The group's half on the scene; count and base priority through the outputs.
    SpriteSlotRecord** GetSpriteGroup(int group, int scene, int* count, uint32_t* base);
    SpriteSlotRecord* GetSpriteSlotRecord(int index, int scene, int group, int* count = nullptr,
                                          uint32_t* base = nullptr);
    SpriteSlotRecord* Partner(const SpriteSlotRecord* slot, int scene, int group, int index);
    int SetSpriteImage(int index, const char* name, int scene, int group, bool toFront);
    int LoadSpriteImage(int group, int index, int scene, bool toFront);
    bool UnshareSpriteImage(int scene, SpriteSlotRecord* slot, SpriteSlotRecord* partner);
    void ReleaseSpriteSlot(SpriteSlotRecord* slot, SpriteSlotRecord* partner);
    int SetSpriteTone(int index, int tone, bool mirror1, bool mirror2, int scene, int group);
    int SetSpriteFilter(int index, int level, int scene, int group);
    int PlaceSprite(int index, int place, bool outside, int scene, int group);
    int MoveSprite(int index, int32_t x, int32_t y, int scene, int group);
    int BringSpriteToFront(int index, int scene, int group, bool direct);
    int SendSpriteToBack(int index, int scene, int group, bool direct);
    void ClearSpriteSlot(SpriteSlotRecord* slot, SpriteSlotRecord* partner);
    void ClearSprites(int scene, int group);

    // --- Effects.
    bool IsSkipping();
    // 0 started; 1 unregistered keyword; 2 set-up refused.
    int StartNamedEffect(EffectSlot& slot, const char* keyword, void* target, std::initializer_list<ArgWord> args);
    // The same over a block of at least PaddedArgs::kWords words.
    int StartEffectWords(EffectSlot& slot, const char* keyword, void* target, const ArgWord* words);
    void KillEffectSlot(EffectSlot& slot);
    int WaitEffectSlot(EffectSlot& slot, bool skippable);
    void ClearBgEffects(int scene, bool stopAnime);
    int StopScreenEffect(int slot, bool atOnce);
    int CommandScreenEffect(int slot, int32_t b1, int32_t b2);
    int WaitScreenEffect(int slot, bool skippable);
    EffectSlot& ScreenSlot(int slot) { return screenSlots_[static_cast<size_t>(slot)]; }
    // The slot a background effect command starts in, emptied first: screen slot -n for n <= 0
    // (already checked against the slot count), else the given background slot.
    EffectSlot& FreedEffectSlot(int32_t n, EffectSlot& background);
    ScreenEffectRecord& ScreenRecord(int slot) { return screenRecords_[static_cast<size_t>(slot)]; }
    int Noise(int slot, int32_t a, int32_t b, int32_t c);
    int Quake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t n, int32_t endFactor, int32_t workImage,
              int32_t shakeCurrent, int32_t shakeNext, int scene, int32_t boost);
    int BgRaster(int scene, int variant, int32_t r2, int32_t r3, int32_t r4, int32_t n, int32_t r6, int32_t r7,
                 int32_t r8);
    int BgLoop(int scene, int32_t l1, int32_t l2, int32_t n);
    int BgCross(int32_t c0, int32_t n, int32_t c2, int32_t c3);
    int ParticleEffect(int slot, int kind, int32_t e2, int32_t e3, const char* text, int32_t f1, int32_t f2);
    int BgPanime(int scene, const char* path, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t n);
    int ApplyBgPanime(const char* path, int scene);
    int BgZoom(int scene, int32_t x, int32_t y, const char* zoomText, const char* easing, int32_t duration);
    int ApplyBgZoom(int32_t x, int32_t y, const char* zoomText, int scene);
    int BgRot(int scene, int32_t angle, const char* zoomText, int32_t x, int32_t y, const char* easing,
              int32_t duration);
    int BgAnime(const char* name, int32_t section, int32_t record, int scene);
    int WaitBgAnime(int scene, bool skippable);
    int SyncBgAnime(int scene);
    int ApplyBgBlur(int scene, int32_t x, int32_t y, double zoom, double angle);
    int ApplyBgBlurText(int scene, int32_t x, int32_t y, const char* zoomText, const char* angleText);
    // The script's words pass through as given: texts as pointers, numbers as values.
    int BgBlur(int scene, int32_t x, int32_t y, const std::vector<TgsOpValue>& words, bool keep, bool wait,
               bool skippable);
    int BgBlurPath(int scene, const char* points, const std::vector<TgsOpValue>& words, bool keep, bool wait,
                   bool skippable);
    int LayerParts(const char* table, int32_t priority, int scene, int32_t n, int32_t p4, int32_t p5, int32_t p6);
    int ControlBgAnime(int scene, int code, int32_t b, int32_t c);
    void KillBgSecondEffect(int scene) { KillEffectSlot(Bg(scene).secondEffect); }
    int WaitBgSecondEffect(int scene, bool skippable) { return WaitEffectSlot(Bg(scene).secondEffect, skippable); }

    // --- Transitions.
    int StartNamedTransition(Canvas* canvas, const char* keyword, int type, bool apply,
                             std::initializer_list<ArgWord> args);
    void OnTransitionStarted();
    void CompleteSceneChange();
    void FinishTransition();
    int WaitTransition(bool skippable);
    int LoadRuleImage(int32_t number);
    int Cross(int32_t time);
    int Rule(int32_t number, int32_t time, int32_t softEdge);
    int Trans(int32_t t0, int32_t time, int32_t preExchange);
    int IndexedTransition(int32_t index, int32_t time, int32_t i1, int32_t i2, int32_t i3);
    int Scroll(int32_t time, int32_t s1, int32_t s2, int32_t s3);
    int Ripple(int32_t time, int32_t r1, int32_t r2, int32_t r3, int32_t r4, int32_t r5, int32_t r6);
    int ScreenQuake(int32_t swing, int32_t amplitudeX, int32_t amplitudeY, int32_t duration, int32_t endFactor,
                    int32_t fillBorders, bool typeFlag, bool boost);
    int RunTransitionAndWait(TransitionObject* transition, Canvas* canvas, int type, int skipFlags);
    int CrossAndWait(int32_t time, int type, int skipFlags, Canvas* canvas = nullptr);
    // The screen's scene faded in from black over time ms (a loaded game's
    // first picture): 0; 2 nothing to fade (no next scene, layer or cross);
    // -1 the game is ending.
    int FadeInScreen(int32_t time);
    int FlashToColour(int32_t time, uint32_t colour);
    int ChangeBgThroughColour(const char* name, int32_t time, uint32_t colour);
    void SwapBgSlots();
    void SwapSpriteGroups();
    void CopySpriteSlot(Layer* layer, SpriteSlotRecord* from, SpriteSlotRecord* to);
    void CopySceneToBack();
    bool TransitionRunning() const { return transitionRunning_ != 0; }
    const ScreenQuakeRecord& QuakeRecord() const { return quake_; }
    ImageSurface& RuleSurface() { return rule_; }

    // --- Sound.
    int PickSeChannel(const char* name, int32_t number, bool streamed);
    int PlaySe(const char* name, int32_t number, bool streamed, bool loop);
    int StopSe(int32_t number);
    void StopAllSe();
    int FadeInSe(const char* name, int32_t time, int32_t number, bool streamed);
    int FadeOutSe(int32_t time, int32_t number);
    int WaitSeFade(int32_t number, bool skippable, bool stopOnSkip, bool optionSkip);
    int WaitSeEnd(int32_t number, bool skippable, bool optionSkip);
    int WaitBgmFade(bool skippable);
    int WaitBgmEnd(bool skippable);
    int PlayVoiceCommand(const char* name, bool loop);
    uint8_t LoopMarker(int channel) const { return loopMarkers_[static_cast<size_t>(channel)]; }
    const std::string& SoundRecordName(int channel) const { return soundNames_[static_cast<size_t>(channel)]; }

    // --- Saved games: the scene's state beyond its slot records.
    int32_t SeRotor() const { return seRotor_; }
    void SetSeRotor(int32_t rotor) { seRotor_ = rotor; }
    void SetQuakeRecord(const ScreenQuakeRecord& quake) { quake_ = quake; }
    uint8_t SoundStreamed(int channel) const { return soundStreamed_[static_cast<size_t>(channel)]; }
    // A looping channel's remembered name (empty: not looping) and streamed byte.
    void SetSoundLoop(int channel, const std::string& name, uint8_t streamed) {
        soundNames_[static_cast<size_t>(channel)] = name;
        loopMarkers_[static_cast<size_t>(channel)] = name.empty() ? 0 : 1;
        soundStreamed_[static_cast<size_t>(channel)] = name.empty() ? 0 : streamed;
    }

    // --- Sprite and window effects.
    int SpCfade(int index, const char* name, int place, int32_t time, bool toFront, int scene, int group);
    int SpPanime(int index, const char* path, int32_t p2, int scene, int group, bool loop);
    int ApplySpPanime(int index, const char* path, int scene, int group);
    int SpChange(int index, const char* name, const char* path, int32_t c3, int32_t c4, bool toFront, int sizeMode,
                 int scene, int group);
    int SpPartsFromTable(int index, int32_t number, int scene, int group, bool keep);
    int WaitSpriteEffect(int index, bool skippable, int scene, int group);
    int StopSpriteEffect(int index, int scene, int group, bool atOnce);
    int WindowPanime(const char* path, int32_t p1, int window);
    int ApplyWindowPanime(const char* path, int window);
    int WaitWindowMotion(int window, bool skippable);
    void KillWindowMotion(int window);

private:
    class Operations;
    std::unique_ptr<Operations> operations_;
    static int SceneIndex(int scene) { return scene != 0 ? 1 : 0; }
    static void ResetSpriteRecord(SpriteSlotRecord* slot);
    void FreeBgImage(int scene);
    void Reprioritise(SpriteSlotRecord* slot, uint32_t priority, int scene);
    bool SkipRequestForWait();
    void RecordScreen(int slot, int kind, std::initializer_list<int32_t> args, const char* text = nullptr);
    void SetPathPriorities(int group);
    void RememberLoop(int channel, const char* name, bool streamed);
    bool SoundSkipRequested(bool optionSkip);
    int WindowIndex(int window);

    SceneDeps deps_;
    BgSlotRecord bgRecords_[2];
    std::array<BgSlotRecord*, 2> bg_{};
    // Records per group: both halves in one fixed array; the pointer arrays
    // hold the scene-0 half first and are exchanged half for half.
    SpriteSlotRecord group0_[10];
    SpriteSlotRecord group1_[6];
    SpriteSlotRecord group2_[6];
    std::array<SpriteSlotRecord*, 10> groupPtr0_{};
    std::array<SpriteSlotRecord*, 6> groupPtr1_{};
    std::array<SpriteSlotRecord*, 6> groupPtr2_{};
    std::array<EffectSlot, kScreenSlots> screenSlots_{};
    std::array<ScreenEffectRecord, kScreenSlots> screenRecords_{};
    std::array<std::array<EffectSlot, 2>, kWindows> windowSlots_{};
    ScreenQuakeRecord quake_;
    uint8_t transitionRunning_ = 0;
    ImageSurface rule_;
    int32_t seRotor_ = 0;
    std::array<uint8_t, 12> loopMarkers_{};
    std::array<std::string, 12> soundNames_{};
    std::array<uint8_t, 12> soundStreamed_{};
};

// Routes the operations the scene owns to it and makes it answer the scene queries.
void RouteSceneOps(TgsFrameOpsRouter& router, TgsScene& scene);

}  // namespace pmk
