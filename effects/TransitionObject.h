#pragma once
// Base of every named transition, built in or handed out by a *.TCP module.
#include <cstdint>

#include "resources/PluginModuleApi.h"

namespace pmk {

class Canvas;

class TransitionObject {
public:
    TransitionObject() = default;
    TransitionObject(const TransitionObject&) = delete;
    TransitionObject& operator=(const TransitionObject&) = delete;
    virtual ~TransitionObject() = default;

    // Validates and stores the set-up arguments for the canvas that will
    // present the transition: 0 ready, non-zero refused.
    virtual int SetupV(Canvas* canvas, const ArgWord* args) = 0;

    // Extra holders besides the first: 0 after construction means one owner.
    void AddRef() { ++refCount_; }
    // Drops a claim, or destroys the transition when it was the last.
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
