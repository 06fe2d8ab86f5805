#pragma once
// A reference to a drawable that reads as null once the drawable is
// destroyed: effects hold the sprites they act on but do not own this way,
// so a sprite the scene destroys under a running effect is simply gone for it.
// Used on the game thread only.
namespace pmk {

class Drawable;

class DrawableRef {
public:
    DrawableRef() = default;
    explicit DrawableRef(Drawable* drawable) { Reset(drawable); }
    DrawableRef(const DrawableRef& other) : DrawableRef(other.target_) {}
    DrawableRef& operator=(const DrawableRef& other) {
        if (this != &other) Reset(other.target_);
        return *this;
    }
    ~DrawableRef() { Reset(nullptr); }

    void Reset(Drawable* drawable);
    Drawable* Get() const { return target_; }
    Drawable* operator->() const { return target_; }
    explicit operator bool() const { return target_ != nullptr; }

private:
    friend class Drawable;
    Drawable* target_ = nullptr;
    DrawableRef* prev_ = nullptr;
    DrawableRef* next_ = nullptr;
};

}  // namespace pmk
