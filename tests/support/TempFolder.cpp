/*
 * Creates a uniquely named folder on the host and keeps two names for it: the canonical host path,
 * which the helpers here build on, and the engine path derived from it. The constructor throws if
 * either cannot be had. The destructor first widens permissions inside the folder, then deletes
 * the tree.
 */
#include "tests/support/TempFolder.h"

#include <sys/stat.h>
#include <sys/time.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/files/PathModel.h"

namespace pmk::testsupport {

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset and falls back to /tmp.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/pmk-test-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    // mkdtemp replaces the X characters in place, so it needs a writable, NUL-terminated buffer
    // rather than the string itself.
    buf.push_back('\0');
    if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
    // Resolves links in the base path; where /tmp links to /private/tmp, host_ starts with the
    // latter.
    host_ = std::filesystem::canonical(buf.data()).string();
    if (!platform::HostToEnginePath(host_, &engine_)) throw std::runtime_error("temp folder has no CP932 name");
    engine_ += '\\';
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // Read-only files inside must not keep the folder alive.
    for (auto& e : std::filesystem::recursive_directory_iterator(host_, ec))
        std::filesystem::permissions(e.path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ec);
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(host_, ec);
}

void TempFolder::WriteHostFile(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    std::filesystem::path p = std::filesystem::path(host_) / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void TempFolder::WriteHostFile(const std::string& relative, const std::string& text) const {
    WriteHostFile(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> TempFolder::ReadHostFile(const std::string& relative) const {
    // A file that cannot be opened reads as empty, the same as one with no bytes; HostExists tells
    // a missing file apart.
    std::ifstream in(std::filesystem::path(host_) / relative, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

bool TempFolder::HostExists(const std::string& relative) const {
    // exists follows links, so a link whose target is missing counts as absent.
    return std::filesystem::exists(std::filesystem::path(host_) / relative);
}

void TempFolder::MakeHostFolder(const std::string& relative) const {
    std::filesystem::create_directories(std::filesystem::path(host_) / relative);
}

void TempFolder::MakeHostLink(const std::string& relative, const std::string& target) const {
    std::filesystem::path p = std::filesystem::path(host_) / relative;
    std::filesystem::create_directories(p.parent_path());
    // Throws if something already stands at this path, unlike WriteHostFile, which replaces a
    // file's contents.
    std::filesystem::create_symlink(target, p);
}

void TempFolder::SetHostTime(const std::string& relative, int64_t seconds) const {
    std::string p = host_ + "/" + relative;
    // The first element is the access time and the second the modification time; both get the same
    // whole second.
    timeval times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ::utimes(p.c_str(), times);
}

std::map<std::string, std::string> TempFolder::Snapshot() const {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> entries;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(host_)) {
        // symlink_status describes the link itself; plain status would report its target and the
        // link branch would never be taken.
        const fs::file_status st = e.symlink_status();
        std::string what;
        if (fs::is_symlink(st)) {
            what = "link:" + fs::read_symlink(e.path()).string();
        } else if (fs::is_regular_file(st)) {
            std::ifstream in(e.path(), std::ios::binary);
            what = "file:" + std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            what = fs::is_directory(st) ? "folder" : "other";
        }
        // The mode is printed in decimal, so 0644 shows as 420.
        what += " mode " + std::to_string(static_cast<unsigned>(st.permissions()));
        entries[fs::relative(e.path(), host_).string()] = what;
    }
    return entries;
}

}  // namespace pmk::testsupport
