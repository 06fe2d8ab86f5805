/*
 * Maps effect keywords to the factory, kind and assist functions the effect registry needs. One
 * constant table holds the data, and a linear search by keyword is the way into it, both for
 * outside callers and for the start-up registration. That registration walks a separate keyword
 * list, looks each one up and passes the entry's fields to the registry. A further step points the
 * effects that need random numbers at one shared generator.
 */
#include "effects/EffectCatalog.h"

#include <cstring>

#include "effects/background/BgAnimeEffect.h"
#include "effects/background/BgBlurEffect.h"
#include "effects/background/BgCrossEffect.h"
#include "effects/background/BgLoopEffect.h"
#include "effects/background/BgPanimeEffect.h"
#include "effects/background/BgRotEffect.h"
#include "effects/background/BgWaveEffect.h"
#include "effects/background/BgZoomEffect.h"
#include "effects/background/ZoomView.h"
#include "effects/base/SubtractiveRandom.h"
#include "effects/screen/NoiseEffect.h"
#include "effects/screen/ParticleEffect.h"
#include "effects/screen/QuakeScreenEffect.h"
#include "effects/screen/StaffRollEffect.h"
#include "effects/sprite/SpCfadeEffect.h"
#include "effects/sprite/SpChangeEffect.h"
#include "effects/sprite/SpFadeEffect.h"
#include "effects/sprite/SpGfadeEffect.h"
#include "effects/sprite/SpLoopEffect.h"
#include "effects/sprite/SpPanimeEffect.h"
#include "effects/sprite/SpPartsEffect.h"
#include "resources/DcpObjectManager.h"

namespace pmk {

namespace {

// Initialisers are positional and follow the field order of BuiltInEffect. An entry has either
// both assists or neither; the two differ in function type, so they can't be swapped.
const BuiltInEffect kBuiltIn[] = {
    {kBgZoomName, kEffectLayer, &BgZoomEffect::Create, &SetLayerZoomViewVa, &SetLayerZoomView},
    {kBgRotName, kEffectLayer, &BgRotEffect::Create, nullptr, nullptr},
    {kBgBlurName, kEffectLayer, &BgBlurEffect::Create, &SetLayerZoomRotateViewVa, &SetLayerZoomRotateView},
    {kBgRastName, kEffectLayer, &BgRastEffect::Create, nullptr, nullptr},
    {kBgHazeName, kEffectLayer, &BgHazeEffect::Create, nullptr, nullptr},
    {kBgLoopName, kEffectLayer, &BgLoopEffect::Create, nullptr, nullptr},
    {kBgCrossName, kEffectLayer, &BgCrossEffect::Create, nullptr, nullptr},
    {kBgPanimeName, kEffectLayer, &BgPanimeEffect::Create, &SetLayerPathEndVa, &SetLayerPathEnd},
    {kBgAnimeName, kEffectLayer, &BgAnimeEffect::Create, &SetBgAnimeFrameSkipVa, &SetBgAnimeFrameSkip},
    {kSpPanimeName, kEffectSprite, &SpPanimeEffect::Create, &SetSpritePathEndVa, &SetSpritePathEnd},
    {kQuakeName, kEffectScreen, &QuakeScreenEffect::Create, nullptr, nullptr},
    {kNoiseName, kEffectScreen, &NoiseEffect::Create, nullptr, nullptr},
    {kPaperName, kEffectScreen, &PaperEffect::Create, nullptr, nullptr},
    {kLightName, kEffectScreen, &LightEffect::Create, nullptr, nullptr},
    {kSnowName, kEffectScreen, &SnowEffect::Create, nullptr, nullptr},
    {kRainName, kEffectScreen, &RainEffect::Create, nullptr, nullptr},
    {kSpCfadeName, kEffectSprite, &SpCfadeEffect::Create, nullptr, nullptr},
    {kSpChangeName, kEffectSprite, &SpChangeEffect::Create, nullptr, nullptr},
    {kSpPartsName, kEffectSprite, &SpPartsEffect::Create, nullptr, nullptr},
    {kSpFadeName, kEffectSprite, &SpFadeEffect::Create, nullptr, nullptr},
    {kSpGfadeName, kEffectSprite, &SpGfadeEffect::Create, nullptr, nullptr},
    {kSpLoopName, kEffectSprite, &SpLoopEffect::Create, nullptr, nullptr},
    {kStaffName, kEffectStaffRoll, &StaffRollEffect::Create, nullptr, nullptr},
};

// Sets registration order independently of the table: sp_panime comes before bg_anime here but
// after it there. Table entries not named here, such as the screen effects, aren't registered by
// this list.
constexpr const char* kStartupOrder[] = {"bg_zoom", "bg_rot",   "bg_blur",   "bg_rast",   "bg_haze",
                                         "bg_loop", "bg_cross", "bg_panime", "sp_panime", "bg_anime"};

}  // namespace

const BuiltInEffect* FindBuiltInEffect(const char* name) {
    // strcmp needs a valid string, so null is answered before the search.
    if (name == nullptr) return nullptr;
    for (const BuiltInEffect& e : kBuiltIn) {
        // The pointer refers to the static table, so it stays valid while the program runs and
        // must not be freed. Case counts: "BG_ZOOM" does not find "bg_zoom".
        if (std::strcmp(e.name, name) == 0) return &e;
    }
    return nullptr;
}

void RegisterStartupEffects(DcpObjectManager& registry) {
    for (const char* name : kStartupOrder) {
        // A keyword without a table entry is skipped silently, so a misspelling in the list shows
        // up only as an effect that was not registered.
        if (const BuiltInEffect* e = FindBuiltInEffect(name))
            registry.RegisterBuiltIn(e->factory, e->name, e->kind, e->assist, e->assist2, 0);
    }
}

void ConnectScreenEffectRandom() {
    // Both pointers receive the same address, so a number drawn through one advances the sequence
    // seen through the other.
    gScreenEffectRandom = &gSharedRandom;
    SpPanimeEffect::random = &gSharedRandom;
}

}  // namespace pmk
