#pragma once
// Base of every named effect, built in or handed out by a *.DCP module.
#include <cstdint>

#include "framework/core/RefCounted.h"
#include "resources/PluginModuleApi.h"

namespace pmk {

class EffectObject : public RefCounted {
public:
    // Run by the registry's create-with-arguments operations: 0 accepts, any
    // other value makes the registry release the object.
    virtual int Init(const ArgWord* args) { return 0; }
};

}  // namespace pmk
