#pragma once
// The subtractive random generator (modulus 1,000,000,000) behind the
// transition patterns. Its state is process-wide and seeded from the clock at
// static construction; only the thread that runs transitions draws from it.
#include <cstdint>

namespace pmk {

class PatternRandom {
public:
    PatternRandom();
    virtual ~PatternRandom();
    PatternRandom(const PatternRandom&) = delete;
    PatternRandom& operator=(const PatternRandom&) = delete;

    // Seeds the state, runs three refill passes and restarts the draw index.
    static void Seed(int32_t seed);
    // The next value, 0 .. 999,999,999 for seeds in that range.
    static int32_t Draw();

    // The 256-byte table the transition patterns build on first use; freed here.
    uint8_t* table = nullptr;
};

extern PatternRandom gPatternRandom;

}  // namespace pmk
