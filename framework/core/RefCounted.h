#pragma once
// The claim count of objects handed between the engine and its plug-ins
// (decoders, effects, transitions). A plain count, not atomic.
#include <cstdint>
#include <utility>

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
    void Release() {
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

// Holds one claim on an object counted by AddRef and Release (a RefCounted or
// a plug-in object with the same pair), giving it back when it goes.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    // Adopts the claim the caller holds; it is not added to.
    explicit RefPtr(T* adopted) : object_(adopted) {}
    RefPtr(const RefPtr& other) : object_(other.object_) {
        if (object_) object_->AddRef();
    }
    RefPtr(RefPtr&& other) noexcept : object_(other.Detach()) {}
    RefPtr& operator=(RefPtr other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~RefPtr() {
        if (object_) object_->Release();
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // Hands the claim to the caller.
    T* Detach() { return std::exchange(object_, nullptr); }

private:
    T* object_ = nullptr;
};

}  // namespace pmk
