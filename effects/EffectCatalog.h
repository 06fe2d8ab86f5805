#pragma once
// The built-in effects by keyword: the factories and assists the two
// registration steps hand to the effect registry.
#include <cstdint>

#include "resources/PluginModuleApi.h"

namespace pmk {

class DcpObjectManager;

struct BuiltInEffect {
    const char* name;
    uint8_t kind;
    EffectFactoryFunc factory;
    PluginAssistFunc assist;
    PluginAssistFunc2 assist2;
};

// The entry of a keyword built here, or null (byte-for-byte comparison).
const BuiltInEffect* FindBuiltInEffect(const char* name);

// Start-up's keywords in their order: bg_zoom, bg_rot, bg_blur, bg_rast,
// bg_haze, bg_loop, bg_cross, bg_panime, sp_panime, bg_anime.
void RegisterStartupEffects(DcpObjectManager& registry);

// Gives the screen effects and the path effects' random segment times the
// generator they draw from.
void ConnectScreenEffectRandom();

}  // namespace pmk
