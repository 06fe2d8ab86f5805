#pragma once
// The program-wide random generator of scripts and effects: the classic
// subtractive generator, x(n) = x(n - 55) - x(n - 24) modulo 10^9, over a
// 55-entry table numbered 1 to 55.
#include <cstdint>

namespace pmk {

class SubtractiveRandom {
public:
    static constexpr int32_t kModulus = 1000000000;

    // The seed enters entry 55 unchanged; three stirring passes follow and the
    // position becomes 55, so the first draw stirs once more.
    void Seed(int32_t seed);
    // The next entry, taken unsigned.
    uint32_t Next();
    // One stirring pass, in place.
    void Stir();

    int32_t Entry(int i) const { return table_[i]; }
    int16_t Position() const { return position_; }

private:
    int32_t table_[56] = {};  // entry 0 unused
    int16_t position_ = 55;
};

extern SubtractiveRandom gSubtractiveRandom;

}  // namespace pmk
