/*
 * Distorts a layer's background row by row into the layer's work image, in two forms: one shifts
 * rows sideways along a sine wave, the other displaces them down and across by a table of summed
 * waves. Prepare does the checks and reads the words both share, then each SetupV takes the work
 * image and joins the timer list. Update walks through rising, holding, end requested and falling,
 * and passes Render a strength to match. CommandV only changes the state; the next Update starts
 * the fall.
 */
#include "effects/background/BgWaveEffect.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/ArgCursor.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"

namespace pmk {

namespace {
// A turn has 512 steps, so going back 128, a quarter turn, makes a sine of the cosine. The mask
// also handles wrapping below zero: index 0 reads entry 384.
int32_t SineOfIndex(uint32_t index) { return gTrigTables->cosine[(index - 128) & 511]; }
}  // namespace

int BgWaveEffect::Prepare(TimerTaskList* list, void* target, const ArgWord* args, bool* tooSmall) {
    *tooSmall = false;
    auto* canvas = static_cast<Canvas*>(target);
    layer_ = canvas ? canvas->GetLayer() : nullptr;
    if (list == nullptr || layer_ == nullptr || args == nullptr) return 2;
    ImageBase* background = nullptr;
    layer_->GetBackground(&background, nullptr, nullptr, nullptr, nullptr, nullptr);
    background_ = background;
    if (background_ == nullptr || layer_->GetTarget() == nullptr) return 2;
    // A work image that exists already is refused, not shared, because these effects paint over it
    // and release it at their end.
    if (layer_->GetWorkImage() != nullptr) return 3;
    const int32_t w = layer_->GetTarget()->GetWidth(), h = layer_->GetTarget()->GetHeight();
    if (background_->GetWidth() < w || background_->GetHeight() < h || ImageDepth(background_) != 32 ||
        layer_->GetTarget()->GetBitsPerPixel() != 32) {
        *tooSmall = true;
        return 5;
    }
    window_ = ComputeLayerWindow(layer_, background_, w, h);
    // Words 3 to 6 mean the same for both effects; words 0 to 2 and 7 are read by each SetupV.
    hold_ = static_cast<uint32_t>(ArgInt(args, 3));
    rise_ = static_cast<uint32_t>(ArgInt(args, 4));
    fall_ = static_cast<uint32_t>(ArgInt(args, 5));
    fill_ = ArgInt(args, 6) != 0;
    return 0;
}

// Needed when fill_ is off: Render then leaves uncovered pixels as they are, and this gives them a
// picture to start from.
void BgWaveEffect::CopyWindow() {
    const Rect source{window_.x, window_.y, window_.x + window_.width, window_.y + window_.height};
    work_->Blt(background_, 0, 0, &source, 0);
}

void BgWaveEffect::FreeOnRefusal() {
    ReleaseLayerWorkImage(layer_);
    work_ = nullptr;
}

void BgWaveEffect::Finish() {
    ReleaseOwnLayerWorkImage(layer_, serial_);
    work_ = nullptr;
}

int BgWaveEffect::CommandV(const ArgWord*) {
    // A second request must not set the state again, or the fall would start over from its full
    // strength.
    if (state_ == kEndRequested || state_ == kFalling) return 1;
    state_ = kEndRequested;
    return 0;
}

// ---- bg_rast ----

EffectObject* BgRastEffect::Create(int32_t) { return new (std::nothrow) BgRastEffect; }

int BgRastEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    if (gTrigTables == nullptr) return 1;
    bool tooSmall = false;
    if (const int code = Prepare(list, target, args, &tooSmall); code != 0) return code;
    // Both divide: a zero would leave the wave undefined.
    if (ArgInt(args, 1) == 0 || ArgInt(args, 2) == 0) return 1;
    if (layer_->PrepareWorkImage(false) != 0) return 4;
    work_ = layer_->GetWorkImage();
    serial_ = layer_->PictureSerial();
    amplitude_ = ArgInt(args, 0);
    wavelength_ = ArgInt(args, 1);
    period_ = static_cast<uint32_t>(ArgInt(args, 2));
    state_ = kRising;
    started_ = false;
    lastPhase_ = -1;
    if (!fill_) CopyWindow();
    if (list->Add(this, 0, 0, 0) != 0) {
        FreeOnRefusal();
        return 6;
    }
    if (ArgInt(args, 7) != 0) RaisePriority();
    return 0;
}

int BgRastEffect::CommandV(const ArgWord* args) {
    // An end during the rise falls from the strength last drawn, so the wave does not jump to full
    // height first. This has to come before the base call changes state_.
    if (state_ == kRising) amplitude_ = lastAmplitude_;
    return BgWaveEffect::CommandV(args);
}

int BgRastEffect::Update(uint32_t now) {
    if (LayerPicturesReplaced(layer_, serial_)) {
        work_ = nullptr;
        return 1;
    }
    if (!started_) {
        started_ = true;
        startTick_ = now;
    }
    const uint32_t t = now - startTick_;
    int32_t strength = amplitude_;
    // The tests run in this order so that one update can pass through several states, for example
    // when rise_ or fall_ is 0. Neither then divides by zero, because t < rise_ and u < fall_
    // guard the divisions.
    if (state_ == kRising) {
        if (t < rise_)
            strength = static_cast<int32_t>(static_cast<uint64_t>(static_cast<uint32_t>(amplitude_)) * t / rise_);
        else
            state_ = kHolding;
    }
    // A hold_ of 0 keeps the wave going until CommandV. t cannot be below rise_ in this state, so
    // the subtraction does not wrap.
    if (state_ == kHolding && hold_ != 0 && t - rise_ >= hold_) state_ = kEndRequested;
    if (state_ == kEndRequested) {
        state_ = kFalling;
        fallStart_ = t;
    }
    if (state_ == kFalling) {
        const uint32_t u = t - fallStart_;
        if (u >= fall_) {
            Finish();
            return 1;
        }
        // Amplitude 40 with fall_ 800 has come down to 30 at u 200.
        strength = amplitude_ - static_cast<int32_t>(static_cast<int64_t>(amplitude_) * u / fall_);
    }
    // The phase is the share of the period in 512 steps: t 500 of 2000 gives 128.
    Render(static_cast<uint32_t>(static_cast<uint64_t>(t % period_) * 512 / period_), strength);
    return 0;
}

void BgRastEffect::Render(uint32_t phase, int32_t amplitude) {
    if (static_cast<int32_t>(phase) == lastPhase_ && amplitude == lastAmplitude_) return;
    lastPhase_ = static_cast<int32_t>(phase);
    lastAmplitude_ = amplitude;
    const int32_t w = window_.width;
    // Unsigned: r x step would overflow 32 signed bits on tall layers with short waves.
    const uint32_t step = 33554432u / static_cast<uint32_t>(wavelength_);
    const uint32_t colour = layer_->GetBackgroundPixel();
    for (int32_t r = 0; r < window_.height; ++r) {
        // Phase and step carry 16 fraction bits, and 33554432 is 512 times 65536, one full turn.
        // Wavelength 64 gives 8 table steps a row, so row 16 is a quarter turn on. Overflow past
        // 32 bits drops whole turns only.
        const uint32_t index = ((phase << 16) + static_cast<uint32_t>(r) * step) >> 16;
        const auto s = static_cast<int32_t>((static_cast<int64_t>(amplitude) * SineOfIndex(index)) >> 16);
        const uint32_t* src = PixelRow(background_, window_.y + r) + window_.x;
        uint32_t* dst = PixelRow(work_, r);
        // Capped at the row width, so the copy length below cannot go negative; at the cap nothing
        // is copied.
        const auto shift = static_cast<int32_t>(std::min<int64_t>(s < 0 ? -static_cast<int64_t>(s) : s, w));
        if (s < 0) {
            std::memmove(dst, src + shift, static_cast<size_t>(w - shift) * 4);
            if (fill_) std::fill(dst + (w - shift), dst + w, colour);
        } else if (s > 0) {
            std::memmove(dst + shift, src, static_cast<size_t>(w - shift) * 4);
            if (fill_) std::fill(dst, dst + shift, colour);
        } else {
            std::memcpy(dst, src, static_cast<size_t>(w) * 4);
        }
    }
    layer_->InvalidateAll();
}

// ---- bg_haze ----

int BuildHazeTable(const char* text, int32_t length, std::vector<int32_t>* table) {
    if (text == nullptr) return 1;
    if (length <= 0) return 3;
    int groups = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        // These lead bytes take the next byte with them, so a second byte is not counted as a
        // parenthesis.
        if ((*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC)) {
            // A lead byte at the very end stops the count before the pointer steps past the
            // terminator.
            if (p[1] == 0) break;
            ++p;
        } else if (*p == '(') {
            ++groups;
        }
    }
    if (groups == 0) return 2;
    std::vector<int64_t> sums;
    try {
        sums.assign(static_cast<size_t>(length), 0);
        table->assign(static_cast<size_t>(length), 0);
    } catch (const std::bad_alloc&) {
        return 4;
    }
    ArgCursor cursor(text);
    for (int g = 0; g < groups; ++g) {
        // Cleared for each group, so no number carries over from the one before.
        int32_t f = 0, phase = 0, a = 0;
        cursor.SkipSeparators();
        cursor.ReadInteger(&f);
        cursor.SkipSeparators();
        cursor.ReadInteger(&phase);
        cursor.SkipSeparators();
        cursor.ReadInteger(&a);
        for (int32_t j = 0; j < length; ++j) {
            // The table spans one turn and f multiplies it, so a whole number of waves fits and
            // the table's ends join when Render wraps. With length 256 and f 2, entry 64 has base
            // 128 and reads index 256 plus the phase.
            const auto base = static_cast<uint32_t>(static_cast<int64_t>(j) * 512 / length);
            const uint32_t index = (base * static_cast<uint32_t>(f) + static_cast<uint32_t>(phase)) & 511;
            sums[static_cast<size_t>(j)] += static_cast<int64_t>(gTrigTables->cosine[index]) * a;
        }
    }
    // The sum is averaged before the 16 fraction bits are dropped: a cosine value of 65536 with a
    // of 10 and 20 gives 15. groups cannot be 0 here.
    for (int32_t j = 0; j < length; ++j)
        (*table)[static_cast<size_t>(j)] = static_cast<int32_t>((sums[static_cast<size_t>(j)] / groups) >> 16);
    return 0;
}

EffectObject* BgHazeEffect::Create(int32_t) { return new (std::nothrow) BgHazeEffect; }

int BgHazeEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    if (gTrigTables == nullptr) return 1;
    bool tooSmall = false;
    if (const int code = Prepare(list, target, args, &tooSmall); code != 0) return code;
    if (ArgInt(args, 1) <= 0) return 1;  // the table length divides
    // Built before the work image is taken, so a refused text leaves nothing to release.
    if (BuildHazeTable(ArgText(args, 0), ArgInt(args, 1), &table_) != 0) return 6;
    if (layer_->PrepareWorkImage(false) != 0) return 4;
    work_ = layer_->GetWorkImage();
    serial_ = layer_->PictureSerial();
    period_ = std::max<uint32_t>(static_cast<uint32_t>(ArgInt(args, 2)), 1);
    state_ = kRising;
    started_ = false;
    lastPosition_ = -1;
    fallLevel_ = 512;
    if (!fill_) CopyWindow();
    if (list->Add(this, 0, 0, 0) != 0) {
        FreeOnRefusal();
        return 7;
    }
    if (ArgInt(args, 7) != 0) RaisePriority();
    return 0;
}

int BgHazeEffect::CommandV(const ArgWord* args) {
    // Both tests need the old state, so they come before the base call. A full wave falls from
    // 512, a rising one from the level last drawn.
    if (state_ == kHolding) fallLevel_ = 512;
    if (state_ == kRising) fallLevel_ = lastLevel_;
    return BgWaveEffect::CommandV(args);
}

int BgHazeEffect::Update(uint32_t now) {
    if (LayerPicturesReplaced(layer_, serial_)) {
        work_ = nullptr;
        return 1;
    }
    if (!started_) {
        started_ = true;
        startTick_ = now;
    }
    const uint32_t t = now - startTick_;
    // 512 stands for full strength, which Render divides out again with its shift by 9.
    uint32_t level = 512;
    if (state_ == kRising) {
        if (t < rise_)
            level = static_cast<uint32_t>(static_cast<uint64_t>(t) * 512 / rise_);
        else
            state_ = kHolding;
    }
    if (state_ == kHolding && hold_ != 0 && t - rise_ >= hold_) {
        state_ = kEndRequested;
        fallLevel_ = 512;
    }
    if (state_ == kEndRequested) {
        state_ = kFalling;
        fallStart_ = t;
    }
    if (state_ == kFalling) {
        const uint32_t u = t - fallStart_;
        if (u >= fall_) {
            Finish();
            return 1;
        }
        // Falling from 128 with fall_ 1000, the level is 96 at u 250.
        level = fallLevel_ - static_cast<uint32_t>(static_cast<uint64_t>(u) * fallLevel_ / fall_);
    }
    const auto length = static_cast<uint64_t>(table_.size());
    // The whole table passes once per period: t 1500 of 3000 in a table of 240 gives position 120.
    Render(static_cast<uint32_t>(static_cast<uint64_t>(t % period_) * length / period_), level);
    return 0;
}

void BgHazeEffect::Render(uint32_t position, uint32_t level) {
    if (static_cast<int32_t>(position) == lastPosition_ && level == lastLevel_) return;
    lastPosition_ = static_cast<int32_t>(position);
    lastLevel_ = level;
    const int32_t w = window_.width, h = window_.height;
    const uint32_t colour = layer_->GetBackgroundPixel();
    const size_t length = table_.size();
    for (int32_t r = 0; r < h; ++r) {
        // One value moves the row both ways: it is read from row r + d and from column x + d. As
        // position grows, the pattern climbs up the layer.
        int64_t d = table_[(position + static_cast<uint32_t>(r)) % length];
        if (level != 512) d = (d * level) >> 9;
        uint32_t* dst = PixelRow(work_, r);
        const int64_t sy = r + d;
        // Rows from outside the window are not read; without fill_ they keep what was drawn there
        // before.
        if (sy < 0 || sy >= h) {
            if (fill_) std::fill(dst, dst + w, colour);
            continue;
        }
        const uint32_t* src = PixelRow(background_, window_.y + static_cast<int32_t>(sy)) + window_.x;
        // Columns x whose source x + d lies inside the window.
        const auto from = static_cast<int32_t>(std::clamp<int64_t>(-d, 0, w));
        // For w 800, d 5 gives columns 0 to 795 and d -5 gives 5 to 800. Once d reaches the width
        // either way, from equals to and nothing is copied.
        const auto to = static_cast<int32_t>(std::clamp<int64_t>(w - d, 0, w));
        if (to > from) std::memmove(dst + from, src + from + d, static_cast<size_t>(to - from) * 4);
        if (fill_) {
            std::fill(dst, dst + from, colour);
            std::fill(dst + std::max(to, from), dst + w, colour);
        }
    }
    layer_->InvalidateAll();
}

}  // namespace pmk
