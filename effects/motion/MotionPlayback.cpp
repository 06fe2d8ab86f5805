/*
 * Walks the records of a parsed path as ticks come in. Advance applies control records until it
 * meets a position key, then reports that key and the eased fraction of the way to it, while
 * SegmentStart gives the key the segment left from. Start must bind a path first, and the path
 * must outlive the playback, which keeps pointers into its records.
 */
#include "effects/motion/MotionPlayback.h"

#include <cmath>
#include <numbers>

#include "framework/core/Saturate.h"
#include "graphics/TrigTables.h"

namespace pmk {

void MotionPlayback::Start(const MotionPath* path, uint32_t duration, bool looping) {
    path_ = path;
    current_ = 1;
    segmentStart_ = path->Keys();
    startTick_ = 0;
    begun_ = false;
    duration_ = duration;
    carried_ = 0;
    looping_ = looping;
    exponent_ = 0.0;
    powerEasing_ = true;
    splineOn_ = false;
    if (gTrigTables != nullptr) gTrigTables->BuildCosineTableDouble();
}

bool MotionPlayback::Next() {
    if (++current_ < path_->RecordCount()) return true;
    if (!looping_) return false;
    // A loop restarts at record 1, not 0, so the target travels from the last key to the first one
    // after the start state.
    current_ = 1;
    return true;
}

int MotionPlayback::Advance(uint32_t now, Records* records, const MotionKey** key, double* t) {
    if (path_ == nullptr || path_->RecordCount() < 2) return 1;
    for (;;) {
        // The set-up refuses a looping path without keys; the bound keeps a
        // walk that finds none from going round for ever all the same.
        for (int32_t walked = 0; !begun_; ++walked) {
            if (walked > path_->RecordCount()) return 1;
            const MotionKey& r = path_->Key(current_);
            if (r.kind == MotionKey::kPosition) {
                startTick_ = now - carried_;
                begun_ = true;
                break;
            }
            switch (r.kind) {
            case MotionKey::kTime: duration_ = r.a == 0 ? 1u : static_cast<uint32_t>(r.a); break;
            case MotionKey::kEasing:
                powerEasing_ = r.alpha != 0;
                exponent_ = r.zoom;
                break;
            case MotionKey::kSplineOn: splineOn_ = path_->HasSpline(); break;
            case MotionKey::kSplineOff: splineOn_ = false; break;
            default:
                if (records != nullptr) records->OnRecord(r, &duration_);
                break;
            }
            if (!Next()) return 1;
        }
        const MotionKey& target = path_->Key(current_);
        const uint32_t elapsed = now - startTick_;
        if (elapsed < duration_) {
            *key = &target;
            *t = Ease(elapsed, duration_);
            return 0;
        }
        segmentStart_ = &target;
        // With a duration of 100 and 130 elapsed, 30 is carried and the next segment starts at now
        // - 30. The outer loop then tests it at once, so one late tick can pass several short
        // segments.
        carried_ = elapsed - duration_;
        begun_ = false;
        if (!Next()) return 1;
    }
}

double MotionPlayback::CosineEase(uint32_t elapsed, uint32_t d) {
    // 64 bits: a segment over 16.7 million ms would overflow 32.
    const uint64_t k = (uint64_t{elapsed} * 256u / d) & 511u;
    const double* table = gTrigTables ? gTrigTables->cosineDouble : nullptr;
    // -cos(x) equals cos(pi - x), hence the index 256 - k. Halfway k is 128, the cosine is 0 and
    // the result 0.5.
    const double negCos =
        table ? table[(256u - k) & 511u] : -std::cos(static_cast<double>(k) * std::numbers::pi / 256.0);
    return (1.0 + negCos) * 0.5;
}

double MotionPlayback::Ease(uint32_t elapsed, uint32_t d) const {
    if (d <= 1) return 1.0;
    if (!powerEasing_) return CosineEase(elapsed, d);
    const double u = static_cast<double>(elapsed) / d;
    if (exponent_ < 0) return 1.0 - std::pow(1.0 - u, -exponent_);
    if (exponent_ > 0) return std::pow(u, exponent_);
    return u;
}

int32_t MotionPlayback::Sway(int32_t span, int32_t offset, double t) {
    if (span == 0) return 0;
    const int64_t s = static_cast<int64_t>(2.0 * span * t);
    if (s == 0) return 0;
    const int64_t left = -int64_t{offset};
    const int64_t right = int64_t{span} + offset;
    int64_t d;
    if (s <= 2 * left) {
        d = s <= left ? -s : s - 2 * left;
    } else {
        const int64_t e = s - 2 * left;
        d = e <= right ? e : 2 * right - e;
    }
    return SaturateToInt32(d);
}

}  // namespace pmk
