#pragma once
// Little-endian file bytes written field by field, each field remembered by
// name and place, so that a test can cut a file short inside any one of them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pmk::testsupport {

struct FieldSpan {
    std::string name;
    size_t offset = 0;
    size_t size = 0;
};

struct FieldFile {
    std::vector<uint8_t> bytes;
    std::vector<FieldSpan> fields;

    // Throws std::out_of_range for a name the file does not have.
    const FieldSpan& Field(const std::string& name) const;
    // The file up to the middle of the field: a one-byte field is left out,
    // a longer one keeps half its bytes (rounded down, at least one).
    std::vector<uint8_t> CutInside(const std::string& name) const;
};

class FieldWriter {
public:
    void U8(const std::string& name, uint8_t v) { Put(name, v, 1); }
    void U16(const std::string& name, uint16_t v) { Put(name, v, 2); }
    void U32(const std::string& name, uint32_t v) { Put(name, v, 4); }
    void I16(const std::string& name, int16_t v) { Put(name, static_cast<uint16_t>(v), 2); }
    void I32(const std::string& name, int32_t v) { Put(name, static_cast<uint32_t>(v), 4); }
    void Bytes(const std::string& name, const std::vector<uint8_t>& bytes);
    void Bytes(const std::string& name, const std::string& text);
    size_t Size() const { return file_.bytes.size(); }
    // Overwrites a u32 written earlier (offsets known only later).
    void PatchU32(size_t offset, uint32_t v);
    FieldFile Finish() { return std::move(file_); }

private:
    void Put(const std::string& name, uint32_t v, size_t size);

    FieldFile file_;
};

}  // namespace pmk::testsupport
