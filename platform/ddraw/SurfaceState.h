#pragma once
// A surface's memory and settings, shared by the layer's own parts (the
// screen, the headless faults); the engine sees only DirectDrawSurface.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/ddraw/DirectDraw.h"
#include "platform/ddraw/SurfaceMemory.h"

namespace platform {

struct SurfaceState {
    int width = 0;
    int height = 0;
    int pitch = 0;
    SurfaceFormat format = SurfaceFormat::X8R8G8B8;
    uint32_t caps = 0;
    std::vector<uint8_t, SurfaceMemory<uint8_t>> pixels;
    bool hasSrcKey = false;
    uint32_t srcKey = 0;
    DirectDrawClipper* clipper = nullptr;
    DirectDrawSurface* back = nullptr;  // a flip chain's back buffer, counted
    HWND window = nullptr;              // the cooperative window of the primary
    int locks = 0;
    HDC dc = nullptr;  // lent by GetDC until ReleaseDC
    uint64_t writes = 0;  // the stamp of the last call that may have changed the pixels
    // Faults: lost memory, Restore refused, GetDC, Lock or Unlock refused with this code (DD_OK: allowed).
    bool lost = false;
    bool restoreFails = false;
    // Memory of the screen the maker held exclusively: its count of the screen's give-backs, and
    // the count the surface last saw. A give-back loses the surface and its pixels (null: memory
    // no give-back touches, such as system memory).
    std::shared_ptr<const std::atomic<uint32_t>> givenBack;
    uint32_t givenBackSeen = 0;
    HRESULT getDcFault = DD_OK;
    HRESULT lockFault = DD_OK;
    HRESULT unlockFault = DD_OK;

    // A whole unstretched copy between two surfaces of one size, pitch and format, not yet made:
    // copyOf's pixels stand for this surface's, and owedTo's for this one's the other way. A
    // primary shown from a back surface each frame so takes no copy when the back is then redrawn
    // whole (HandOver); any other touch of either surface's pixels makes the copy first (Settle).
    SurfaceState* copyOf = nullptr;
    SurfaceState* owedTo = nullptr;
    // The window whose screen was lent this surface's own pixels by a present (the primary's, or
    // those of the surface it is a copy of): they stay as they are until taken back (TakeBack).
    HWND lentTo = nullptr;

    // Whether the memory is lost, taking in a give-back of the screen since it was last asked.
    bool Lost();
    // Marks the pixels as written: the stamp no surface has had yet.
    void Written();
    // The screen stops reading the pixels it was lent, before they change or go.
    void TakeBack();
    // Makes any copy owed to or by this surface; anything lent is taken back first.
    void Settle();
    // This surface is about to be drawn over whole: one owed its pixels takes its memory instead of
    // a copy (lent or not), and a copy owed to it is dropped. Its pixels are then undefined until
    // drawn.
    void HandOver();
    // The pixels that show this surface's: copyOf's while that copy is owed.
    const uint8_t* Shown() const { return copyOf != nullptr ? copyOf->pixels.data() : pixels.data(); }
    uint8_t* Row(int y) { return pixels.data() + static_cast<size_t>(y) * pitch; }
    uint32_t Get(int x, int y) const;
    void Put(int x, int y, uint32_t raw);
};

}  // namespace platform
