#pragma once
// Device contexts and DIB sections, done in software. A DC draws on one of:
// a DIB section selected into a memory DC, a drawing surface (from its
// GetDC), a window's client area (its picture on the screen, Screen.h), or a
// display named to CreateDCA (which answers device caps and draws nothing).
// Blts copy raw colours between any two of them, converting formats; a Blt
// reads only pixels inside its source, and writes only inside its target.
#include <cstdint>

#include "platform/win/Window.h"

namespace platform {

struct DeviceContext;
struct GdiObject;
using HDC = DeviceContext*;
using HGDIOBJ = GdiObject*;
using HBITMAP = GdiObject*;

struct RGBQUAD {
    uint8_t rgbBlue;
    uint8_t rgbGreen;
    uint8_t rgbRed;
    uint8_t rgbReserved;
};

struct BITMAPINFOHEADER {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;  // negative: rows top-down
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);

struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];  // as many as the header counts follow
};

inline constexpr uint32_t BI_RGB = 0;
inline constexpr uint32_t DIB_RGB_COLORS = 0;
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr int BITSPIXEL = 12;
inline constexpr int VREFRESH = 116;

// A memory DC (hdc is ignored: every memory DC is like the display), with a 1 x 1 bitmap selected.
HDC CreateCompatibleDC(HDC hdc);
// A DC of a display: driver "DISPLAY" (the primary), or a display device's name ("\\.\DISPLAY1"
// and on, Monitor.h); null for any other name.
HDC CreateDCA(const char* driver, const char* device, const char* port, const void* devMode);
// Ends a DC from CreateCompatibleDC or CreateDCA.
bool DeleteDC(HDC hdc);
// The DC of the window's client area (null: the whole primary display); give it back with ReleaseDC.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// A DIB section of 8, 16 (5-5-5), 24 or 32 bits, uncompressed; its zeroed pixels at *bits. Null
// for any other layout, a size of 0 or one over the image cap.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, uint32_t usage, void** bits, void* section, uint32_t offset);
// The same, in memory the display server reads in place where the system has it (SharedPixels.h):
// a picture shown from it needs no copy on the way to the screen.
HBITMAP CreateSharedDIBSection(HDC hdc, const BITMAPINFO* info, uint32_t usage, void** bits);
// Selects a bitmap into a memory DC; the bitmap it had, or null when it cannot.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Ends a bitmap that no DC has selected.
bool DeleteObject(HGDIOBJ object);
// Entries of the colour table of the 8-bit DIB section selected in the DC; the number set.
uint32_t SetDIBColorTable(HDC hdc, uint32_t start, uint32_t count, const RGBQUAD* colors);

// Copies w x h from (sx, sy) of src to (x, y) of dst (SRCCOPY only).
bool BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, uint32_t rop);
// The same stretched from sw x sh, nearest pixel.
bool StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, uint32_t rop);
// Draws w x h of a DIB (its pixels from scan line startScan, lines of them given) at (x, y);
// (sx, sy) is the source's lower-left corner for bottom-up DIBs. The lines drawn from, 0 on failure.
int SetDIBitsToDevice(HDC hdc, int x, int y, uint32_t w, uint32_t h, int sx, int sy, uint32_t startScan, uint32_t lines,
                      const void* bits, const BITMAPINFO* info, uint32_t colorUse);
// BITSPIXEL or VREFRESH of the DC's device, as its display settings stand (a surface's DC: the
// surface's depth); 0 for any other index.
int GetDeviceCaps(HDC hdc, int index);
// A brush of one colour (0x00BBGGRR); end it with DeleteObject (its handle is an HGDIOBJ).
HBRUSH CreateSolidBrush(uint32_t colorRef);
// Fills the rect (right and bottom exclusive) with the brush's colour, cut to the DC; 0 on failure.
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Drawing is done when a call returns: nothing waits.
bool GdiFlush();

struct PAINTSTRUCT {
    HDC hdc = nullptr;
    bool fErase = false;
    RECT rcPaint{};
};
// The window's DC for a WM_PAINT, with the area to paint (the whole client area: windows keep no
// update region here); null when the window has no DC. EndPaint gives the DC back.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
bool EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

}  // namespace platform
