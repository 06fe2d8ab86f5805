// The reveal of a page drawn off-screen: uncovered along the lines at a
// constant speed with a soft leading edge, and the wait cursor after it.
#include <algorithm>
#include <cstdlib>

#include "adv/text/MessageTextWindow.h"
#include "graphics/BlendTables.h"

namespace pmk {

namespace {

// The edge is drawn over at most this many lines at once, which also bounds the index into
// pieces_.
constexpr int kMaxPieces = 4;

// Source-over with destination alpha, the source alpha first scaled by g.
inline void EdgeBlend(uint8_t* d, const uint8_t* s, uint8_t g) {
    const uint8_t a = gMulTable[g][s[3]];
    const uint16_t w = gAlphaWeightTable[gAlphaOverWeightTable[d[3]][a]][0];
    // The shift rounds downwards: with weight 1, a channel going from 100 to 0 gives 99, while one
    // going from 0 to 100 stays 0.
    for (int c = 0; c < 3; ++c) d[c] = static_cast<uint8_t>(d[c] + ((s[c] - d[c]) * static_cast<int>(w) >> 8));
    // Written last, since the weight above is taken from the old destination alpha.
    d[3] = gAlphaUnionTable[d[3]][a];
}

}  // namespace

// A negative width removes the soft edge, and the reveal then advances with a hard front.
// Otherwise the edge must be at least one font height long: with a 24-pixel font, widths 0 to 23
// give 2.
int MessageTextWindow::SetRevealEdge(int32_t width) {
    if (!IsCreated()) return 1;
    if (width < 0) {
        gradient_.Clear();
        strip_.Destroy();
        edge_ = 0;
        return 0;
    }
    const int32_t f = mainFont_ ? FontHeight(mainFont_) : 0;
    if (width < f) return 2;
    if (gradient_.count != width && gradient_.Build(width, 255, 0, 8) != 0) return 3;
    const int r = vertical_ ? strip_.Create(f, width, 32, 0) : strip_.Create(width, f, 32, 0);
    if (r != 0) return 4;
    edge_ = width;
    return 0;
}

void MessageTextWindow::BlendFromImage(int32_t sx, int32_t sy, int32_t w, int32_t h, int32_t dx, int32_t dy,
                                       const uint8_t* gradient) {
    ImageSurface& dst = Surface();
    if (!offscreen_.GetBits() || !dst.GetBits()) return;
    // Clipped to both images; the gradient follows the clipped start along the line.
    int32_t gx = 0;
    // Start of source and destination move together, so pixels keep their pairing. With sx 0, dx
    // -5 and w 20 on a horizontal page, skip is 5: sx becomes 5, dx 0, w 15, and the gradient is
    // read from entry 5.
    auto cut = [&](int32_t& s, int32_t& d, int32_t& len, int32_t sLimit, int32_t dLimit, bool along) {
        int32_t skip = std::max({0, -s, -d});
        s += skip;
        d += skip;
        len -= skip;
        if (along) gx += skip;
        len = std::min({len, sLimit - s, dLimit - d});
    };
    cut(sx, dx, w, offscreen_.GetWidth(), dst.GetWidth(), !vertical_);
    cut(sy, dy, h, offscreen_.GetHeight(), dst.GetHeight(), vertical_);
    if (w <= 0 || h <= 0) return;
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* s = offscreen_.GetRowPointer(sy + row) + 4 * static_cast<ptrdiff_t>(sx);
        uint8_t* d = dst.GetRowPointer(dy + row) + 4 * static_cast<ptrdiff_t>(dx);
        for (int32_t col = 0; col < w; ++col) {
            const uint8_t g = gradient ? gradient[gx + (vertical_ ? row : col)] : 255;
            EdgeBlend(d + 4 * col, s + 4 * col, g);
        }
    }
    Rect changed{dx, dy, dx + w, dy + h};
    dst.MarkChanged(changed);
    GetSprite().InvalidateImageRect(&changed);
}

// Uncovers the next n pixels of line length for good, resuming at currentLine_ and offsetInLine_.
// With 80 of a 100-pixel line shown and n 50, the first turn lays on 20 and moves to the next
// line, and the second lays on 30 there and leaves the offset at 30.
void MessageTextWindow::RevealSpan(int32_t n, int32_t x0, int32_t y0) {
    revealedLength_ += n;
    while (n > 0 && currentLine_ <= lineIndex_) {
        const LineBox& b = boxes_[static_cast<size_t>(currentLine_)];
        const int32_t length = LineLength(b);
        const int32_t from = offsetInLine_;
        int32_t used;
        if (from + n < length) {
            used = n;
            offsetInLine_ += n;
        } else {
            used = std::max(length - from, 0);
            offsetInLine_ = 0;
            ++currentLine_;
        }
        n -= used;
        // A line without length has nothing to blend, but currentLine_ has already moved past it,
        // so the loop still ends.
        if (used <= 0) continue;
        // Only the line's own share across is blended; taking the whole box would blend
        // translucent pixels twice where neighbouring boxes overlap.
        const int32_t across = b.shownTo - b.shownFrom;
        if (vertical_) {
            BlendFromImage(b.shownFrom, b.top + from, across, used, x0 + b.shownFrom, y0 + b.top + from, nullptr);
        } else {
            BlendFromImage(b.left + from, b.shownFrom, used, across, x0 + b.left + from, y0 + b.shownFrom, nullptr);
        }
    }
}

// Puts back the window pixels DrawEdge saved under the soft edge. This has to come before the next
// RevealSpan, which would otherwise blend the same glyphs over their own faint copy.
void MessageTextWindow::RestoreEdgePieces() {
    for (int32_t i = 0; i < pieceCount_; ++i) {
        const RevealEdgePiece& p = pieces_[static_cast<size_t>(i)];
        const Rect from{p.stripX, p.stripY, p.stripX + p.width, p.stripY + p.height};
        Surface().Blt(&strip_, p.x, p.y, &from, 0);
        Rect changed{p.x, p.y, p.x + p.width, p.y + p.height};
        Surface().MarkChanged(changed);
        GetSprite().InvalidateImageRect(&changed);
    }
    pieceCount_ = 0;
}

// k is where the edge begins in the current line. With an edge of 32 and k -20, drawing starts at
// the line's first pixel with gradient entry 20 and covers 12 pixels.
void MessageTextWindow::DrawEdge(int32_t k) {
    const auto* entries = static_cast<const uint8_t*>(gradient_.entries);
    if (!entries || !strip_.GetBits()) return;
    int32_t g = 0, r = edge_;
    if (k < 0) {
        // The edge has not fully entered the text: only its faint end shows.
        g = -k;
        r = edge_ + k;
        k = 0;
    }
    const int32_t x0 = startX_, y0 = startY_;
    const int32_t surfaceW = Surface().GetWidth(), surfaceH = Surface().GetHeight();
    int32_t stripOffset = 0;
    int drawn = 0;
    // What does not fit in the line spills onto the next ones, where k is 0. With an edge of 32, k
    // 90 and a 100-pixel line, 10 pixels go here and 22 on the next line, which starts at gradient
    // entry 10 and strip offset 10.
    for (int32_t line = currentLine_; r >= 1 && drawn < kMaxPieces && line <= lineIndex_; ++line, k = 0) {
        const LineBox& b = boxes_[static_cast<size_t>(line)];
        const int32_t len = std::min(r, LineLength(b) - k);
        if (len <= 0) continue;
        ++drawn;
        // The piece in image coordinates, then on the window clipped to it.
        const int32_t across = b.shownTo - b.shownFrom;
        const int32_t ix = vertical_ ? b.shownFrom : b.left + k, iy = vertical_ ? b.top + k : b.shownFrom;
        const int32_t iw = vertical_ ? across : len, ih = vertical_ ? len : across;
        const int32_t wx = x0 + ix, wy = y0 + iy;
        const int32_t cx = std::max(wx, 0), cy = std::max(wy, 0);
        const int32_t cw = std::min(wx + iw, surfaceW) - cx, ch = std::min(wy + ih, surfaceH) - cy;
        const int32_t sx = vertical_ ? cx - wx : stripOffset + (cx - wx);
        const int32_t sy = vertical_ ? stripOffset + (cy - wy) : cy - wy;
        // A piece whose background does not fit the strip is not drawn, as it could not be taken
        // away again. The counters below advance regardless, so later pieces keep their place in
        // the gradient.
        if (cw > 0 && ch > 0 && sx + cw <= strip_.GetWidth() && sy + ch <= strip_.GetHeight()) {
            const Rect under{cx, cy, cx + cw, cy + ch};
            strip_.Blt(&Surface(), sx, sy, &under, 0);
            pieces_[static_cast<size_t>(pieceCount_++)] = RevealEdgePiece{cx, cy, cw, ch, sx, sy};
            BlendFromImage(ix, iy, iw, ih, wx, wy, entries + g);
        }
        r -= len;
        g += len;
        stripOffset += len;
    }
}

void MessageTextWindow::SplitOverlappingLines() {
    for (int32_t i = 0; i <= lineIndex_; ++i) {
        LineBox& b = boxes_[static_cast<size_t>(i)];
        b.shownFrom = vertical_ ? b.left : b.top;
        b.shownTo = b.shownFrom + (vertical_ ? b.right : b.bottom);
    }
    // An edge or shadow reaches into the next line's box; what both boxes cover is
    // shared at its middle, each line taking the side nearer its own text.
    for (int32_t i = 1; i <= lineIndex_; ++i) {
        LineBox& a = boxes_[static_cast<size_t>(i - 1)];
        LineBox& b = boxes_[static_cast<size_t>(i)];
        // Boxes covering 0 to 30 and 26 to 56 share 26 to 30; the middle is 28, so they show 0 to
        // 28 and 28 to 56.
        const int32_t lo = std::max(a.shownFrom, b.shownFrom), hi = std::min(a.shownTo, b.shownTo);
        if (lo >= hi) continue;
        // Columns run leftwards, so on a vertical page the later line is usually the one that
        // starts first.
        LineBox& first = a.shownFrom <= b.shownFrom ? a : b;
        LineBox& second = &first == &a ? b : a;
        if (first.shownTo >= second.shownTo) {
            // Wholly inside its neighbour: shown with it.
            second.shownFrom = second.shownTo;
            continue;
        }
        const int32_t middle = lo + (hi - lo) / 2;
        first.shownTo = middle;
        second.shownFrom = middle;
    }
}

void MessageTextWindow::UpdateReveal(uint32_t now) {
    if (revealState_ == kNoReveal) return;
    if (revealState_ == kRevealPending) {
        // The edge's own length is added because its tail must travel past the last line: lines of
        // 300 and 200 with an edge of 32 give 532.
        int32_t total = edge_, across = 1;
        for (int32_t i = 0; i <= lineIndex_; ++i) {
            const LineBox& b = boxes_[static_cast<size_t>(i)];
            total += LineLength(b);
            across = std::max(across, vertical_ ? b.right : b.bottom);
        }
        totalLength_ = total;
        SplitOverlappingLines();
        if (edge_ > 0 && strip_.GetBits()) {
            if (vertical_) {
                strip_.Resize(across, edge_);
            } else {
                strip_.Resize(edge_, across);
            }
        }
        lastProgress_ = revealedLength_ = offsetInLine_ = currentLine_ = pieceCount_ = 0;
        revealState_ = kRevealRunning;
        // The clock starts at the first update, not when the page was laid out, and nothing is
        // drawn on this call.
        startTick_ = now;
        return;
    }
    // Unsigned subtraction keeps the elapsed time right when the tick counter wraps. A duration of
    // zero or less ends the reveal here, so the division further down never sees it.
    const uint32_t elapsed = now - startTick_;
    if (elapsed >= static_cast<uint32_t>(std::max(revealDuration_, 0)) || revealState_ == kRevealFinish) {
        RestoreEdgePieces();
        RevealSpan(totalLength_ - revealedLength_ - edge_, startX_, startY_);
        revealState_ = kNoReveal;
        if (current_ && owner_ && owner_->TextMode() <= 1) ShowWaitCursor(true);
        return;
    }
    const auto u = static_cast<int32_t>(static_cast<double>(elapsed) / revealDuration_ * totalLength_);
    if (u == lastProgress_) return;
    lastProgress_ = u;
    RestoreEdgePieces();
    int32_t k;
    // Fully uncovered text trails the progress by the edge's length: with an edge of 32, progress
    // 133 uncovers 101 pixels and the edge follows from there. Progress 12 uncovers none and gives
    // k -20.
    if (u > edge_) {
        RevealSpan(u - revealedLength_ - edge_, startX_, startY_);
        k = offsetInLine_;
    } else {
        k = u - edge_;
    }
    if (edge_ > 0) DrawEdge(k);
}

bool MessageTextWindow::CompleteReveal() {
    if (revealState_ == kRevealPending) {
        // The first call only measures the lines and enters the running state; the second, with
        // the finish state set, lays on everything whatever the time.
        UpdateReveal(0);
        revealState_ = kRevealFinish;
        UpdateReveal(0);
        return true;
    }
    if (revealState_ == kRevealRunning) {
        revealState_ = kRevealFinish;
        UpdateReveal(0);
        return true;
    }
    return false;
}

// ---- Wait cursor ----

int MessageTextWindow::SetWaitCursor(WaitCursorAnimation* animation, bool followText) {
    if (!animation) return 1;
    if (cursor_ && cursor_ != animation) cursor_->Kill();
    cursor_ = animation;
    followText_ = followText;
    cursor_->Pause();
    cursorShown_ = false;
    return 0;
}

void MessageTextWindow::ShowWaitCursor(bool show) {
    // A repeated show is ignored, so the cursor is neither placed again nor its background saved a
    // second time.
    if (!cursor_ || show == cursorShown_) return;
    cursorShown_ = show;
    if (show) {
        if (followText_) {
            int32_t x = 0, y = 0;
            GetCellOrigin(&x, &y, cursor_->CellWidth(), cursor_->CellHeight());
            cursor_->MoveTo(x + 4, y);
            // Saved after the move and before the animation resumes, so it is the background of
            // the new place.
            cursor_->SaveBackground();
        }
        cursor_->Resume();
    } else {
        cursor_->Pause();
        cursor_->Finish();
    }
}

void MessageTextWindow::StopWaitCursor() {
    if (cursor_) cursor_->Kill();
    cursor_ = nullptr;
    cursorShown_ = false;
}

}  // namespace pmk
