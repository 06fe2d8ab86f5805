#include "framework/input/LogicalMousePosition.h"

#include "platform/core/Clock.h"
#include "platform/input/InputSource.h"
#include "platform/win/Cursor.h"

namespace pmk {
namespace {

// a * b / c in 64 bits, truncating; c must not be 0.
int32_t MulDiv(int64_t a, int64_t b, int64_t c) { return static_cast<int32_t>(a * b / c); }

// The pointer as the frame's input reads it: where a press since the last frame was made, else
// where it is now.
void PointerForFrame(int* x, int* y) {
    if (!platform::TakePressPoint(x, y)) platform::GetCursorPos(x, y);
}

}  // namespace

bool LogicalMousePosition::UpdateMousePosition() {
    if (host_->InMenuOrModal() || host_->IsIconic()) {
        int x = 0;
        int y = 0;
        platform::TakePressPoint(&x, &y);  // a press into a menu or a box is none of the game's
        position_ = {-1, -1};
        edge_ = kEdgeNone;
        return false;
    }
    switch (host_->GetScreenMode()) {
    case 1: return UpdateFullScreen();
    case 2: return UpdateWindowed();
    default: return false;
    }
}

bool LogicalMousePosition::UpdateMenuStrip(int32_t x, int32_t y, const PictureGeometry& g, bool* handled) {
    *handled = false;
    if (host_->GetMenuResourceId() == 0 || host_->GetSystemKeyMode() == 0 || host_->GetFullScreenMenuKind() == 0) {
        return true;
    }
    bool strip = x >= 0 && x < g.outputWidth;
    if (!host_->IsFullScreenMenuShown()) {
        if (strip && y < 1) {
            uint32_t now = platform::timeGetTime();
            if (menuHoverStart_ == 0) menuHoverStart_ = now;
            if (now - menuHoverStart_ >= host_->GetMenuShowDelay()) {
                host_->SetFullScreenMenuShown(true);
                if (host_->GetDisplayDriverKind() == 1) host_->BeginGdiAccess();
                host_->SendToMainWindow(kMsgShowFullScreenMenu, 0);
                host_->SendToMainWindow(kMsgShowSystemCursor, 1);
                menuHoverStart_ = 0;
                *handled = true;
                return false;
            }
        } else {
            menuHoverStart_ = 0;
        }
        return true;
    }
    *handled = true;
    if (strip && y > host_->GetMenuBarHeight()) {
        host_->SetFullScreenMenuShown(false);
        MouseDevice* mouse = host_->GetMouse();
        if (mouse && !mouse->SystemCursorWish()) host_->SendToMainWindow(kMsgShowSystemCursor, 0);
        host_->SendToMainWindow(kMsgHideFullScreenMenu, 0);
        if (host_->GetDisplayDriverKind() == 1) host_->EndGdiAccess();
        return false;
    }
    position_ = {-1, -1};
    return false;
}

void LogicalMousePosition::SetBorderEdge(int32_t lx, int32_t ly, const PictureGeometry& g) {
    // A fitted picture's point is a logical one: the display's picture size is the fitted size.
    const int32_t width = g.stretched ? host_->GetLogicalWidth() : g.pictureWidth;
    const int32_t height = g.stretched ? host_->GetLogicalHeight() : g.pictureHeight;
    if (ly < 1) {
        edge_ = kEdgeUp;
    } else if (ly >= height - 1) {
        edge_ = kEdgeDown;
    } else if (lx < 1) {
        edge_ = kEdgeLeft;
    } else if (lx >= width - 1) {
        edge_ = kEdgeRight;
    }
}

bool LogicalMousePosition::UpdateFullScreen() {
    const PictureGeometry g = host_->GetPictureGeometry();
    int cx = 0;
    int cy = 0;
    PointerForFrame(&cx, &cy);
    int32_t x = cx - g.originX;
    int32_t y = cy - g.originY;
    edge_ = kEdgeNone;
    bool handled = false;
    if (!UpdateMenuStrip(x, y, g, &handled) || handled) {
        if (handled) position_ = {-1, -1};  // the cursor is on the menu strip
        return false;
    }

    if (!g.stretched) {
        position_ = {x, y};
        SetBorderEdge(x, y, g);
        return true;
    }
    uint16_t logicalW = host_->GetLogicalWidth();
    uint16_t logicalH = host_->GetLogicalHeight();
    // A picture without area has no point the cursor could be on.
    if (g.fitWidth <= 0 || g.fitHeight <= 0) {
        position_ = {-1, -1};
        return false;
    }
    int32_t fx = x - g.fitLeft;
    int32_t fy = y - g.fitTop;
    int32_t lx = MulDiv(logicalW, fx, g.fitWidth);
    int32_t ly = MulDiv(logicalH, fy, g.fitHeight);
    bool insideX = fx >= 0 && fx < g.fitWidth;
    bool insideY = fy >= 0 && fy < g.fitHeight;
    if (insideX && insideY) {
        position_ = {lx, ly};
        SetBorderEdge(lx, ly, g);
        return true;
    }
    bool onOutput = x >= 0 && x < g.outputWidth && y >= 0 && y < g.outputHeight;
    if (!onOutput) {
        // Another monitor: no position, but the edge says where it went.
        position_ = {-1, -1};
        SetBorderEdge(lx, ly, g);
        return false;
    }
    if (insideX) {
        position_ = {lx, -2};  // top or bottom margin
        SetBorderEdge(lx, ly, g);
        return true;
    }
    position_ = {-2, ly};  // left or right margin, corners included
    edge_ = fx < 0 ? kEdgeLeft : kEdgeRight;
    return true;
}

bool LogicalMousePosition::UpdateWindowed() {
    int cx = 0;
    int cy = 0;
    PointerForFrame(&cx, &cy);
    platform::RECT client = host_->GetClientRectOnScreen();
    bool inside = cx >= client.left && cx < client.right && cy >= client.top && cy < client.bottom;
    platform::POINT p{cx, cy};
    host_->ScreenToClient(&p);
    MouseDevice* mouse = host_->GetMouse();
    if (inside) {
        position_ = {p.x, p.y};
        if (mouse && !host_->IsModal() && !mouse->SystemCursorWish() && mouse->SystemCursorShown()) {
            host_->SendToMainWindow(kMsgShowSystemCursor, 0);
        }
        edge_ = kEdgeNone;
        return true;
    }
    if (mouse && !mouse->SystemCursorShown() && !mouse->SystemCursorWish()) {
        host_->SendToMainWindow(kMsgShowSystemCursor, 1);
    }
    if (edge_ == kEdgeNone) {
        // Decided on the first frame outside and kept until the cursor returns.
        int32_t width = client.right - client.left;
        int32_t height = client.bottom - client.top;
        bool outX = p.x < 0 || p.x >= width;
        bool outY = p.y < 0 || p.y >= height;
        if (!outX) {
            edge_ = p.y <= 0 ? kEdgeUp : kEdgeDown;
        } else if (!outY) {
            edge_ = p.x <= 0 ? kEdgeLeft : kEdgeRight;
        } else if (p.x > 0) {
            edge_ = p.y <= 0 ? kEdgeUpRight : kEdgeDownRight;
        } else {
            edge_ = p.y <= 0 ? kEdgeUpLeft : kEdgeDownLeft;
        }
        // A button released outside the window would never be seen.
        if (mouse && mouse->GetKind() == kInputMessages) mouse->ClearState();
    }
    position_ = {-1, -1};
    return false;
}

void LogicalMousePosition::ClientToScreenPoint(platform::POINT* p) const {
    if (host_->GetScreenMode() != 1) {
        host_->ClientToScreen(p);
        return;
    }
    const PictureGeometry g = host_->GetPictureGeometry();
    if (g.stretched) {
        uint16_t logicalW = host_->GetLogicalWidth();
        uint16_t logicalH = host_->GetLogicalHeight();
        // A zero logical size has nothing to scale from: the point goes to the fit corner.
        p->x = (logicalW ? MulDiv(p->x, g.fitWidth, logicalW) : 0) + g.fitLeft;
        p->y = (logicalH ? MulDiv(p->y, g.fitHeight, logicalH) : 0) + g.fitTop;
    }
    p->x += g.originX;
    p->y += g.originY;
}

void LogicalMousePosition::SetCursorPosition(int32_t x, int32_t y) {
    platform::POINT p{x, y};
    ClientToScreenPoint(&p);
    platform::SetCursorPos(p.x, p.y);
    bool onScreen =
        static_cast<uint32_t>(x) < host_->GetLogicalWidth() && static_cast<uint32_t>(y) < host_->GetLogicalHeight();
    position_ = onScreen ? MousePoint{x, y} : MousePoint{-1, -1};
}

}  // namespace pmk
