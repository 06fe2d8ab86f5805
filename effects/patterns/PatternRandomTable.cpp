#include "effects/patterns/PatternRandomTable.h"

#include "graphics/PatternRandom.h"
#include "platform/core/Clock.h"

namespace pmk {
namespace {

bool gTableBuilt = false;

}  // namespace

std::array<uint8_t, 256> gPatternRandomTable{};

void BuildPatternRandomTable() {
    if (gTableBuilt) return;
    PatternRandom::Seed(0);
    for (auto& byte : gPatternRandomTable) byte = static_cast<uint8_t>(PatternRandom::Draw());
    // The direct draws that follow must not repeat from run to run.
    PatternRandom::Seed(static_cast<int32_t>(platform::timeGetTime()));
    gTableBuilt = true;
}

void ForgetPatternRandomTable() { gTableBuilt = false; }

}  // namespace pmk
