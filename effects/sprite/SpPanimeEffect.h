#pragma once
// "sp_panime": moves one sprite along a motion text, segment by segment,
// with opacity, rotation and zoom following the keys, sway, easing, spline
// curves, draw-order and pivot records. However it ends (by itself, killed
// or at once) the sprite is left in the state of the last position key.
// The sprite-change and parts effects derive from it.
#include <cstdint>

#include "display/scene/Sprite.h"
#include "effects/motion/MotionPath.h"
#include "effects/motion/MotionPlayback.h"
#include "resources/EffectObject.h"

namespace pmk {

struct SubtractiveRandomState;

inline constexpr char kSpPanimeName[] = "sp_panime";

// The draw priorities "F" and "B" give a sprite; read when a path starts.
extern int32_t gPathFrontPriority;
extern int32_t gPathBackPriority;

class SpPanimeEffect : public EffectObject, private MotionPlayback::Records {
public:
    static EffectObject* Create(int32_t index);
    // The generator random segment times draw from; null keeps the time.
    static SubtractiveRandomState* random;

    int32_t GetTypeCode() const override { return kTypeSpriteEffect; }
    int Update(uint32_t now) override;
    void Finish() override { Stop(); }
    const char* GetName() const override { return kSpPanimeName; }
    uint8_t GetKind() const override { return kEffectSprite; }
    // {sprite, text, ms per segment, looping, boost}: 0 running; 1 no list or
    // no sprite; 2 the text did not parse, or it loops without a position
    // key; 3 the list refused; -1 duration 0, the end state applied at once.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // {0}: the path ends at its last record instead of looping; others 1.
    int CommandV(const ArgWord* args) override;
    // Nine outputs, each may be null: x, y, opacity, front/back mode, zoom
    // (float), angle in turns (float), final pivot x, y, transform active
    // (float). Without a position key only opacity (-1), mode and pivots.
    int QueryV(const ArgWord* args) override;

    // Puts the sprite in the state of the path's last key.
    virtual void Stop();
    // The segment from the playback's start key toward b at t.
    virtual void ApplySegment(const MotionKey& b, double t);

protected:
    void OnRecord(const MotionKey& record, uint32_t* duration) override;

    // The sprite, null once it has been destroyed.
    Sprite* Target() const { return static_cast<Sprite*>(target_.Get()); }

    MotionPath path_;
    MotionPlayback playback_;
    DrawableRef target_;
    bool transformActive_ = false;
    int32_t frontPriority_ = 0;
    int32_t backPriority_ = 0;
};

// {0, front priority, back priority}: sets the two path priorities.
// {1, sprite, text, out x, y, opacity, mode, zoom (float), angle (float),
// pivot x, pivot y}: puts the sprite in the text's end state at once; 1 for
// no sprite, else EvaluateMotionPath's refusal. The draw order is the
// caller's to change.
int SetSpritePathEnd(const ArgWord* args);
int SetSpritePathEndVa(ArgWord first, ...);

}  // namespace pmk
