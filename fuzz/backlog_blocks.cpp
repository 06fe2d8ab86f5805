// Any bytes as a backlog save block. The first byte sizes the ring; a block
// accepted whole into a ring that holds all its pages saves back to the same bytes.
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/core/ByteReader.h"
#include "text_ui/text/TextPrinterBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const int32_t capacity = data[0] % 8;
    const std::vector<uint8_t> block(data + 1, data + size);
    pmk::TextPrinterBase printer;
    printer.SetBacklogEnabled(true);
    printer.SetBacklogCapacity(capacity);
    pmk::ByteReader reader(block.data(), block.size());
    if (printer.Load(&reader, true) != 0) {
        if (printer.BacklogPageCount() != 0) __builtin_trap();
        return 0;
    }
    uint32_t pages = 0;
    std::memcpy(&pages, block.data(), 4);
    std::vector<uint8_t> saved;
    printer.Save(saved);
    if (saved.size() != printer.GetSaveSize()) __builtin_trap();
    if (capacity > 0 && pages <= static_cast<uint32_t>(capacity) &&
        (saved.size() != reader.Position() || std::memcmp(saved.data(), block.data(), saved.size()) != 0)) {
        __builtin_trap();
    }
    // Every page shows and reads to its end.
    for (int32_t i = 0; i < printer.BacklogPageCount(); ++i) {
        printer.ShowBacklogPage(i);
        for (int n = 0; n < 100000; ++n) {
            const int token = printer.NextToken();
            if (token < 0 || token == pmk::kTokenTextEnd) break;
        }
        for (int32_t c = 0; c < printer.ChoiceCount() && c < 300; ++c) printer.GetChoice(c);
    }
    return 0;
}
