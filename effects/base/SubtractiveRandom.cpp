/*
 * Produces a repeatable number sequence with a subtractive generator: each new entry is the
 * difference of two older ones. Seed fills the table, Next hands out entries 1 to 55 in turn, and
 * Refill renews them in place when they run out.
 */
#include "effects/base/SubtractiveRandom.h"

namespace pmk {

SubtractiveRandomState gSharedRandom;
SubtractiveRandomState* gScreenEffectRandom = nullptr;

namespace {
// Wrapping 32-bit subtraction, then one correction when the result is negative.
uint32_t Minus(uint32_t a, uint32_t b) {
    const auto d = static_cast<int32_t>(a - b);
    // With a 3 and b 5 the result is kModulus - 2.
    return static_cast<uint32_t>(d < 0 ? d + SubtractiveRandomState::kModulus : d);
}
}  // namespace

void SubtractiveRandomState::Seed(int32_t seed) {
    entry[55] = static_cast<uint32_t>(seed);
    uint32_t mj = static_cast<uint32_t>(seed);
    uint32_t mk = 1;
    for (int i = 1; i <= 54; ++i) {
        // As 21 and 55 share no factor, this visits slots 1 to 54 once each, starting 21, 42, 8.
        const int ii = (21 * i) % 55;
        entry[ii] = mk;
        mk = Minus(mj, mk);
        mj = entry[ii];
    }
    for (int pass = 0; pass < 3; ++pass) Refill();
    // Makes the first Next refill and return entry 1.
    index = 55;
}

void SubtractiveRandomState::Refill() {
    for (int i = 1; i <= 24; ++i) entry[i] = Minus(entry[i], entry[i + 31]);
    // Must run second, since it reads entries already renewed.
    for (int i = 25; i <= 55; ++i) entry[i] = Minus(entry[i], entry[i - 24]);
}

uint32_t SubtractiveRandomState::Next() {
    if (++index > 55) {
        Refill();
        index = 1;
    }
    return entry[index];
}

void SeedSubtractiveRandom(SubtractiveRandomState* state, int32_t seed) { state->Seed(seed); }
void RefillSubtractiveRandom(SubtractiveRandomState* state) { state->Refill(); }
uint32_t NextSubtractiveRandom(SubtractiveRandomState* state) { return state->Next(); }

}  // namespace pmk
