#pragma once
// Base of every named transition, built in or handed out by a *.TCP module.
#include <cstdint>

#include "framework/core/RefCounted.h"
#include "resources/PluginModuleApi.h"

namespace pmk {

class Canvas;

class TransitionObject : public RefCounted {
public:
    // Validates and stores the set-up arguments for the canvas that will
    // present the transition: 0 ready, non-zero refused.
    virtual int SetupV(Canvas* canvas, const ArgWord* args) = 0;
};

}  // namespace pmk
