#pragma once
// What the primitive movie needs of the display: making and destroying the
// display-owned holders of its two frame surfaces.
namespace pmk {

class ComResourceHolder;

class MovieResourceDisplay {
public:
    virtual ~MovieResourceDisplay() = default;
    // 0 created into *out; non-zero when it cannot be made.
    virtual int CreateComResource(ComResourceHolder** out) = 0;
    // Destroys a holder this display made and nulls the pointer.
    virtual void DestroyObjectRef(ComResourceHolder** ref) = 0;
};

}  // namespace pmk
