#pragma once
// Which SDL renderer a new window gets, from facts known before any renderer
// exists. A GL renderer that turns out to draw on the processor costs the start
// its making (a second on a loaded machine) and is dropped for SDL's software
// one, which draws the same pictures for less: so GL is used only where it is
// known to reach a graphics device. Where that is not known yet GL is asked only
// after the pictures have begun, while the game rests, on a hidden window of its
// own; its answer is kept for the next start.
#include <string>

struct SDL_Window;

namespace platform::sdl {

// What the last start learnt of GL on this desktop.
enum class GlAnswer { kUnknown, kSoftware, kHardware };

struct RendererFacts {
    bool driverNamed = false;     // SDL_RENDER_DRIVER names one: SDL's choice stands
    bool glKept = false;          // PMK_PRESENT=gl: GL whatever it draws on
    bool glToldSoftware = false;  // LIBGL_ALWAYS_SOFTWARE, or a software Gallium driver
    bool deviceNode = false;      // a graphics device node (/dev/dri, /dev/nvidia*)
    bool displayOnly = false;     // every device's kernel driver only shows pictures: no GL of its own
    // The display server lets a client's GL reach the device (an X server with DRI3, DRI2 or
    // the NVIDIA GLX extension; any other kind of display is taken to).
    bool serverDirect = false;
    GlAnswer remembered = GlAnswer::kUnknown;  // for this desktop, from the last start
};

enum class RendererPlan {
    kSdlDefault,  // SDL's first renderer, kept as it comes
    kSoftware,    // SDL's software renderer at once
    kGl,          // SDL's first renderer, known not to draw in software
    // SDL's software renderer now; GL is asked what it draws on once a picture is up and the game
    // rests, and the answer is remembered for the next start.
    kAskGl,
};

RendererPlan ChooseRenderer(const RendererFacts& facts);

// The facts of this process's environment and device nodes; serverDirect and
// remembered are the caller's to fill.
RendererFacts EnvironmentRendererFacts();

// Whether every graphics device under drm (a /sys/class/drm folder) is driven by a kernel driver
// that only shows pictures (a virtual or plain display device, or a virtual GPU without 3D), so GL
// on it draws on the processor. False when none is found or any driver cannot be read.
bool DisplayOnlyDevices(const std::string& drm);

// Tests put facts no machine of theirs has (a device node GL may reach) over the gathered ones.
using RendererFactsHook = void (*)(RendererFacts* facts);
void SetRendererFactsHook(RendererFactsHook hook);
RendererFactsHook GetRendererFactsHook();

// Whether the window's display server lets GL reach a device; with desktop, the key naming the
// desktop for the remembered answer. An X server is asked for its extensions through the X
// library SDL loaded; any other kind of display answers true.
bool ServerLetsGlReachDevice(SDL_Window* window, std::string* desktop);

// What GL draws on, asked of a context on a hidden window made for it (SDL's video thread);
// unknown where no GL context can be made.
GlAnswer AskGl();

// The remembered answer is kept in file (a host path) under a key naming the desktop (display
// server, its version, the device nodes): another desktop's answer reads as unknown.
GlAnswer RecallGlAnswer(const std::string& file, const std::string& desktop);
bool RememberGlAnswer(const std::string& file, const std::string& desktop, GlAnswer answer);
// $XDG_CACHE_HOME/pellmark/gl-renderer, or under $HOME/.cache.
std::string GlAnswerFile();
// The device nodes present, by name, sorted: part of the desktop's key.
std::string DeviceNodes();

}  // namespace platform::sdl
