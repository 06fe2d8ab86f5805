#pragma once
// The other game's scenario files and their name table.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pmk::testsupport {
class ScenarioAssembler;
}

namespace pmk::testsupport::othergame {

struct ScenarioFile {
    std::string name;  // upper case, without ".TOB"
    std::vector<uint8_t> tob;
    uint32_t messages = 0;
    uint32_t choices = 0;
};

// PROLOGUE, CHAPTER and EPILOGUE, in playing order.
std::vector<ScenarioFile> Scenarios();
// TGS_INIT.DAT for them.
std::vector<uint8_t> TgsInitFile(const std::vector<ScenarioFile>& scenarios);
// A "TOB1" file: labels, the message entry table (at the end of its section), the command stream.
std::vector<uint8_t> WriteTob1(const std::vector<std::pair<std::string, uint32_t>>& labels,
                               const std::vector<uint32_t>& entries, const std::vector<uint8_t>& stream);
// The file of CODE, ended, whose pages are labelled "m0", "m1", ...: its entry table lists them in order.
std::vector<uint8_t> PagedTob(ScenarioAssembler& code, int pages);

}  // namespace pmk::testsupport::othergame
