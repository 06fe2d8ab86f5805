#pragma once
// A fresh host folder per test, removed with everything in it afterwards, and
// the engine path ("Z:\...\") that names it.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace pmk::testsupport {

class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // Host path (UTF-8), without a trailing slash.
    const std::string& Host() const { return host_; }
    // Engine path with a trailing backslash.
    const std::string& Engine() const { return engine_; }
    // Engine path of a name below the folder (Shift-JIS, either slash).
    std::string EnginePath(const std::string& relative) const { return engine_ + relative; }

    // Host-side helpers; relative paths use '/' and UTF-8, folders are made as needed.
    void WriteHostFile(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    void WriteHostFile(const std::string& relative, const std::string& text) const;
    std::vector<uint8_t> ReadHostFile(const std::string& relative) const;
    bool HostExists(const std::string& relative) const;
    void MakeHostFolder(const std::string& relative) const;
    // A symbolic link at relative pointing at target (taken as it stands, so relative targets work).
    void MakeHostLink(const std::string& relative, const std::string& target) const;
    // Sets a file's modification time to seconds since 1970.
    void SetHostTime(const std::string& relative, int64_t seconds) const;
    // Everything below the folder, links not followed: relative path -> what it is ("file:" and
    // the bytes, "link:" and the target, "folder", "other") and its permission bits. Two equal
    // snapshots: nothing in the folder changed.
    std::map<std::string, std::string> Snapshot() const;

private:
    std::string host_;
    std::string engine_;
};

}  // namespace pmk::testsupport
