/*
 * Moves paper, lights, snow or rain over the current scene and the next. SetupV loads the family's
 * images and gives each particle two drawables, one in each scene's draw list, which share its
 * position. Update advances the particles a step at a time: waiting ones enter at random, and
 * those that leave at the far edge come in again at the opposite one. CommandV either changes
 * which scenes show them or starts the ending, in which particles that leave stay away until
 * Update returns 1.
 */
#include "effects/screen/ParticleEffect.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "display/scene/RectItem.h"
#include "display/scene/Sprite.h"
#include "effects/base/EffectArgs.h"
#include "effects/base/SubtractiveRandom.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/ImageSurface.h"

namespace pmk {

namespace {

// What sets one particle family apart. The divisor is one less than the number of kinds, so
// priorities spread over the whole range: with 8 kinds and a range of 70, kind 3 gets base + 30
// and kind 7 base + 70.
struct FamilyConstants {
    const char* imagePattern;  // null: drawn as bars
    int32_t images;            // also the number of kinds, except rain
    uint32_t kinds;
    uint32_t priorityDivisor;
    int32_t frames;  // 0: the whole image
    double rebirth;
    double driftStep;  // per-step change scale; 0: no drift
    double driftLimit;
    double changeLimit;
    bool rises;
};

// family_ is the index, so the rows must stay in the order of the Family values. Rain's null
// pattern is never formatted, because its image count of 0 skips the loading loop.
constexpr FamilyConstants kFamilies[] = {
    {"SYS\\PAPER_%d.OZG", 8, 8, 7, 24, 0.1, 0.6, 3.0, 0.5, false},
    {"SYS\\GR_LT%d.OZG", 3, 3, 2, 5, 0.1, 0.6, 5.0, 0.5, true},
    {"SYS\\SNOW_%d.OZG", 5, 5, 4, 0, 0.002, 0.3, 1.5, 0.2, false},
    {nullptr, 0, 6, 5, 0, 0.002, 0.0, 0.0, 0.0, false},
};

constexpr uint32_t kRainRgb = 0xA0AAEB;
// Speeds, drifts and rebirth chances are all per step, so another interval changes how fast
// everything moves.
constexpr uint32_t kStep = 80;

}  // namespace

EffectObject* PaperEffect::Create(int32_t) { return new (std::nothrow) PaperEffect; }
EffectObject* LightEffect::Create(int32_t) { return new (std::nothrow) LightEffect; }
EffectObject* SnowEffect::Create(int32_t) { return new (std::nothrow) SnowEffect; }
EffectObject* RainEffect::Create(int32_t) { return new (std::nothrow) RainEffect; }

ParticleEffect::ParticleEffect(Family family) : family_(family) {}

ParticleEffect::~ParticleEffect() {
    particles_.clear();  // the drawables leave their lists before the images go
    images_.clear();
}

// Gives a fraction from 0 to 1 as long as Next() stays within 0 to 1e9.
double ParticleEffect::Draw01() { return gScreenEffectRandom->Next() * 1e-9; }

// Arguments: {count, base priority, priority range, scatter, speed factor as text, show on the
// current scene, show on the next}. Returns 0; 1 for a count of 0 or less or something missing; 2
// no next scene or layer; 3 an image not loaded or without width; 4 out of memory; 5 the list
// refused.
int ParticleEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    canvas_ = static_cast<Canvas*>(target);
    if (gScreenEffectRandom == nullptr || args == nullptr || ArgInt(args, 0) <= 0 || list == nullptr ||
        canvas_ == nullptr)
        return 1;
    Canvas* next = canvas_->GetNextScene();
    if (canvas_->GetLayer() == nullptr || next == nullptr || next->GetLayer() == nullptr) return 2;
    const FamilyConstants& c = kFamilies[family_];
    try {
        images_.clear();
        for (int32_t i = 0; i < c.images; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, c.imagePattern, i);
            auto image = std::make_unique<ImageSurface>();
            if (image->LoadImage(name, nullptr, 0, 0) != 0 || image->GetWidth() <= 0) return 3;
            images_.push_back(std::move(image));
        }
        width_ = canvas_->GetImage()->GetWidth();
        height_ = canvas_->GetImage()->GetHeight();
        const double speed = TextToDouble(ArgText(args, 4), 0.0);
        speedFactor_ = speed == 0.0 ? 1.0 : speed;
        show_[0] = ArgInt(args, 5) != 0;
        show_[1] = ArgInt(args, 6) != 0;
        const auto count = static_cast<size_t>(ArgInt(args, 0));
        const auto base = static_cast<uint32_t>(ArgInt(args, 1));
        const auto range = static_cast<uint32_t>(ArgInt(args, 2));
        const bool scatter = ArgInt(args, 3) != 0;
        particles_.clear();
        particles_.resize(count);
        for (Particle& p : particles_) {
            const auto k = static_cast<int32_t>(gScreenEffectRandom->Next() % c.kinds);
            InitParticle(p, canvas_, k, base + static_cast<uint32_t>(k) * range / c.priorityDivisor);
            if (scatter) Respawn(p, true);
        }
        ending_ = false;
        if (list->Add(this, kStep, kStep, 0) != 0) {
            particles_.clear();
            return 5;
        }
        // Without scatter only the first particle enters at once; the others wait for their
        // rebirth chance in Step. The count was checked above, so element 0 exists.
        if (!scatter) Respawn(particles_[0], false);
    } catch (const std::bad_alloc&) {
        particles_.clear();
        return 4;
    }
    return 0;
}

void ParticleEffect::InitParticle(Particle& p, Canvas* canvas, int32_t k, uint32_t priority) {
    const FamilyConstants& c = kFamilies[family_];
    Layer* layers[2] = {canvas->GetLayer(), canvas->GetNextScene()->GetLayer()};
    p.kind = k;
    for (int i = 0; i < 2; ++i) {
        if (family_ == kRain) {
            auto bar = std::make_unique<RectItem>();
            // Higher kinds are shorter, fainter and slower: kind 0 is 200 high with alpha 130,
            // kind 5 is 100 high with alpha 30.
            p.height = static_cast<int32_t>((1.0 - 0.1 * k) * 200.0);
            bar->Setup(1, p.height, static_cast<uint32_t>(130 - 20 * k) << 24 | kRainRgb, 0, 0);
            p.drawables[i] = std::move(bar);
        } else {
            ImageSurface* image = images_[static_cast<size_t>(k)].get();
            auto sprite = std::make_unique<Sprite>();
            // The animation frames lie side by side in the image, so frame f starts at column f *
            // frameWidth.
            p.frameWidth = c.frames ? image->GetWidth() / c.frames : image->GetWidth();
            p.height = image->GetHeight();
            const Rect source{0, 0, p.frameWidth, p.height};
            sprite->SetImage(image, &source, 0, 0);
            p.drawables[i] = std::move(sprite);
        }
        // Both drawables are inserted hidden; Respawn shows them.
        layers[i]->GetDrawList()->Insert(p.drawables[i].get(), priority, 0);
        p.drawables[i]->SetVisible(0);
    }
    p.active = false;
    p.drift = 0.0;
    const auto draw = [] { return static_cast<double>(gScreenEffectRandom->Next()); };
    switch (family_) {
    case kPaper:
        // With a draw of 5e8, kind 0 falls 2 + 7.9 = 9.9 a step and kind 4 falls 2 + 4.3 + 3.2 +
        // 7.9 = 17.4.
        p.speed = 4e-9 * draw() + (k >= 4 ? 4.3 : 0.0) + 0.8 * k + 7.9;
        p.driftChange = Draw01();
        p.frame = static_cast<int32_t>(gScreenEffectRandom->Next() % 24);
        static_cast<Sprite*>(p.drawables[0].get())->SetSourceOffset(p.frame * p.frameWidth, 0);
        break;
    case kLight:
        p.drift = 0.8 * k + 2e-10 * draw() + 1.9;
        if (gScreenEffectRandom->Next() & 1) p.drift = -p.drift;
        p.speed = 0.8 * k + 2e-9 * draw() + 1.9;
        p.driftChange = Draw01();
        p.frame = static_cast<int32_t>(gScreenEffectRandom->Next() % 5);
        static_cast<Sprite*>(p.drawables[0].get())->SetSourceOffset(p.frame * p.frameWidth, 0);
        break;
    case kSnow:
        p.speed = 6e-10 * draw() + 2.4 * k + 5.7;
        p.driftChange = Draw01();
        break;
    case kRain:
        p.speed = 225.0 - 30.0 * k + 1.5e-8 * draw();
        break;
    }
}

void ParticleEffect::Respawn(Particle& p, bool scatter) {
    const bool rises = kFamilies[family_].rises;
    p.x = width_ * Draw01();
    p.y = rises ? height_ : -p.height;
    // Moves the start inwards from the entry edge by up to a screen height: falling, with height
    // 20, a screen of 480 and a draw of 0.5, y becomes -20 + 240 = 220.
    if (scatter) p.y += (rises ? -1.0 : 1.0) * Draw01() * height_;
    // Must precede ApplyShown, which hides inactive particles.
    p.active = true;
    Place(p);
    ApplyShown(p);
    if (family_ == kPaper || family_ == kLight) {
        p.frame = static_cast<int32_t>(gScreenEffectRandom->Next() % (family_ == kPaper ? 24 : 5));
        ShowFrame(p);
    }
    if (family_ == kLight) p.twinkle = static_cast<uint16_t>(gScreenEffectRandom->Next() % 510);
}

void ParticleEffect::Place(Particle& p) {
    // Far off screen is as good as anywhere off it: a wild speed factor must
    // not carry a position to where the drawables' bounds overflow.
    constexpr double kFar = 1 << 24;
    const int32_t x = SaturateToInt32(std::clamp(p.x, -kFar, kFar));
    const int32_t y = SaturateToInt32(std::clamp(p.y, -kFar, kFar));
    for (auto& d : p.drawables) d->SetPosition(x, y);
}

void ParticleEffect::ApplyShown(Particle& p) {
    for (int i = 0; i < 2; ++i) p.drawables[i]->SetVisible(p.active && show_[i] ? 1 : 0);
}

// Only for paper and light: the cast needs sprites, and rain's drawables are RectItems.
void ParticleEffect::ShowFrame(Particle& p) {
    for (auto& d : p.drawables) static_cast<Sprite*>(d.get())->SetSourceOffset(p.frame * p.frameWidth, 0);
}

// Advances one particle and returns 1 only while ending, once the particle is inactive.
int ParticleEffect::Step(Particle& p, bool ending) {
    const FamilyConstants& c = kFamilies[family_];
    if (!p.active) {
        if (ending) return 1;
        if (Draw01() < c.rebirth) Respawn(p, false);
        return 0;
    }
    p.x += speedFactor_ * p.drift;
    const double d = std::max(speedFactor_ * p.speed, 1.0);  // at least a pixel a step
    p.y += c.rises ? -d : d;
    if (c.driftStep != 0.0) {
        // The drift is a sideways speed and driftChange its own random walk, so the path sways
        // instead of shaking. The clamps keep both from growing without bound.
        p.drift += p.driftChange;
        p.driftChange += (Draw01() - 0.5) * c.driftStep;
        p.drift = std::clamp(p.drift, -c.driftLimit, c.driftLimit);
        p.driftChange = std::clamp(p.driftChange, -c.changeLimit, c.changeLimit);
    }
    const bool left = c.rises ? p.y < -p.height : p.y >= height_;
    if (left) {
        if (ending) {
            p.active = false;
            ApplyShown(p);
        } else {
            p.x = width_ * Draw01();
            // Rain starts at a random height within one bar above the screen, so its fast bars do
            // not come in level with each other.
            p.y = family_ == kRain ? -(p.height * Draw01()) : (c.rises ? height_ : -p.height);
        }
    }
    Place(p);
    // While ending, particles only move on; their frame and alpha stay as they are.
    if (ending) return p.active ? 0 : 1;
    if (family_ == kPaper || family_ == kLight) {
        p.frame = (p.frame + 1) % (family_ == kPaper ? 24 : 5);
        ShowFrame(p);
    }
    if (family_ == kLight) {
        p.twinkle = static_cast<uint16_t>(p.twinkle + 32);
        // Steps of 32 from a random start pass 510 without landing on it.
        if (p.twinkle >= 510) p.twinkle = 0;
        // The alpha falls in two ramps per cycle: twinkle 32 gives 478 & 0xFF = 222, 224 gives 30,
        // 256 jumps back to 254, and 480 gives 30 again before the reset.
        const auto alpha = static_cast<uint8_t>((510 - p.twinkle) & 0xFF);
        for (auto& drawable : p.drawables) drawable->SetAlpha(alpha);
    }
    return 0;
}

int ParticleEffect::Update(uint32_t) {
    const bool ending = ending_;
    size_t idle = 0;
    for (Particle& p : particles_) idle += static_cast<size_t>(Step(p, ending));
    // With no particles left, as after Finish, an ending effect reports 1 at once.
    return ending && idle == particles_.size() ? 1 : 0;
}

void ParticleEffect::Finish() { particles_.clear(); }

int ParticleEffect::CommandV(const ArgWord* args) {
    if (args == nullptr) return 0;
    if (ArgInt(args, 0) == 0) {
        // Nothing is removed here: active particles finish their way and waiting ones no longer
        // enter. Only SetupV clears the flag.
        ending_ = true;
        return 0;
    }
    if (particles_.empty()) return 0;
    // A finished transition may have exchanged the scenes.
    const bool inPlace = canvas_->GetLayer()->GetDrawList()->Find(particles_[0].drawables[0].get()) != nullptr;
    const bool values[2] = {ArgInt(args, 1) != 0, ArgInt(args, 2) != 0};
    // After an exchange drawable 0 is in the next scene's layer and so takes the second flag.
    show_[0] = values[inPlace ? 0 : 1];
    show_[1] = values[inPlace ? 1 : 0];
    for (Particle& p : particles_) ApplyShown(p);
    return 0;
}

}  // namespace pmk
