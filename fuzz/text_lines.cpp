// A text file read line by line, whole in memory and as a stream: the size
// asked for each line always holds it, a line that does not fit moves
// nothing, and every line read moves the position by what it consumed.
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/core/File.h"
#include "tests/support/TempFolder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static pmk::testsupport::TempFolder* folder = new pmk::testsupport::TempFolder;
    folder->WriteHostFile("T.TXT", std::vector<uint8_t>(data, data + size));
    const std::string path = folder->EnginePath("T.TXT");
    for (bool whole : {true, false}) {
        pmk::File file;
        if ((whole ? file.OpenRead(path.c_str()) : file.OpenStream(path.c_str())) != 0) continue;
        for (size_t lines = 0; lines <= size + 1; ++lines) {
            char small[8];
            const uint32_t at = file.Tell();
            const int got = file.ReadLine(small, sizeof small);
            if (got == 0 && file.Tell() != at) __builtin_trap();
            if (got > 0 && (std::strlen(small) >= sizeof small || file.Tell() != at + static_cast<uint32_t>(got)))
                __builtin_trap();
            if (got > 0) continue;
            const int need = file.ReadLine(nullptr, 0);
            if (need <= 0) break;
            std::vector<char> line(static_cast<size_t>(need) + 1, '#');
            const int read = file.ReadLine(line.data(), static_cast<uint32_t>(need));
            if (line[static_cast<size_t>(need)] != '#') __builtin_trap();
            if (read == 0) {
                if (file.Tell() != at) __builtin_trap();
                break;
            }
            if (std::strlen(line.data()) >= static_cast<size_t>(need) ||
                file.Tell() != at + static_cast<uint32_t>(read))
                __builtin_trap();
        }
    }
    return 0;
}
