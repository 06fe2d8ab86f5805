/*
 * Decodes argument words into texts, drawables and doubles. A word that fits a sign-extended
 * 32-bit value goes through the hook installed for scripts; a wider word, or any word while no
 * hook is set, is taken as a native pointer.
 */
#include "effects/base/EffectArgs.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace pmk {

ScriptAddressTranslator gEffectAddressTranslator = nullptr;
ScriptDrawableResolver gEffectDrawableResolver = nullptr;

namespace {
// Longest text taken from script memory; longer ones read as absent.
constexpr uint32_t kMaxScriptText = 4096;
}  // namespace

const char* ArgText(const ArgWord* block, int index) {
    const ArgWord word = block[index];
    if (word == 0) return nullptr;
    // True when the upper bits merely repeat bit 31, as script words do.
    const bool scriptSized = static_cast<ArgWord>(static_cast<int32_t>(word)) == word;
    if (!scriptSized || gEffectAddressTranslator == nullptr) return reinterpret_cast<const char*>(word);
    // The terminator must lie inside script memory too: walk byte by byte.
    for (uint32_t n = 0; n < kMaxScriptText; ++n) {
        const auto* byte = static_cast<const char*>(gEffectAddressTranslator(word + n, 1));
        if (byte == nullptr) return nullptr;
        // Translating the whole range again checks it as one block, terminator included. The
        // longest accepted text has 4095 characters.
        if (*byte == '\0') return static_cast<const char*>(gEffectAddressTranslator(word, n + 1));
    }
    return nullptr;
}

Drawable* ArgDrawable(const ArgWord* block, int index) {
    const ArgWord word = block[index];
    if (word == 0) return nullptr;
    const bool scriptSized = static_cast<ArgWord>(static_cast<int32_t>(word)) == word;
    if (!scriptSized || gEffectDrawableResolver == nullptr) return reinterpret_cast<Drawable*>(word);
    return gEffectDrawableResolver(word);
}

double ArgDouble(const ArgWord* block, int index) {
    // Each word is cut to 32 bits first, so the sign extension of the low half cannot spill into
    // the high half.
    const uint64_t bits = (static_cast<uint64_t>(static_cast<uint32_t>(block[index + 1])) << 32) |
                          static_cast<uint32_t>(block[index]);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

double TextToDouble(const char* text, double fallback) { return text ? std::strtod(text, nullptr) : fallback; }

// Only the size is bounded, so negative zooms pass and callers that need a positive one must check
// for it themselves. NaN and infinity fail.
bool UsableZoom(double zoom) {
    const double size = std::fabs(zoom);
    return std::isfinite(zoom) && size >= 1.0 / 65536 && size <= 65536.0;
}

void DoubleToWords(double value, ArgWord* low, ArgWord* high) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    *low = static_cast<ArgWord>(static_cast<uint32_t>(bits));
    *high = static_cast<ArgWord>(static_cast<uint32_t>(bits >> 32));
}

}  // namespace pmk
