#pragma once
// Fixtures for the transition patterns: sources whose every pixel names its
// own x and y, destinations filled with a sentinel and larger than the source,
// a check of a predicate on every pixel, a subtractive generator written from
// its definition, and device images over the DirectDraw stand-in.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "effects/patterns/PatternDrawTarget.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"
#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/SurfaceState.h"

namespace pmk::testsupport {

// A source pixel codes its x in bits 12-23 and its y in bits 0-11, opaque.
inline uint32_t CoordinatePixel(int32_t x, int32_t y) {
    return 0xFF000000u | (static_cast<uint32_t>(x & 0xFFF) << 12) | static_cast<uint32_t>(y & 0xFFF);
}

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
    // What the destination shows at source position (x, y) (destination x + m, y + m).
    std::optional<SourcePoint> At(int32_t x, int32_t y) const { return Decode(destination.GetPixel(x + m, y + m)); }
    bool Drawn(int32_t x, int32_t y) const { return At(x, y).has_value(); }

    int32_t w, h, m;
    ImageSurface source;
    ImageSurface destination;
};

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

// A device item (kind 0 or 1) over a surface of the DirectDraw stand-in.
class FakeDeviceImage : public DeviceImage {
public:
    FakeDeviceImage(platform::DirectDraw* dd, int32_t w, int32_t h, uint8_t kind = 0,
                    platform::SurfaceFormat format = platform::SurfaceFormat::X8R8G8B8)
        : kind_(kind) {
        platform::DDSURFACEDESC2 desc{};
        desc.dwFlags = platform::DDSD_WIDTH | platform::DDSD_HEIGHT | platform::DDSD_PIXELFORMAT;
        desc.dwWidth = static_cast<uint32_t>(w);
        desc.dwHeight = static_cast<uint32_t>(h);
        desc.ddpfPixelFormat = platform::PixelFormatOf(format);
        desc.ddsCaps.dwCaps = platform::DDSCAPS_OFFSCREENPLAIN;
        EXPECT_EQ(dd->CreateSurface(&desc, &surface_, nullptr), platform::DD_OK);
        width_ = w;
        height_ = h;
        clip_ = Rect{0, 0, w, h};
    }
    ~FakeDeviceImage() override {
        if (surface_) surface_->Release();
    }
    FakeDeviceImage(const FakeDeviceImage&) = delete;
    FakeDeviceImage& operator=(const FakeDeviceImage&) = delete;

    platform::DirectDrawSurface* GetSurface() const override { return surface_; }
    uint32_t GetPixelFormat() const override { return formatCode; }
    uint8_t GetKind() const override { return kind_; }
    uint8_t* GetBits() const override { return nullptr; }
    uint8_t* GetRowPointer(int32_t) const override { return nullptr; }
    int SetColorKey(int, int, int) override { return 1; }
    int SetColorKeyFromPixel(int32_t, int32_t) override { return 1; }
    int ClearColorKey() override {
        colorKey_ = kNoColorKey;
        return 1;
    }
    int Restore(uint8_t) override { return 0; }
    bool SetClipRect(const Rect* rect) override {
        clip_ = rect ? *rect : Rect{0, 0, width_, height_};
        return true;
    }
    bool ClipToClipRect(Rect*) const override { return true; }

    // The raw key the surface's blits skip, and the item's key with it.
    void SetKey(uint32_t raw) {
        platform::DDCOLORKEY key{raw, raw};
        surface_->SetColorKey(platform::DDCKEY_SRCBLT, &key);
        colorKey_ = raw;
    }
    platform::SurfaceState& State() { return surface_->State(); }
    uint32_t Get(int32_t x, int32_t y) { return State().Get(x, y); }
    void Put(int32_t x, int32_t y, uint32_t raw) { State().Put(x, y, raw); }
    void Fill(uint32_t raw) {
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x) Put(x, y, raw);
    }
    void FillCoordinates() {
        for (int32_t y = 0; y < height_; ++y)
            for (int32_t x = 0; x < width_; ++x) Put(x, y, CoordinatePixel(x, y) & 0xFFFFFF);
    }

    uint32_t formatCode = 32;  // X8R8G8B8

private:
    platform::DirectDrawSurface* surface_ = nullptr;
    uint8_t kind_;
};

}  // namespace pmk::testsupport
