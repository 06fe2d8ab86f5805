#pragma once
// The one way files are written for the player (saves, settings, logs of read
// text, pictures, copies): into a fresh temp file beside the target, flushed,
// renamed over the target, then the folder synced. A failure or a crash at
// any point leaves the old file or the new one, never a mix.
#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile();  // an uncommitted write is abandoned
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Starts a write of the engine path target. A folder, a read-only file or
    // a temp file that cannot be made fails; failures set GetFileError().
    // hostMode: permission bits of the new file (-1: the old file's, else 0644).
    bool Begin(const char* target, int hostMode = -1);
    // As Begin, for a target that must stay inside the engine folder: links
    // are followed to decide, never on the way down (see FolderBounds.h), and a
    // link at the target itself is refused.
    bool BeginInside(const char* folder, const char* target, int hostMode = -1);
    // Appends bytes; after a failure every further call fails and Commit refuses.
    bool Write(const void* data, size_t size);
    // Flushes and puts the new file in place (over an old one only with
    // replace; otherwise an existing target fails with ERROR_FILE_EXISTS).
    bool Commit(bool replace = true);
    // Puts the file begun in place at once, over whatever file or link held the name (never
    // written through), and hands over its open descriptor, -1 on failure: for a log that
    // grows where it lies, so the lines before a crash survive it. Nothing is flushed.
    int CommitKeepingOpen();
    // Drops the temp file; the target stays as it was.
    void Abandon();

    // The temp file's host descriptor between Begin and Commit, -1 otherwise;
    // for platform code that sets host attributes on the new file.
    int HostDescriptor() const { return fd_; }

private:
    bool Fail(int error);
    // Begin's second half, with the folder descriptor taken over.
    bool StartIn(int folder, std::string leaf, int hostMode, bool followLeaf);

    int fd_ = -1;
    int folder_ = -1;     // the folder the temp and the target live in
    uint32_t error_ = 0;  // the first failure of this write
    std::string target_;  // host names inside folder_
    std::string temp_;
};

// Removes from the engine path folder the temp files a writer killed between
// Begin and Commit left there: regular files named "." + a target's name +
// "." + six letters or digits, and nothing else; with target (a name in the
// folder), only its own. Run at start-up, while no write of this game is under
// way. Returns how many were removed.
int RemoveStaleTempFiles(const char* folder, const char* target = nullptr);

// Makes this thread's temp names repeat from seed: for tests that plant
// something at the name a write is about to take.
void SeedTempNames(uint64_t seed);

// Writes size bytes as the whole new content of target through AtomicFile.
bool WriteFileAtomically(const char* target, const void* data, size_t size);

}  // namespace platform
