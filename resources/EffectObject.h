#pragma once
// Base of every named effect, built in or handed out by a *.DCP module. An
// effect is a timed task: set up with a task list, a target and an argument
// block, updated by the list until it ends or is killed, and destroyed by the
// list, which clears the holder's variable through the owner slot. Plug-in
// objects are built against this header, so the order of the virtual
// operations below is part of the module interface.
#include <cstdint>
#include <initializer_list>

#include "framework/core/TaskBase.h"
#include "resources/PluginModuleApi.h"

namespace pmk {

class TimerTaskList;

enum EEffectKind : uint8_t {
    kEffectLayer = 0,
    kEffectSprite = 1,
    kEffectStaffRoll = 2,
    kEffectScreen = 3,
};

class EffectObject : public TaskBase {
public:
    static constexpr uint8_t kBoostNever = 0;
    static constexpr uint8_t kBoostAllowed = 1;
    static constexpr uint8_t kBoostRaised = 2;

    EffectObject() = default;
    // Leaves the priority nest when this effect entered it.
    ~EffectObject() override {
        if (boostState_ == kBoostRaised && gLowerPriorityCallback != nullptr) gLowerPriorityCallback();
    }

    // Kept for the module interface; nothing overrides or calls them.
    virtual int Reserved4() { return 0; }
    virtual bool Reserved5(ArgWord) { return false; }
    virtual bool Reserved6(ArgWord) { return false; }

    // The registry keyword, the same text the registration used.
    virtual const char* GetName() const = 0;
    virtual uint8_t GetKind() const = 0;
    virtual int Reserved11() { return 0; }
    // Run by the registry's create-with-arguments operations: 0 accepts, any
    // other value makes the registry release the object.
    virtual int Init(const ArgWord* args) { return 0; }
    // target: what the effect works on, converted to void* from its own type
    // (Canvas* for screen and layer effects, never a derived pointer).
    // 0 running (added to the list); anything else refused, and the caller
    // releases the object. -1: the end state was applied at once.
    virtual int SetupV(TimerTaskList* list, void* target, const ArgWord* args) = 0;
    virtual int Setup(TimerTaskList* list, void* target, std::initializer_list<ArgWord> args) {
        return SetupV(list, target, args.begin());
    }
    // -2: the effect has no such operation.
    virtual int CommandV(const ArgWord* args) { return -2; }
    virtual int Command(std::initializer_list<ArgWord> args) { return CommandV(args.begin()); }
    virtual int QueryV(const ArgWord* args) { return -2; }
    virtual int Query(std::initializer_list<ArgWord> args) { return QueryV(args.begin()); }
    // Enters the priority nest once, when allowed and a callback is installed.
    virtual void RaisePriority() {
        if (boostState_ == kBoostAllowed && gRaisePriorityCallback != nullptr) {
            gRaisePriorityCallback();
            boostState_ = kBoostRaised;
        }
    }

    // Further holders besides the first: 0 after construction means one.
    void AddRef() { ++refCount_; }
    // Drops a claim, or destroys the object when it was the last.
    void Release() {
        if (refCount_ == 0) {
            delete this;
        } else {
            --refCount_;
        }
    }
    int32_t RefCount() const { return refCount_; }
    uint8_t BoostState() const { return boostState_; }
    // The creator forbids priority changes with kBoostNever before set-up.
    void SetBoostState(uint8_t state) { boostState_ = state; }

private:
    int32_t refCount_ = 0;
    uint8_t boostState_ = kBoostAllowed;
};

}  // namespace pmk
