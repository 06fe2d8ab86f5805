#pragma once
// Plays a parsed motion path segment by segment: walks the control records
// between two position keys, times each segment (a late tick's overrun is
// carried into the next one, so timing never drifts) and eases it. The
// effects that move sprites and layers along paths share it; what a record
// does to the target is theirs.
#include <cstdint>

#include "effects/motion/MotionPath.h"

namespace pmk {

class MotionPlayback {
public:
    // Records the common walk does not handle: random time, front, back,
    // pivot, units. duration may be changed.
    class Records {
    public:
        virtual ~Records() = default;
        virtual void OnRecord(const MotionKey& record, uint32_t* duration) = 0;
    };

    // Record 1 next, from key 0, linear until an easing record.
    void Start(const MotionPath* path, uint32_t duration, bool looping);
    // 0: the segment toward *key is at *t (0..1); 1: the path has ended.
    int Advance(uint32_t now, Records* records, const MotionKey** key, double* t);
    void StopLooping() { looping_ = false; }
    bool Looping() const { return looping_; }
    bool SplineOn() const { return splineOn_; }
    const MotionKey* SegmentStart() const { return segmentStart_; }
    int32_t CurrentRecord() const { return current_; }

    // (1 - cos(k pi / 256)) / 2 for k = elapsed * 256 / d, from the shared table.
    static double CosineEase(uint32_t elapsed, uint32_t d);
    // The eased fraction of a segment.
    double Ease(uint32_t elapsed, uint32_t d) const;
    // The sway displacement toward a key at t: over one segment 0, offset, 0,
    // span + offset, 0 at constant speed.
    static int32_t Sway(int32_t span, int32_t offset, double t);

private:
    // Next record; false when the path ended (not looping).
    bool Next();

    const MotionPath* path_ = nullptr;
    int32_t current_ = 1;
    const MotionKey* segmentStart_ = nullptr;
    uint32_t startTick_ = 0;
    bool begun_ = false;
    uint32_t duration_ = 0;
    uint32_t carried_ = 0;
    bool looping_ = false;
    double exponent_ = 0.0;
    bool powerEasing_ = true;
    bool splineOn_ = false;
};

}  // namespace pmk
