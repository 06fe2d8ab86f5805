/*
 * Moves the rows of a list onto the chosen one over a set time, cutting each so that it does not
 * cover its neighbours. The constructor records where each sprite stands and which cell it shows;
 * Update turns elapsed time into a fraction, Place works out positions and cuts, and Show applies
 * them to a sprite. Each step starts from the recorded values and not from the last step, so
 * rounding and cuts do not add up.
 */
#include "adv/tgs/ChoiceGather.h"

#include <algorithm>
#include <cmath>

#include "display/scene/Sprite.h"

namespace pmk {

ChoiceGather::ChoiceGather(const std::vector<Sprite*>& rows, int32_t chosen, uint32_t ms) : chosen_(chosen), ms_(ms) {
    for (Sprite* sprite : rows) {
        Row row;
        row.sprite.Reset(sprite);
        // A null sprite still gets a row, so the indexes keep matching chosen_.
        if (sprite) {
            row.offsetX = sprite->GetSourceOffsetX();
            row.offsetY = sprite->GetSourceOffsetY();
            const Rect& shown = sprite->GetSourceRect();
            // The offset is taken off because Show and Finish set rectangle and offset separately:
            // left 100 with offset 40 is kept as 60.
            row.source = {shown.left - row.offsetX, shown.top - row.offsetY, shown.right - row.offsetX,
                          shown.bottom - row.offsetY};
            row.x = sprite->GetX();
            row.y = sprite->GetY();
        }
        rows_.push_back(row);
    }
}

Sprite* ChoiceGather::SpriteOf(const Row& row) const { return static_cast<Sprite*>(row.sprite.Get()); }

int ChoiceGather::Update(uint32_t now) {
    // The time runs from the first Update, not from construction.
    if (!started_) {
        started_ = true;
        startTick_ = now;
    }
    const uint32_t t = now - startTick_;
    // The unsigned difference holds across a wrap of the tick counter. A length of 0 ends here at
    // once, so the division below has a non-zero divisor.
    if (t >= ms_) {
        Finish();
        return 1;
    }
    Place(static_cast<double>(t) / ms_);
    return 0;
}

void ChoiceGather::Place(double f) {
    if (chosen_ < 0 || chosen_ >= static_cast<int32_t>(rows_.size())) return;
    const Row& target = rows_[static_cast<size_t>(chosen_)];
    const auto along = [f](int32_t from, int32_t to) {
        // From 300 to 100 at f = 0.25 gives 250.
        return static_cast<int32_t>(std::lround(from + (static_cast<double>(to) - from) * f));
    };
    const size_t n = rows_.size();
    std::vector<int32_t> xs(n), tops(n), bottoms(n);
    for (size_t i = 0; i < n; ++i) {
        const Row& row = rows_[i];
        const bool moving = static_cast<int32_t>(i) != chosen_;
        xs[i] = moving ? along(row.x, target.x) : row.x;
        tops[i] = moving ? along(row.y, target.y) : row.y;
        bottoms[i] = tops[i] + row.source.Height();
    }
    // Above the chosen row a row shows down to the top of the nearest row below it that
    // lies between; below, from the bottom of the nearest such row above. The rows keep
    // their order on the way, so the nearest is the one that reaches furthest.
    int32_t limit = target.y;
    // With 40-line rows at 100 and 150 and the chosen one at 200, f = 0.5 puts their tops at 150
    // and 175. The nearer row shows 175 to 200, the farther one 150 to 175.
    for (int32_t i = chosen_ - 1; i >= 0; --i) {
        const auto k = static_cast<size_t>(i);
        limit = std::min(limit, tops[k + 1]);
        Show(rows_[k], xs[k], tops[k], tops[k], std::min(bottoms[k], limit));
    }
    limit = target.y + target.source.Height();
    // The mirror case, walking away from the chosen row so that limit holds the lowest bottom
    // passed so far.
    for (size_t k = static_cast<size_t>(chosen_) + 1; k < n; ++k) {
        limit = std::max(limit, bottoms[k - 1]);
        Show(rows_[k], xs[k], tops[k], std::max(tops[k], limit), bottoms[k]);
    }
}

void ChoiceGather::Show(const Row& row, int32_t x, int32_t y, int32_t top, int32_t bottom) const {
    Sprite* sprite = SpriteOf(row);
    if (!sprite) return;
    if (top >= bottom) {
        sprite->SetVisible(0);
        return;
    }
    // Lines cut off the top shift the source down as far as the position: y = 150 with top = 160
    // starts 10 lines into the cell.
    const Rect part{row.source.left, row.source.top + (top - y), row.source.right, row.source.top + (bottom - y)};
    sprite->SetSourceRect(&part);
    sprite->SetSourceOffset(row.offsetX, row.offsetY);
    sprite->SetPosition(x, top);
    sprite->SetVisible(1);
}

void ChoiceGather::Finish() {
    if (chosen_ < 0 || chosen_ >= static_cast<int32_t>(rows_.size())) return;
    const Row& target = rows_[static_cast<size_t>(chosen_)];
    for (size_t i = 0; i < rows_.size(); ++i) {
        Sprite* sprite = SpriteOf(rows_[i]);
        if (!sprite || static_cast<int32_t>(i) == chosen_) continue;
        // Place may have left the sprite cut, so the whole cell is put back before it is hidden.
        sprite->SetSourceRect(&rows_[i].source);
        sprite->SetSourceOffset(rows_[i].offsetX, rows_[i].offsetY);
        sprite->SetPosition(target.x, target.y);
        sprite->SetVisible(0);
    }
}

void ChoiceGather::Resume(uint32_t now) {
    // Moves the start by the paused span, once even when pauses nest. Start 1000, paused at 1100
    // and resumed at 1500, becomes 1400, so 100 ms have still passed.
    if (pauseDepth == 1 && started_) startTick_ += now - pauseTick;
    TaskBase::Resume(now);
}

}  // namespace pmk
