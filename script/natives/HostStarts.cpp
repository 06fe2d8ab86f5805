/*
 * Stands between a script's wish to start or open something and the act itself. Two functions put
 * the question to the player, log the answer and return it; the caller must act on that answer, as
 * nothing is started here. The other two sort targets, telling web addresses by their prefix and
 * files by where they lie and what kind they are.
 */
#include "script/natives/HostStarts.h"

#include <strings.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "framework/app/StartupLog.h"
#include "platform/files/PathModel.h"
#include "platform/text/CodePage.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/ScriptWritePaths.h"

namespace pmk {

namespace {

constexpr uint8_t kYesNoDefaultNo = 3;
constexpr uint8_t kIconExclamation = 1, kIconQuestion = 3;

// "ゲームが次のコマンドの実行を求めています。" and, after the line,
// "あなたのファイルを変更・削除できるコマンドです。実行しますか？"
constexpr char kProgramAsk[] =
    "\x83Q\x81[\x83\x80\x82\xAA\x8E\x9F\x82\xCC\x83R\x83}\x83\x93\x83h\x82\xCC\x8E\xC0\x8Ds\x82\xF0\x8B\x81\x82\xDF"
    "\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
    "B\nThe game asks to run this command:";
constexpr char kProgramRisk[] =
    "\x82\xA0\x82\xC8\x82\xBD\x82\xCC\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x95\xCF\x8DX\x81"
    "E\x8D\xED\x8F\x9C\x82\xC5"
    "\x82\xAB\x82\xE9\x83R\x83}\x83\x93\x83h\x82\xC5\x82\xB7\x81"
    "B\x8E\xC0\x8Ds\x82\xB5\x82\xDC\x82\xB7\x82\xA9\x81H\n"
    "It could change or delete any of your files. Run it?";
// "ゲームが次のページかファイルを開くことを求めています。" and "開きますか？"
constexpr char kOpenAsk[] =
    "\x83Q\x81[\x83\x80\x82\xAA\x8E\x9F\x82\xCC\x83y\x81[\x83W\x82\xA9\x83t\x83@\x83"
    "C\x83\x8B\x82\xF0\x8AJ\x82\xAD"
    "\x82\xB1\x82\xC6\x82\xF0\x8B\x81\x82\xDF\x82\xC4\x82\xA2\x82\xDC\x82\xB7\x81"
    "B\n"
    "The game asks your desktop to open this:";
constexpr char kOpenConfirm[] = "\x8AJ\x82\xAB\x82\xDC\x82\xB7\x82\xA9\x81H\nOpen it?";

// A line for the start-up log, and for the terminal.
void Note(const std::string& note) {
    // The terminal gets a converted text, while the log receives the bytes in code page 932 as
    // they are.
    std::fprintf(stderr, "pellmark: %s\n", platform::Cp932ToTerminal(note).c_str());
    AddStartupNote(note);
}

// Without the services nobody can be asked, and the answer is no.
bool Ask(const std::string& question, uint8_t icon) {
    return gAppNativeServices &&
           gAppNativeServices->RequestMessageBox(kYesNoDefaultNo, question.c_str(), icon, nullptr) != 0;
}

// What the opener is handed: the line's words after the opener's own name.
std::string Target(const platform::CommandLine& line) {
    // Cuts at the first space only: "opener my page.html" gives "my page.html", and a line without
    // a space gives an empty string.
    const size_t at = line.shown.find(' ');
    return at == std::string::npos ? std::string() : line.shown.substr(at + 1);
}

bool EndsWith(const std::string& s, const char* tail) {
    const size_t n = std::strlen(tail);
    // The length test comes first, since the subtraction would otherwise point before the start of
    // a short string. Case is ignored.
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

}  // namespace

// The whole command line is shown, and a refusal is logged as well as a consent.
bool PlayerAllowsProgram(const platform::CommandLine& line) {
    const bool yes = Ask(std::string(kProgramAsk) + "\n\n" + line.shown + "\n\n" + kProgramRisk, kIconExclamation);
    Note((yes ? "The player allowed the game to run: " : "The player did not allow the game to run: ") + line.shown);
    return yes;
}

bool PlayerAllowsOpening(const platform::CommandLine& line) {
    const std::string target = Target(line);
    const bool yes = Ask(std::string(kOpenAsk) + "\n\n" + target + "\n\n" + kOpenConfirm, kIconQuestion);
    Note((yes ? "The player allowed the game to open: " : "The player did not allow the game to open: ") + target);
    return yes;
}

bool IsWebAddress(const char* target) {
    return target && (strncasecmp(target, "http://", 7) == 0 || strncasecmp(target, "https://", 8) == 0);
}

// The tests run in a fixed order, each filling in what the next one reads: engine path, host path,
// then file status. Folders pass without a mode test, as their execute bits mean search. A regular
// file must have no execute bit for anyone, so mode 0644 passes and 0755 does not. The engine
// pointer must not be null, and its string is meaningful to the caller only on true.
bool OpenableForScript(NativeArgs& args, const char* name, std::string* engine) {
    std::string host;
    struct stat st {};
    bool ok = name && IsScriptWritePath(args, name, engine) &&
              platform::ResolveHostPath(*engine, platform::PathLookup::Existing, &host) == 0 &&
              ::stat(host.c_str(), &st) == 0;
    // The opener runs what is marked to run and starts what a launcher names.
    if (ok && !S_ISDIR(st.st_mode)) ok = S_ISREG(st.st_mode) && (st.st_mode & 0111) == 0 && !EndsWith(host, ".desktop");
    if (!ok)
        Note("The game may not open " + platform::ShownWord(name ? name : "") +
             ": it is neither a web address nor a document or folder of the game or its saves");
    return ok;
}

}  // namespace pmk
