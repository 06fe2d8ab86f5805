/*
 * Runs timed reveals and fades on a target image, drawing in each step just what the time since
 * the last one has added. WipeFactory::Create picks a subclass by kind, sets its area, colours and
 * mode, and gives it to the timer task list. Update turns the clock into a Step call, and Step
 * compares the due progress with progress_, the part already drawn. The shapes work in coordinates
 * of their own area, which DrawPart clips and turns into a blit or a fill. IsRunning, Complete and
 * Cancel ask the list about a wipe before they use it.
 */
#include "effects/wipes/WipeEffect.h"

#include <algorithm>
#include <new>

#include "framework/core/TimerResolution.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/ImageSurface.h"

namespace pmk {

WipeFactory* gWipeFactory = nullptr;

namespace {

// The share of whole due by now, rounded down; 250 of 1000 ms with whole 255 give 63. Steps before
// the end have elapsed below duration, so whole itself is left to the last step.
int64_t Part(uint32_t elapsed, int64_t whole, uint32_t duration) {
    return static_cast<int64_t>(uint64_t{elapsed} * static_cast<uint64_t>(whole) / duration);
}

// Fades of a rectangle: each step adds or subtracts only the new increment.
class FadeWipe final : public WipeEffect {
    // progress_ is the sum applied so far. With a duration of 1000 ms, p is 25 at 100 ms and 28 at
    // 110 ms, so the second step applies 3.
    void Step(uint32_t e, bool end) override {
        const Rect& r = rect_;
        auto apply = [&](int d) {
            if (kind_ == WipeFadeToBlack) {
                target_->FillSubRect(d, d, d, &r);
            } else {
                target_->FillAddRect(d, d, d, &r);
            }
        };
        // The last step applies the full 255, not the rest of the sum, and leaves progress_ as it
        // was.
        if (end) {
            apply(255);
            return;
        }
        const auto p = static_cast<uint8_t>(Part(e, 255, duration_));
        const auto d = static_cast<uint8_t>(p - static_cast<uint8_t>(progress_));
        if (d == 0) return;
        apply(d);
        progress_ += d;
    }
};

// Rows (or columns) opening from the middle line, or closing in from both edges.
class BandWipe final : public WipeEffect {
public:
    BandWipe(bool columns, bool fromEdges) : columns_(columns), fromEdges_(fromEdges) {}

private:
    // Lines [from, to) along the moving axis, over the full extent of the other one.
    void Band(int32_t from, int32_t to) {
        if (from >= to) return;
        if (columns_) {
            DrawPart(from, 0, to, AreaHeight());
        } else {
            DrawPart(0, from, AreaWidth(), to);
        }
    }
    void Step(uint32_t e, bool end) override {
        const int32_t size = columns_ ? AreaWidth() : AreaHeight(), half = size / 2;
        int32_t b;
        if (end) {
            if (size % 2 != 0) {
                if (fromEdges_) {
                    Band(half, half + 1);
                } else {
                    Band(size - 1, size);
                }
            }
            b = half - progress_;
        } else {
            b = static_cast<int32_t>(Part(e, half, duration_)) - progress_;
        }
        if (b == 0) return;
        const int32_t p = progress_;
        if (fromEdges_) {
            Band(p, p + b);
            Band(size - p - b, size - p);
        } else {
            Band(half - p - b, half - p);
            Band(half + p, half + p + b);
        }
        progress_ += b;
    }

    bool columns_;
    bool fromEdges_;
};

// A box growing from the centre, or a frame closing in from the edges.
class BoxWipe final : public WipeEffect {
public:
    explicit BoxWipe(bool fromEdges) : fromEdges_(fromEdges) {}

private:
    // progress_ counts columns and second_ rows, each toward half of its own extent, so both
    // directions finish together whatever the shape of the area.
    void Step(uint32_t e, bool end) override {
        const int32_t W = AreaWidth(), H = AreaHeight(), hw = W / 2, hh = H / 2;
        int32_t g, h;
        if (end) {
            g = hh - second_;
            h = hw - progress_;
            if (fromEdges_) {
                // A closing frame leaves a gap only when both sizes are odd, and then it is the
                // single centre pixel. A growing box covers an even number of rows and columns, so
                // an odd size leaves its last row or column.
                if (W % 2 != 0 && H % 2 != 0) DrawPart(hw, hh, hw + 1, hh + 1);
            } else {
                if (H % 2 != 0) DrawPart(0, H - 1, W, H);
                if (W % 2 != 0) DrawPart(W - 1, 0, W, H);
            }
        } else {
            g = static_cast<int32_t>(Part(e, hh, duration_)) - second_;
            h = static_cast<int32_t>(Part(e, hw, duration_)) - progress_;
        }
        if (g == 0 && h == 0) return;
        const int32_t v = second_, u = progress_;
        // The upper and lower strips take the full width and the side strips fit between them, so
        // the four never overlap; in the adding and subtracting modes an overlap would count
        // twice. For 200 x 100 with u 20, v 10, h 10, g 5, the growing box adds a top strip at
        // columns 70 to 129, rows 35 to 39, and a left one at columns 70 to 79, rows 40 to 59.
        if (fromEdges_) {
            DrawPart(u, v, W - u, v + g);
            DrawPart(u, H - v - g, W - u, H - v);
            DrawPart(u, v + g, u + h, H - v - g);
            DrawPart(W - u - h, v + g, W - u, H - v - g);
        } else {
            DrawPart(hw - u - h, hh - v - g, hw + u + h, hh - v);
            DrawPart(hw - u - h, hh + v, hw + u + h, hh + v + g);
            DrawPart(hw - u - h, hh - v, hw - u, hh + v);
            DrawPart(hw + u, hh - v, hw + u + h, hh + v);
        }
        second_ += g;
        progress_ += h;
    }

    bool fromEdges_;
};

// 16-pixel slats all revealed at once (blinds), or strips starting one after
// another (staggered); reverse counts them from the far edge and reveals each
// from its far side. A narrower remainder slat is cut to the source rectangle.
class SlatWipe final : public WipeEffect {
public:
    SlatWipe(bool rows, bool reverse, bool staggered) : rows_(rows), reverse_(reverse), staggered_(staggered) {}

private:
    // Pixels [a, b) of slat i, counted from its near edge.
    void Reveal(int32_t i, int32_t a, int32_t b) {
        if (a >= b) return;
        const int32_t size = rows_ ? AreaHeight() : AreaWidth();
        int32_t from, to;
        // Reversed slats are measured back from the far edge. In size 40, slat 0 ends at 40 and
        // its first 4 pixels are 36 to 39; slat 2 ends at 8, and the part below 0 is cut.
        if (reverse_) {
            const int32_t end = size - 16 * i;
            from = end - b;
            to = end - a;
        } else {
            from = 16 * i + a;
            to = 16 * i + b;
        }
        from = std::max(from, 0);
        to = std::min(to, size);
        if (from >= to) return;
        if (rows_) {
            DrawPart(0, from, AreaWidth(), to);
        } else {
            DrawPart(from, 0, to, AreaHeight());
        }
    }
    void Step(uint32_t e, bool end) override {
        const int32_t size = rows_ ? AreaHeight() : AreaWidth();
        const int32_t n = (size + 15) / 16;
        // Staggered strips start one step apart and take 16 steps each, so the last of n ends at n
        // + 15: size 640 has 40 strips and 55 steps. Blinds need 16 steps whatever the size.
        const int32_t total = staggered_ ? n + 15 : 16;
        const int32_t s = end ? total - progress_ : static_cast<int32_t>(Part(e, total, duration_)) - progress_;
        if (s == 0) return;
        const int32_t P = progress_;
        for (int32_t i = 0; i < n; ++i) {
            if (staggered_) {
                if (i < P - 16 || i >= P + s) continue;
                // Strip i is i steps behind strip 0. With P 10 and s 3, strip 0 reveals its pixels
                // 10 to 12 and strip 11 its first two; strips finished or not yet begun are
                // skipped above.
                Reveal(i, std::clamp(P - i, 0, 16), std::clamp(P + s - i, 0, 16));
            } else {
                Reveal(i, P, P + s);
            }
        }
        progress_ += s;
    }

    bool rows_;
    bool reverse_;
    bool staggered_;
};

// Picture and colour kinds of one shape share a class, since DrawPart tells them apart by kind_.
// Null means an unknown kind or no memory, and Create treats both alike.
WipeEffect* MakeWipe(int32_t kind) {
    switch (kind) {
        case WipeFadeToBlack:
        case WipeFadeToWhite: return new (std::nothrow) FadeWipe;
        case WipeRowsFromCentre:
        case WipeColourRowsFromCentre: return new (std::nothrow) BandWipe(false, false);
        case WipeColumnsFromCentre:
        case WipeColourColumnsFromCentre: return new (std::nothrow) BandWipe(true, false);
        case WipeRowsFromEdges:
        case WipeColourRowsFromEdges: return new (std::nothrow) BandWipe(false, true);
        case WipeColumnsFromEdges:
        case WipeColourColumnsFromEdges: return new (std::nothrow) BandWipe(true, true);
        case WipeBoxFromCentre:
        case WipeColourBoxFromCentre: return new (std::nothrow) BoxWipe(false);
        case WipeBoxFromEdges:
        case WipeColourBoxFromEdges: return new (std::nothrow) BoxWipe(true);
        case WipeBlindsColumns: return new (std::nothrow) SlatWipe(false, false, false);
        case WipeBlindsColumnsReverse: return new (std::nothrow) SlatWipe(false, true, false);
        case WipeBlindsRows: return new (std::nothrow) SlatWipe(true, false, false);
        case WipeBlindsRowsReverse: return new (std::nothrow) SlatWipe(true, true, false);
        case WipeStaggeredColumns: return new (std::nothrow) SlatWipe(false, false, true);
        case WipeStaggeredColumnsReverse: return new (std::nothrow) SlatWipe(false, true, true);
        case WipeStaggeredRows: return new (std::nothrow) SlatWipe(true, false, true);
        case WipeStaggeredRowsReverse: return new (std::nothrow) SlatWipe(true, true, true);
        default: return nullptr;
    }
}

}  // namespace

// The priority is lowered only by a wipe that raised it, which state 2 records, so the two
// callbacks stay paired.
WipeEffect::~WipeEffect() {
    if (boost_ == 2 && gLowerPriorityCallback != nullptr) gLowerPriorityCallback();
}

void WipeEffect::RaisePriority() {
    if (boost_ == 1 && gRaisePriorityCallback != nullptr) {
        gRaisePriorityCallback();
        boost_ = 2;
    }
}

// The colour kinds lie inside the range of the picture kinds and have to be taken out of it.
bool WipeEffect::IsSourceKind() const {
    return kind_ >= 2 && kind_ <= 21 && !(kind_ >= WipeColourRowsFromCentre && kind_ <= WipeColourBoxFromEdges);
}

int32_t WipeEffect::AreaWidth() const { return IsSourceKind() ? sourceRect_.Width() : rect_.Width(); }
int32_t WipeEffect::AreaHeight() const { return IsSourceKind() ? sourceRect_.Height() : rect_.Height(); }

// Takes a part relative to the area and cuts it to the area. For a picture kind the same offset is
// added to both sides: with the source rectangle at 100, 50 and the target point at 10, 20, a part
// at 0, 16 goes from 100, 66 to 10, 36.
void WipeEffect::DrawPart(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, AreaWidth());
    bottom = std::min(bottom, AreaHeight());
    if (left >= right || top >= bottom) return;
    if (IsSourceKind()) {
        const Rect part{sourceRect_.left + left, sourceRect_.top + top, sourceRect_.left + right,
                        sourceRect_.top + bottom};
        if (mode_ == 0) {
            target_->Blt(source_, x_ + left, y_ + top, &part, 0);
        } else {
            target_->BltAlpha(source_, x_ + left, y_ + top, &part, 0);
        }
        return;
    }
    const Rect band{rect_.left + left, rect_.top + top, rect_.left + right, rect_.top + bottom};
    // level_ is the blend strength in mode 0 and the brightness amount in mode 3; modes 1 and 2
    // ignore it.
    switch (mode_) {
        case 0: target_->FillBlendRect(red_, green_, blue_, level_ & 0xFF, &band); break;
        case 1: target_->FillAddRect(red_, green_, blue_, &band); break;
        case 2: target_->FillSubRect(red_, green_, blue_, &band); break;
        default: target_->AdjustBrightness(level_, &band); break;
    }
}

// Returns 1 once the wipe is finished and 0 while it runs. The closing step runs once, however
// late the call comes, and done_ turns later calls away before they draw.
int WipeEffect::Update(uint32_t now) {
    if (done_) return 1;
    const uint32_t e = now - start_;
    if (e >= duration_) {
        Step(e, true);
        done_ = true;
        start_ = 0;
        return 1;
    }
    Step(e, false);
    return 0;
}

// What p7 to p12 mean depends on the kind. Picture kinds read a mode and then the source's left,
// top, width and height; the others read a width and height, and colour kinds go on with a
// selector and three colour values.
WipeEffect* WipeFactory::Create(int32_t kind, uint32_t duration, ImageSurface* target, ImageSurface* source,
                                int32_t x, int32_t y, int32_t p7, int32_t p8, int32_t p9, int32_t p10, int32_t p11,
                                int32_t p12) {
    if (list_ == nullptr || target == nullptr || kind < 0 || kind >= kWipeKindCount) return nullptr;
    // Part divides by the duration.
    if (duration == 0) duration = 1;
    WipeEffect* wipe = MakeWipe(kind);
    if (wipe == nullptr) return nullptr;
    // Points far off any image draw nothing all the same; kept small, sums cannot wrap.
    constexpr int32_t kFar = 1 << 24;
    if (x != 0xFFFF) x = std::clamp(x, -kFar, kFar);
    y = std::clamp(y, -kFar, kFar);
    // Has to be set before IsSourceKind is asked, which reads it.
    wipe->kind_ = kind;
    if (wipe->IsSourceKind()) {
        if (source == nullptr) {
            delete wipe;
            return nullptr;
        }
        wipe->mode_ = static_cast<uint8_t>(p7);
        if (x == 0xFFFF) x = 0;
        // Just the low 16 bits count, so -1 also reads as 0xFFFF and selects the source's clip
        // rectangle.
        const int32_t sx = p8 & 0xFFFF;
        if (sx == 0xFFFF) {
            source->GetClipRect(&wipe->sourceRect_);
        } else {
            const int32_t sy = p9 & 0xFFFF;
            wipe->sourceRect_ = Rect{sx, sy, sx + (p10 & 0xFFFF), sy + (p11 & 0xFFFF)};
        }
    } else {
        if (x == 0xFFFF) {
            target->GetClipRect(&wipe->rect_);
        } else {
            wipe->rect_ = Rect{x, y, x + (p7 & 0xFFFF), y + (p8 & 0xFFFF)};
        }
        if (kind >= WipeColourRowsFromCentre) {
            // 1 adds the colour, 2 subtracts it, and 3 changes the brightness by p10. From 4 to
            // 255 the selector itself is the blend strength; 0 or anything above 255 blends at
            // 128.
            const int32_t selector = p9 & 0xFFFF;
            wipe->red_ = static_cast<uint8_t>(p10);
            wipe->green_ = static_cast<uint8_t>(p11);
            wipe->blue_ = static_cast<uint8_t>(p12);
            if (selector == 1 || selector == 2) {
                wipe->mode_ = static_cast<uint8_t>(selector);
            } else if (selector == 3) {
                wipe->mode_ = 3;
                wipe->level_ = static_cast<uint16_t>(p10);
            } else {
                wipe->mode_ = 0;
                wipe->level_ = selector >= 4 && selector <= 255 ? static_cast<uint16_t>(selector) : 128;
            }
        }
    }
    wipe->duration_ = duration;
    wipe->start_ = NowMs();
    wipe->target_ = target;
    wipe->x_ = x;
    wipe->y_ = y;
    wipe->source_ = source;
    // A fade has 255 levels, so calls closer together than this would mostly find no new
    // increment; 2560 ms give a step of 10.
    const uint32_t step = kind <= WipeFadeToWhite ? duration / 256 : 0;
    // The wipe is complete before the list gets it. If the list refuses it, it still belongs to
    // this function and is deleted, and as the priority has not been raised yet, the destructor
    // lowers nothing.
    if (list_->Add(wipe, step, step, 0) != 0) {
        delete wipe;
        return nullptr;
    }
    wipe->RaisePriority();
    return wipe;
}

bool WipeFactory::IsRunning(const WipeEffect* wipe) const { return list_ != nullptr && list_->Contains(wipe); }

int WipeFactory::Complete(WipeEffect* wipe) {
    if (list_ == nullptr) return 1;
    // The list is asked first, so a wipe it no longer holds is not read. The time passed makes the
    // elapsed time equal the duration, which brings on the closing step at once.
    if (list_->Contains(wipe) && !wipe->Done()) wipe->Update(wipe->StartTick() + wipe->Duration());
    return 0;
}

int WipeFactory::Cancel(WipeEffect* wipe) {
    if (list_ == nullptr) return 1;
    // No closing step is drawn here, so the target keeps what the wipe has reached. As in
    // Complete, 1 means there is no list; a wipe the list does not hold still gives 0.
    if (list_->Contains(wipe)) list_->Kill(wipe);
    return 0;
}

}  // namespace pmk
