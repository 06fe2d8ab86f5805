/*
 * Serialises a QadSpec in file order through named fields. The header and the records are each
 * built in a writer of their own and added as one block of bytes, so their inner names do not
 * reach the returned file; entries go in field by field, numbered from 0.
 */
#include "tests/support/QadWriter.h"

namespace pmk::testsupport {

FieldFile BuildQad(const QadSpec& spec) {
    FieldWriter header;
    header.U16("frame width", spec.frameWidth);
    header.U16("frame height", spec.frameHeight);
    header.U16("word 4", spec.word4);
    header.U16("section count", spec.sectionCount);
    header.U32("word 8", spec.word8);

    FieldWriter w;
    w.Bytes("signature", spec.signature);
    w.Bytes("header", header.Finish().bytes);
    // An override changes only the stated number: poolSize 100 with a 4-byte pool states 100 and
    // still writes 4 bytes.
    w.U32("pool size", spec.poolSize.value_or(static_cast<uint32_t>(spec.pool.size())));
    if (!spec.pool.empty()) w.Bytes("pool", spec.pool);
    w.U32("record count", spec.recordCount.value_or(static_cast<uint32_t>(spec.records.size())));
    FieldWriter records;
    for (const QadRecordSpec& r : spec.records) {
        records.I32("image", r.image);
        records.I32("duration", r.duration);
        records.I16("x", r.x);
        records.I16("y", r.y);
        records.U32("label", r.label);
    }
    const std::vector<uint8_t> recordBytes = records.Finish().bytes;
    // Without records this field is absent, though the count before it is still written.
    if (!recordBytes.empty()) w.Bytes("records", recordBytes);
    w.U32("entry count", spec.entryCount.value_or(static_cast<uint32_t>(spec.entries.size())));
    for (size_t i = 0; i < spec.entries.size(); ++i) {
        const QadEntrySpec& e = spec.entries[i];
        const std::string n = "entry " + std::to_string(i) + " ";
        w.U16(n + "length", static_cast<uint16_t>(e.name.size()));
        if (!e.name.empty()) w.Bytes(n + "name", e.name);
        w.U16(n + "value 1", e.value1);
        w.U16(n + "value 2", e.value2);
    }
    return w.Finish();
}

}  // namespace pmk::testsupport
