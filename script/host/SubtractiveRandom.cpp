#include "script/host/SubtractiveRandom.h"

namespace pmk {

SubtractiveRandom gSubtractiveRandom;

namespace {
// 32-bit subtraction as the generator has always done it: wrapping, then
// one correction when the result is negative.
int32_t Minus(int32_t a, int32_t b) {
    const auto d = static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
    return d < 0 ? d + SubtractiveRandom::kModulus : d;
}
}  // namespace

void SubtractiveRandom::Seed(int32_t seed) {
    table_[55] = seed;
    int32_t mj = seed;
    int32_t mk = 1;
    for (int i = 1; i <= 54; ++i) {
        const int ii = (21 * i) % 55;
        table_[ii] = mk;
        mk = Minus(mj, mk);
        mj = table_[ii];
    }
    for (int pass = 0; pass < 3; ++pass) Stir();
    position_ = 55;
}

void SubtractiveRandom::Stir() {
    for (int i = 1; i <= 24; ++i) table_[i] = Minus(table_[i], table_[i + 31]);
    for (int i = 25; i <= 55; ++i) table_[i] = Minus(table_[i], table_[i - 24]);
}

uint32_t SubtractiveRandom::Next() {
    if (++position_ > 55) {
        Stir();
        position_ = 1;
    }
    return static_cast<uint32_t>(table_[position_]);
}

}  // namespace pmk
