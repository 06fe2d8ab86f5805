#pragma once
// The program-wide random generator of scripts and screen effects: the
// classic subtractive generator, x(n) = x(n - 55) - x(n - 24) modulo 10^9,
// over a 55-entry table numbered 1 to 55. Used from the game loop's thread only.
#include <cstdint>

namespace pmk {

struct SubtractiveRandomState {
    static constexpr int32_t kModulus = 1000000000;

    // The seed enters entry 55 unchanged; three refills follow and the index
    // becomes 55, so the first draw refills once more.
    void Seed(int32_t seed);
    // One refill pass, in place; the index is left to the caller.
    void Refill();
    // The next entry, 0 .. 999,999,999 for seeds in that range.
    uint32_t Next();

    int32_t Entry(int i) const { return static_cast<int32_t>(entry[i]); }
    int16_t Position() const { return index; }

    int16_t index = 55;
    uint32_t entry[56] = {};  // entry 0 unused
};

void SeedSubtractiveRandom(SubtractiveRandomState* state, int32_t seed);
void RefillSubtractiveRandom(SubtractiveRandomState* state);
uint32_t NextSubtractiveRandom(SubtractiveRandomState* state);

// Seeded by the script host from the clock; scripts reseed it and draw from it.
extern SubtractiveRandomState gSharedRandom;

// The generator the screen effects draw from, handed to them when their
// keywords are registered; null until then, and they refuse to start.
extern SubtractiveRandomState* gScreenEffectRandom;

}  // namespace pmk
