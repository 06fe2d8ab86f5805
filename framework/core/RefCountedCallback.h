#pragma once
// A copyable handle to a shared callable. Copies share one target; the last
// Reset or destruction destroys it. The framework binds {function, object}
// pairs such as the application's worker-thread body.
#include <functional>
#include <memory>
#include <utility>

namespace pmk {

class RefCountedCallback {
public:
    RefCountedCallback() = default;
    explicit RefCountedCallback(std::function<void()> target)
        : shared_(target ? std::make_shared<std::function<void()>>(std::move(target)) : nullptr) {}
    virtual ~RefCountedCallback() = default;
    RefCountedCallback(const RefCountedCallback&) = default;
    RefCountedCallback& operator=(const RefCountedCallback&) = default;

    // Calls method on object when invoked.
    template <class T>
    static RefCountedCallback Bind(T* object, void (T::*method)()) {
        return RefCountedCallback([object, method] { (object->*method)(); });
    }

    // Drops this handle's reference; the handle becomes empty.
    virtual void Reset() { shared_.reset(); }

    bool HasTarget() const { return shared_ != nullptr; }
    void Invoke() const {
        if (shared_) (*shared_)();
    }
    bool SameTarget(const RefCountedCallback& other) const { return shared_ == other.shared_; }
    long UseCount() const { return shared_.use_count(); }

private:
    std::shared_ptr<std::function<void()>> shared_;
};

}  // namespace pmk
