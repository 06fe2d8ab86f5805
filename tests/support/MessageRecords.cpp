/*
 * Builds the byte forms of messages, choices and backlog pages, and answers string look-ups from
 * tables a test fills. A message grows by chained calls after its three-byte head and gets its
 * closing NUL only from End. The choice functions return finished bytes in one go, and
 * BacklogBlock writes named fields instead of raw bytes. Multi-byte numbers in the raw forms are
 * stored lowest byte first.
 */
#include "tests/support/MessageRecords.h"

#include <cstring>

namespace pmk::testsupport {

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

MessageRecord::MessageRecord(uint8_t kind, int16_t number) {
    bytes_.push_back(kind);
    // The cast keeps the bit pattern, so -1 is stored as FF FF.
    Put16(bytes_, static_cast<uint16_t>(number));
}

MessageRecord& MessageRecord::Text(const std::string& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

MessageRecord& MessageRecord::Substitution(uint8_t flag, uint32_t address) {
    return Text(SubstitutionBytes(flag, address));
}

MessageRecord& MessageRecord::DataGroup(uint32_t field, const std::vector<uint8_t>& bytes) {
    bytes_.push_back('[');
    bytes_.push_back(0);
    Put32(bytes_, field);
    // Two bytes hold the size, so a group can describe at most 65535 bytes of data.
    Put16(bytes_, static_cast<uint16_t>(bytes.size()));
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
}

MessageRecord& MessageRecord::End() {
    bytes_.push_back(0);
    return *this;
}

std::string SubstitutionBytes(uint8_t flag, uint32_t address) {
    std::string s = "%";
    s.push_back(static_cast<char>(flag));
    for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(address >> (8 * i)));
    return s;
}

std::vector<uint8_t> ChoiceRecord(uint8_t mode, int16_t number, const std::vector<ChoiceLine>& lines,
                                  uint8_t substitutionFlag, int count) {
    std::vector<uint8_t> out;
    out.push_back(mode);
    Put16(out, static_cast<uint16_t>(number));
    // A negative count means the real number of lines; another value is written as given, so the
    // head can disagree with the lines that follow.
    out.push_back(static_cast<uint8_t>(count < 0 ? lines.size() : static_cast<size_t>(count)));
    out.push_back(substitutionFlag);
    for (const ChoiceLine& line : lines) {
        // The length covers the whole line: this byte, the flag, the text and the NUL, so "ab"
        // gives 5. One byte holds it, which limits the text to 252 bytes.
        out.push_back(static_cast<uint8_t>(line.text.size() + 3));
        out.push_back(line.flag);
        out.insert(out.end(), line.text.begin(), line.text.end());
        out.push_back(0);
    }
    return out;
}

std::optional<std::string_view> FakeScriptStrings::Resolve(uint8_t flag, uint32_t address) const {
    // Noted before any redirection, so asked lists the addresses as the caller gave them, failed
    // look-ups included.
    asked.push_back(address);
    if (flag != 0) {
        auto w = words_.find(address);
        // A nonzero flag adds one step: the address names a word, and that word holds the address
        // of the string.
        if (w == words_.end()) return std::nullopt;
        address = w->second;
    }
    auto s = strings_.find(address);
    if (s == strings_.end()) return std::nullopt;
    const std::string& bytes = s->second;
    const auto nul = bytes.find('\0');
    // A stored string needs a NUL of its own to count as found. One that begins with NUL gives an
    // empty view, not nullopt.
    if (nul == std::string::npos) return std::nullopt;
    // The view points into the stored string, so it lasts only as long as that entry stays
    // unchanged.
    return std::string_view(bytes.data(), nul);
}

std::string PackedChoiceLines(const std::vector<std::string>& texts) {
    std::string out;
    for (const std::string& t : texts) {
        // The same line layout as in ChoiceRecord, with the flag fixed at 0 and no head in front.
        out.push_back(static_cast<char>(t.size() + 3));
        out.push_back(0);
        out += t;
        out.push_back(0);
    }
    return out;
}

FieldFile BacklogBlock(const std::vector<BacklogPageBytes>& pages) {
    FieldWriter w;
    w.U32("count", static_cast<uint32_t>(pages.size()));
    for (size_t k = 0; k < pages.size(); ++k) {
        const BacklogPageBytes& p = pages[k];
        const std::string at = "p" + std::to_string(k) + ".";
        w.U32(at + "caption_size", static_cast<uint32_t>(p.caption.size()));
        // The size is written even when it is 0, but the bytes only when there are some, so a
        // reader must look at the size first.
        if (!p.caption.empty()) w.Bytes(at + "caption", p.caption);
        w.U32(at + "body_size", static_cast<uint32_t>(p.body.size()));
        if (!p.body.empty()) w.Bytes(at + "body", p.body);
        w.U8(at + "kind", p.kind);
        w.I16(at + "number", p.number);
        w.U32(at + "choices_size", static_cast<uint32_t>(p.choices.size()));
        // Without choices, their count, selection, mode and number are left out as well, whatever
        // the page holds in them.
        if (!p.choices.empty()) {
            w.Bytes(at + "choices", p.choices);
            w.I32(at + "choice_count", p.choiceCount);
            w.U8(at + "selected", p.selected);
            w.U8(at + "mode", p.mode);
            w.I16(at + "choice_number", p.choiceNumber);
        }
    }
    return w.Finish();
}

}  // namespace pmk::testsupport
