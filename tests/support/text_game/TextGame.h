#pragma once
// A third small game, about text: one scenario whose pages walk through the
// message window (speaker names, long and tall pages, inline font changes,
// ruby, several windows, frames and opacity, fades), the text reveal and its
// wait cursor, timed waits, auto play and skip (skip stops at unread pages and
// runs through read ones on the next start), hiding the window, the text
// history (voiced pages with a scene picture), the system menu and choices;
// after the last page the main script prints a message of its own with the
// script text printer and then ends the program. Each page says what should
// be seen or heard at that moment.
#include <string>

namespace pmk::testsupport {

// Writes the whole game into folder (created when missing).
void WriteTextGame(const std::string& folder);

}  // namespace pmk::testsupport
