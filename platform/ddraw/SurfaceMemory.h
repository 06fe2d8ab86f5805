#pragma once
// The allocator of a surface's pixels. Those of a surface the screen shows (the primary, and a
// back surface it may show in place) come from memory the display server reads as it is
// (SharedPixels.h), so a picture drawn there goes up with no copy on the way; any other surface,
// and any the system gives no such memory for, takes plain memory. The kind travels with the
// memory when two surfaces swap their pixels, and stays with each surface on a copy.
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace platform {

// Bytes of the kind asked (shown: shared where the system has it); never null but on failure,
// which throws std::bad_alloc as operator new does.
uint8_t* AllocateSurfaceBytes(size_t bytes, bool shown);
// Frees bytes from AllocateSurfaceBytes, of whichever kind they came.
void FreeSurfaceBytes(uint8_t* bytes) noexcept;

template <typename T>
class SurfaceMemory {
public:
    using value_type = T;
    using propagate_on_container_swap = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;
    using propagate_on_container_copy_assignment = std::false_type;

    SurfaceMemory() = default;
    explicit SurfaceMemory(bool shown) : shown_(shown) {}
    template <typename U>
    SurfaceMemory(const SurfaceMemory<U>& other) : shown_(other.Shown()) {}

    T* allocate(size_t n) { return reinterpret_cast<T*>(AllocateSurfaceBytes(n * sizeof(T), shown_)); }
    void deallocate(T* p, size_t) noexcept { FreeSurfaceBytes(reinterpret_cast<uint8_t*>(p)); }
    bool Shown() const { return shown_; }

    // Either frees the other's memory: they differ only in what a new block is made of.
    template <typename U>
    bool operator==(const SurfaceMemory<U>&) const {
        return true;
    }

private:
    bool shown_ = false;
};

}  // namespace platform
