#pragma once
// A motion text parsed for one sprite or layer: position keys (where the
// target goes, with what opacity, zoom and angle, and how it sways on the
// way) and control records (segment time, easing, spline, draw order,
// pivot). Everything is relative to the target's state at parse time:
// record 0 is that state. Angles are in turns.
#include <cstdint>
#include <memory>

namespace pmk {

class Drawable;
class Layer;

struct MotionKey {
    enum Kind : uint8_t {
        kPosition = 0,
        kTime = 1,
        kRandomTime = 2,
        kEasing = 3,
        kFront = 4,
        kBack = 5,
        kSplineOn = 6,
        kSplineOff = 7,
        kMoveUnit = 8,
        kSwayUnit = 9,
        kPivot = 10,
    };

    uint8_t kind = kPosition;
    uint8_t alpha = 0;  // opacity of a key; easing: 1 when an exponent was given
    int32_t a = 0;      // x of a key; time, minimum, unit or pivot x of a record
    int32_t b = 0;      // y of a key; random span or pivot y of a record
    int32_t swayXSpan = 0;
    int32_t swayYSpan = 0;
    int32_t swayXOffset = 0;  // 0 or negative: the left end relative to the key
    int32_t swayYOffset = 0;
    double zoom = 1.0;  // easing record: the exponent
    double angle = 0.0;
    int32_t keyNumber = 0;  // indexes the spline tables
};

// The end state EvaluateMotionPath reports; zoom and angle stay 0.0 when
// the text gives none.
struct MotionEndState {
    int32_t x = 0;
    int32_t y = 0;
    uint8_t alpha = 0;
    uint8_t frontBack = 0;
    double zoom = 0.0;
    double angle = 0.0;
    int32_t pivotX = 0;
    int32_t pivotY = 0;
};

class MotionPath {
public:
    // Parse results.
    static constexpr int kOk = 0;
    static constexpr int kNoTarget = 1;
    static constexpr int kTransformedBackground = 2;
    static constexpr int kNoBackground = 3;
    static constexpr int kBadCharacter = 4;
    static constexpr int kEmpty = 5;
    static constexpr int kBadRandomTime = 6;

    MotionPath() = default;
    virtual ~MotionPath() { Clear(); }
    MotionPath(const MotionPath&) = delete;
    MotionPath& operator=(const MotionPath&) = delete;

    void Clear();
    // For the drawable when one is given, else for the layer. After a
    // non-zero result the path holds nothing.
    int Parse(const char* text, const Drawable* drawable, const Layer* layer);
    // Takes a record array built elsewhere; 1 (nothing changes) for a null
    // array or fewer than 2 records.
    int SetKeys(std::unique_ptr<MotionKey[]> keys, int32_t count, int32_t splinePoints, bool useSpline);
    // Spline tables over the first n position keys, closed over keys 1 and 2.
    void ComputeSpline(int32_t n);
    void EvalCubic(const MotionKey& a, const MotionKey& b, double t, int32_t* x, int32_t* y) const;
    static void EvalLinear(const MotionKey& a, const MotionKey& b, double t, int32_t* x, int32_t* y);

    int32_t RecordCount() const { return count_; }
    const MotionKey* Keys() const { return keys_.get(); }
    const MotionKey& Key(int32_t i) const { return keys_[i]; }
    bool HasSpline() const { return splineX_ != nullptr; }
    int32_t LastPositionKey() const { return lastKey_; }
    int32_t DefaultPivotX() const { return defaultPivotX_; }
    int32_t DefaultPivotY() const { return defaultPivotY_; }
    int32_t FinalPivotX() const { return finalPivotX_; }
    int32_t FinalPivotY() const { return finalPivotY_; }
    uint8_t FrontBackMode() const { return frontBack_; }
    bool ZoomUsed() const { return zoomUsed_ != 0; }
    bool RotationUsed() const { return rotationUsed_ != 0; }
    double LargestZoom() const { return largestZoom_; }
    int32_t TotalTime() const { return totalTime_; }
    int32_t DefaultSegmentTime() const { return defaultSegmentTime_; }
    void SetDefaultSegmentTime(int32_t ms) { defaultSegmentTime_ = ms; }
    // For players that reshape a path after reading it: whether it turns or
    // zooms (and how far), where it ends and what it pivots about at the end.
    void SetTransformUse(bool zoomUsed, bool rotationUsed, double largestZoom) {
        zoomUsed_ = zoomUsed ? 1 : 0;
        rotationUsed_ = rotationUsed ? 1 : 0;
        largestZoom_ = largestZoom;
    }
    void SetLastPositionKey(int32_t index) { lastKey_ = index; }
    void SetFinalPivot(int32_t x, int32_t y) {
        finalPivotX_ = x;
        finalPivotY_ = y;
    }
    // Moves the last position key; nothing without one.
    void MoveLastKey(int32_t dx, int32_t dy) {
        if (lastKey_ < 0) return;
        MotionKey& k = keys_[lastKey_];
        k.a = static_cast<int32_t>(static_cast<uint32_t>(k.a) + static_cast<uint32_t>(dx));
        k.b = static_cast<int32_t>(static_cast<uint32_t>(k.b) + static_cast<uint32_t>(dy));
    }

private:
    int32_t defaultPivotX_ = 0;
    int32_t defaultPivotY_ = 0;
    int32_t lastKey_ = -1;
    int32_t finalPivotX_ = 0;
    int32_t finalPivotY_ = 0;
    uint8_t frontBack_ = 0;
    uint8_t zoomUsed_ = 0;
    uint8_t rotationUsed_ = 0;
    double largestZoom_ = 1.0;
    int32_t defaultSegmentTime_ = 1000;
    int32_t totalTime_ = 0;
    std::unique_ptr<MotionKey[]> keys_;
    int32_t count_ = 0;
    std::unique_ptr<double[]> splineX_;
    std::unique_ptr<double[]> splineY_;
    int32_t splinePoints_ = 0;
};

// The end state of a whole text at once, for the same targets and results
// as MotionPath::Parse, except that text outside the grammar (including
// "t" without its two numbers) gives 4; an empty text gives 0 and the start
// state. On 4 the position reached so far is kept in out.
int EvaluateMotionPath(const char* text, const Drawable* drawable, const Layer* layer, MotionEndState* out);

// An optional sign and at least one digit, within 32 bits; on failure the
// cursor stays.
bool ParseSignedInt(const char** cursor, int32_t* value);
// An optional sign, digits and an optional fraction, at most 31 characters
// without the sign; on failure the cursor stays.
bool ParseSignedDecimal(const char** cursor, double* value);

}  // namespace pmk
