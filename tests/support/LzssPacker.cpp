#include "tests/support/LzssPacker.h"

#include <algorithm>

namespace pmk::testsupport {

std::vector<uint8_t> PackLzss(const uint8_t* data, size_t size) {
    constexpr size_t kN = 4096, kMaxLen = 18, kMinLen = 3;
    std::vector<uint8_t> window(kN, 0);
    size_t r = kN - kMaxLen;
    std::vector<uint8_t> out;
    size_t flagAt = 0;
    int item = 8;
    size_t i = 0;
    while (i < size) {
        if (item == 8) {
            flagAt = out.size();
            out.push_back(0);
            item = 0;
        }
        // Longest match; a copy reads bytes it has itself just written, so a
        // window position inside the copy's own output holds input bytes.
        size_t bestLen = 0, bestPos = 0;
        const size_t maxLen = std::min(kMaxLen, size - i);
        for (size_t p = 0; p < kN && bestLen < maxLen; ++p) {
            size_t k = 0;
            for (; k < maxLen; ++k) {
                size_t pos = (p + k) % kN;
                size_t written = (pos + kN - r) % kN;  // k-th byte of this copy lands at r + k
                uint8_t b = written < k ? data[i + written] : window[pos];
                if (b != data[i + k]) break;
            }
            if (k > bestLen) {
                bestLen = k;
                bestPos = p;
            }
        }
        size_t take = 1;
        if (bestLen >= kMinLen) {
            out.push_back(static_cast<uint8_t>(bestPos & 0xFF));
            out.push_back(static_cast<uint8_t>(((bestPos >> 4) & 0xF0) | (bestLen - kMinLen)));
            take = bestLen;
        } else {
            out[flagAt] |= static_cast<uint8_t>(1u << item);
            out.push_back(data[i]);
        }
        for (size_t k = 0; k < take; ++k) {
            window[r] = data[i + k];
            r = (r + 1) % kN;
        }
        i += take;
        ++item;
    }
    return out;
}

}  // namespace pmk::testsupport
