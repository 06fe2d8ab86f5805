#pragma once
// Read logs ("TLOG", "TSLG"), VOICEINF.DAT and host state files written from
// their layouts, for tests, stored or packed with the test LZSS packer.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/FieldWriter.h"

namespace pmk::testsupport {

struct LogBits {
    uint32_t bits = 0;
    std::vector<uint8_t> bytes;  // written as they stand; their count follows them
};
struct LogEntry {
    std::string name;
    LogBits first, second;
};
struct ReadLogSpec {
    std::string magic = "TSLG";
    std::vector<LogEntry> entries;
    bool packed = false;
    int64_t countOverride = -1;
    size_t cutArea = 0;  // bytes taken off the end of the (unpacked) area
};
std::vector<uint8_t> WriteReadLog(const ReadLogSpec& spec);
// Marks with bits set at the given indices, for a count of n bits.
LogBits Marks(uint32_t n, std::initializer_list<uint32_t> set);

struct VoiceCharacterSpec {
    std::string name;
    uint8_t e = 0;  // 0 none, 1 hidden without a name, 2+: the length of altName + 1
    std::string altName;
    std::vector<std::string> prefixes;
};
struct VoiceInfoSpec {
    std::string extension = "OGG";
    std::vector<VoiceCharacterSpec> characters;
    int64_t prefixTotalOverride = -1;
    int extensionLengthOverride = -1;
    std::string extensionSlack;  // bytes after the extension's NUL, inside its field
};
FieldFile WriteVoiceInfo(const VoiceInfoSpec& spec);

struct HostStateCharacter {
    int32_t volume = 256;
    uint8_t voiceEnabled = 1;
    uint8_t hiddenName = 0;
};
// The body is the characters and then a variable block as it stands.
std::vector<uint8_t> WriteHostState(const std::vector<HostStateCharacter>& characters,
                                    const std::vector<uint8_t>& variableBlock, bool packed);

}  // namespace pmk::testsupport
