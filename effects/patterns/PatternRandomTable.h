#pragma once
// The 256 random bytes the table-driven patterns read by index. The table is
// the same in every run (a function of seed 0 alone), so those patterns show
// the same picture for the same progress. The patterns' generator is
// PatternRandom (graphics/PatternRandom.h).
#include <array>
#include <cstdint>

namespace pmk {

// Static storage: building it cannot fail.
extern std::array<uint8_t, 256> gPatternRandomTable;

// On the first call: fills the table from the generator seeded with 0, then
// seeds the generator again from the millisecond clock. Later calls return.
void BuildPatternRandomTable();

// Tests: forgets that the table was built, so the next call builds it again.
void ForgetPatternRandomTable();

}  // namespace pmk
