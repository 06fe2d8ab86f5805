/*
 * Appends values to a byte buffer and notes the name, offset and size of each, which the lookup
 * and the cutting then use.
 */
#include "tests/support/FieldWriter.h"

#include <stdexcept>

namespace pmk::testsupport {

// If a name was written more than once, the first span is returned.
const FieldSpan& FieldFile::Field(const std::string& name) const {
    for (const FieldSpan& f : fields) {
        if (f.name == name) return f;
    }
    throw std::out_of_range("no field " + name);
}

std::vector<uint8_t> FieldFile::CutInside(const std::string& name) const {
    const FieldSpan& f = Field(name);
    // A 4-byte field at offset 8 keeps 2 bytes, so 10 remain; an empty field keeps none.
    const size_t keep = f.size <= 1 ? 0 : f.size / 2;
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(f.offset + keep));
}

void FieldWriter::Put(const std::string& name, uint32_t v, size_t size) {
    // Noted before the bytes are added, while the buffer's size is still the field's offset.
    file_.fields.push_back({name, file_.bytes.size(), size});
    for (size_t i = 0; i < size; ++i) file_.bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void FieldWriter::Bytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    file_.fields.push_back({name, file_.bytes.size(), bytes.size()});
    file_.bytes.insert(file_.bytes.end(), bytes.begin(), bytes.end());
}

void FieldWriter::Bytes(const std::string& name, const std::string& text) {
    Bytes(name, std::vector<uint8_t>(text.begin(), text.end()));
}

void FieldWriter::PatchU32(size_t offset, uint32_t v) {
    // at() throws std::out_of_range beyond the end of the buffer.
    for (size_t i = 0; i < 4; ++i) file_.bytes.at(offset + i) = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace pmk::testsupport
