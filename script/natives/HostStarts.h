#pragma once
// Programs and the desktop's opener started for a game's scripts. A game
// folder is anyone's data: nothing starts without the player's yes to a
// question that names it (No the default; with no one to ask, headless or
// without a window, the answer is No), and the start-up log says what was
// started or refused. The opener takes a web address, or a document or folder
// inside the game or save folder; anything else is refused without a question.
#include <string>

#include "platform/files/Process.h"
#include "script/natives/NativeArgs.h"

namespace pmk {

// Asks the player whether the game may run the command line; the log gets the answer.
bool PlayerAllowsProgram(const platform::CommandLine& line);
// Asks the player whether the game may have the desktop's opener open what the line names.
bool PlayerAllowsOpening(const platform::CommandLine& line);

// True for an http or https address.
bool IsWebAddress(const char* target);
// What the opener may open for a script: a folder, or a file that is neither marked to run nor
// a desktop launcher, inside the game or save folder; engine gets its resolved engine path. A
// refused name is noted in the log.
bool OpenableForScript(NativeArgs& args, const char* name, std::string* engine);

}  // namespace pmk
