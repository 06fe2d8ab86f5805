#pragma once
// "bg_rast" and "bg_haze": every row of a layer's background redrawn shifted,
// by a travelling sine (raster) or by a table of cosine sums (haze), under an
// envelope that rises, holds and falls.
#include <cstdint>
#include <vector>

#include "effects/background/LayerWindow.h"
#include "effects/base/EffectNames.h"
#include "resources/EffectObject.h"

namespace pmk {

class ImageBase;
class ImageSurface;
class Layer;

class BgWaveEffect : public EffectObject {
public:
    enum State : uint8_t { kRising = 0, kHolding = 1, kEndRequested = 2, kFalling = 3 };

    int32_t GetTypeCode() const override { return kTypeLayerEffect; }
    uint8_t GetKind() const override { return kEffectLayer; }
    void Finish() override;
    // Starts the fall: 1 when it already falls; 0.
    int CommandV(const ArgWord* args) override;
    // The envelope state.
    int QueryV(const ArgWord* args) override { return GetState(); }
    int GetState() const { return state_; }

protected:
    // The checks and preparation both share: 0, or the set-up code.
    int Prepare(TimerTaskList* list, void* target, const ArgWord* args, bool* tooSmall);
    // Copies the whole window into the work image (set-up without fill).
    void CopyWindow();
    void FreeOnRefusal();

    Layer* layer_ = nullptr;
    ImageSurface* work_ = nullptr;
    const ImageBase* background_ = nullptr;
    uint32_t serial_ = 0;  // the layer's picture serial with work_ and background_
    LayerWindow window_{};
    uint32_t period_ = 1;
    uint32_t hold_ = 0;
    uint32_t rise_ = 0;
    uint32_t fall_ = 0;
    bool fill_ = false;
    bool started_ = false;
    uint32_t startTick_ = 0;
    uint32_t fallStart_ = 0;
    uint8_t state_ = kRising;
};

class BgRastEffect : public BgWaveEffect {
public:
    static EffectObject* Create(int32_t index);
    const char* GetName() const override { return kBgRastName; }
    // {amplitude, wavelength rows, period ms, hold ms (0 until commanded),
    // rise ms, fall ms, fill, boost}: 0; 1 no tables, or a wavelength or
    // period of 0; 2 no list, layer or background; 3 the layer already has a
    // work image; 4 it cannot be made; 5 a background smaller than the
    // layer; 6 the list refused.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    int Update(uint32_t now) override;
    int CommandV(const ArgWord* args) override;
    void Render(uint32_t phase, int32_t amplitude);

private:
    int32_t amplitude_ = 0;
    int32_t wavelength_ = 1;
    int32_t lastPhase_ = -1;
    int32_t lastAmplitude_ = 0;
};

// Each entry the average of a x cos(2 pi (f j / length + p / 512)) over the
// groups "(f, p, a)" of the text, rounded down. 1 null text; 2 no group; 3 length <= 0;
// 4 no memory.
int BuildHazeTable(const char* text, int32_t length, std::vector<int32_t>* table);

class BgHazeEffect : public BgWaveEffect {
public:
    static EffectObject* Create(int32_t index);
    const char* GetName() const override { return kBgHazeName; }
    // {table text, table length, period ms, hold, rise, fall, fill, boost}:
    // 0; 1 no tables or a table length of 0; 2 no list, layer or background;
    // 3 the layer already has a work image; 4 it cannot be made; 5 a
    // background smaller than the layer; 6 the table cannot be built; 7 the list refused.
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override;
    int Update(uint32_t now) override;
    int CommandV(const ArgWord* args) override;
    void Render(uint32_t position, uint32_t level);

private:
    std::vector<int32_t> table_;
    int32_t lastPosition_ = -1;
    uint32_t lastLevel_ = 0;
    uint32_t fallLevel_ = 512;
};

}  // namespace pmk
