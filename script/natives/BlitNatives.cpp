/*
 * Draws images onto surfaces for the script: each native decodes its argument slots and calls one
 * ImageSurface operation. Copy and Stretch do the shared work of finding destination and source
 * and reading the placement, then run the operation passed to them as a lambda. A native reads its
 * extra operands before calling the helper, so the single fault check there covers those as well.
 * A missing image or bad slot gives -1, except in pixel ops 21, 23 and 24, which answer 1 or 0.
 */
#include "script/natives/BlitNatives.h"

#include "graphics/ImageSurface.h"
#include "script/natives/ImageNatives.h"
#include "script/natives/ScriptObjectLookup.h"

namespace pmk {

namespace {

using Img = const ImageBase*;

// Keeps the low eight bits without clamping: 256 becomes 0 and -1 becomes 255.
int Byte(NativeArgs& args, int k) { return args.i32(k) & 0xFF; }
// Packs three consecutive slots with the first one highest: 255, 128, 0 gives 0xFF8000.
uint32_t Rgb(NativeArgs& args, int first) {
    return static_cast<uint32_t>(Byte(args, first) << 16 | Byte(args, first + 1) << 8 | Byte(args, first + 2));
}

// Where a copy lands: position, size (null: the source's) and source rectangle (null: the whole source).
struct Placed {
    int32_t x = 0;
    int32_t y = 0;
    // size and rect are either null or point at sizeValue and rectValue in this same object. A
    // copied Placed would still point into the original, so it is filled through a pointer and
    // handed on by const reference.
    const Size* size = nullptr;
    const Rect* rect = nullptr;
    Size sizeValue;
    Rect rectValue;
};

// pos at slot pos, rect after it; 0xFFFF in x: (0, 0) and the whole source.
void ReadPos(NativeArgs& args, int pos, Placed* p) {
    // Only the x slot is tested. When it is omitted, y and the rectangle are not read at all, and
    // the defaults of Placed stand.
    if (args.Omitted(pos)) return;
    p->x = args.i32(pos);
    p->y = args.i32(pos + 1);
    // The rectangle can be left out on its own, which keeps the position. With pos 3, x and y are
    // slots 3 and 4 and the rectangle is slots 5 to 8.
    p->rect = OptionalRect(args, pos + 2, &p->rectValue);
}

// size at slot s, pos and rect after it; 0xFFFF in w: the source size at (0, 0), the whole source.
void ReadSizePos(NativeArgs& args, int s, Placed* p) {
    // The width decides for the whole group, so a script that wants to give a position here must
    // give a size too.
    if (args.Omitted(s)) return;
    p->sizeValue = Size{args.i32(s), args.i32(s + 1)};
    // Set only when a size was given; a null size is what tells the operation to use the source's.
    p->size = &p->sizeValue;
    p->x = args.i32(s + 2);
    p->y = args.i32(s + 3);
    p->rect = OptionalRect(args, s + 4, &p->rectValue);
}

// Source (or destination) rect at slot r and clip after it: 0xFFFF in the
// rect leaves both out; 0xFFFF in the clip leaves the clip out.
struct RectClip {
    // Like Placed, this points into itself and must stay where it was filled until the operation
    // returns.
    const Rect* rect = nullptr;
    const Rect* clip = nullptr;
    Rect rectValue;
    Rect clipValue;
};
void ReadRectClip(NativeArgs& args, int r, RectClip* rc) {
    // The clip hangs on the rectangle: to clip, a call must give a rectangle as well.
    if (args.Omitted(r)) return;
    rc->rectValue = RectAt(args, r);
    rc->rect = &rc->rectValue;
    // A rectangle takes four slots, so the clip starts at r + 4: with r at 10 it is slots 14 to
    // 17.
    rc->clip = OptionalRect(args, r + 4, &rc->clipValue);
}

void ReadPoints(NativeArgs& args, int first, Point points[4]) {
    // Each point is an x slot followed by a y slot, eight slots in all. From slot 2, the last
    // point is slots 8 and 9, and the next operand starts at 10.
    for (int i = 0; i < 4; ++i) points[i] = Point{args.i32(first + 2 * i), args.i32(first + 2 * i + 1)};
}

// Copies without a size: dst, src, then whatever the op reads, pos at slot pos.
template <class Op>
int32_t Copy(NativeArgs& args, int dstSlot, int srcSlot, int pos, Op op) {
    // The destination must be a surface that can be drawn on; the source may be whatever image
    // GetObjectImage finds for the number.
    ImageSurface* dst = SurfaceAt(args, dstSlot);
    Img src = GetObjectImage(args.i32(srcSlot));
    Placed p;
    ReadPos(args, pos, &p);
    // The lookups may have failed while the slots were still being read, so nothing is
    // dereferenced before this test. The operation can therefore rely on both images being there.
    if (!dst || !src || args.Faulted()) return -1;
    return op(*dst, src, p);
}

// The counterpart of Copy for operations that scale: the placement begins with a width and height,
// so the position comes two slots later than in Copy.
template <class Op>
int32_t Stretch(NativeArgs& args, int dstSlot, int srcSlot, int sizeSlot, Op op) {
    ImageSurface* dst = SurfaceAt(args, dstSlot);
    Img src = GetObjectImage(args.i32(srcSlot));
    Placed p;
    ReadSizePos(args, sizeSlot, &p);
    if (!dst || !src || args.Faulted()) return -1;
    return op(*dst, src, p);
}

// The display-object blits name any image the engine holds, by its handle.
template <class Op>
int32_t FromItem(NativeArgs& args, Op op) {
    // Reads no placement itself. The callers have read theirs already, and a fault from that is
    // caught by the check below.
    ImageSurface* dst = SurfaceAt(args, 0);
    Img src = args.handle<ImageBase>(1);
    if (!dst || !src || args.Faulted()) return -1;
    return op(*dst, src);
}

// The rule blits: the rule is an image by its handle; for BltRuleAlpha 0 means none.
int32_t RuleBlit(NativeArgs& args, bool alpha) {
    ImageSurface* dst = SurfaceAt(args, 0);
    Img src = GetObjectImage(args.i32(1));
    bool invalid = false;
    // A null rule is allowed through as "no rule", so a handle that names no image has to be
    // reported apart, through invalid.
    Img rule = args.handleOrNone<ImageBase>(2, &invalid);
    const int opacity = Byte(args, 3);
    const int front = args.i32(4);
    const int soft = args.i32(5);
    Placed p;
    // Position in slots 6 and 7, source rectangle in 8 to 11, the same for both variants.
    ReadPos(args, 6, &p);
    if (!dst || !src || invalid || args.Faulted()) return -1;
    return alpha ? dst->BltRuleAlpha(src, rule, opacity, front, soft, p.x, p.y, p.rect)
                 : dst->BltRule(src, rule, opacity, front, soft, p.x, p.y, p.rect);
}

int32_t Rotate(NativeArgs& args, bool alpha) {
    ImageSurface* dst = SurfaceAt(args, 0);
    ImageSurface* src = SurfaceAt(args, 1);
    const int pivot = Byte(args, 2);
    const int32_t x = args.i32(3);
    const int32_t y = args.i32(4);
    const int angle = args.i32(5);
    const int32_t scale = args.i32(6);
    // Slot 7 is an opacity only in the alpha variant. In the plain one it is already the x of the
    // rectangle, so it must not be read as an opacity there.
    const int opacity = alpha ? Byte(args, 7) : 0;
    RectClip rc;
    // The missing opacity moves everything after it by one: rectangle at 8 and clip at 12 with
    // alpha, 7 and 11 without.
    ReadRectClip(args, alpha ? 8 : 7, &rc);
    if (!dst || !src || args.Faulted()) return -1;
    return alpha ? dst->BltRotateAlpha(src, pivot, x, y, angle, scale, opacity, rc.rect, rc.clip)
                 : dst->BltRotate(src, pivot, x, y, angle, scale, rc.rect, rc.clip);
}

int32_t Quad(NativeArgs& args, bool toQuad) {
    ImageSurface* dst = SurfaceAt(args, 0);
    // Unlike in Copy, the source must itself be a surface here, not just any image.
    ImageSurface* src = SurfaceAt(args, 1);
    Point points[4];
    ReadPoints(args, 2, points);
    RectClip rc;
    // The four corners fill slots 2 to 9, which puts the rectangle at 10 and the clip at 14. Both
    // directions share this layout.
    ReadRectClip(args, 10, &rc);
    if (!dst || !src || args.Faulted()) return -1;
    return toQuad ? dst->BltToQuad(src, points, rc.rect, rc.clip) : dst->BltFromQuad(src, points, rc.rect, rc.clip);
}

// The library's matrix maps: six integers as doubles, then a, b, c, d, e, f, rect, clip.
int32_t Matrix(NativeArgs& args, bool corners) {
    ImageSurface* dst = SurfaceAt(args, 0);
    Img src = GetObjectImage(args.i32(1));
    double m[6];
    // The script passes whole numbers, and they are widened as they stand, without scaling.
    for (int i = 0; i < 6; ++i) m[i] = args.i32(2 + i);
    const int a = args.i32(8);
    const int b = args.i32(9);
    const int c = Byte(args, 10);
    // Any value other than 0 is passed on as exactly 1, here and for e.
    const int d = args.i32(11) != 0 ? 1 : 0;
    const uint32_t e = args.i32(12) != 0 ? 1 : 0;
    const TvpglWord f = args.i32(13);
    RectClip rc;
    // Rectangle in slots 14 to 17, clip in 18 to 21. The operation takes the rectangle straight
    // after the matrix and the clip last.
    ReadRectClip(args, 14, &rc);
    if (!dst || !src || args.Faulted()) return -1;
    return corners ? dst->TvpglOp11(src, m, rc.rect, a, b, c, d, e, f, rc.clip)
                   : dst->TvpglOp12(src, m, rc.rect, a, b, c, d, e, f, rc.clip);
}

// Up to count x, y pairs from first: the first pair whose x is 0xFFFF ends
// the list, and it and every later pair pass as zeros.
void ReadPairs(NativeArgs& args, int first, int count, int32_t* out) {
    // Stays set once a pair is omitted, so a valid pair after the gap is ignored too. With count
    // 4, the slots 10, 20, 30, 40, 0xFFFF give 10, 20, 30, 40, 0, 0, 0, 0.
    bool ended = false;
    for (int i = 0; i < count; ++i) {
        // The test on ended comes first, so the slots after the end of the list are not looked at
        // again.
        ended = ended || args.Omitted(first + 2 * i);
        out[2 * i] = ended ? 0 : args.i32(first + 2 * i);
        out[2 * i + 1] = ended ? 0 : args.i32(first + 2 * i + 1);
    }
}

}  // namespace

// The plain slot layout: destination 0, source 1, position 2 and 3, source rectangle 4 to 7.
int32_t Native_Blt(NativeArgs& args) {
    return Copy(args, 0, 1, 2, [](ImageSurface& d, Img s, const Placed& p) { return d.Blt(s, p.x, p.y, p.rect, 0); });
}

// The plain layout with scaling: destination 0, source 1, size 2 and 3, position 4 and 5, source
// rectangle 6 to 9.
int32_t Native_BltStretch(NativeArgs& args) {
    return Stretch(args, 0, 1, 2, [](ImageSurface& d, Img s, const Placed& p) {
        return d.BltStretch(s, p.size, p.x, p.y, p.rect, 0);
    });
}

int32_t Native_BltMirror(NativeArgs& args) {
    // The mode sits between the images and the placement, so the placement moves to slot 3. The
    // lambda captures it by reference, which holds because Copy runs the lambda before it returns.
    const int mode = Byte(args, 2);
    return Copy(args, 0, 1, 3,
                [&](ImageSurface& d, Img s, const Placed& p) { return d.BltMirror(s, mode, p.x, p.y, p.rect); });
}

int32_t Native_BltMirrorStretch(NativeArgs& args) {
    const int mode = Byte(args, 2);
    return Stretch(args, 0, 1, 3, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.BltMirrorStretch(s, mode, p.size, p.x, p.y, p.rect);
    });
}

int32_t Native_BltAlpha(NativeArgs& args) {
    return Copy(args, 0, 1, 2,
                [](ImageSurface& d, Img s, const Placed& p) { return d.BltAlpha(s, p.x, p.y, p.rect, 0); });
}

int32_t Native_BltAlphaStretch(NativeArgs& args) {
    return Stretch(args, 0, 1, 2, [](ImageSurface& d, Img s, const Placed& p) {
        return d.BltAlphaStretch(s, p.size, p.x, p.y, p.rect, 0);
    });
}

int32_t Native_BltAlphaMirror(NativeArgs& args) {
    // Takes the same slots as Native_BltMirror, so a script can switch between the two without
    // moving its arguments.
    const int mode = Byte(args, 2);
    return Copy(args, 0, 1, 3,
                [&](ImageSurface& d, Img s, const Placed& p) { return d.BltAlphaMirror(s, mode, p.x, p.y, p.rect); });
}

int32_t Native_BltAlphaMirrorStretch(NativeArgs& args) {
    const int mode = Byte(args, 2);
    return Stretch(args, 0, 1, 3, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.BltAlphaMirrorStretch(s, mode, p.size, p.x, p.y, p.rect);
    });
}

int32_t Native_BltAlphaChannel(NativeArgs& args) {
    return Copy(args, 0, 1, 2,
                [](ImageSurface& d, Img s, const Placed& p) { return d.BltAlphaChannel(s, p.x, p.y, p.rect, 0); });
}

int32_t Native_BltAlphaChannelStretch(NativeArgs& args) {
    return Stretch(args, 0, 1, 2, [](ImageSurface& d, Img s, const Placed& p) {
        return d.BltAlphaChannelStretch(s, p.size, p.x, p.y, p.rect, 0);
    });
}

int32_t Native_BltAlphaChannelMirror(NativeArgs& args) {
    const int mode = Byte(args, 2);
    return Copy(args, 0, 1, 3, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.BltAlphaChannelMirror(s, mode, p.x, p.y, p.rect);
    });
}

int32_t Native_BltAlphaChannelMirrorStretch(NativeArgs& args) {
    const int mode = Byte(args, 2);
    return Stretch(args, 0, 1, 3, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.BltAlphaChannelMirrorStretch(s, mode, p.size, p.x, p.y, p.rect);
    });
}

int32_t Native_BltRgbOnly(NativeArgs& args) {
    return Copy(args, 0, 1, 2,
                [](ImageSurface& d, Img s, const Placed& p) { return d.BltRgbOnly(s, p.x, p.y, p.rect); });
}

int32_t Native_BltRgbOnlyStretch(NativeArgs& args) {
    return Stretch(args, 0, 1, 2, [](ImageSurface& d, Img s, const Placed& p) {
        return d.BltRgbOnlyStretch(s, p.size, p.x, p.y, p.rect);
    });
}

int32_t Native_BltAlphaOnly(NativeArgs& args) {
    return Copy(args, 0, 1, 2,
                [](ImageSurface& d, Img s, const Placed& p) { return d.BltAlphaOnly(s, p.x, p.y, p.rect); });
}

int32_t Native_BltAlphaOnlyStretch(NativeArgs& args) {
    return Stretch(args, 0, 1, 2, [](ImageSurface& d, Img s, const Placed& p) {
        return d.BltAlphaOnlyStretch(s, p.size, p.x, p.y, p.rect);
    });
}

int32_t Native_BltFromItem(NativeArgs& args) {
    Placed p;
    // The placement is read before the images are looked up, and p outlives the call, so its inner
    // pointers still hold when the lambda runs.
    ReadPos(args, 2, &p);
    return FromItem(args, [&](ImageSurface& d, Img s) { return d.BltFromItem(s, p.x, p.y, p.rect); });
}

int32_t Native_StretchBltFromItem(NativeArgs& args) {
    Placed p;
    ReadSizePos(args, 2, &p);
    return FromItem(args, [&](ImageSurface& d, Img s) { return d.StretchBltFromItem(s, p.size, p.x, p.y, p.rect); });
}

int32_t Native_BltColorMask(NativeArgs& args) {
    // The type comes first and pushes destination and source to slots 1 and 2; opacity follows in
    // 3, the colour in 4 to 6 and the position in 7. The source image acts as the mask, and the
    // colour comes from the slots.
    const int type = Byte(args, 0);
    const int opacity = Byte(args, 3);
    const int r = Byte(args, 4), g = Byte(args, 5), b = Byte(args, 6);
    return Copy(args, 1, 2, 7, [&](ImageSurface& d, Img mask, const Placed& p) {
        return d.BltColorMask(type, mask, opacity, r, g, b, p.x, p.y, p.rect);
    });
}

int32_t Native_BltOpacity(NativeArgs& args) {
    const int opacity = Byte(args, 2);
    return Copy(args, 0, 1, 3,
                [&](ImageSurface& d, Img s, const Placed& p) { return d.BltOpacity(s, opacity, p.x, p.y, p.rect); });
}

int32_t Native_BltOpacityStretch(NativeArgs& args) {
    const int opacity = Byte(args, 2);
    return Stretch(args, 0, 1, 3, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.BltOpacityStretch(s, opacity, p.size, p.x, p.y, p.rect);
    });
}

int32_t Native_BltWeighted(NativeArgs& args) {
    // Two packed triples, slots 2 to 4 and 5 to 7, one byte per channel: 128, 128, 128 gives
    // 0x808080. The placement follows at slot 8.
    const uint32_t dw = Rgb(args, 2);
    const uint32_t sw = Rgb(args, 5);
    return Copy(args, 0, 1, 8,
                [&](ImageSurface& d, Img s, const Placed& p) { return d.BltWeighted(s, dw, sw, p.x, p.y, p.rect); });
}

int32_t Native_BltWeightedStretch(NativeArgs& args) {
    const uint32_t dw = Rgb(args, 2);
    const uint32_t sw = Rgb(args, 5);
    return Stretch(args, 0, 1, 8, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.BltWeightedStretch(s, dw, sw, p.size, p.x, p.y, p.rect);
    });
}

int32_t Native_BltOp(NativeArgs& args) {
    // As the type takes slot 0, the images are slots 1 and 2 here, not 0 and 1.
    const int type = Byte(args, 0);
    return Copy(args, 1, 2, 3,
                [&](ImageSurface& d, Img s, const Placed& p) { return d.BltOp(type, s, p.x, p.y, p.rect); });
}

int32_t Native_BltOpStretch(NativeArgs& args) {
    const int type = Byte(args, 0);
    return Stretch(args, 1, 2, 3, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.BltOpStretch(type, s, p.size, p.x, p.y, p.rect);
    });
}

int32_t Native_BltAddOpacity(NativeArgs& args) {
    const int opacity = Byte(args, 2);
    return Copy(args, 0, 1, 3,
                [&](ImageSurface& d, Img s, const Placed& p) { return d.BltAddOpacity(s, opacity, p.x, p.y, p.rect); });
}

int32_t Native_BltSubOpacity(NativeArgs& args) {
    const int opacity = Byte(args, 2);
    return Copy(args, 0, 1, 3,
                [&](ImageSurface& d, Img s, const Placed& p) { return d.BltSubOpacity(s, opacity, p.x, p.y, p.rect); });
}

int32_t Native_BltAlphaOpacity(NativeArgs& args) {
    // Type in slot 0, images in 1 and 2, opacity in 3, placement from 4.
    const int type = Byte(args, 0);
    const int opacity = Byte(args, 3);
    return Copy(args, 1, 2, 4, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.BltAlphaOpacity(type, s, opacity, p.x, p.y, p.rect);
    });
}

int32_t Native_BltAlphaOpacityStretch(NativeArgs& args) {
    const int type = Byte(args, 0);
    const int opacity = Byte(args, 3);
    // Size in slots 4 and 5, position in 6 and 7, source rectangle in 8 to 11.
    return Stretch(args, 1, 2, 4, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.BltAlphaOpacityStretch(type, s, opacity, p.size, p.x, p.y, p.rect);
    });
}

int32_t Native_BltAlphaOver(NativeArgs& args) {
    const int opacity = Byte(args, 2);
    return Copy(args, 0, 1, 3,
                [&](ImageSurface& d, Img s, const Placed& p) { return d.BltAlphaOver(s, opacity, p.x, p.y, p.rect); });
}

int32_t Native_BltAlphaOverStretch(NativeArgs& args) {
    const int opacity = Byte(args, 2);
    return Stretch(args, 0, 1, 3, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.BltAlphaOverStretch(s, opacity, p.size, p.x, p.y, p.rect);
    });
}

int32_t Native_BltRuleAlpha(NativeArgs& args) { return RuleBlit(args, true); }

int32_t Native_BltRule(NativeArgs& args) { return RuleBlit(args, false); }

int32_t Native_BltHBlur(NativeArgs& args) {
    // Read as a byte, so the radius stays within 0 to 255 and a larger value wraps: 260 blurs with
    // 4.
    const int radius = Byte(args, 2);
    const int opacity = Byte(args, 3);
    return Copy(args, 0, 1, 4, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.BltHBlur(s, radius, opacity, p.x, p.y, p.rect);
    });
}

int32_t Native_BltHBlurAlpha(NativeArgs& args) {
    const int radius = Byte(args, 2);
    const int opacity = Byte(args, 3);
    return Copy(args, 0, 1, 4, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.BltHBlurAlpha(s, radius, opacity, p.x, p.y, p.rect);
    });
}

int32_t Native_BltStretchSmooth(NativeArgs& args) {
    return Stretch(args, 0, 1, 2, [](ImageSurface& d, Img s, const Placed& p) {
        return d.BltStretchSmooth(s, p.size, p.x, p.y, p.rect);
    });
}

int32_t Native_BltToQuad(NativeArgs& args) { return Quad(args, true); }

int32_t Native_BltFromQuad(NativeArgs& args) { return Quad(args, false); }

int32_t Native_BltRotate(NativeArgs& args) { return Rotate(args, false); }

int32_t Native_BltRotateAlpha(NativeArgs& args) { return Rotate(args, true); }

int32_t Native_PixelBlend(NativeArgs& args) {
    // The type is passed at full width here, whereas the type of Native_BltOp is cut to a byte.
    const int type = args.i32(2);
    const int opacity = Byte(args, 3);
    const TvpglWord extra = args.i32(4);
    return Copy(args, 0, 1, 5, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.TvpglBlend(s, type, opacity, extra, p.x, p.y, p.rect);
    });
}

int32_t Native_PixelOp10(NativeArgs& args) {
    const int a = args.i32(2);
    const int b = args.i32(3);
    const int c = Byte(args, 4);
    // Reduced to 1 or 0 before the call, while a and b go through unchanged.
    const TvpglWord flag = args.i32(5) != 0 ? 1 : 0;
    // Size in slots 6 and 7, position in 8 and 9, source rectangle in 10 to 13.
    return Stretch(args, 0, 1, 6, [&](ImageSurface& d, Img s, const Placed& p) {
        return d.TvpglOp10(s, a, b, c, flag, p.size, p.x, p.y, p.rect);
    });
}

int32_t Native_PixelOp11(NativeArgs& args) { return Matrix(args, true); }

int32_t Native_PixelOp12(NativeArgs& args) { return Matrix(args, false); }

int32_t Native_PixelOp13(NativeArgs& args) {
    // Works on one surface, with no source image, so the shared helpers do not fit and the checks
    // are made here.
    ImageSurface* image = SurfaceAt(args, 0);
    const int a = args.i32(1);
    const int b = args.i32(2);
    const TvpglWord c = args.i32(3) != 0 ? 1 : 0;
    // OptionalRect may return a pointer to storage, so storage has to live until the operation is
    // done; an omitted rectangle is passed as null.
    Rect storage;
    const Rect* rect = OptionalRect(args, 4, &storage);
    if (!image || args.Faulted()) return -1;
    return image->TvpglOp13(a, b, rect, c);
}

int32_t Native_PixelOp14(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    Rect storage;
    const Rect* rect = OptionalRect(args, 1, &storage);
    if (!image || args.Faulted()) return -1;
    return image->TvpglOp14(rect);
}

int32_t Native_PixelOp16(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    Rect storage;
    const Rect* rect = OptionalRect(args, 1, &storage);
    if (!image || args.Faulted()) return -1;
    return image->TvpglOp16(rect);
}

int32_t Native_PixelOp21(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    // Without a drawable image the answer is 0, the same as when the operation returns false; -1
    // is not used here.
    const int flag = args.i32(1);
    if (!image || args.Faulted()) return 0;
    return image->TvpglOp21(flag) ? 1 : 0;
}

int32_t Native_PixelOp23(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const TvpglWord value = args.i32(1);
    if (!image || args.Faulted()) return 0;
    return image->TvpglOp23(value) ? 1 : 0;
}

int32_t Native_PixelOp24(NativeArgs& args) {
    ImageSurface* image = SurfaceAt(args, 0);
    const TvpglWord value = args.i32(1);
    if (!image || args.Faulted()) return 0;
    return image->TvpglOp24(value) ? 1 : 0;
}

int32_t Native_PixelOp25(NativeArgs& args) {
    ImageSurface* dst = SurfaceAt(args, 0);
    Img from = GetObjectImage(args.i32(1));
    Img to = GetObjectImage(args.i32(2));
    const int a = Byte(args, 3);
    const TvpglWord b = Byte(args, 4);
    int32_t v[8];
    // Four x, y pairs from slots 5 to 12. Pairs left out arrive as zeros, so the eight coordinates
    // passed below are set in every case.
    ReadPairs(args, 5, 4, v);
    if (!dst || !from || !to || args.Faulted()) return -1;
    return dst->TvpglOp25(from, to, a, b, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
}

int32_t Native_PixelOp26(NativeArgs& args) {
    ImageSurface* dst = SurfaceAt(args, 0);
    Img from = GetObjectImage(args.i32(1));
    Img to = GetObjectImage(args.i32(2));
    // The rule is looked up by object number, not by handle as in RuleBlit, and it is required: a
    // call without one ends with -1.
    Img rule = GetObjectImage(args.i32(3));
    const int a = Byte(args, 4);
    const int b = args.i32(5);
    const TvpglWord c = Byte(args, 6);
    int32_t v[10];
    // Five pairs here, one more than in op 25, from slots 7 to 16; v must hold two values for each
    // pair.
    ReadPairs(args, 7, 5, v);
    if (!dst || !from || !to || !rule || args.Faulted()) return -1;
    return dst->TvpglOp26(from, to, rule, a, b, c, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
}

}  // namespace pmk
