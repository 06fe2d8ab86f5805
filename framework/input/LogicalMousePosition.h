#pragma once
// The cursor in logical-screen pixels. Once per frame the application turns
// the system cursor (screen pixels, in a window or on a full-screen display
// that may show the picture stretched into a fit rectangle with margins) into
// the logical mouse position every consumer reads, with an edge code for
// where the cursor left the picture. The same step reveals and hides the
// full-screen menu bar when the cursor rests on the top row. Runs where the
// frame loop runs.
#include <cstdint>

#include "framework/input/MouseDevice.h"
#include "platform/win/Window.h"

namespace pmk {

// Private window messages this code sends to the main window host.
inline constexpr platform::UINT kMsgShowSystemCursor = 0x9000;  // wParam: show
inline constexpr platform::UINT kMsgShowFullScreenMenu = 0x9003;
inline constexpr platform::UINT kMsgHideFullScreenMenu = 0x9004;

// The display's picture geometry, in screen pixels.
struct PictureGeometry {
    int32_t originX = 0;  // the picture's origin on the screen
    int32_t originY = 0;
    int32_t outputWidth = 0;  // the area the picture is shown in
    int32_t outputHeight = 0;
    int32_t pictureWidth = 0;
    int32_t pictureHeight = 0;
    bool stretched = false;
    int32_t fitLeft = 0;  // the stretched picture inside the output area
    int32_t fitTop = 0;
    int32_t fitWidth = 0;
    int32_t fitHeight = 0;
};

// What the logical position needs of the application, its settings, its
// main window and its display.
class MousePositionHost {
public:
    virtual ~MousePositionHost() = default;
    virtual bool IsActive() const = 0;
    virtual bool InMenuOrModal() const = 0;
    virtual bool IsModal() const = 0;
    virtual bool IsIconic() const = 0;
    virtual uint8_t GetScreenMode() const = 0;  // 1 full screen, 2 window
    virtual uint16_t GetLogicalWidth() const = 0;
    virtual uint16_t GetLogicalHeight() const = 0;
    virtual uint32_t GetMenuResourceId() const = 0;  // 0: no menu bar
    virtual uint8_t GetFullScreenMenuKind() const = 0;
    virtual uint8_t GetSystemKeyMode() const = 0;   // two low bits of the screen-mode flags
    virtual uint16_t GetMenuShowDelay() const = 0;  // ms
    virtual int32_t GetMenuBarHeight() const = 0;
    virtual bool IsFullScreenMenuShown() const = 0;
    virtual void SetFullScreenMenuShown(bool shown) = 0;
    virtual PictureGeometry GetPictureGeometry() const = 0;
    virtual uint8_t GetDisplayDriverKind() const = 0;
    virtual void BeginGdiAccess() = 0;
    virtual void EndGdiAccess() = 0;
    // SendMessageA to the main window host.
    virtual void SendToMainWindow(platform::UINT message, platform::WPARAM wParam) = 0;
    // The main window's client rectangle in screen coordinates.
    virtual platform::RECT GetClientRectOnScreen() const = 0;
    virtual void ScreenToClient(platform::POINT* p) const = 0;
    virtual void ClientToScreen(platform::POINT* p) const = 0;
    virtual MouseDevice* GetMouse() const = 0;
};

// Edge codes: numeric-keypad directions.
enum EMouseEdge : uint8_t {
    kEdgeNone = 0,
    kEdgeDownLeft = 1,
    kEdgeDown = 2,
    kEdgeDownRight = 3,
    kEdgeLeft = 4,
    kEdgeRight = 6,
    kEdgeUpLeft = 7,
    kEdgeUp = 8,
    kEdgeUpRight = 9,
};

class LogicalMousePosition {
public:
    explicit LogicalMousePosition(MousePositionHost* host) : host_(host) {}

    // Once per frame, before the input poll. True when the position is on the
    // picture or in its margins.
    bool UpdateMousePosition();
    // Logical point to screen coordinates.
    void ClientToScreenPoint(platform::POINT* p) const;
    // Warps the system cursor to a logical point and records it (-1, -1
    // when the point is off the logical screen).
    void SetCursorPosition(int32_t x, int32_t y);

    // What the mouse device reads.
    const MousePoint* GetPositionSource() const { return &position_; }
    MousePoint GetPosition() const { return position_; }
    uint8_t GetEdge() const { return edge_; }
    MousePositionHost* GetHost() const { return host_; }

private:
    bool UpdateFullScreen();
    bool UpdateWindowed();
    // false when the menu strip took the frame.
    bool UpdateMenuStrip(int32_t x, int32_t y, const PictureGeometry& g, bool* handled);
    void SetBorderEdge(int32_t lx, int32_t ly, const PictureGeometry& g);

    MousePositionHost* host_;
    MousePoint position_;
    uint8_t edge_ = kEdgeNone;
    uint32_t menuHoverStart_ = 0;  // 0 while the cursor is not resting on the top row
};

}  // namespace pmk
