/*
 * Serialises a map spec front to back in one pass, with nothing patched afterwards.
 */
#include "tests/support/QgmWriter.h"

namespace pmk::testsupport {

FieldFile BuildQgm(const QgmMap& map) {
    FieldWriter w;
    w.Bytes("signature", map.signature);
    // The length is one byte, so a base name can be described up to 255 bytes. An empty one leaves
    // just the zero length.
    w.U8("base length", static_cast<uint8_t>(map.base.size()));
    if (!map.base.empty()) w.Bytes("base name", map.base);
    w.U16("count", map.count.value_or(static_cast<uint16_t>(map.entries.size())));
    for (size_t i = 0; i < map.entries.size(); ++i) {
        const QgmEntry& e = map.entries[i];
        const std::string p = "entry " + std::to_string(i) + " ";
        w.U8(p + "name length", static_cast<uint8_t>(e.name.size()));
        w.Bytes(p + "name", e.name);
        w.U8(p + "kind", e.kind);
        w.I16(p + "x", e.x);
        w.I16(p + "y", e.y);
        w.U8(p + "attribute", e.attribute);
        w.U8(p + "visible", e.visible);
        // The output carries no mark for allSized, so whoever parses it must know which layout was
        // asked for.
        if (map.allSized || e.kind != 0) {
            w.I16(p + "width", e.width);
            w.I16(p + "height", e.height);
            w.U8(p + "selector", e.selector);
        }
    }
    return w.Finish();
}

}  // namespace pmk::testsupport
