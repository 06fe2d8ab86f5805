#pragma once
// Fixtures for the transition patterns: sources whose every pixel names its
// own x and y, destinations filled with a sentinel and larger than the source,
// a check of a predicate on every pixel and a subtractive generator written
// from its definition.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "effects/patterns/TransitionPatterns.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"
#include "tests/support/FakeDeviceImage.h"

namespace pmk::testsupport {

// Never a coordinate of a test source (its x would be 1445).
inline constexpr uint32_t kSentinel = 0x5A5A5A5Au;

struct SourcePoint {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const SourcePoint&, const SourcePoint&) = default;
};

// The source pixel a destination pixel shows; none for the sentinel. Only the
// colour bits count: the alpha blit leaves another alpha byte.
inline std::optional<SourcePoint> Decode(uint32_t pixel) {
    if ((pixel & 0xFFFFFF) == (kSentinel & 0xFFFFFF)) return std::nullopt;
    return SourcePoint{static_cast<int32_t>((pixel >> 12) & 0xFFF), static_cast<int32_t>(pixel & 0xFFF)};
}

inline void MakeCoordinateSource(ImageSurface& s, int32_t w, int32_t h) {
    ASSERT_EQ(s.Create(w, h, 32, 0), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) s.SetPixel(x, y, CoordinatePixel(x, y));
}

inline void MakeSentinelDestination(ImageSurface& d, int32_t w, int32_t h) {
    ASSERT_EQ(d.Create(w, h, 32, 0), 0);
    d.FillArgbRect(kSentinel, nullptr);
}

// A coordinate-coded source of w x h and a sentinel destination with a margin
// of m pixels on every side; patterns draw at (m, m).
struct PatternCanvas {
    PatternCanvas(int32_t w, int32_t h, int32_t m) : w(w), h(h), m(m) {
        MakeCoordinateSource(source, w, h);
        MakeSentinelDestination(destination, w + 2 * m, h + 2 * m);
    }
    void Reset() { destination.FillArgbRect(kSentinel, nullptr); }
    // What the destination shows at source position (x, y) (destination x + m, y + m). Out of
    // line, so that it runs optimised in the unoptimised tests that ask it of every pixel.
    std::optional<SourcePoint> At(int32_t x, int32_t y) const;
    bool Drawn(int32_t x, int32_t y) const { return At(x, y).has_value(); }

    int32_t w, h, m;
    ImageSurface source;
    ImageSurface destination;
};

// Draws pattern index at stage a (in mode) on a fresh destination, at (m, m).
inline int32_t DrawPattern(PatternCanvas& c, uint32_t index, int32_t a, int32_t mode = 0) {
    c.Reset();
    return DrawTransitionPattern(index, &c.destination, &c.source, a, c.m, c.m, mode, nullptr);
}

// Where row y landed: destination x minus source x of its first drawn pixel.
inline std::optional<int32_t> RowShift(const PatternCanvas& c, int32_t y) {
    for (int32_t x = -c.m; x < c.w + c.m; ++x) {
        if (const auto at = c.At(x, y)) return x - at->x;
    }
    return std::nullopt;
}

// Checks every destination pixel: expect(x, y) in source coordinates (the
// margin taken off) gives the source pixel it must show, or none for the
// sentinel. Reports the first few that differ.
inline ::testing::AssertionResult EveryPixel(const PatternCanvas& c,
                                             const std::function<std::optional<SourcePoint>(int32_t, int32_t)>& expect) {
    int failures = 0;
    std::string text;
    for (int32_t y = -c.m; y < c.h + c.m; ++y) {
        for (int32_t x = -c.m; x < c.w + c.m; ++x) {
            const auto got = c.At(x, y);
            const auto want = expect(x, y);
            if (got == want) continue;
            if (++failures <= 5) {
                text += " at (" + std::to_string(x) + "," + std::to_string(y) + ") want " +
                        (want ? std::to_string(want->x) + "," + std::to_string(want->y) : "nothing") + " got " +
                        (got ? std::to_string(got->x) + "," + std::to_string(got->y) : "nothing") + ";";
            }
        }
    }
    if (failures == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << failures << " pixels differ:" << text;
}

// In place where drawn(x, y), the sentinel elsewhere (also outside the source).
inline ::testing::AssertionResult InPlaceWhere(const PatternCanvas& c,
                                               const std::function<bool(int32_t, int32_t)>& drawn) {
    return EveryPixel(c, [&](int32_t x, int32_t y) -> std::optional<SourcePoint> {
        if (x < 0 || y < 0 || x >= c.w || y >= c.h || !drawn(x, y)) return std::nullopt;
        return SourcePoint{x, y};
    });
}

// The subtractive generator (modulus 1,000,000,000, 55 entries), from its definition.
class ReferenceRandom {
public:
    explicit ReferenceRandom(int32_t seed) {
        int64_t s = seed, k = 1;
        v_[55] = s;
        for (int i = 1; i <= 54; ++i) {
            const int j = (21 * i) % 55;
            v_[j] = k;
            int64_t next = s - k;
            if (next < 0) next += 1000000000;
            s = v_[j];
            k = next;
        }
        for (int pass = 0; pass < 3; ++pass) Refill();
        index_ = 55;
    }
    int32_t Next() {
        if (++index_ > 55) {
            Refill();
            index_ = 1;
        }
        return static_cast<int32_t>(v_[index_]);
    }
    void Skip(int64_t n) {
        for (int64_t i = 0; i < n; ++i) Next();
    }

private:
    void Refill() {
        for (int j = 1; j <= 24; ++j) v_[j] = Wrap(v_[j] - v_[j + 31]);
        for (int j = 25; j <= 55; ++j) v_[j] = Wrap(v_[j] - v_[j - 24]);
    }
    static int64_t Wrap(int64_t d) { return d < 0 ? d + 1000000000 : d; }
    int64_t v_[56] = {};
    int index_ = 55;
};

// Installs a trigonometry object (or none) for one scope.
class ScopedTrigTables {
public:
    explicit ScopedTrigTables(bool present) : saved_(gTrigTables) { gTrigTables = present ? &tables_ : nullptr; }
    ~ScopedTrigTables() { gTrigTables = saved_; }
    ScopedTrigTables(const ScopedTrigTables&) = delete;
    ScopedTrigTables& operator=(const ScopedTrigTables&) = delete;

private:
    TrigTables tables_;
    TrigTables* saved_;
};

}  // namespace pmk::testsupport
