// Any bytes as a message record and as a choice record: the text is set, walked
// token by token, searched for commands, and the choices read back. The
// records are exact-size copies so that any read past them is caught.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "text_ui/text/TextPrinterBase.h"

namespace {

// Even addresses name a short string, odd ones are refused.
class Strings final : public pmk::ScriptStringResolver {
public:
    std::optional<std::string_view> Resolve(uint8_t flag, uint32_t address) const override {
        if (address & 1) return std::nullopt;
        return flag ? std::string_view("<\"x\">&$") : std::string_view("Name");
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Strings strings;
    const std::vector<uint8_t> record(data, data + size);
    pmk::TextPrinterBase printer;
    printer.SetResolver(&strings);
    printer.SetBacklogEnabled(true);
    printer.SetBacklogCapacity(2);
    if (printer.SetText(record.data(), record.size()) != 0) return 0;

    char part[64];
    for (int n = 0; n < 4; ++n) printer.GetTextPart(n, part, sizeof part);
    // Every token moves the reader forward until the end or a malformed token.
    for (;;) {
        const char* before = printer.ReadPointer();
        const int token = printer.NextToken();
        if (token == pmk::kTokenTextEnd || token == pmk::kTokenMalformed) break;
        if (printer.ReadPointer() <= before || printer.ReadPointer() > printer.BodyEnd()) __builtin_trap();
    }
    for (int32_t n : {0, 1, 3, -1}) {
        printer.SetReadPointer(printer.Body());
        printer.NextCommand(n);
        printer.SetReadPointer(printer.Body());
        printer.SkipToNextToken();
    }

    printer.SetChoiceCapacity(size % 12);
    if (printer.SetChoices(record.data(), record.size()) == 0) {
        char line[300];
        for (int32_t n = 0; n < printer.ChoiceCount(); ++n) {
            // A packed line's length byte bounds every choice text.
            const char* text = printer.GetChoice(n);
            if (text && std::strlen(text) > pmk::TextPrinterBase::kMaxChoiceText) __builtin_trap();
            printer.CopyChoice(n, line, sizeof line);
        }
        printer.SetText(record.data(), record.size());  // packs the choices into the page
    }
    std::vector<uint8_t> block;
    printer.Save(block);
    if (block.size() != printer.GetSaveSize()) __builtin_trap();
    return 0;
}
