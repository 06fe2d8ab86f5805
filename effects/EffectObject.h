#pragma once
// Base of every named effect, built in or handed out by a *.DCP module.
#include <cstdint>

#include "resources/PluginModuleApi.h"

namespace pmk {

class EffectObject {
public:
    EffectObject() = default;
    EffectObject(const EffectObject&) = delete;
    EffectObject& operator=(const EffectObject&) = delete;
    virtual ~EffectObject() = default;

    // Run by the registry's create-with-arguments operations: 0 accepts, any
    // other value makes the registry release the object.
    virtual int Init(const ArgWord* args) { return 0; }

    // Extra holders besides the first: 0 after construction means one owner.
    void AddRef() { ++refCount_; }
    // Drops a claim, or destroys the effect when it was the last.
    void Release()
    {
        if (refCount_ == 0) {
            delete this;
        } else {
            --refCount_;
        }
    }
    int32_t RefCount() const { return refCount_; }

private:
    int32_t refCount_ = 0;
};

}  // namespace pmk
