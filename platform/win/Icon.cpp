/*
 * Holds the process's icons in a mutex-guarded list keyed by module and id, seeded with a drawn
 * application icon under the null module. A handle is the address of a list entry, and entries are
 * not removed, so handles stay valid. Readers get a copy of the picture, because registering an id
 * again overwrites it in place.
 */
#include "platform/win/Icon.h"

#include <memory>
#include <mutex>

namespace platform {
namespace {

struct IconObject {
    const void* module;
    uint32_t id;
    IconImage image;
};

struct IconState {
    std::mutex lock;
    // Stable addresses: handles point into these.
    std::vector<std::unique_ptr<IconObject>> icons;
};

// The program's own icon: a rounded dark-blue tile with a light page on it.
IconImage ApplicationIcon() {
    constexpr int kSize = 32;
    IconImage image;
    image.width = image.height = kSize;
    image.pixels.assign(kSize * kSize, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Distance into the 4-pixel corner zone, 0 elsewhere. At (0,0) the sum is 16 + 16 = 32
            // > 16, so the pixel stays clear; at (0,4) it is 16 and gets painted.
            int dx = x < 4 ? 4 - x : (x > 27 ? x - 27 : 0);
            int dy = y < 4 ? 4 - y : (y > 27 ? y - 27 : 0);
            if (dx * dx + dy * dy > 16) continue;  // the rounded corners stay clear
            bool page = x >= 9 && x < 23 && y >= 6 && y < 26;
            // Text lines fall on rows 9, 13, 17 and 21; y < 24 keeps row 25 from becoming a fifth.
            bool line = page && x >= 11 && x < 21 && (y - 9) % 4 == 0 && y < 24;
            uint32_t colour = line ? 0xFF2A3F6Bu : (page ? 0xFFF2F0E6u : 0xFF2A3F6Bu);
            image.pixels[size_t(y) * kSize + size_t(x)] = colour;
        }
    }
    return image;
}

IconState& State() {
    // Allocated once and not deleted, so handles outlive static destruction at exit.
    static IconState* state = [] {
        auto* s = new IconState;
        s->icons.push_back(std::make_unique<IconObject>(IconObject{nullptr, IDI_APPLICATION, ApplicationIcon()}));
        return s;
    }();
    return *state;
}

}  // namespace

HICON LoadIconA(const void* module, uint32_t id) {
    IconState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    for (const auto& icon : s.icons) {
        if (icon->module == module && icon->id == id) return icon.get();
    }
    return nullptr;
}

bool RegisterIconResource(const void* module, uint32_t id, const IconImage& image) {
    // A null module is refused, which keeps the built-in icon from being replaced.
    if (!module || image.width <= 0 || image.height <= 0 || image.width > 256 || image.height > 256 ||
        image.pixels.size() != size_t(image.width) * size_t(image.height)) {
        return false;
    }
    IconState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    for (auto& icon : s.icons) {
        if (icon->module == module && icon->id == id) {
            // Handles already given out stay valid and show the new picture.
            icon->image = image;
            return true;
        }
    }
    s.icons.push_back(std::make_unique<IconObject>(IconObject{module, id, image}));
    return true;
}

bool GetIconImage(HICON icon, IconImage* out) {
    IconState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    for (const auto& known : s.icons) {
        // An unknown handle is only compared, not dereferenced; a null out just tests whether the
        // icon exists.
        if (known.get() == icon) {
            if (out) *out = known->image;
            return true;
        }
    }
    return false;
}

}  // namespace platform
