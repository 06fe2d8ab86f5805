#pragma once
// A timed screen transition as the canvas drives it: each frame it is updated
// with the clock and draws regions of the mixed picture of the current and the
// next scene into the canvas's work image. Counted by reference: 0 means one
// owner, so a release at 0 destroys it.
#include <cstdint>

namespace pmk {

class ImageBase;
class ImageSurface;

// Bit 0 set: the whole frame is drawn at once, not in bands. Kinds 2 and up
// take no next picture.
enum ETransitionKind : int {
    kTransitionBanded = 0,
    kTransitionWhole = 1,
    kTransitionSingle = 2,
};

struct TransitionDrawRecord {
    int32_t x = 0;  // the region
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    ImageSurface* destination = nullptr;
    int32_t destinationX = 0;
    int32_t destinationY = 0;
    const ImageBase* current = nullptr;
    int32_t currentX = 0;
    int32_t currentY = 0;
    const ImageBase* next = nullptr;  // null when the kind takes none
    int32_t nextX = 0;
    int32_t nextY = 0;
};

class TransitionObject {
public:
    TransitionObject() = default;
    TransitionObject(const TransitionObject&) = delete;
    TransitionObject& operator=(const TransitionObject&) = delete;

    void AddRef() { ++refs_; }
    // Decrements, or destroys the object when it has one owner left.
    void Release() {
        if (refs_ == 0) {
            delete this;
        } else {
            --refs_;
        }
    }
    int32_t RefCount() const { return refs_; }

    virtual int GetKind() const = 0;
    // 0 while running, non-zero once finished or failed.
    virtual int Update(uint32_t nowMs) = 0;
    // Non-zero once finished.
    virtual int IsDone() const = 0;
    // Draws the record's region of the mixed picture into its destination.
    virtual void Draw(const TransitionDrawRecord& record) = 0;

protected:
    virtual ~TransitionObject() = default;

private:
    int32_t refs_ = 0;
};

}  // namespace pmk
