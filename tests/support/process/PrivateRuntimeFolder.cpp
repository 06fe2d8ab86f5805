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

// The process that made the folders its children inherit.
constexpr const char* kParentVariable = "PMK_TEST_RUNTIME_OWNER";

struct PrivateRuntimeFolder {
    std::string path;
    pid_t owner = 0;

    PrivateRuntimeFolder() {
        // A death test's child runs this executable again and dies without ending normally: it keeps
        // its parent's folder, which the parent removes, rather than leave one of its own behind.
        const char* parent = std::getenv(kParentVariable);
        if (parent && std::to_string(getppid()) == parent) return;
        std::string pattern = (std::filesystem::temp_directory_path() / "pmk-run-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return;
        path = pattern;
        owner = getpid();
        setenv(kParentVariable, std::to_string(owner).c_str(), 1);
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
