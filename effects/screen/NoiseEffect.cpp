/*
 * Covers the current scene and the next one with random grain cut from a noise image. SetupV loads
 * the noise, makes one frame the size of the canvas image and hangs two sprites on it, one in each
 * scene's draw list. Each Update refills that shared frame, so both scenes show the same grain.
 * CommandV and Finish change only visibility; the frame is still refilled while the sprites are
 * hidden.
 */
#include "effects/screen/NoiseEffect.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "effects/base/SubtractiveRandom.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/ImageSurface.h"

namespace pmk {

namespace {
constexpr char kNoiseImage[] = "SYS\\NOISE.OZG";
}  // namespace

EffectObject* NoiseEffect::Create(int32_t) { return new (std::nothrow) NoiseEffect; }

NoiseEffect::NoiseEffect() = default;

NoiseEffect::~NoiseEffect() {
    // The sprites go before the frame, because SetImage was handed a raw pointer to it.
    for (auto& sprite : sprites_) sprite.reset();
    frame_.reset();
    noise_.reset();
}

int NoiseEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    canvas_ = static_cast<Canvas*>(target);
    if (gScreenEffectRandom == nullptr || list == nullptr || canvas_ == nullptr || args == nullptr) return 1;
    Canvas* next = canvas_->GetNextScene();
    if (canvas_->GetLayer() == nullptr || next == nullptr || next->GetLayer() == nullptr) return 2;
    // Refresh copies whole 32-bit pixels and divides by the noise width and area, so it relies on
    // the depth and size tests below.
    noise_.reset(new (std::nothrow) ImageSurface);
    if (!noise_) return 5;
    // An empty image would leave nothing to take the grain from.
    if (noise_->LoadImage(kNoiseImage, nullptr, 0, 0) != 0 || noise_->GetBitsPerPixel() != 32 ||
        noise_->GetWidth() <= 0 || noise_->GetHeight() <= 0)
        return 3;
    frame_.reset(new (std::nothrow) ImageSurface);
    if (!frame_ || frame_->Create(canvas_->GetImage()->GetWidth(), canvas_->GetImage()->GetHeight(), 32, 0) != 0)
        return 4;
    show_[0] = ArgInt(args, 2) != 0;
    show_[1] = ArgInt(args, 3) != 0;
    Layer* layers[2] = {canvas_->GetLayer(), next->GetLayer()};
    const auto priority = static_cast<uint32_t>(ArgInt(args, 1));
    for (int i = 0; i < 2; ++i) {
        sprites_[i].reset(new (std::nothrow) Sprite);
        if (!sprites_[i] || sprites_[i]->SetImage(frame_.get(), nullptr, 0, 0) != 0) return 5;
        sprites_[i]->SetAlpha(static_cast<uint8_t>(ArgInt(args, 0)));
        if (layers[i]->GetDrawList()->Insert(sprites_[i].get(), priority, 0) != 0) return 5;
        sprites_[i]->SetVisible(show_[i] ? 1 : 0);
    }
    Refresh();
    if (list->Add(this, 100, 100, 0) != 0) return 5;
    return 0;
}

int NoiseEffect::CommandV(const ArgWord* args) {
    if (args == nullptr || !sprites_[0]) return 0;
    // A finished transition may have exchanged the scenes.
    const bool inPlace = canvas_->GetLayer()->GetDrawList()->Find(sprites_[0].get()) != nullptr;
    const bool values[2] = {ArgInt(args, 0) != 0, ArgInt(args, 1) != 0};
    for (int i = 0; i < 2; ++i) {
        // Sprite 0 belongs to the layer that was current at setup. After an exchange the arguments
        // {1, 0} must reach sprite 1, so show_[0] takes values[1] = 0 and show_[1] takes values[0]
        // = 1.
        show_[i] = values[inPlace ? i : 1 - i];
        sprites_[i]->SetVisible(show_[i] ? 1 : 0);
    }
    return 0;
}

int NoiseEffect::Update(uint32_t) {
    Refresh();
    return 0;
}

// Treats the noise as one row-major sequence of n pixels that wraps at its end, and lays it over
// the frame from a random start. With 4 x 2 noise (n = 8), a start of 6 and a frame 5 wide, the
// first row takes pixels 6 and 7, then 0 to 2, and the second row goes on at 3.
void NoiseEffect::Refresh() {
    if (!noise_ || !frame_) return;
    const int32_t nw = noise_->GetWidth();
    const uint32_t n = static_cast<uint32_t>(nw) * static_cast<uint32_t>(noise_->GetHeight());
    uint32_t at = gScreenEffectRandom->Next() % n;
    const int32_t fw = frame_->GetWidth();
    for (int32_t y = 0; y < frame_->GetHeight(); ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(frame_->GetRowPointer(y));
        for (int32_t x = 0; x < fw;) {
            // The run left in the current noise row, then on to the next pixel of the sequence.
            const auto row = static_cast<int32_t>(at / static_cast<uint32_t>(nw));
            const auto col = static_cast<int32_t>(at % static_cast<uint32_t>(nw));
            const int32_t run = std::min(nw - col, fw - x);
            std::memcpy(dst + x, reinterpret_cast<const uint32_t*>(noise_->GetRowPointer(row)) + col,
                        static_cast<size_t>(run) * 4);
            x += run;
            at = (at + static_cast<uint32_t>(run)) % n;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (show_[i] && sprites_[i]) sprites_[i]->SetDirty(true);
    }
}

void NoiseEffect::Finish() {
    for (int i = 0; i < 2; ++i) {
        if (show_[i] && sprites_[i]) sprites_[i]->SetVisible(0);
    }
}

}  // namespace pmk
