/*
 * Checks a source tree against a declared order of layers and gathers the violations as lines of
 * text. Constructing a Checker parses the rules into libs_ and already records libraries that sit
 * in no layer; Run then compares declared uses and scans the files of the placed libraries. Both
 * stages append to problems_. libs_ must stay unchanged after parsing, because lookups return
 * pointers into it and libraries are compared by address.
 */
#include "tests/layers/LayerRules.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace pmk::layers {
namespace {

namespace fs = std::filesystem;

struct Library {
    std::string name;
    std::string folder;
    // -1 marks a library whose folder no layer line names; Run skips its files and
    // CheckDeclarations skips its layer comparison.
    int layer = -1;
    std::vector<std::string> uses;
};

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        if (!part.empty()) parts.push_back(part);
    }
    return parts;
}

// The slash test keeps folders with a common prefix apart: mid/M.h is under mid, since the
// character at index 3 is a slash, but middle/M.h is not.
bool IsUnder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/';
}

class Checker {
public:
    Checker(const std::string& root, const std::string& layersText) : root_(root) { Parse(layersText); }

    std::vector<std::string> Run() {
        CheckDeclarations();
        for (const Library& lib : libs_) {
            if (lib.layer >= 0) CheckFiles(lib);
        }
        return problems_;
    }

private:
    void Parse(const std::string& text) {
        std::map<std::string, int> folderLayer;
        std::stringstream in(text);
        for (std::string line; std::getline(in, line);) {
            std::stringstream words(line);
            std::string kind;
            words >> kind;
            if (kind == "layer") {
                int index = 0;
                std::string folders;
                words >> index >> folders;
                for (const std::string& f : SplitCommas(folders)) folderLayer[f] = index;
            } else if (kind == "lib") {
                Library lib;
                std::string uses;
                words >> lib.name >> lib.folder >> uses;
                lib.uses = SplitCommas(uses);
                libs_.push_back(lib);
            }
        }
        // Layers are resolved after the whole text is read, so a lib line may precede its layer
        // line. The folder must match exactly; a nested folder does not inherit its parent's
        // layer.
        for (Library& lib : libs_) {
            auto found = folderLayer.find(lib.folder);
            if (found == folderLayer.end()) {
                problems_.push_back(lib.name + ": folder " + lib.folder + " is in no layer");
            } else {
                lib.layer = found->second;
            }
        }
    }

    const Library* ByName(const std::string& name) const {
        for (const Library& lib : libs_) {
            if (lib.name == name) return &lib;
        }
        return nullptr;
    }

    // The library whose folder holds path most closely.
    const Library* Owner(const std::string& path) const {
        const Library* best = nullptr;
        for (const Library& lib : libs_) {
            if (IsUnder(path, lib.folder) && (!best || lib.folder.size() > best->folder.size())) best = &lib;
        }
        return best;
    }

    // A use within one layer is refused too. A used library without a layer has -1 and so passes
    // here, as Parse has already reported it.
    void CheckDeclarations() {
        for (const Library& lib : libs_) {
            for (const std::string& use : lib.uses) {
                const Library* used = ByName(use);
                if (!used) {
                    problems_.push_back(lib.name + " uses " + use + ", which is no engine library");
                } else if (lib.layer >= 0 && used->layer >= lib.layer) {
                    problems_.push_back(lib.name + " (layer " + std::to_string(lib.layer) + ") uses " + use +
                                        " (layer " + std::to_string(used->layer) + "), which is not below it");
                }
            }
        }
    }

    // Walks the declared uses depth first. A name enters seen before its own uses are visited, so
    // a cycle ends. If high uses mid and mid uses low, high reaches both mid and low.
    std::set<std::string> Reachable(const Library& lib) const {
        std::set<std::string> seen;
        std::function<void(const Library&)> visit = [&](const Library& from) {
            for (const std::string& use : from.uses) {
                const Library* used = ByName(use);
                if (used && seen.insert(used->name).second) visit(*used);
            }
        };
        visit(lib);
        return seen;
    }

    void CheckFiles(const Library& lib) {
        const fs::path base = fs::path(root_) / lib.folder;
        // The recursive iterator throws on a missing folder, so a library absent from the tree is
        // skipped.
        if (!fs::is_directory(base)) return;
        const std::set<std::string> reachable = Reachable(lib);
        // Matches quoted includes only, with blanks allowed around the hash; headers in angle
        // brackets are not checked.
        static const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
        for (const auto& entry : fs::recursive_directory_iterator(base)) {
            if (!entry.is_regular_file()) continue;
            const std::string ext = entry.path().extension().string();
            if (ext != ".h" && ext != ".cpp") continue;
            const std::string file = fs::relative(entry.path(), root_).generic_string();
            if (Owner(file) != &lib) continue;  // a nested library's own file
            std::ifstream in(entry.path());
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                std::smatch m;
                if (!std::regex_search(line, m, include)) continue;
                const Library* owner = Owner(m[1].str());
                // Include paths are matched as written against the library folders, so one under
                // no folder, such as a bare file name, passes.
                if (!owner || owner == &lib || reachable.count(owner->name)) continue;
                // Only picks the wording, as the include is already a problem. For a layer 2
                // library including an undeclared layer 1 header, 1 >= 2 is false, so the missing
                // declaration is named.
                const bool higher = owner->layer >= lib.layer;
                problems_.push_back(file + ":" + std::to_string(number) + ": includes " + m[1].str() + " of " +
                                    owner->name +
                                    (higher ? ", a library of the same or a higher layer"
                                            : ", which " + lib.name + " does not declare it uses"));
            }
        }
    }

    std::string root_;
    std::vector<Library> libs_;
    std::vector<std::string> problems_;
};

}  // namespace

std::vector<std::string> CheckTree(const std::string& root, const std::string& layersText) {
    return Checker(root, layersText).Run();
}

}  // namespace pmk::layers
