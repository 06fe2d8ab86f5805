/*
 * Builds three kinds of test file from specs: read logs, voice information and host state. Read
 * logs and host states assemble a plain body and share one helper that puts two sizes in front and
 * packs it on request; voice information goes through a field writer and is never packed.
 * Overrides replace single stored counts or lengths without changing the data they describe.
 */
#include "tests/support/ReadLogWriter.h"

#include "tests/support/LzssPacker.h"
#include "tests/support/SobAssembler.h"

namespace pmk::testsupport {

namespace {

void PutBits(std::vector<uint8_t>& out, const LogBits& b) {
    // The bit count and byte count come from separate members and need not agree, which lets a
    // test write a mismatched pair.
    PutU32(out, b.bits);
    PutU32(out, static_cast<uint32_t>(b.bytes.size()));
    out.insert(out.end(), b.bytes.begin(), b.bytes.end());
}

// S, U and the body, packed when asked.
void PutSizedBody(std::vector<uint8_t>& out, const std::vector<uint8_t>& body, bool packed) {
    if (packed) {
        const auto p = PackLzss(body);
        // Packed size, then unpacked size. In the stored form below, the second value is 0.
        PutU32(out, static_cast<uint32_t>(p.size()));
        PutU32(out, static_cast<uint32_t>(body.size()));
        out.insert(out.end(), p.begin(), p.end());
    } else {
        PutU32(out, static_cast<uint32_t>(body.size()));
        PutU32(out, 0);
        out.insert(out.end(), body.begin(), body.end());
    }
}

}  // namespace

LogBits Marks(uint32_t n, std::initializer_list<uint32_t> set) {
    LogBits b;
    b.bits = n;
    // Rounds up to whole bytes, lowest bit first: with n = 10 there are 2 bytes, and index 9 sets
    // 0x02 in the second. Each index must fall within those bytes.
    b.bytes.assign((n + 7) / 8, 0);
    for (uint32_t i : set) b.bytes[i / 8] = static_cast<uint8_t>(b.bytes[i / 8] | 1 << (i % 8));
    return b;
}

std::vector<uint8_t> WriteReadLog(const ReadLogSpec& spec) {
    std::vector<uint8_t> area;
    for (const LogEntry& e : spec.entries) {
        // The length includes the terminating NUL and is one byte, so a name can have up to 254
        // characters.
        area.push_back(static_cast<uint8_t>(e.name.size() + 1));
        area.insert(area.end(), e.name.begin(), e.name.end());
        area.push_back(0);
        PutBits(area, e.first);
        PutBits(area, e.second);
    }
    // Cut before packing, so the stored sizes describe the shortened area and only its contents
    // end early. A cut larger than the area empties it.
    area.resize(area.size() - std::min(spec.cutArea, area.size()));
    std::vector<uint8_t> out(spec.magic.begin(), spec.magic.end());
    std::vector<uint8_t> sized;
    PutSizedBody(sized, area, spec.packed);
    // The entry count sits between the two sizes and the body, so the helper's output is split
    // after its first 8 bytes. The count is therefore never packed.
    out.insert(out.end(), sized.begin(), sized.begin() + 8);
    // Any value from 0 up replaces the count, so 0 announces an empty log even when entries
    // follow.
    PutU32(out, spec.countOverride >= 0 ? static_cast<uint32_t>(spec.countOverride)
                                        : static_cast<uint32_t>(spec.entries.size()));
    out.insert(out.end(), sized.begin() + 8, sized.end());
    return out;
}

FieldFile WriteVoiceInfo(const VoiceInfoSpec& spec) {
    FieldWriter w;
    // Extension, its NUL and the slack together: "OGG" without slack gives 4.
    w.U8("n", static_cast<uint8_t>(spec.extensionLengthOverride >= 0
                                       ? spec.extensionLengthOverride
                                       : spec.extension.size() + 1 + spec.extensionSlack.size()));
    w.Bytes("extension", spec.extension + std::string(1, '\0') + spec.extensionSlack);
    // The prefix total over all characters is stored ahead of them, so it has to be summed before
    // the main loop.
    uint32_t total = 0;
    for (const auto& c : spec.characters) total += static_cast<uint32_t>(c.prefixes.size());
    w.U32("P", spec.prefixTotalOverride >= 0 ? static_cast<uint32_t>(spec.prefixTotalOverride) : total);
    w.U32("R", static_cast<uint32_t>(spec.characters.size()));
    for (size_t i = 0; i < spec.characters.size(); ++i) {
        const auto& c = spec.characters[i];
        const std::string tag = "character " + std::to_string(i);
        w.U8(tag + " m", static_cast<uint8_t>(c.name.size() + 1));
        w.Bytes(tag + " name", c.name + std::string(1, '\0'));
        w.U8(tag + " e", c.e);
        if (c.e == 1) w.U8(tag + " skipped", 0);
        // The value of e is written as the caller set it and is not derived from altName: for "Al"
        // it should be 3, counting the NUL. With e = 0 neither this nor the single zero byte is
        // written.
        if (c.e >= 2) w.Bytes(tag + " alt", c.altName + std::string(1, '\0'));
        w.U32(tag + " k", static_cast<uint32_t>(c.prefixes.size()));
        for (size_t j = 0; j < c.prefixes.size(); ++j) {
            w.U8(tag + " prefix " + std::to_string(j) + " length", static_cast<uint8_t>(c.prefixes[j].size() + 1));
            w.Bytes(tag + " prefix " + std::to_string(j), c.prefixes[j] + std::string(1, '\0'));
        }
    }
    return w.Finish();
}

std::vector<uint8_t> WriteHostState(const std::vector<HostStateCharacter>& characters,
                                    const std::vector<uint8_t>& variableBlock, bool packed) {
    std::vector<uint8_t> body;
    // A 4-byte count and 6 bytes per character come before the variable block, so two characters
    // put it at offset 16 of the body. The block has no length of its own and runs to the body's
    // end.
    PutU32(body, static_cast<uint32_t>(characters.size()));
    for (const auto& c : characters) {
        PutU32(body, static_cast<uint32_t>(c.volume));
        body.push_back(c.voiceEnabled);
        body.push_back(c.hiddenName);
    }
    body.insert(body.end(), variableBlock.begin(), variableBlock.end());
    std::vector<uint8_t> out;
    PutSizedBody(out, body, packed);
    return out;
}

}  // namespace pmk::testsupport
