#pragma once
// A transition whose life a test scripts: it runs for a number of frames (its
// IsDone turns non-zero after that many Draw passes), or fails its Update at a
// given frame. Each Draw copies the region of the next picture (else the
// current one) into the destination and is recorded, as is every Update time.
// Its owner bool, when given, is set when it is destroyed.
#include <cstring>
#include <vector>

#include "display/TransitionObject.h"
#include "graphics/ImageSurface.h"

namespace pmk::testsupport {

class FakeTransition : public TransitionObject {
public:
    FakeTransition(int kind, int frames, bool* destroyed = nullptr)
        : kind_(kind), frames_(frames), destroyed_(destroyed) {}

    int updateResult = 7;   // what a failing Update answers
    int failUpdateAt = -1;  // the Update call (0 = first) that fails; -1 never
    std::vector<uint32_t> updates;
    std::vector<TransitionDrawRecord> draws;
    int passes = 0;  // frames in which Draw ran

    int GetKind() const override { return kind_; }
    const char* GetName() const override { return "fake"; }
    int SetupV(Canvas*, const ArgWord*) override { return 0; }
    int Update(uint32_t nowMs) override {
        int index = static_cast<int>(updates.size());
        updates.push_back(nowMs);
        counted_ = false;
        return index == failUpdateAt ? updateResult : 0;
    }
    int IsDone() const override { return passes >= frames_ ? 1 : 0; }
    int Draw(const TransitionDrawRecord& r) override {
        if (!counted_) {
            ++passes;
            counted_ = true;
        }
        draws.push_back(r);
        const ImageBase* from = r.next != nullptr ? r.next : r.current;
        if (from == nullptr || r.destination == nullptr) return 0;
        const int bytes = r.destination->GetBitsPerPixel() / 8;
        for (int32_t y = 0; y < r.height; ++y) {
            std::memcpy(r.destination->GetRowPointer(r.destinationY + y) + (r.destinationX * bytes),
                        from->GetRowPointer(r.nextY + y) + (r.nextX * bytes), static_cast<size_t>(r.width * bytes));
        }
        return 0;
    }

protected:
    ~FakeTransition() override {
        if (destroyed_ != nullptr) *destroyed_ = true;
    }

private:
    int kind_;
    int frames_;
    bool* destroyed_;
    bool counted_ = false;
};

}  // namespace pmk::testsupport
