/*
 * Hands out numbers from a 55-entry table in which each refill replaces the entries by differences
 * of table entries, modulo one billion. Seed fills the table and leaves the index at 55, so the
 * first Draw refills before it returns anything.
 */
#include "graphics/PatternRandom.h"

#include "platform/core/Clock.h"

namespace pmk {
namespace {

constexpr int64_t kModulus = 1000000000;
int32_t gState[56];  // v[1..55]
int gIndex = 55;

int32_t Wrap(int64_t v) { return static_cast<int32_t>(v < 0 ? v + kModulus : v); }

void Refill() {
    for (int i = 1; i <= 24; ++i) gState[i] = Wrap(int64_t{gState[i]} - gState[i + 31]);
    // Runs second because entries 25 to 48 subtract entries 1 to 24, which must already be
    // renewed.
    for (int i = 25; i <= 55; ++i) gState[i] = Wrap(int64_t{gState[i]} - gState[i - 24]);
}

}  // namespace

PatternRandom gPatternRandom;

PatternRandom::PatternRandom() { Seed(static_cast<int32_t>(platform::timeGetTime())); }

PatternRandom::~PatternRandom() { delete[] table; }

void PatternRandom::Seed(int32_t seed) {
    gState[55] = seed;
    int64_t mj = seed, mk = 1;
    for (int i = 1; i <= 54; ++i) {
        const int ii = (21 * i) % 55;
        gState[ii] = static_cast<int32_t>(mk);
        const int64_t next = mj - mk;
        mj = mk;
        mk = next < 0 ? next + kModulus : next;
    }
    for (int pass = 0; pass < 3; ++pass) Refill();
    gIndex = 55;
}

int32_t PatternRandom::Draw() {
    if (++gIndex > 55) {
        Refill();
        gIndex = 1;
    }
    return gState[gIndex];
}

}  // namespace pmk
