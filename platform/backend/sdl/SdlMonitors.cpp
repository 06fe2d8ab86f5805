/*
 * Keeps a copy of what SDL says about the displays and answers from that copy. Read fills a new
 * list without the lock and moves it in under the mutex, so List and Covers see the old list or
 * the new one, never a half-built one. Before the first Read the list is empty and Covers answers
 * false.
 */
#include "platform/backend/sdl/SdlMonitors.h"

#include <SDL2/SDL.h>

#include <utility>

#include "platform/text/CodePage.h"

namespace platform::sdl {
namespace {

// Pixels of 24 bits are stored in 32.
int DepthOf(const SDL_DisplayMode& mode, int otherwise) {
    int bits = int(SDL_BITSPERPIXEL(mode.format));
    // An unknown format has 0 bits: the caller's own value stands.
    if (bits <= 0) return otherwise;
    return bits == 24 ? 32 : bits;
}

}  // namespace

void SdlMonitors::Read() {
    std::vector<MonitorDesc> list;
    int count = SDL_GetNumVideoDisplays();
    for (int i = 0; i < count; ++i) {
        SDL_Rect b{}, u{};
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        if (SDL_GetDisplayUsableBounds(i, &u) != 0) u = b;
        MonitorDesc m;
        // SDL gives an origin and a size, a RECT takes edges: 1280 wide at x 1920 becomes 1920 to
        // 3200.
        m.rect = {b.x, b.y, b.x + b.w, b.y + b.h};
        m.workArea = {u.x, u.y, u.x + u.w, u.y + u.h};
        SDL_DisplayMode mode{};
        if (SDL_GetDesktopDisplayMode(i, &mode) == 0) {
            m.bitsPerPixel = DepthOf(mode, m.bitsPerPixel);
            m.refreshRate = mode.refresh_rate;
        }
        const char* name = SDL_GetDisplayName(i);
        if (name == nullptr || !Utf8ToCp932(name, &m.adapter)) m.adapter.clear();
        int modes = SDL_GetNumDisplayModes(i);
        for (int k = 0; k < modes; ++k) {
            if (SDL_GetDisplayMode(i, k, &mode) != 0) continue;
            m.modes.push_back({mode.w, mode.h, DepthOf(mode, 32), mode.refresh_rate});
        }
        list.push_back(m);
    }
    // After a Read there is at least one monitor to find.
    if (list.empty()) list.push_back({{0, 0, 1920, 1080}, {0, 0, 1920, 1080}, 32});
    std::lock_guard<std::mutex> lock(mutex_);
    monitors_ = std::move(list);
}

std::vector<MonitorDesc> SdlMonitors::List() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return monitors_;
}

bool SdlMonitors::Covers(const RECT& rect) const {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const MonitorDesc& m : monitors_) {
        if (rect == m.rect) return true;
    }
    return false;
}

}  // namespace platform::sdl
