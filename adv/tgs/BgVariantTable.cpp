// One tokenizer reads each line once, so counting and filling can never
// disagree about what a line holds.
#include "adv/tgs/BgVariantTable.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "framework/core/ArgCursor.h"
#include "framework/core/File.h"

namespace pmk {

namespace {
// Longest part of a line that is looked at, counting the terminating NUL, so 1023 bytes of text.
constexpr size_t kLineBytes = 1024;
constexpr size_t kWordBytes = 64;
}  // namespace

int ParseBgVariantTable(std::string_view text, std::vector<int32_t>* table) {
    table->clear();
    std::vector<int32_t> entries;
    std::string line;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        // An overlong line is cut, and its rest is not read as a new line because pos moves on
        // from the real line end.
        line.assign(text.substr(pos, std::min(end - pos, kLineBytes - 1)));
        pos = end + 1;
        while (!line.empty() && (line.back() == '\r' || line.back() == 0x1A)) line.pop_back();
        ArgCursor cursor(line.c_str());
        const int first = cursor.SkipBlanks();
        if (first == 0 || std::strncmp(cursor.Position(), "//", 2) == 0) continue;
        int32_t value = 0;
        if (first == '[') {
            char word[kWordBytes] = {};
            // A word longer than the field is passed over whole.
            if (cursor.ReadWord(word, sizeof word) == 3) cursor.SkipWord();
            cursor.SkipSeparators();
            // Zero is refused here and for plain numbers, since a 0 inside the table would read as
            // its end.
            if (cursor.ReadInteger(&value) != 0 || value == 0) return 3;
            // Negated as unsigned so that the lowest int32 does not overflow; it stays as it is,
            // still negative.
            entries.push_back(static_cast<int32_t>(0u - static_cast<uint32_t>(value)));
        } else if (first == '*') {
            if (entries.empty()) return 4;
            // A positive last entry is a background number, so there is no group marker directly
            // above to repeat.
            if (entries.back() > 0) return 5;
            entries.push_back(entries.back());
        } else {
            if (cursor.ReadInteger(&value) != 0 || value == 0) return -1;
            entries.push_back(value);
        }
    }
    if (entries.empty()) return 2;
    entries.push_back(0);
    *table = std::move(entries);
    return 0;
}

int LoadBgVariantTable(const char* file, std::vector<int32_t>* table) {
    table->clear();
    File f;
    if (!file || f.OpenRead(file) != 0) return 1;
    std::string text(f.GetSize(), '\0');
    // A short read counts as an unreadable file, so a partial table is not parsed.
    if (f.Read(text.data(), static_cast<uint32_t>(text.size())) != text.size()) return 1;
    return ParseBgVariantTable(text, table);
}

}  // namespace pmk
