/*
 * Builds binary script fixtures field by field, tagging each field with a name as it goes to the
 * FieldWriter. Sizes and counts come from the given contents unless an override replaces them,
 * which lets a file disagree with what it really holds. Strings are stored with a length in front
 * and a NUL behind, and the order of the writer calls is the layout of the file.
 */
#include "tests/support/TobWriter.h"

namespace pmk::testsupport {

FieldFile WriteTob(const TobSpec& spec) {
    FieldWriter w;
    w.Bytes("magic", std::string(spec.tob1 ? "TOB1" : "TOB0"));
    // The section size includes its own field and the count, 8 bytes together. Each label adds a
    // length byte, its name, a NUL and a 4-byte offset, so one label "ab" gives 8 + 1 + 2 + 5 =
    // 16.
    uint32_t labelBytes = 8;
    for (const auto& l : spec.labels) labelBytes += 1 + static_cast<uint32_t>(l.first.size()) + 5;
    // Zero means no override here, while the count overrides use a negative value for that, so a
    // count of 0 can be forced.
    w.U32("A", spec.labelSectionSize ? spec.labelSectionSize : labelBytes);
    w.U32("label count",
          spec.labelCount >= 0 ? static_cast<uint32_t>(spec.labelCount) : static_cast<uint32_t>(spec.labels.size()));
    for (size_t i = 0; i < spec.labels.size(); ++i) {
        const auto& l = spec.labels[i];
        const std::string tag = "label " + std::to_string(i);
        // Counts the name, its NUL and the offset but not this byte itself: "ab" gives 7. Names
        // over 250 bytes wrap the 8-bit value.
        w.U8(tag + " n", static_cast<uint8_t>(l.first.size() + 5));
        w.Bytes(tag + " name", l.first + std::string(1, '\0'));
        w.U32(tag + " offset", l.second);
    }
    const uint32_t e = static_cast<uint32_t>(spec.entries.size());
    // Three entries without padding give 8 + 12 = 20; padding is counted in either layout.
    const uint32_t entryBytes = 8 + 4 * e + spec.entryPadding;
    w.U32("B", spec.entrySectionSize ? spec.entrySectionSize : entryBytes);
    w.U32("E", spec.entryCount >= 0 ? static_cast<uint32_t>(spec.entryCount) : e);
    // TOB1 puts the padding before the entries, TOB0 after them.
    if (spec.tob1) w.Bytes("padding", std::vector<uint8_t>(spec.entryPadding, 0xEE));
    for (size_t i = 0; i < spec.entries.size(); ++i) w.U32("entry " + std::to_string(i), spec.entries[i]);
    if (!spec.tob1) w.Bytes("padding", std::vector<uint8_t>(spec.entryPadding, 0xEE));
    w.Bytes("code", spec.code);
    return w.Finish();
}

std::vector<uint8_t> CountingCode(uint32_t n) {
    std::vector<uint8_t> code(n);
    // Values repeat every 256 bytes, so byte 256 is 0 again.
    for (uint32_t i = 0; i < n; ++i) code[i] = static_cast<uint8_t>(i);
    return code;
}

FieldFile WriteTgsInit(const std::vector<TgsInitEntry>& entries, int64_t countOverride) {
    FieldWriter w;
    w.U32("count", countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(entries.size()));
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string tag = "entry " + std::to_string(i);
        // Unlike the label length in WriteTob, this covers only the name and its NUL: "ab" gives
        // 3.
        w.U8(tag + " n", static_cast<uint8_t>(entries[i].name.size() + 1));
        w.Bytes(tag + " name", entries[i].name + std::string(1, '\0'));
        w.U32(tag + " messages", entries[i].messages);
        w.U32(tag + " second", entries[i].second);
    }
    return w.Finish();
}

FieldFile WriteTgsState(const TgsStateSpec& spec) {
    FieldWriter w;
    // Writes through the shared writer, so each call appends its list at the current position; the
    // stack has to go before the residents.
    auto names = [&w](const std::string& tag, const std::vector<std::string>& list) {
        w.U32(tag + " count", static_cast<uint32_t>(list.size()));
        for (size_t i = 0; i < list.size(); ++i) {
            w.U16(tag + " " + std::to_string(i) + " length", static_cast<uint16_t>(list[i].size() + 1));
            w.Bytes(tag + " " + std::to_string(i), list[i] + std::string(1, '\0'));
        }
    };
    names("stack", spec.stack);
    names("resident", spec.residents);
    // An override changes only the stored count; the pairs below are still written in full.
    w.U32("K", spec.callCountOverride >= 0 ? static_cast<uint32_t>(spec.callCountOverride)
                                           : static_cast<uint32_t>(spec.calls.size()));
    for (size_t i = 0; i < spec.calls.size(); ++i) {
        w.I32("caller " + std::to_string(i), spec.calls[i].first);
        w.I32("return " + std::to_string(i), spec.calls[i].second);
    }
    w.I32("resident index", spec.residentIndex);
    w.I32("offset", spec.offset);
    return w.Finish();
}

}  // namespace pmk::testsupport
