/*
 * Keeps the pointer's shape, show count and position for the process, and tells the backend when
 * shape or visibility changes. Cursor handles are addresses of shape records, either in a constant
 * table or in a list filled by registration. One mutex guards the position and the registered
 * records, while the current shape and the count are atomics that can be read without it. Backend
 * calls are made with the mutex released.
 */
#include "platform/win/Cursor.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/backend/Backend.h"
#include "platform/backend/HostEvents.h"

namespace platform {
namespace {

// Static storage keeps these handles valid for the whole process, even across ResetCursor.
constexpr std::array<CursorShape, 13> kStandard = {{
    {nullptr, IDC_ARROW},
    {nullptr, IDC_IBEAM},
    {nullptr, IDC_WAIT},
    {nullptr, IDC_CROSS},
    {nullptr, IDC_UPARROW},
    {nullptr, IDC_SIZENWSE},
    {nullptr, IDC_SIZENESW},
    {nullptr, IDC_SIZEWE},
    {nullptr, IDC_SIZENS},
    {nullptr, IDC_SIZEALL},
    {nullptr, IDC_NO},
    {nullptr, IDC_APPSTARTING},
    {nullptr, IDC_HELP},
}};

struct CursorState {
    std::mutex lock;
    int x = 0;
    int y = 0;
    // Stable addresses: handles point into these.
    std::vector<std::unique_ptr<CursorShape>> resources;
    // Registered shapes hold raw pointers to these pictures.
    std::vector<std::unique_ptr<CursorImage>> images;
};

CursorState& State() {
    static CursorState state;
    return state;
}

std::atomic<int> gShowCount{0};
// The arrow is current until the first SetCursor.
std::atomic<HCURSOR> gCurrent{&kStandard[0]};

}  // namespace

HCURSOR LoadCursorA(const void* module, uint32_t id) {
    if (!module) {
        for (const CursorShape& shape : kStandard) {
            if (shape.id == id) return &shape;
        }
        return nullptr;
    }
    CursorState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    for (const auto& shape : s.resources) {
        if (shape->module == module && shape->id == id) return shape.get();
    }
    return nullptr;
}

void RegisterCursorResource(const void* module, uint32_t id) {
    // A repeated id keeps its first entry. LoadCursorA takes the same non-recursive mutex, so it
    // has to run before the guard below.
    if (!module || LoadCursorA(module, id)) return;
    CursorState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.resources.push_back(std::make_unique<CursorShape>(CursorShape{module, id}));
}

bool RegisterCursorResource(const void* module, uint32_t id, const CursorImage& image) {
    const IconImage& p = image.image;
    // Each side is 1 to 256 pixels, and the hot spot must be a pixel of the picture: for width 32,
    // hotX runs from 0 to 31.
    if (!module || p.width <= 0 || p.height <= 0 || p.width > 256 || p.height > 256 ||
        p.pixels.size() != size_t(p.width) * size_t(p.height) || image.hotX < 0 || image.hotY < 0 ||
        image.hotX >= p.width || image.hotY >= p.height || LoadCursorA(module, id)) {
        return false;
    }
    CursorState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // The picture is stored first, so the shape can point at the kept copy and not at the
    // caller's.
    s.images.push_back(std::make_unique<CursorImage>(image));
    s.resources.push_back(std::make_unique<CursorShape>(CursorShape{module, id, s.images.back().get()}));
    return true;
}

HCURSOR SetCursor(HCURSOR cursor) {
    HCURSOR previous = gCurrent.exchange(cursor, std::memory_order_acq_rel);
    // Setting the shape already shown costs no backend call.
    if (previous != cursor) GetBackend().CursorChanged();
    return previous;
}

HCURSOR GetCursor() { return gCurrent.load(std::memory_order_acquire); }

int ShowCursor(bool show) {
    // The fetch operations return the old value, hence the adjustment. Hiding twice from 0 gives
    // -1 (reported) and -2 (silent); showing twice then gives -1 (silent) and 0 (reported).
    int count = show ? gShowCount.fetch_add(1) + 1 : gShowCount.fetch_sub(1) - 1;
    // Only the crossings between -1 and 0 show or hide the pointer.
    if (count == (show ? 0 : -1)) GetBackend().CursorChanged();
    return count;
}

bool IsCursorShown() { return gShowCount.load() >= 0; }

bool GetCursorPos(int* x, int* y) {
    CursorState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    if (x) *x = s.x;
    if (y) *y = s.y;
    return true;
}

bool SetCursorPos(int x, int y) {
    {
        // The scope ends the lock before the warp, so a backend that reports or reads the position
        // from within the call does not deadlock.
        CursorState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        s.x = x;
        s.y = y;
    }
    GetBackend().WarpCursor(x, y);
    return true;
}

// Records a position without warping, unlike SetCursorPos.
void MoveCursorTo(int x, int y) {
    CursorState& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.x = x;
    s.y = y;
}

// Destroys the registered shapes, so handles to them must not be used afterwards; the current
// shape returns to the arrow because it may have been one of them.
void ResetCursor() {
    {
        CursorState& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        s.x = 0;
        s.y = 0;
        s.resources.clear();
        gShowCount.store(0);
        gCurrent.store(&kStandard[0]);
    }
    GetBackend().CursorChanged();
}

}  // namespace platform
