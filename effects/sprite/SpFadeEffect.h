#pragma once
// "sp_fade": a standing fader with a fixed number of entries. Each command
// puts one sprite into an entry and fades it in or out, after a delay if
// asked, moving it with easing at the same time if asked. Idle between
// commands, it stays listed for the next one.
#include <cstdint>
#include <vector>

#include "display/scene/DrawableRef.h"
#include "effects/base/EffectNames.h"
#include "resources/EffectObject.h"

namespace pmk {

class SpFadeEffect : public EffectObject {
public:
    static EffectObject* Create(int32_t index);
    ~SpFadeEffect() override;

    int32_t GetTypeCode() const override { return kTypeSpriteEffect; }
    // While running, steps every entry; the end flag of the set-up ends the
    // effect once the last entry completes.
    int Update(uint32_t now) override;
    void Finish() override { FinishAll(); }
    const char* GetName() const override { return kSpFadeName; }
    uint8_t GetKind() const override { return kEffectSprite; }
    // {entry count (at least 1), end flag, boost}: 0 listed; 1 no list or no
    // entries; 3 the list refused; -1 no memory for the entries.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // {mode, index, sprite, time, delay, move, to x, to y, exponent}: mode <= 0
    // finishes every entry (0); 1 fades in, above 1 fades out: 0, or 1 for an
    // index out of range or no sprite.
    int CommandV(const ArgWord* args) override;
    // 1 while an entry is fading, else 0.
    int QueryV(const ArgWord* args) override { return running_ ? 1 : 0; }

    // time is a full swing from 0 to 255; a sprite part-way there takes its share of it.
    int SetEntry(uint32_t index, Drawable* sprite, bool fadeIn, uint32_t time, uint32_t delay, bool move, int32_t toX,
                 int32_t toY, double exponent);
    // Every entry to its end at once: opacity 255, fade-outs hidden, moves at their target.
    void FinishAll();
    bool Running() const { return running_; }
    // Between fades nothing moves until an entry is set.
    bool QuietUntil(uint32_t now, uint32_t* tick) const override {
        *tick = QuietForever(now);
        return !running_;
    }

private:
    struct Entry {
        DrawableRef sprite;  // empty: free, completed, or the sprite was destroyed
        uint8_t startAlpha = 0;
        uint8_t targetAlpha = 0;
        bool move = false;
        uint32_t duration = 0;
        uint32_t delay = 0;
        uint32_t startTick = 0;  // 0: not seen by Update yet
        int32_t fromX = 0, fromY = 0, toX = 0, toY = 0;
        double exponent = 0.0;
    };
    void SetRunning(bool running);

    std::vector<Entry> entries_;
    bool boostAllowed_ = false;
    bool running_ = false;
    bool endFlag_ = false;
};

// The easing of a moving sprite: u in [0, 1] shaped by the exponent
// (negative: eases out, positive: eases in, 0: linear).
double EaseProgress(double u, double exponent);

}  // namespace pmk
