#pragma once
// A reference to an object that reads as null once the object is destroyed:
// timed effects and actions hold the sprites and items they move but do not
// own this way, so an object the scene destroys under them is simply gone.
// The object keeps the list of references to it (ObjectRefList) and clears
// them when it goes. Game-loop thread only.
namespace pmk {

template <class T>
class ObjectRefList;

template <class T>
class ObjectRef {
public:
    ObjectRef() = default;
    explicit ObjectRef(T* target) { Reset(target); }
    ObjectRef(const ObjectRef& other) : ObjectRef(other.target_) {}
    ObjectRef& operator=(const ObjectRef& other) {
        if (this != &other) Reset(other.target_);
        return *this;
    }
    ~ObjectRef() { Reset(nullptr); }

    void Reset(T* target);
    T* Get() const { return target_; }
    T* operator->() const { return target_; }
    explicit operator bool() const { return target_ != nullptr; }

private:
    friend class ObjectRefList<T>;
    T* target_ = nullptr;
    ObjectRef* prev_ = nullptr;
    ObjectRef* next_ = nullptr;
};

template <class T>
class ObjectRefList {
public:
    ObjectRefList() = default;
    ObjectRefList(const ObjectRefList&) = delete;
    ObjectRefList& operator=(const ObjectRefList&) = delete;
    ~ObjectRefList() { Clear(); }

    // Every reference reads null from now on.
    void Clear() {
        while (head_) head_->Reset(nullptr);
    }

private:
    friend class ObjectRef<T>;
    ObjectRef<T>* head_ = nullptr;
};

template <class T>
void ObjectRef<T>::Reset(T* target) {
    if (target == target_) return;
    if (target_) {
        if (prev_) {
            prev_->next_ = next_;
        } else {
            target_->References().head_ = next_;
        }
        if (next_) next_->prev_ = prev_;
        prev_ = next_ = nullptr;
    }
    target_ = target;
    if (target_) {
        ObjectRefList<T>& list = target_->References();
        next_ = list.head_;
        if (next_) next_->prev_ = this;
        list.head_ = this;
    }
}

}  // namespace pmk
