#pragma once
// "bg_anime": plays a frame animation on a layer. It owns a frame image
// shown as the layer's background and redraws it record by record from the
// image files a QadAnimationData lists; while one section plays, the files
// of the next are read on the preloader's thread, two banks deep. Records
// may mark a loop and jump back to it; scripts load, play, pause, resume,
// stop and break loops step by step, and query the position.
//
// The preloader's thread is the only other one: a bank is touched only
// after FilePreloader::WaitIdle, and queued only after that wait.
#include <cstdint>
#include <vector>

#include "graphics/ImageSurface.h"
#include "display/scene/Layer.h"
#include "resources/EffectObject.h"
#include "resources/FilePreloader.h"

namespace pmk {

class Layer;
class QadAnimationData;

inline constexpr char kBgAnimeName[] = "bg_anime";

// Whether late dispatches skip frames (on) or show every frame (off); one
// switch for every bg_anime effect.
extern bool gBgAnimeFrameSkip;

class BgAnimeEffect : public EffectObject {
public:
    // States (Query 0 reads ready as -1).
    static constexpr uint8_t kStopped = 0;
    static constexpr uint8_t kPlaying = 1;
    static constexpr uint8_t kPaused = 2;
    static constexpr uint8_t kReady = 255;

    static EffectObject* Create(int32_t index);
    ~BgAnimeEffect() override;

    int32_t GetTypeCode() const override { return kTypeAnimatedBackground; }
    int Update(uint32_t now) override;
    void Finish() override { Stop(); }
    const char* GetName() const override { return kBgAnimeName; }
    uint8_t GetKind() const override { return kEffectLayer; }
    // {data, folder, initial section (negative: none), starting record,
    // looping, play at once}: 0; 1 no list, layer, data or folder, or data
    // whose counts or indices do not hold together; 2 set up before, or no
    // frame image; 3 playing at once failed; 4 the list refused.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // 0 load {section, record}, 1 play, 2 pause, 3 resume, 4 stop, 5 break
    // the loop: 0 done; 1 never set up; 2 unknown; 3 not in this state;
    // 4 nothing to draw.
    int CommandV(const ArgWord* args) override;
    // 0 state, 1 inside a loop it will repeat, 2 section, 3 record, 4 the
    // next loop mark in the section, 5 the next section with a loop mark.
    int QueryV(const ArgWord* args) override;

    // Detaches the frame image from the layer and lets the preloader finish.
    void Stop();
    const ImageSurface& FrameImage() const { return frame_; }

private:
    int LoadSection(int32_t section, int bank);
    void AdvanceSection();
    // 0 a frame was drawn; -1 a control record was handled; 3 a bad code.
    int HandleEntry(int32_t record);
    // Handles records from the current one until a frame is drawn.
    int PlayFrom();
    int Skip(uint32_t now, uint32_t elapsed, uint32_t d);
    void Show();
    bool Valid(const QadAnimationData* data) const;
    // Ends the effect from Update with a code, the layer given back first.
    int EndWith(int code);

    LayerRef layer_;  // a layer destroyed under the effect ends it
    ImageSurface frame_;
    const QadAnimationData* data_ = nullptr;
    FilePreloader preloader_;
    uint32_t perBank_ = 0;
    std::vector<const char*> bankNames_[2];
    std::vector<int32_t> bankSlots_[2];
    int32_t bankSection_[2] = {-1, -1};
    uint8_t currentBank_ = 0;
    int32_t currentSection_ = 0;
    int32_t currentRecord_ = 0;
    int32_t loopMark_ = -1;
    uint8_t state_ = kStopped;
    bool breakRequest_ = false;
    bool looping_ = false;
    bool resync_ = true;
    uint32_t lastTick_ = 0;
};

// {on}: sets the frame-skip switch; 0.
int SetBgAnimeFrameSkip(const ArgWord* args);
int SetBgAnimeFrameSkipVa(ArgWord first, ...);

}  // namespace pmk
