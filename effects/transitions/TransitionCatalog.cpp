/*
 * Registers the transitions with the object manager from two constant tables, one for start-up and
 * one for the script host. Both go through RegisterAll, which passes on each row's factory,
 * keyword, kind and hooks and then marks the keywords whose frames cover their whole region.
 */
#include "effects/transitions/TransitionCatalog.h"

#include "effects/base/SubtractiveRandom.h"
#include "effects/transitions/CrossTransitions.h"
#include "effects/transitions/MotionTransitions.h"
#include "effects/transitions/PictureTransitions.h"
#include "effects/transitions/RippleTransition.h"
#include "effects/transitions/ScrollTransition.h"
#include "effects/transitions/WaveTransition.h"
#include "effects/transitions/TransitionNames.h"
#include "resources/TcpObjectManager.h"

namespace pmk {

namespace {

// One row of a table. The hooks may be null; ripple alone has them, to choose its row blenders at
// first use and to empty its table cache on release.
struct Entry {
    const char* name;
    uint8_t kind;
    TransitionFactoryFunc factory;
    TransitionHookFunc firstUse;
    TransitionHookFunc release;
    // Every pixel of each region drawn, in every mode: the canvas may draw a frame over any image.
    // Quake without its border fill and the trails of zoomflip and rotcenter keep the frame before.
    bool everyPixel;
};

const Entry kStartup[] = {
    {kTransitionCross, kTransitionBanded, &MakeCrossTransition, nullptr, nullptr, true},
    {kTransitionRule, kTransitionBanded, &MakeRuleTransition, nullptr, nullptr, true},
    {kTransitionScroll, kTransitionBanded, &MakeScrollTransition, nullptr, nullptr, true},
    {kTransitionWave, kTransitionBanded, &MakeWaveTransition, nullptr, nullptr, true},
    {kTransitionMosaic, kTransitionWhole, &MakeMosaicTransition, nullptr, nullptr, true},
    {kTransitionRotAxis, kTransitionWhole, &MakeRotAxisTransition, nullptr, nullptr, true},
    {kTransitionTrans, kTransitionWhole, &MakeTransTransition, nullptr, nullptr, true},
    {kTransitionTone, kTransitionSingle, &MakeToneTransition, nullptr, nullptr, true},
};

const Entry kHost[] = {
    {kTransitionQuake, kTransitionSingle, &MakeQuakeTransition, nullptr, nullptr, false},
    {kTransitionZoomFlip, kTransitionWhole, &MakeZoomFlipTransition, nullptr, nullptr, false},
    {kTransitionRotCenter, kTransitionWhole, &MakeRotCenterTransition, nullptr, nullptr, false},
    {kTransitionAddSub, kTransitionBanded, &MakeAddSubTransition, nullptr, nullptr, true},
    {kTransitionHBlur, kTransitionWhole, &MakeHBlurTransition, nullptr, nullptr, true},
    {kTransitionRipple, kTransitionBanded, &MakeRippleTransition, &SelectRippleRowBlendersHook, &ReleaseRippleTables, true},
};

// The array is taken by reference so that its length is deduced; a new transition needs just a new
// row. The everyPixel flag has to hold in every mode of that transition, because a pixel it leaves
// undrawn would show whatever the target image held before.
template <size_t N>
void RegisterAll(TcpObjectManager& registry, const Entry (&entries)[N]) {
    for (const Entry& e : entries) {
        registry.RegisterBuiltIn(e.factory, e.name, e.kind, 0, e.firstUse, e.release);
        if (e.everyPixel) registry.MarkDrawsEveryPixel(e.name);
    }
}

}  // namespace

void RegisterStartupTransitions(TcpObjectManager& registry) { RegisterAll(registry, kStartup); }

void RegisterHostTransitions(TcpObjectManager& registry) {
    // Set before the keywords are registered, so quake cannot be made through them without a
    // generator. It is the address that is stored, so quake draws from the shared sequence and
    // advances it.
    gQuakeTransitionRandom = &gSharedRandom;
    RegisterAll(registry, kHost);
}

}  // namespace pmk
