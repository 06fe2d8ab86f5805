#pragma once
// "ripple": a cross-fade while circular waves run outward from a centre and
// push the pixels of both pictures along the radius. The geometry lives in
// two integer tables shared through a four-entry cache, most recently used
// first; a frame costs two table reads and one mix per pixel. The inner area
// runs through unchecked row blenders (plain, or SSE2 giving the same bits);
// pixels whose reads could leave the pictures go through reflecting ones.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/transitions/TimedTransition.h"

namespace pmk {

struct RippleTable {
    int32_t refs = 1;  // holders, the cache's own reference included
    int32_t width = 0, height = 0, centreX = 0, centreY = 0, waveLength = 0;
    float aspect = 1.0f;
    int32_t levels = 0;
    int32_t halfWidth = 0, halfHeight = 0;
    std::vector<int16_t> distance;      // halfHeight rows x halfWidth: (d mod L) x 32 + direction
    std::vector<int16_t> displacement;  // 4N levels x 2L phase rows x 32 directions: (x << 8) + y

    // Decrements, or frees at 1.
    void Release();
};

// The table of the key with one reference for the caller; built on a miss
// (the least recently used of the four cached tables released).
RippleTable* GetRippleTable(int32_t width, int32_t height, int32_t centreX, int32_t centreY, int32_t waveLength,
                            float aspect, int32_t levels);
// Empties the cache, releasing each table.
void ReleaseRippleTables();
// The cached tables, most recently used first (null = empty).
extern RippleTable* gRippleTableCache[4];

// A run of count pixels of one row: out from the from and to rows mixed at
// the opacity, each read displaced by rowBase[distance[column]] toward the
// centre. The right form walks the distance row forward and reads column -
// x; the left form walks it backward and reads column + x; the row
// displacement moves by y rows of rowStride bytes (the caller sets its sign).
using RippleRowBlender = void (*)(uint32_t* out, const uint8_t* from, const uint8_t* to, const int16_t* distance,
                                  const int16_t* rowBase, int32_t count, ptrdiff_t rowStride, uint32_t opacity);
void RippleBlendRowRightPlain(uint32_t*, const uint8_t*, const uint8_t*, const int16_t*, const int16_t*, int32_t,
                              ptrdiff_t, uint32_t);
void RippleBlendRowLeftPlain(uint32_t*, const uint8_t*, const uint8_t*, const int16_t*, const int16_t*, int32_t,
                             ptrdiff_t, uint32_t);
void RippleBlendRowRightSse2(uint32_t*, const uint8_t*, const uint8_t*, const int16_t*, const int16_t*, int32_t,
                             ptrdiff_t, uint32_t);
void RippleBlendRowLeftSse2(uint32_t*, const uint8_t*, const uint8_t*, const int16_t*, const int16_t*, int32_t,
                            ptrdiff_t, uint32_t);
// Off: every pixel through the reflecting reads, the reference the unchecked
// rows are tested against.
extern bool gRippleUncheckedRows;
// The SSE2 forms reading at column + offsets[distance entry] bytes: a table of
// this frame's displacements as byte offsets for one side of the centre.
// Draw runs them in place of the SSE2 row blenders when those are chosen.
void RippleBlendOffsetsRightSse2(uint32_t* out, const uint8_t* from, const uint8_t* to, const int16_t* distance,
                                 const int32_t* offsets, int32_t count, uint32_t opacity);
void RippleBlendOffsetsLeftSse2(uint32_t* out, const uint8_t* from, const uint8_t* to, const int16_t* distance,
                                const int32_t* offsets, int32_t count, uint32_t opacity);
extern RippleRowBlender gRippleBlendRowRight;
extern RippleRowBlender gRippleBlendRowLeft;
// First use of the keyword: the SSE2 blenders where the processor has them; 0 when the plain ones stay.
int SelectRippleRowBlenders();
void SelectRippleRowBlendersHook();
// The plain mix of two pixels at an opacity 0..255.
uint32_t RippleMix(uint32_t from, uint32_t to, uint32_t opacity);

class RippleTransition : public TimedTransition {
public:
    ~RippleTransition() override;
    int GetKind() const override { return kTransitionBanded; }
    const char* GetName() const override;
    int Update(uint32_t nowMs) override;
    int IsDone() const override { return opacity_ == 255 ? -1 : 0; }
    int Draw(const TransitionDrawArgs& args) override;
    // Duration (below 2 = 2); centre x, y (negative = the middle); wave length
    // (16, 32, 64, 128, else 16); aspect text; speed text; levels (1..127, 0 or less = 24).
    int SetupV(Canvas* canvas, const ArgWord* args) override;

    int32_t CentreX() const { return centreX_; }
    int32_t CentreY() const { return centreY_; }
    int32_t WaveLength() const { return waveLength_; }
    int32_t Levels() const { return levels_; }
    float Aspect() const { return aspect_; }
    int32_t AmplitudeIndex() const { return amplitude_; }
    int32_t Border() const { return border_; }
    const RippleTable* Table() const { return table_; }

private:
    int32_t width_ = 0, height_ = 0, centreX_ = 0, centreY_ = 0, waveLength_ = 16;
    float aspect_ = 1.0f, speed_ = 6.0f;
    int32_t levels_ = 24;
    RippleTable* table_ = nullptr;
    int32_t opacity_ = 0, phase_ = 0, amplitude_ = 0, border_ = 2;
    const int16_t* rowBase_ = nullptr;
    int32_t minX_ = 0, maxX_ = 0, minY_ = 0, maxY_ = 0;  // this frame's displacements
    std::vector<int32_t> offsets_;                       // four sides x 32L byte offsets
    const int16_t* offsetsBase_ = nullptr;               // the rows offsets_ was made from
    ptrdiff_t offsetsPitch_ = 0;
};

TransitionObject* MakeRippleTransition(int32_t);

}  // namespace pmk
