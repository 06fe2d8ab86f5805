/*
 * Decides whether a window draws through GL or in software, using cheap evidence first.
 * EnvironmentRendererFacts reads variables, device nodes and kernel drivers, the caller adds what
 * ServerLetsGlReachDevice and RecallGlAnswer report, and ChooseRenderer ranks the lot. Only when
 * that leaves the matter open does AskGl make a real context, and RememberGlAnswer stores its
 * verdict. Recall and remember must be given the same desktop key, or the stored answer is
 * ignored.
 */
#include "platform/backend/sdl/RendererChoice.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/backend/sdl/XLibrary.h"
#include "platform/files/AtomicFile.h"
#include "platform/files/PathModel.h"

namespace platform::sdl {
namespace {

// An empty variable counts as unset, and so does one equal to unless: LIBGL_ALWAYS_SOFTWARE=0 does
// not ask for software.
bool Set(const char* name, const char* unless = nullptr) {
    const char* v = std::getenv(name);
    return v && *v && !(unless && std::strcmp(v, unless) == 0);
}

const char* AnswerWord(GlAnswer a) { return a == GlAnswer::kHardware ? "hardware" : "software"; }

RendererFactsHook gFactsHook = nullptr;

// Kernel drivers of devices that show pictures but draw none: GL on them is the processor's.
constexpr std::string_view kDisplayOnlyDrivers[] = {
    "ast",     "bochs", "bochs-drm", "cirrus",    "cirrus-qemu", "gm12u320",  "gud",  "hyperv_drm",
    "mgag200", "ofdrm", "qxl",       "simpledrm", "udl",         "vboxvideo", "vgem", "vkms",
};

// "card0", "renderD128": the device nodes' entries (not their connectors, "card0-HDMI-A-1").
bool NodeEntry(std::string_view name) {
    for (std::string_view prefix : {std::string_view("card"), std::string_view("renderD")}) {
        // Something must follow the prefix and be digits to the end: "card0" passes, while "card"
        // and "card0-HDMI-A-1" do not.
        if (name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix &&
            std::all_of(name.begin() + ptrdiff_t(prefix.size()), name.end(),
                        [](char c) { return c >= '0' && c <= '9'; })) {
            return true;
        }
    }
    return false;
}

bool DisplayOnlyDevice(const std::string& entry) {
    char target[4096];
    // The link's last component is the driver's name. readlink adds no terminating zero, so the
    // length it returns bounds the view below.
    const ssize_t n = readlink((entry + "/device/driver").c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    const std::string_view link(target, size_t(n));
    // A target ending in "/drivers/ast" gives "ast"; one without a slash is taken whole.
    const std::string_view driver = link.substr(link.rfind('/') == std::string_view::npos ? 0 : link.rfind('/') + 1);
    if (driver == "virtio_gpu") {
        // Feature bit 0 of a virtual GPU is its 3D: without it the host draws nothing for GL.
        std::ifstream features(entry + "/device/features");
        char first = 0;
        // An unreadable features file gives false, so the device is then not held to be
        // display-only.
        return features.get(first) && first == '0';
    }
    return std::find(std::begin(kDisplayOnlyDrivers), std::end(kDisplayOnlyDrivers), driver) !=
           std::end(kDisplayOnlyDrivers);
}

}  // namespace

RendererPlan ChooseRenderer(const RendererFacts& f) {
    // An explicit choice by the user comes before all evidence, even evidence that GL would draw
    // in software.
    if (f.driverNamed || f.glKept) return RendererPlan::kSdlDefault;
    // Any one of these rules GL out, and they outrank the remembered answer: a stored "hardware"
    // does not help once the device node has gone.
    if (f.glToldSoftware || !f.deviceNode || f.displayOnly || !f.serverDirect) return RendererPlan::kSoftware;
    switch (f.remembered) {
    case GlAnswer::kSoftware: return RendererPlan::kSoftware;
    case GlAnswer::kHardware: return RendererPlan::kGl;
    case GlAnswer::kUnknown: break;
    }
    return RendererPlan::kAskGl;
}

RendererFacts EnvironmentRendererFacts() {
    RendererFacts f;
    f.driverNamed = Set("SDL_RENDER_DRIVER");
    const char* present = std::getenv("PMK_PRESENT");
    f.glKept = present && std::strcmp(present, "gl") == 0;
    const char* gallium = std::getenv("GALLIUM_DRIVER");
    // Either variable is enough; the Gallium names must match exactly.
    f.glToldSoftware = Set("LIBGL_ALWAYS_SOFTWARE", "0") ||
                       (gallium && (std::strcmp(gallium, "llvmpipe") == 0 || std::strcmp(gallium, "softpipe") == 0));
    const std::string nodes = DeviceNodes();
    f.deviceNode = !nodes.empty();
    // The NVIDIA driver's own nodes go by no DRM driver's name.
    f.displayOnly = nodes.find("nvidia") == std::string::npos && DisplayOnlyDevices("/sys/class/drm");
    return f;
}

// Needs at least one device and no exception among them: a machine with "ast" and a real graphics
// card gives false, as does an empty or missing folder.
bool DisplayOnlyDevices(const std::string& drm) {
    DIR* folder = opendir(drm.c_str());
    if (!folder) return false;
    bool any = false, all = true;
    while (dirent* e = readdir(folder)) {
        if (!NodeEntry(e->d_name)) continue;
        any = true;
        // Once one device fails the test, the && skips reading the drivers of the rest.
        all = all && DisplayOnlyDevice(drm + "/" + e->d_name);
    }
    closedir(folder);
    return any && all;
}

void SetRendererFactsHook(RendererFactsHook hook) { gFactsHook = hook; }
RendererFactsHook GetRendererFactsHook() { return gFactsHook; }

std::string DeviceNodes() {
    std::vector<std::string> names;
    if (DIR* dri = opendir("/dev/dri")) {
        while (dirent* e = readdir(dri)) {
            if (e->d_name[0] != '.') names.push_back(std::string("dri/") + e->d_name);
        }
        closedir(dri);
    }
    for (const char* nvidia : {"nvidia0", "nvidiactl"}) {
        if (access((std::string("/dev/") + nvidia).c_str(), F_OK) == 0) names.push_back(nvidia);
    }
    // readdir gives no fixed order; without sorting, the same devices could yield a different
    // desktop key at the next start.
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
    return out;
}

bool ServerLetsGlReachDevice(SDL_Window* window, std::string* desktop) {
    SDL_SysWMinfo info;
    // SDL reads this version to learn the layout of the struct, so it must be set before the call
    // below.
    SDL_VERSION(&info.version);
    const char* driver = SDL_GetCurrentVideoDriver();
    *desktop = std::string(driver ? driver : "?") + " " + DeviceNodes();
    // The key has been written by now, so displays other than X11 still get one, made of the video
    // driver and device nodes.
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
    using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
    using ServerVendor = char* (*)(Display*);
    using VendorRelease = int (*)(Display*);
    const auto query = XLibraryFunction<QueryExtension>("XQueryExtension");
    const auto vendor = XLibraryFunction<ServerVendor>("XServerVendor");
    const auto release = XLibraryFunction<VendorRelease>("XVendorRelease");
    // Stays true when XQueryExtension cannot be found; only a server that was asked and has none
    // of the three extensions gives false.
    bool direct = true;
    if (query) {
        direct = false;
        for (const char* extension : {"DRI3", "DRI2", "NV-GLX"}) {
            int opcode = 0, event = 0, error = 0;
            if (query(info.info.x11.display, extension, &opcode, &event, &error)) direct = true;
        }
    }
    if (vendor && release) {
        // The server's vendor and release join the key, so an answer learnt on one X server is not
        // reused on another.
        const char* v = vendor(info.info.x11.display);
        *desktop += std::string(" ") + (v ? v : "?") + " " + std::to_string(release(info.info.x11.display));
    }
    return direct;
}

GlAnswer AskGl() {
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 1, 1, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    if (!window) return GlAnswer::kUnknown;
    // Remains unknown when the context, the function or the name is missing, so a failed question
    // is not stored as an answer.
    GlAnswer answer = GlAnswer::kUnknown;
    if (SDL_GLContext context = SDL_GL_CreateContext(window)) {
        using GetString = const unsigned char* (*)(unsigned int);
        // Looked up and called while the new context is current, since glGetString answers for the
        // current context.
        auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
        const unsigned char* name = getString ? getString(0x1F01 /* GL_RENDERER */) : nullptr;
        if (name) {
            const std::string_view gl(reinterpret_cast<const char*>(name));
            // Hardware is assumed for any name that contains none of the software renderers' names
            // below.
            answer = GlAnswer::kHardware;
            for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"}) {
                if (gl.find(soft) != std::string_view::npos) answer = GlAnswer::kSoftware;
            }
        }
        SDL_GL_DeleteContext(context);
    }
    SDL_DestroyWindow(window);
    return answer;
}

std::string GlAnswerFile() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    // Relative paths are passed over, and with neither variable absolute the result is empty,
    // which recall and remember both refuse.
    if (cache && cache[0] == '/') return std::string(cache) + "/pellmark/gl-renderer";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/pellmark/gl-renderer";
    return "";
}

// The file holds two lines: the desktop's key, then "software" or "hardware".
GlAnswer RecallGlAnswer(const std::string& file, const std::string& desktop) {
    if (file.empty()) return GlAnswer::kUnknown;
    std::ifstream in(file);
    std::string key, answer;
    // A missing file, a short file and another desktop's key all read as unknown, which leads to
    // asking again.
    if (!std::getline(in, key) || !std::getline(in, answer) || key != desktop) return GlAnswer::kUnknown;
    if (answer == "software") return GlAnswer::kSoftware;
    if (answer == "hardware") return GlAnswer::kHardware;
    return GlAnswer::kUnknown;
}

bool RememberGlAnswer(const std::string& file, const std::string& desktop, GlAnswer answer) {
    // A newline in the key would push the answer off the second line, where RecallGlAnswer looks
    // for it.
    if (file.empty() || answer == GlAnswer::kUnknown || desktop.find('\n') != std::string::npos) return false;
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos || slash == 0) return false;
    // The folder as mkdir -p makes it; the file through the one writer.
    const std::string folder = file.substr(0, slash);
    // Starting at 1 skips the leading slash: for "/a/b" the parts tried are "/a" and then "/a/b",
    // parents first because mkdir makes one level only.
    for (size_t i = 1; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == '/') {
            const std::string part = folder.substr(0, i);
            if (access(part.c_str(), F_OK) != 0 && mkdir(part.c_str(), 0700) != 0) return false;
        }
    }
    std::string engine;
    // The writer takes an engine path, so a host path that cannot be expressed as one is not
    // saved.
    if (!HostToEnginePath(file, &engine)) return false;
    const std::string text = desktop + "\n" + AnswerWord(answer) + "\n";
    return WriteFileAtomically(engine.c_str(), text.data(), text.size());
}

}  // namespace platform::sdl
