#pragma once
// "staff": the scrolling credits. A layout script lists text and picture
// lines with their spacing, and group pictures that fade in, drift and fade
// out beside the roll; every line becomes a sprite in the target canvas's
// layer, and the roll scrolls them up over a set time or the length of its
// music, holds the last picture, fades everything out with the music and ends.
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "display/scene/Sprite.h"
#include "effects/base/EffectNames.h"
#include "graphics/ImageSurface.h"
#include "resources/EffectObject.h"

namespace pmk {

class GlyphFont;
class Layer;
class SoundManager;

// The music the roll plays; set when the script host registers "staff".
extern SoundManager* gStaffRollSoundManager;

struct StaffRollItem {
    ImageSurface image;
    Sprite sprite;  // destroyed first: it leaves its draw list before the picture goes
    int32_t baseY = 0;
};

struct StaffRollGroup {
    ImageSurface image;
    Sprite sprite;
    int32_t x0 = 0, y0 = 0;
    uint8_t alpha = 255;
    uint8_t state = 0;  // 0 waiting, 1 fading in, 2 shown, 3 fading out, 4 done
    int32_t x1 = 0, y1 = 0;
    int32_t length = 0;
    int32_t start = 0;
    int32_t end = -1;
    uint32_t fadeIn = 0, fadeOut = 0;
    uint32_t fadeInTick = 0, fadeOutTick = 0;
};

class StaffRollEffect : public EffectObject {
public:
    static EffectObject* Create(int32_t index);
    StaffRollEffect();
    ~StaffRollEffect() override;

    int32_t GetTypeCode() const override { return kTypeStaffRoll; }
    // 0 running or holding; -1 ended by itself.
    int Update(uint32_t now) override;
    void Finish() override {}
    const char* GetName() const override { return kStaffName; }
    uint8_t GetKind() const override { return kEffectStaffRoll; }
    // target: a Canvas. {layout file}: 0; 1 no list or target; 2 the layout
    // failed, has nothing to scroll for (no duration, no music), or the canvas
    // has no layer; 3 no line; 4 music named but no sound manager; 5 the list
    // refused.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // {0, factor}: time runs that many times faster (below 1 as 1). 0; -1 other commands.
    int CommandV(const ArgWord* args) override;
    // 0 not running, 1 running, 2 finished and holding.
    int QueryV(const ArgWord* args) override { return state_; }

    // 0; 1 no layer; 2 the file cannot be opened; 4 bad font face; 5 bad text;
    // 6 text picture failed; 7 bad picture name; 8 picture failed; 9 bad group
    // picture name; 10 group picture failed; 11 unknown keyword; -1 anything
    // else. On failure nothing of the roll remains.
    int LoadLayout(const char* fileName, Layer* layer);

    const std::deque<std::unique_ptr<StaffRollItem>>& Items() const { return items_; }
    const std::deque<std::unique_ptr<StaffRollGroup>>& Groups() const { return groups_; }
    int32_t Total() const { return total_; }
    uint32_t Duration() const { return duration_; }

private:
    int ReadLine(char* line, Layer* layer);
    void UpdateGroups(int32_t position, uint32_t elapsed);
    int End();
    void Clear();

    std::deque<std::unique_ptr<StaffRollItem>> items_;
    std::deque<std::unique_ptr<StaffRollGroup>> groups_;
    int32_t total_ = 0;
    std::string bgm_;
    uint32_t duration_ = 0;
    uint32_t hold_ = 0;
    uint32_t fade_ = 0;
    bool endFlag_ = true;
    uint8_t state_ = 0;
    bool started_ = false;
    uint32_t startTick_ = 0;
    uint32_t previousTick_ = 0;
    bool endPhase_ = false;
    bool bgmFadeStarted_ = false;
    bool bgmStarted_ = false;
    int32_t speed_ = 1;
    double pixelsPerMs_ = 0.0;
    TimerTaskList* list_ = nullptr;

    // What the layout reader carries from line to line.
    struct Layout {
        std::unique_ptr<GlyphFont> font;
        std::string face;
        int32_t size = 24;
        uint32_t colour = 0xFFFFFF;
        int32_t bold = 0;
        int32_t italic = 0;
        int32_t x = 0;
        int32_t alignment = 1;
        int32_t groupOffset = 0, groupEnd = -1, groupFadeIn = 800, groupFadeOut = 800, groupPriority = 1000;
        int32_t extra = 0;
        int32_t lastHeight = 0;
        int32_t cursor = 0;
        int commentDepth = 0;
    };
    std::unique_ptr<Layout> layout_;
};

}  // namespace pmk
