/*
 * Computes the source rectangles and rotation positions that show a layer's background zoomed or
 * turned, and applies them to the layer. The Compute functions only calculate; the SetLayer
 * functions unpack an argument block, call them, write the results to the caller's optional
 * outputs and then set the view. The Va forms gather their arguments into such a block first.
 * Easing and the parsing of point lists stand apart and touch no layer.
 */
#include "effects/background/ZoomView.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdlib>

#include "display/device/Canvas.h"
#include "display/scene/Layer.h"
#include "effects/base/CanvasLookup.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/ArgCursor.h"
#include "graphics/TrigTables.h"

namespace pmk {

// Positive exponents start slowly and negative ones end slowly: at t 0.5, e 2 gives 0.25 and e -2
// gives 0.75.
double EaseFraction(double t, double e) {
    if (e < 0) return 1.0 - std::pow(1.0 - t, -e);
    if (e > 0) return std::pow(t, e);
    return t;
}

// The duration must not be 0. With easing 2, 500 ms of 1000 becomes 250 eased milliseconds, so the
// result is 0.25.
double EasedProgress(uint32_t t, uint32_t duration, double easing) {
    const double d = duration;
    const uint32_t eased =
        easing == 0.0 ? t : static_cast<uint32_t>(d * std::clamp(EaseFraction(t / d, easing), 0.0, 1.0));
    return (eased % duration) / d;
}

namespace {

bool BackgroundAndTarget(Layer* layer, ImageBase** background) {
    layer->GetBackground(background, nullptr, nullptr, nullptr, nullptr, nullptr);
    return *background != nullptr && layer->GetTarget() != nullptr;
}

// One axis of ComputeZoomView: the window of size span at centre c in an image of length limit.
void FitAxis(int32_t c, int32_t limit, int32_t* pos, int32_t* span) {
    int64_t p = static_cast<int64_t>(c) - (*span >> 1);  // 64 bits: any centre is accepted
    // A window past the near edge slides to 0 and shrinks only if it is longer than the image.
    if (p < 0) {
        p = 0;
        if (*span > limit) *span = limit;
    } else if (p + *span > limit) {
        // Past the far edge the window slides back: centre 700, span 400 and limit 800 give 500,
        // which moves to 400. If that falls below 0, the span exceeds the image and is cut to it.
        p = static_cast<int64_t>(limit) - *span;
        if (p < 0) {
            p = 0;
            *span = limit;
        }
    }
    *pos = static_cast<int32_t>(p);
}

void Put(int32_t* out, int32_t value) {
    if (out) *out = value;
}

int32_t* OutPointer(const ArgWord* args, int index) { return ArgPointer<int32_t>(args, index); }

}  // namespace

int ComputeZoomView(Layer* layer, int32_t cx, int32_t cy, double zoom, int32_t* x, int32_t* y, int32_t* w,
                    int32_t* h) {
    // A negative zoom would give a rectangle of negative size.
    if (layer == nullptr || !UsableZoom(zoom) || zoom < 0) return 1;
    ImageBase* background = nullptr;
    if (!BackgroundAndTarget(layer, &background)) return 2;
    // A larger zoom reads a smaller piece of the background: a 640-pixel target at zoom 2 needs
    // 320 source pixels.
    int32_t vw = static_cast<int32_t>(layer->GetTarget()->GetWidth() / zoom);
    int32_t vh = static_cast<int32_t>(layer->GetTarget()->GetHeight() / zoom);
    int32_t vx = 0, vy = 0;
    FitAxis(cx, background->GetWidth(), &vx, &vw);
    FitAxis(cy, background->GetHeight(), &vy, &vh);
    Put(x, vx);
    Put(y, vy);
    Put(w, vw);
    Put(h, vh);
    return 0;
}

int ComputeZoomRotateView(Layer* layer, int32_t x, int32_t y, double zoom, double turns, int32_t* outX,
                          int32_t* outY, int32_t* outThird, int32_t* outFourth) {
    if (layer == nullptr || !UsableZoom(zoom)) return 1;
    ImageBase* background = nullptr;
    if (!BackgroundAndTarget(layer, &background)) return 2;
    // Any nonzero angle takes this path, even a full turn, and the outputs then hold a position
    // and an angle, not a rectangle.
    if (turns != 0.0) {
        if (gTrigTables == nullptr) return 3;
        if (!gTrigTables->BuildCosineTableDouble()) return 4;
        // One turn is 512 steps with the sign reversed, so turns 0.25 gives -128.
        const int32_t a = SaturateToInt32(turns * -512.0);
        // The sine is read from the cosine table a quarter turn (128 steps) back. The mask wraps
        // negative angles too: -128 becomes entry 384 for the cosine and 256 for the sine.
        const double s = gTrigTables->cosineDouble[(static_cast<uint32_t>(a) - 128) & 511];
        const double c = gTrigTables->cosineDouble[a & 511];
        const double dx = static_cast<double>(x) - layer->GetPivotX();
        const double dy = static_cast<double>(y) - layer->GetPivotY();
        Put(outX, SaturateToInt32(dx - zoom * (dx * c + dy * s)));
        Put(outY, SaturateToInt32(dy + zoom * (dx * s - dy * c - 1.0)));
        Put(outThird, a);
        Put(outFourth, 0);
        return 0;
    }
    // Unlike ComputeZoomView, this does not centre the point but keeps it in place when target and
    // background have the same size. With x 100 and zoom 2 the left edge is 50 before rounding,
    // and the 50 pixels from there to the point are drawn as 100.
    Put(outX, SaturateToInt32(x - x / zoom + 0.5));
    Put(outY, SaturateToInt32(y - y / zoom + 0.5));
    Put(outThird, SaturateToInt32(background->GetWidth() / zoom + 0.5));
    Put(outFourth, SaturateToInt32(background->GetHeight() / zoom + 0.5));
    return 0;
}

bool InsideBackground(Layer* layer, int32_t x, int32_t y, int32_t w, int32_t h) {
    ImageBase* background = nullptr;
    if (layer == nullptr || !BackgroundAndTarget(layer, &background)) return false;
    // The sums use 64 bits so that a large position plus size cannot overflow and pass as inside.
    return x >= 0 && y >= 0 && w > 0 && h > 0 && static_cast<int64_t>(x) + w <= background->GetWidth() &&
           static_cast<int64_t>(y) + h <= background->GetHeight();
}

int SetLayerZoomView(const ArgWord* args) {
    if (args == nullptr) return 1;
    Canvas* canvas = GetImageCanvas(ArgPointer<ImageBase>(args, 0));
    if (canvas == nullptr) return -1;
    Layer* layer = canvas->GetLayer();
    int32_t x = 0, y = 0, w = 0, h = 0;
    const int code =
        ComputeZoomView(layer, ArgInt(args, 1), ArgInt(args, 2), TextToDouble(ArgText(args, 3), 1.0), &x, &y, &w, &h);
    // A null layer has already been turned into a code here, so the lines below may use the layer.
    if (code != 0) return code;
    Put(OutPointer(args, 4), x);
    Put(OutPointer(args, 5), y);
    Put(OutPointer(args, 6), w);
    Put(OutPointer(args, 7), h);
    const Rect source{x, y, x + w, y + h};
    layer->SetBackgroundStretch(0, 0, layer->GetTarget()->GetWidth(), layer->GetTarget()->GetHeight(), &source);
    return 0;
}

int SetLayerZoomRotateView(const ArgWord* args) {
    if (args == nullptr) return 1;
    Canvas* canvas = GetImageCanvas(ArgPointer<ImageBase>(args, 0));
    if (canvas == nullptr) return -1;
    Layer* layer = canvas->GetLayer();
    // Each double fills two words, so zoom takes words 3 and 4, turns takes 5 and 6, and the
    // outputs begin at 7.
    const double zoom = ArgDouble(args, 3);
    const double turns = ArgDouble(args, 5);
    int32_t x = 0, y = 0, third = 0, fourth = 0;
    const int code = ComputeZoomRotateView(layer, ArgInt(args, 1), ArgInt(args, 2), zoom, turns, &x, &y, &third,
                                           &fourth);
    if (code != 0) return code;
    // The outputs are written before the rectangle is checked, so a caller that gets 4 still
    // receives the computed values.
    Put(OutPointer(args, 7), x);
    Put(OutPointer(args, 8), y);
    Put(OutPointer(args, 9), third);
    Put(OutPointer(args, 10), fourth);
    if (turns != 0.0) {
        layer->SetBackgroundRotation(x, y, third, zoom);
    } else if (InsideBackground(layer, x, y, third, fourth)) {
        const Rect source{x, y, x + third, y + fourth};
        layer->SetBackgroundStretch(0, 0, layer->GetTarget()->GetWidth(), layer->GetTarget()->GetHeight(), &source);
    } else {
        return 4;
    }
    return 0;
}

namespace {
template <int N>
int CollectAndCall(ArgWord first, va_list list, int (*call)(const ArgWord*)) {
    // N must match the highest word the callee reads plus one, and the caller must pass every
    // argument as an ArgWord, because va_arg reads each with that type.
    ArgWord block[N];
    block[0] = first;
    for (int i = 1; i < N; ++i) block[i] = va_arg(list, ArgWord);
    return call(block);
}
}  // namespace

int SetLayerZoomViewVa(ArgWord first, ...) {
    va_list list;
    va_start(list, first);
    const int result = CollectAndCall<8>(first, list, &SetLayerZoomView);
    va_end(list);
    return result;
}

int SetLayerZoomRotateViewVa(ArgWord first, ...) {
    va_list list;
    va_start(list, first);
    const int result = CollectAndCall<11>(first, list, &SetLayerZoomRotateView);
    va_end(list);
    return result;
}

int ParseZoomPointList(const char* text, std::vector<ZoomPoint>* out) {
    if (text == nullptr) return -1;
    if (*text == '\0') return -2;
    int count = 0;
    for (const auto* p = reinterpret_cast<const unsigned char*>(text); *p != 0; ++p) {
        // These are the lead bytes of two-byte characters as in Shift_JIS; the byte after one is
        // skipped, not tested as a parenthesis.
        const bool lead = (*p >= 0x81 && *p <= 0x9F) || (*p >= 0xE0 && *p <= 0xFC);
        if (lead) {
            // A lead byte at the very end must stop the scan, or the loop would step over the
            // terminator.
            if (p[1] == 0) break;
            ++p;
        } else if (*p == '(') {
            ++count;
        }
    }
    // Refused before the output vector is touched, so its old contents survive a failure.
    if (count < 2) return -2;
    out->assign(static_cast<size_t>(count) + 1, ZoomPoint{});
    ArgCursor cursor(text);
    for (int i = 0; i < count; ++i) {
        int32_t x = 0, y = 0;
        cursor.SkipSeparators();
        cursor.ReadInteger(&x);
        cursor.SkipSeparators();
        cursor.ReadInteger(&y);
        // The zoom is optional: only blanks and commas before it, not the
        // parenthesis that would start the next point.
        const int next = cursor.SkipBlanksAndCommas();
        char word[34] = {};
        ZoomPoint& point = (*out)[static_cast<size_t>(i)];
        point.x = x;
        point.y = y;
        point.zoom = 1.0;
        // In "(10, 20)(30, 40, 2)" the first point meets its closing parenthesis here and keeps
        // zoom 1, while the second reads 2.
        if (next != ')' && next != 0 && cursor.ReadWord(word, sizeof word) == 0) point.zoom = std::strtod(word, nullptr);
        cursor.SkipWord();
    }
    out->resize(static_cast<size_t>(count));
    return count;
}

}  // namespace pmk
