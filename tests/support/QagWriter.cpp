/*
 * Serialises a spec struct into a named-field test file in a single forward pass. Frame records
 * are gathered in a second writer so that they land in the file as one field. Picture offsets are
 * unknown while the entries are written, so each gets a placeholder that is patched once the
 * picture data is placed.
 */
#include "tests/support/QagWriter.h"

namespace pmk::testsupport {

FieldFile BuildQag(const QagSpec& spec) {
    FieldWriter w;
    w.Bytes("signature", spec.signature);
    // Bytes 4-5 and 8-11 have no source in the spec and stay zero.
    std::vector<uint8_t> header(12, 0);
    // Low byte first: 0x0102 is stored as 02 01.
    const auto put16 = [&](size_t at, uint16_t v) {
        header[at] = static_cast<uint8_t>(v);
        header[at + 1] = static_cast<uint8_t>(v >> 8);
    };
    put16(0, static_cast<uint16_t>(spec.valueA));
    put16(2, static_cast<uint16_t>(spec.valueB));
    put16(6, spec.sequenceCount);
    w.Bytes("header", header);
    w.U32("skip", spec.skip.value_or(static_cast<uint32_t>(spec.skipped.size())));
    if (!spec.skipped.empty()) w.Bytes("skipped", spec.skipped);
    w.U32("record count", spec.recordCount.value_or(static_cast<uint32_t>(spec.frames.size())));
    FieldWriter records;
    for (const QagFrame& f : spec.frames) {
        records.I32("image", f.image);
        records.I32("duration", f.duration);
        records.I16("x", f.x);
        records.I16("y", f.y);
        records.U32("rest", f.rest);
    }
    const std::vector<uint8_t> recordBytes = records.Finish().bytes;
    if (!recordBytes.empty()) w.Bytes("records", recordBytes);
    w.U32("picture count", spec.pictureCount.value_or(static_cast<uint32_t>(spec.pictures.size())));
    std::vector<size_t> offsetFields;
    for (size_t i = 0; i < spec.pictures.size(); ++i) {
        const QagPicture& p = spec.pictures[i];
        const std::string n = "picture " + std::to_string(i) + " ";
        w.U32(n + "size", p.size.value_or(static_cast<uint32_t>(p.bytes.size())));
        // Taken before the offset field is written, so it is that field's own position. With no
        // skipped bytes, no frames and one picture, it is 32.
        offsetFields.push_back(w.Size());
        w.U32(n + "offset", 0);
        w.I16(n + "key x", p.keyX);
        w.I16(n + "key y", p.keyY);
    }
    for (size_t i = 0; i < spec.pictures.size(); ++i) {
        const QagPicture& p = spec.pictures[i];
        // The size so far is where this picture's bytes start, so patching must come before they
        // are appended. In the same example the placeholder at 32 becomes 40.
        w.PatchU32(offsetFields[i], p.offset.value_or(static_cast<uint32_t>(w.Size())));
        if (!p.bytes.empty()) w.Bytes("picture " + std::to_string(i) + " bytes", p.bytes);
    }
    return w.Finish();
}

}  // namespace pmk::testsupport
