#pragma once
// Save slot files written and read field by field from the file's table,
// independent of the engine's code, and the broken files a reader must refuse.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pmk::testsupport {

struct SaveFileFields {
    uint32_t magic = 0x3045444E;
    uint32_t format = 0;
    std::vector<uint8_t> thumbnail = std::vector<uint8_t>(98 * 55 * 3, 0);
    std::string title;    // NUL-padded into 44 bytes
    std::string excerpt;  // NUL-padded into 144 bytes
    uint8_t reserved = 0;
    std::vector<uint8_t> state;
    bool pack = true;  // LZSS-pack the state (U = its size), else store it with U = 0
    // Written as given instead of the true values.
    std::optional<uint32_t> storedSize, unpackedSize;
};

std::vector<uint8_t> WriteSaveFileBytes(const SaveFileFields& fields);

// The fields as stored; stored holds the S bytes (packed when unpackedSize != 0).
struct SaveFileRead {
    bool complete = false;  // false when the file is shorter than its fields
    uint32_t magic = 0, format = 0;
    std::vector<uint8_t> thumbnail;
    std::string title, excerpt;
    uint8_t reserved = 0;
    uint32_t storedSize = 0, unpackedSize = 0;
    uint8_t checksum = 0;
    std::vector<uint8_t> stored;
};
SaveFileRead ReadSaveFileBytes(const std::vector<uint8_t>& file);

enum class SaveFileDamage { Cut, FlipStoredByte, WrongMagic, WrongFormat, StoredPastEnd, UnpackedTooLarge };
std::vector<uint8_t> DamageSaveFile(std::vector<uint8_t> file, SaveFileDamage damage);
const char* DamageName(SaveFileDamage damage);

}  // namespace pmk::testsupport
