#pragma once
// MT19937 with the 1998 seeding (two 69069 steps per state word). An unseeded
// generator seeds itself with 4357 on first use.
#include <cstdint>

namespace pmk {

class MersenneTwister {
public:
    static constexpr int kWords = 624;

    MersenneTwister() = default;
    virtual ~MersenneTwister() = default;

    void Seed(uint32_t seed);
    uint32_t Next();

private:
    uint32_t state_[kWords] = {};
    int32_t index_ = kWords + 1;  // never seeded
};

}  // namespace pmk
