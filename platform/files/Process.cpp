/*
 * Runs host programs from a Windows-form Shift-JIS command line. ParseCommandLine cuts the line
 * into words and builds two forms side by side: UTF-8 arguments to run and a Shift-JIS text to
 * show. StartProcess then spawns the arguments with the engine's environment and either waits for
 * the child or leaves that to a detached thread. CreateProcessA chains the two and starts nothing
 * when parsing fails.
 */
#include "platform/files/Process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/files/PathModel.h"
#include "platform/text/CodePage.h"
#include "platform/text/ShiftJis.h"

extern char** environ;

namespace platform {
namespace {

std::vector<std::string> SplitWords(const char* line) {
    std::vector<std::string> words;
    std::string cur;
    bool quoted = false, any = false;
    for (const char* p = line; *p; ++p) {
        // The pair is copied whole so that its second byte is not taken for a separator; the p[1]
        // test keeps a lone lead byte at the end from stepping over the NUL.
        if (IsDBCSLeadByte(*p) && p[1]) {
            cur += *p++;
            cur += *p;
            any = true;
        } else if (*p == '"') {
            quoted = !quoted;
            // A quote alone makes a word, so "" yields an empty argument instead of vanishing.
            any = true;
        } else if (!quoted && (*p == ' ' || *p == '\t')) {
            if (any) words.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += *p;
            any = true;
        }
    }
    if (any) words.push_back(cur);
    return words;
}

bool IsEnginePath(const std::string& w) {
    return w.size() >= 3 && (w[0] == 'Z' || w[0] == 'z') && w[1] == ':' && (w[2] == '\\' || w[2] == '/');
}

}  // namespace

std::string ShownWord(std::string word) {
    // Decided before the loop below replaces characters: a word holding a tab is still quoted
    // although the tab is shown as '?'.
    const bool quoted = word.empty() || word.find_first_of(" \t") != std::string::npos;
    // No byte below 0x20 nor 0x7F is ever the second byte of a Shift-JIS pair.
    for (char& c : word) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    }
    return quoted ? '"' + word + '"' : word;
}

bool ParseCommandLine(const char* commandLine, CommandLine* out) {
    if (!commandLine) return false;
    std::vector<std::string> words = SplitWords(commandLine);
    if (words.empty()) return false;
    // Built apart and moved out at the end, so a word that fails to convert leaves *out untouched.
    CommandLine line;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string arg, shown = words[i];
        if (IsEnginePath(words[i])) {
            if (ResolveHostPath(words[i], PathLookup::Creatable, &arg) != ERROR_SUCCESS) return false;
            Utf8ToCp932(arg, &shown);
        } else if (!Cp932ToUtf8(words[i], &arg)) {
            return false;
        }
        if (i == 0 && (arg == "explorer" || arg == "explorer.exe")) shown = arg = "xdg-open";
        if (i) line.shown += ' ';
        line.shown += ShownWord(shown);
        line.argv.push_back(std::move(arg));
    }
    *out = std::move(line);
    return true;
}

bool CreateProcessA(const char* commandLine, uint32_t wait) {
    CommandLine line;
    return ParseCommandLine(commandLine, &line) && StartProcess(line, wait);
}

bool StartProcess(const CommandLine& line, uint32_t wait) {
    if (line.argv.empty()) return false;
    // posix_spawnp wants writable char pointers; they point into these strings, so args must not
    // change until the call is done.
    std::vector<std::string> args = line.argv;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return false;
    auto reap = [pid] {
        int status;
        // A signal can interrupt the wait, which then has to be taken up again for the same child.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    };
    if (wait == kWaitForExit) {
        reap();
    } else {
        // Collected by a thread of its own when it ends, or it would stay
        // behind as a zombie until the engine exits.
        try {
            std::thread(reap).detach();
        } catch (const std::system_error&) {}
    }
    return true;
}

}  // namespace platform
