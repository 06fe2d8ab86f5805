/*
 * Shows a file dialog by running an external chooser program and reading the path it prints.
 * ZenityArguments turns the request into a command line, converting Shift-JIS text to UTF-8 and
 * engine paths to host paths; RunZenityChooser starts the program with its output on a pipe, waits
 * for it to end and converts the printed path back. Failures are reported on stderr and, like a
 * cancel, return a default answer. The call blocks until the program has closed its output and
 * exited.
 */
#include "platform/backend/ZenityChooser.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files/PathModel.h"
#include "platform/text/CodePage.h"

extern char** environ;

namespace platform {
namespace {

// Text that cannot be converted becomes empty, so the dialog still opens without it.
std::string Utf8(const std::string& cp932) {
    std::string out;
    return Cp932ToUtf8(cp932, &out) ? out : std::string();
}

bool HasControlCharacter(const std::string& s) {
    // Read as unsigned so that UTF-8 bytes from 0x80 up do not turn negative and count as control
    // characters.
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) return true;
    }
    return false;
}

std::vector<std::string> SplitPatterns(const std::string& patterns) {
    std::vector<std::string> out;
    std::string one;
    // The added ";" flushes the last pattern: "*.txt;*.dat" gives two entries. Empty pieces
    // between separators are dropped.
    for (char c : patterns + ";") {
        if (c == ';' || c == ' ') {
            if (!one.empty()) out.push_back(one);
            one.clear();
        } else {
            one += c;
        }
    }
    return out;
}

// The first filter (from 1) one of whose patterns matches the chosen name; 0 when none does.
uint32_t MatchingFilter(const FileDialogRequest& r, const std::string& hostPath) {
    // Without a slash, npos + 1 wraps to 0 and the whole string is the name.
    std::string name = hostPath.substr(hostPath.find_last_of('/') + 1);
    for (size_t i = 0; i < r.filters.size(); ++i) {
        for (const std::string& p : SplitPatterns(Utf8(r.filters[i].patterns))) {
            if (fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0) return uint32_t(i + 1);
        }
    }
    return 0;
}

}  // namespace

std::vector<std::string> ZenityArguments(const FileDialogRequest& r, const std::string& program) {
    std::vector<std::string> args{program, "--file-selection", "--title=" + Utf8(r.title)};
    if (r.kind == FileDialogKind::Save) {
        args.push_back("--save");
        if (r.overwritePrompt) args.push_back("--confirm-overwrite");
    } else if (r.kind == FileDialogKind::Folder) {
        args.push_back("--directory");
    }
    // The start: the folder (ending in a slash) and the suggested name's last part.
    std::string folder;
    if (!r.initialFolder.empty() && ResolveHostPath(r.initialFolder, PathLookup::Existing, &folder) == 0) {
        // Without the slash the name would run into the folder: "/data/save" and "a.dat" must give
        // "/data/save/a.dat".
        if (folder.empty() || folder.back() != '/') folder += '/';
    }
    std::string name = Utf8(r.fileName);
    // Cut after the conversion, because the second byte of a Shift-JIS character can have the
    // value of a backslash. "C:\SAVE\a.dat" leaves "a.dat".
    name = name.substr(name.find_last_of("\\/:") == std::string::npos ? 0 : name.find_last_of("\\/:") + 1);
    if (r.kind == FileDialogKind::Folder) name.clear();
    if (!folder.empty() || !name.empty()) args.push_back("--filename=" + folder + name);
    // The filter asked for is shown first; "|" would end the description early.
    std::vector<size_t> order;
    if (r.filterIndex >= 1 && r.filterIndex <= r.filters.size()) order.push_back(r.filterIndex - 1);
    for (size_t i = 0; i < r.filters.size(); ++i) {
        // Skips the filter already placed in front: index 2 of three gives the order 1, 0, 2
        // counted from 0. With no valid index, 0 goes in first and the natural order results.
        if (order.empty() || order[0] != i) order.push_back(i);
    }
    for (size_t i : order) {
        std::string description = Utf8(r.filters[i].description);
        for (char& c : description) {
            if (c == '|' || static_cast<unsigned char>(c) < 0x20) c = ' ';
        }
        std::string patterns;
        for (const std::string& p : SplitPatterns(Utf8(r.filters[i].patterns))) patterns += " " + p;
        if (patterns.empty()) continue;
        args.push_back("--file-filter=" + description + " |" + patterns);
    }
    return args;
}

FileDialogAnswer RunZenityChooser(const FileDialogRequest& r, const std::string& program) {
    std::vector<std::string> args = ZenityArguments(r, program);
    std::vector<char*> argv;
    // argv points into the strings of args, so args must stay unchanged until the program has been
    // started.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    // Close-on-exec keeps the pipe's own descriptors out of the new program; the copy made as its
    // standard output does not carry the flag.
    if (pipe2(out, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "pellmark: no file chooser (%s); taken as cancelled\n", std::strerror(errno));
        return {};
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's writing end must be closed before reading, or read would never see the end of
    // the output.
    close(out[1]);
    // posix_spawnp returns the error number itself, so the message uses spawned and not errno.
    if (spawned != 0) {
        close(out[0]);
        std::fprintf(stderr, "pellmark: no file chooser: %s cannot be run (%s); taken as cancelled\n", program.c_str(),
                     std::strerror(spawned));
        return {};
    }
    std::string printed;
    char buf[4096];
    // The output is drained before waiting, since a program blocked on a full pipe would never
    // exit. An interrupted read is tried again; other errors end the loop.
    for (;;) {
        ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0) {
            printed.append(buf, size_t(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    int status = 0;
    // Collects the exit status, which also keeps the ended process from staying behind as a
    // zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != 1)) {
        std::fprintf(stderr, "pellmark: the file chooser failed (%s %d); taken as cancelled\n",
                     WIFEXITED(status) ? "exit" : "signal", WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status));
        return {};
    }
    if (WEXITSTATUS(status) == 1) return {};  // the user cancelled
    // The newline ending the output has to go first, or the control character test below would
    // refuse the name.
    if (!printed.empty() && printed.back() == '\n') printed.pop_back();
    if (printed.empty()) return {};
    FileDialogAnswer a;
    if (HasControlCharacter(printed) || !HostToEnginePath(printed, &a.path)) {
        std::fprintf(stderr,
                     "pellmark: the chosen name has control characters or no engine form; taken as cancelled\n");
        return {};
    }
    a.chosen = true;
    // The filter index is worked out from the name, in the request's order and not the order
    // shown; "A.DAT" matches "*.dat" because case is ignored.
    a.filterIndex = r.kind == FileDialogKind::Folder ? 0 : MatchingFilter(r, printed);
    return a;
}

}  // namespace platform
