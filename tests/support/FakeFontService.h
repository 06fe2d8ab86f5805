#pragma once
// A font service of box glyphs, exact for text tests. At em F a two-byte
// character advances F and any other F/2; ascent is F - F/8 and descent F/8,
// so a line is F high. A glyph is a box one pixel (times the scale) in from
// its cell on every side; its last column has coverage 128 in grey renderings.
// Spaces have no ink. Grey renderings can be made to fail.
#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/FontService.h"

namespace pmk::testsupport {

inline bool FakeTwoByte(uint32_t cp) { return cp >= 0x100 && !(cp >= 0xFF61 && cp <= 0xFF9F); }

class FakeFontFace final : public platform::FontFace {
public:
    FakeFontFace(const std::string& family, int em, bool fixed, const bool* failGrey) : em_(em), failGrey_(failGrey) {
        metrics_.ascent = em - em / 8;
        metrics_.descent = em / 8;
        metrics_.typoAscent = metrics_.ascent - 1;
        metrics_.typoDescent = -metrics_.descent;
        metrics_.unitsPerEm = 1000;
        metrics_.aveCharWidth = em / 2;
        metrics_.maxCharWidth = em;
        metrics_.fixedPitch = fixed;
        metrics_.family = family;
    }

    const platform::FaceMetrics& Metrics() const override { return metrics_; }

    int Advance(uint32_t cp) override { return FakeTwoByte(cp) ? em_ : em_ / 2; }

    bool Render(uint32_t cp, int scale, bool mono, platform::GlyphImage* out) override {
        if (!mono && *failGrey_) return false;
        *out = platform::GlyphImage{};
        out->advance = Advance(cp) * scale;
        if (cp == 0x20 || cp == 0x3000) return true;
        out->left = scale;
        out->top = (metrics_.ascent - 1) * scale;
        out->width = std::max(1, out->advance - 2 * scale);
        out->rows = std::max(1, (em_ - 2) * scale);
        out->coverage.assign(static_cast<size_t>(out->width) * out->rows, 255);
        if (!mono && out->width > 1) {
            for (int y = 0; y < out->rows; ++y) out->coverage[static_cast<size_t>(y) * out->width + out->width - 1] = 128;
        }
        return true;
    }

private:
    int em_;
    const bool* failGrey_;
    platform::FaceMetrics metrics_;
};

class FakeFontService final : public platform::FontService {
public:
    FakeFontService() {
        families.push_back({"IPAGothic", true, true, true});
        families.push_back({"IPAPGothic", false, true, true});
        families.push_back({"FakeSans", false, false, true});
    }

    std::shared_ptr<platform::FontFace> Open(const platform::FontRequest& request) override {
        ++opens;
        requests.push_back(request);
        if (families.empty()) return nullptr;
        const platform::FontFamily* chosen = &families.front();
        for (const auto& f : families) {
            if (f.name == request.face) chosen = &f;
        }
        const int em = maxEm > 0 ? std::min(request.em, maxEm) : request.em;
        return std::make_shared<FakeFontFace>(chosen->name, em, chosen->fixedPitch, &failGrey);
    }

    std::vector<platform::FontFamily> Families() override { return families; }

    std::vector<platform::FontFamily> families;
    std::vector<platform::FontRequest> requests;  // every Open, in order
    std::atomic<int> opens{0};
    bool failGrey = false;
    int maxEm = 0;  // above 0: larger requests open faces of this em
};

// Installs a fake for a test's lifetime.
class ScopedFakeFonts {
public:
    ScopedFakeFonts() { platform::SetFontService(&service); }
    ~ScopedFakeFonts() { platform::SetFontService(nullptr); }
    FakeFontService service;
};

}  // namespace pmk::testsupport
