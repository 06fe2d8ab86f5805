#pragma once
// What the X server itself shows, read back for the desktop backend's tests.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend/sdl/SdlBackend.h"

namespace xtest {

// While one lives, X errors are let pass instead of ending the process: a
// window may go between listing it and asking after it.
class ScopedXErrorsIgnored {
public:
    ScopedXErrorsIgnored();
    ~ScopedXErrorsIgnored();
    ScopedXErrorsIgnored(const ScopedXErrorsIgnored&) = delete;
    ScopedXErrorsIgnored& operator=(const ScopedXErrorsIgnored&) = delete;

private:
    void* old_;
};

// The screen's pixels (0xRRGGBB) in a rect of the root window; empty when the server cannot be read.
std::vector<uint32_t> Grab(int x, int y, int width, int height);

// Whether the server offers MIT-SHM, through which a client's memory reaches the screen in place.
bool ServerHasSharedMemory();

// Maps a black window over the rect of the screen and takes it away again once the server drew it,
// as another program's window coming and going does: what it covered is exposed.
bool CoverAndUncover(int x, int y, int width, int height);

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};
// Presses the window's close box as a window manager does: WM_DELETE_WINDOW to the window.
bool PressCloseBox(unsigned long window);

// The window that has the keyboard focus, or its top-level ancestor (the client, not a window
// manager's frame); 0 when none.
unsigned long FocusedTopLevel();

// Gives the keyboard to the root window, as a desktop does when it leaves the keyboard with no
// program: keys then go to whichever window is under the pointer.
bool FocusTheRoot();

// The window a window manager calls active (_NET_ACTIVE_WINDOW); 0 without one, and 0 with one
// that has given no window the keyboard yet.
unsigned long ActiveWindow();

// Whether a window manager runs: it names its check window on the root (_NET_SUPPORTING_WM_CHECK)
// as it starts, before it manages any window.
bool WindowManagerRuns();

// Asks the window manager to maximise the mapped top-level window with this title, as a desktop's
// tools do (_NET_WM_STATE to the root); false when there is no such window.
bool RequestMaximise(const std::string& title);

// Whether window (or its frame) is stacked above other (or its frame).
bool StackedAbove(unsigned long window, unsigned long other);

// Whether the mapped top-level window with this title is one no window manager takes on
// (override-redirect: no frame, never activated by it); false when there is none.
bool Unmanaged(const std::string& title);

// The place of the top-level window with this title; false when there is none mapped.
bool FindWindow(const std::string& title, Geometry* out);

// Where the inside of the window with this X id stands on the screen (inside a window manager's frame
// or not) and its size; false when it is not mapped.
bool WindowPlace(unsigned long window, Geometry* out);

// The screen's size.
Geometry ScreenSize();

// The X id of the mapped top-level window with this title, waiting up to ms for it; 0 if none came.
// (xdotool's own search misses titles set as UTF-8 only, as SDL's message boxes set them.)
unsigned long WaitForWindow(const std::string& title, int ms);

// A picture the server holds: 0xAARRGGBB, rows top-down.
struct Picture {
    int width = 0, height = 0;
    int hotX = 0, hotY = 0;  // pointers only
    std::vector<uint32_t> pixels;
};
// The first icon (_NET_WM_ICON) of the mapped top-level window with this title; false without one.
bool WindowIcon(const std::string& title, Picture* out);
// The pointer's picture as the server shows it now.
bool PointerPicture(Picture* out);

// Gives a keycode no key uses this keysym for good, so a key press of it carries the character
// (xdotool's own remapping is undone before the client reads the key).
bool BindSpareKey(unsigned long keysym);

// Drags files from another program onto the window and drops them at a root point, as a file
// manager does (the desktop's drag-and-drop protocol, version 5; uriList: "file://..." lines, each
// ended by CRLF); true once the window said it has finished with the drop.
bool DropFiles(unsigned long window, int x, int y, const std::string& uriList);

// A window of another program on the server: a place for the keyboard to go that is none of ours.
class OtherClient {
public:
    // Maps a window with this title at (x, y); an unmanaged one (override-redirect) stays where it
    // is put even under a window manager.
    OtherClient(const std::string& title, int x, int y, int width = 60, int height = 40, bool unmanaged = false);
    ~OtherClient();
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;
    // Hands it the keyboard; false when the server cannot be reached.
    bool Focus();
    // Whether the server shows it now.
    bool Viewable();

private:
    void* display_ = nullptr;
    unsigned long window_ = 0;
};

// An X server of the test's own, which the test may end: pid -1 when none started.
struct OwnServer {
    pid_t pid = -1;
    std::string display;

    OwnServer();
    ~OwnServer() { End(); }
    void End();
};

// Starts the desktop backend. Each test starts and ends SDL's video anew, which a busy X server
// now and then refuses once; a player's engine starts it once.
std::unique_ptr<platform::Backend> StartSdl(std::string* why);

// Runs an xdotool command line, ended after `seconds`; true when it succeeded in time.
bool Xdotool(const std::string& args, int seconds = 5);

}  // namespace xtest
