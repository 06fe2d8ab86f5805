#pragma once
// The desktop's own file chooser, run as a child process (zenity): the
// request becomes its arguments, the path it prints becomes the answer. No
// shell stands between, so titles and names are never parsed as commands.
#include <string>
#include <vector>

#include "platform/win/Dialog.h"

namespace platform {

// The program's arguments for the request, the program's name first.
std::vector<std::string> ZenityArguments(const FileDialogRequest& request, const std::string& program);

// Runs the chooser and waits for it. Cancelled when the user cancels, when the program is missing
// or fails (a line on stderr), or when the chosen host path has control characters or no engine
// form (a line on stderr).
FileDialogAnswer RunZenityChooser(const FileDialogRequest& request, const std::string& program = "zenity");

}  // namespace platform
