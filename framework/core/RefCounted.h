#pragma once
// The claim count of objects handed between the engine and its plug-ins
// (decoders, effects, transitions). A plain count, not atomic.
#include <cstdint>

namespace pmk {

class RefCounted {
public:
    RefCounted() = default;
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;
    virtual ~RefCounted() = default;

    // Extra claims besides the first owner: 0 after construction means one.
    void AddRef() { ++refCount_; }
    // Drops a claim, or destroys the object when it was the last.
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
