#pragma once
// The blend and trig tables the game makes once at start-up, for test suites
// that draw scenes and effects.
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"

namespace pmk::testsupport {

// Fills the blend tables and publishes one trig table for the rest of the run.
inline void InitDrawingTables() {
    InitBlendTables();
    static TrigTables tables;
    gTrigTables = &tables;
}

}  // namespace pmk::testsupport
