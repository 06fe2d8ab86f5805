// Linked into every test executable: the process gets a runtime folder of its
// own, so named locks (a game's one-copy lock among them) taken by tests that
// run side by side under ctest never meet; and a documents folder of its own,
// so games' saves from suites run at once in other checkouts never meet either.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

struct PrivateRuntimeFolder {
    std::string path;
    pid_t owner = 0;

    PrivateRuntimeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pmk-run-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        path = pattern;
        owner = getpid();
        setenv("XDG_RUNTIME_DIR", path.c_str(), 1);
        const std::string documents = path + "/Documents";
        if (mkdir(documents.c_str(), 0700) == 0) setenv("XDG_DOCUMENTS_DIR", documents.c_str(), 1);
    }

    ~PrivateRuntimeFolder() {
        // A forked child ends through exit too; only the process that made the folder removes it.
        if (path.empty() || getpid() != owner) return;
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const PrivateRuntimeFolder gPrivateRuntimeFolder;

}  // namespace
