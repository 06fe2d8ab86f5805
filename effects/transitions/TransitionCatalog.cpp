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

struct Entry {
    const char* name;
    uint8_t kind;
    TransitionFactoryFunc factory;
    TransitionHookFunc firstUse;
    TransitionHookFunc release;
};

const Entry kStartup[] = {
    {kTransitionCross, kTransitionBanded, &MakeCrossTransition, nullptr, nullptr},
    {kTransitionRule, kTransitionBanded, &MakeRuleTransition, nullptr, nullptr},
    {kTransitionScroll, kTransitionBanded, &MakeScrollTransition, nullptr, nullptr},
    {kTransitionWave, kTransitionBanded, &MakeWaveTransition, nullptr, nullptr},
    {kTransitionMosaic, kTransitionWhole, &MakeMosaicTransition, nullptr, nullptr},
    {kTransitionRotAxis, kTransitionWhole, &MakeRotAxisTransition, nullptr, nullptr},
    {kTransitionTrans, kTransitionWhole, &MakeTransTransition, nullptr, nullptr},
    {kTransitionTone, kTransitionSingle, &MakeToneTransition, nullptr, nullptr},
};

const Entry kHost[] = {
    {kTransitionQuake, kTransitionSingle, &MakeQuakeTransition, nullptr, nullptr},
    {kTransitionZoomFlip, kTransitionWhole, &MakeZoomFlipTransition, nullptr, nullptr},
    {kTransitionRotCenter, kTransitionWhole, &MakeRotCenterTransition, nullptr, nullptr},
    {kTransitionAddSub, kTransitionBanded, &MakeAddSubTransition, nullptr, nullptr},
    {kTransitionHBlur, kTransitionWhole, &MakeHBlurTransition, nullptr, nullptr},
    {kTransitionRipple, kTransitionBanded, &MakeRippleTransition, &SelectRippleRowBlendersHook, &ReleaseRippleTables},
};

template <size_t N>
void RegisterAll(TcpObjectManager& registry, const Entry (&entries)[N]) {
    for (const Entry& e : entries) registry.RegisterBuiltIn(e.factory, e.name, e.kind, 0, e.firstUse, e.release);
}

}  // namespace

void RegisterStartupTransitions(TcpObjectManager& registry) { RegisterAll(registry, kStartup); }

void RegisterHostTransitions(TcpObjectManager& registry) {
    gQuakeTransitionRandom = &gSharedRandom;
    RegisterAll(registry, kHost);
}

}  // namespace pmk
