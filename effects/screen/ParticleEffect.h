#pragma once
// "paper", "light", "snow" and "rain": a fixed array of pieces falling (or,
// for light, rising) through the screen, each shown once in the current
// scene's layer and once in the next scene's, so the weather stays in place
// across a transition. A step every 80 ms; idle pieces are reborn by chance
// until the ending starts, after which the effect ends when the last piece
// has left the screen.
#include <cstdint>
#include <memory>
#include <vector>

#include "effects/base/EffectNames.h"
#include "resources/EffectObject.h"

namespace pmk {

class Canvas;
class Drawable;
class ImageSurface;

class ParticleEffect : public EffectObject {
public:
    enum Family : uint8_t { kPaper, kLight, kSnow, kRain };

    struct Particle {
        std::unique_ptr<Drawable> drawables[2];  // current scene's layer, next scene's
        int32_t kind = 0;
        int32_t frame = 0;
        int32_t frameWidth = 0;
        int32_t height = 0;
        double drift = 0.0;
        double speed = 0.0;
        double driftChange = 0.0;
        double x = 0.0;
        double y = 0.0;
        uint16_t twinkle = 0;
        bool active = false;
    };

    ~ParticleEffect() override;

    int32_t GetTypeCode() const override { return kTypeScreenEffect; }
    uint8_t GetKind() const override { return kEffectScreen; }
    // One step of every piece; 1 once ending and every piece is idle.
    int Update(uint32_t now) override;
    // Removes every piece at once.
    void Finish() override;
    // {count, priority base, priority range, scatter, speed factor text,
    // show on the current scene, show on the next}: 0; 1 no generator, a
    // count <= 0, no list or target; 2 no next scene or layer; 3 an image
    // cannot be loaded; 4 no memory; 5 the list refused.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    // {0}: start the ending. Otherwise {_, show current, show next}. 0.
    int CommandV(const ArgWord* args) override;

    const std::vector<Particle>& Particles() const { return particles_; }
    bool Ending() const { return ending_; }

protected:
    explicit ParticleEffect(Family family);

private:
    double Draw01();
    void InitParticle(Particle& p, Canvas* canvas, int32_t k, uint32_t priority);
    void Respawn(Particle& p, bool scatter);
    // 1 when the piece is idle while ending.
    int Step(Particle& p, bool ending);
    void Place(Particle& p);
    void ApplyShown(Particle& p);
    void ShowFrame(Particle& p);

    Family family_;
    Canvas* canvas_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<Particle> particles_;
    std::vector<std::unique_ptr<ImageSurface>> images_;
    double speedFactor_ = 1.0;
    bool show_[2] = {true, true};  // by drawable index
    bool ending_ = false;
};

class PaperEffect : public ParticleEffect {
public:
    static EffectObject* Create(int32_t index);
    PaperEffect() : ParticleEffect(kPaper) {}
    const char* GetName() const override { return kPaperName; }
};

class LightEffect : public ParticleEffect {
public:
    static EffectObject* Create(int32_t index);
    LightEffect() : ParticleEffect(kLight) {}
    const char* GetName() const override { return kLightName; }
};

class SnowEffect : public ParticleEffect {
public:
    static EffectObject* Create(int32_t index);
    SnowEffect() : ParticleEffect(kSnow) {}
    const char* GetName() const override { return kSnowName; }
};

class RainEffect : public ParticleEffect {
public:
    static EffectObject* Create(int32_t index);
    RainEffect() : ParticleEffect(kRain) {}
    const char* GetName() const override { return kRainName; }
};

}  // namespace pmk
