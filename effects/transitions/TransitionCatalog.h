#pragma once
// The built-in transitions by keyword, registered in two steps: start-up's
// eight, then the script host's six (which first hands quake its generator).
namespace pmk {

class TcpObjectManager;

// cross, rule, scroll, wave, mosaic, rotaxis, trans, tone.
void RegisterStartupTransitions(TcpObjectManager& registry);
// quake, zoomflip, rotcenter, addsub, hblur, ripple.
void RegisterHostTransitions(TcpObjectManager& registry);

}  // namespace pmk
