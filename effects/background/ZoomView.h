#pragma once
// The views of a layer's background that the zoom, rotation and zoom-blur
// effects move between, and the assists that set one at once.
#include <cstdint>
#include <vector>

#include "resources/PluginModuleApi.h"

namespace pmk {

class Layer;

// t in [0, 1] eased by exponent e: e < 0 1 - (1 - t)^-e, e > 0 t^e, 0 t.
double EaseFraction(double t, double e);
// How far along a timed move is at t ms of duration (t < duration): the eased
// time in whole milliseconds as a fraction; easing 0 moves evenly.
double EasedProgress(uint32_t t, uint32_t duration, double easing);

// The source rectangle (x, y, w, h) showing the background zoomed by zoom
// about (cx, cy), kept inside the background. 1 no layer, or a zoom of 0, below
// 0 or not usable (see UsableZoom); 2 no background or target image.
int ComputeZoomView(Layer* layer, int32_t cx, int32_t cy, double zoom, int32_t* x, int32_t* y, int32_t* w,
                    int32_t* h);
// With an angle in turns: the rotation position and the 512-step angle
// (third output), fourth 0; without: the stretch rectangle. 1 no layer or
// zoom 0; 2 no background or target; 3 no trigonometric tables; 4 their
// double table cannot be built.
int ComputeZoomRotateView(Layer* layer, int32_t x, int32_t y, double zoom, double turns, int32_t* outX,
                          int32_t* outY, int32_t* outThird, int32_t* outFourth);

// True when the rectangle is non-empty and lies inside the layer's background:
// the only rectangles a stretch may read.
bool InsideBackground(Layer* layer, int32_t x, int32_t y, int32_t w, int32_t h);

// {image object, centre x, centre y, zoom text, out x, out y, out w, out h}.
int SetLayerZoomView(const ArgWord* args);
int SetLayerZoomViewVa(ArgWord first, ...);
// {image object, x, y, zoom (two words), turns (two words), out x, out y,
// out w or angle, out h}. 4 when there is no angle and the rectangle is
// empty or reaches outside the background.
int SetLayerZoomRotateView(const ArgWord* args);
int SetLayerZoomRotateViewVa(ArgWord first, ...);

struct ZoomPoint {
    double x = 0.0;
    double y = 0.0;
    double zoom = 1.0;
};
// "(x, y, zoom)..." groups: the count, -1 for null, -2 for an empty text or
// fewer than two groups.
int ParseZoomPointList(const char* text, std::vector<ZoomPoint>* out);

}  // namespace pmk
