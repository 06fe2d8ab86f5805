// History-log streams restored into a small ring and skipped, then saved again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "adv/text/MessageHistoryLog.h"
#include "framework/core/ByteReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pmk::MessageHistoryLog log;
    log.SetCapacity(3);
    pmk::ByteReader skip(data, size);
    const int skipped = log.Restore(skip, false);
    pmk::ByteReader in(data, size);
    const int restored = log.Restore(in, true);
    // Skipping and rebuilding read the same bytes.
    if (skipped == 0 && restored == 0 && skip.Position() != in.Position()) __builtin_trap();
    std::vector<uint8_t> out;
    log.Save(&out, log.FirstSequence(), log.LastSequence());
    if (out.size() != log.GetSaveSize(log.FirstSequence(), log.LastSequence())) __builtin_trap();
    for (int32_t i = 0; i < log.Count(); ++i) {
        if (!log.GetEntry(i)) __builtin_trap();
    }
    return 0;
}
