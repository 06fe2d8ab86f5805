#pragma once
// Writing the other hand's games' folders: files by engine path.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/QvkWriter.h"

namespace pmk::testsupport::othergame {

// A file of a game's folder or archive.
struct Entry {
    std::string name;  // engine path, backslashes
    std::vector<uint8_t> data;
};

inline void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// An engine path (backslashes) as a path below the game's folder.
inline std::string Slashed(std::string s) {
    std::replace(s.begin(), s.end(), '\\', '/');
    return s;
}

inline std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// SCRIPT.QVK: the entries (each with a name and its data) under their lower-case names, packed and
// scrambled, as a game ships its scripts.
template <class Entries>
void WriteScriptArchive(const std::filesystem::path& file, const Entries& entries) {
    std::vector<QvkEntrySpec> specs;
    for (const auto& e : entries) {
        QvkEntrySpec spec;
        spec.name = Lower(e.name);
        spec.data = e.data;
        spec.scrambled = true;
        spec.packed = true;
        specs.push_back(std::move(spec));
    }
    QvkOptions options;
    options.archiveName = file.filename().string();
    options.fullSize = true;
    WriteFile(file, BuildQvk(options, specs).bytes);
}

}  // namespace pmk::testsupport::othergame
