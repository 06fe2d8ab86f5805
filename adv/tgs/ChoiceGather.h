#pragma once
// The choice list's pick: the other rows slide in a straight line onto the
// chosen one and go as they arrive. Each passes under the rows between it and
// the chosen one, which hide it: the rows are drawn see-through, and one
// sliding over another would show both texts at once.
#include <cstdint>
#include <vector>

#include "display/scene/DrawableRef.h"
#include "framework/core/Rect.h"
#include "framework/core/TaskBase.h"

namespace pmk {

class Sprite;

class ChoiceGather final : public TaskBase {
public:
    // The code of the rows' path motions, by which a kill of those finds it too.
    static constexpr int32_t kTypeCode = 12004;

    // rows: the list's row sprites, top to bottom; chosen: the one they gather on.
    ChoiceGather(const std::vector<Sprite*>& rows, int32_t chosen, uint32_t ms);

    int32_t GetTypeCode() const override { return kTypeCode; }
    int Update(uint32_t now) override;
    // Every other row at the chosen one's place, whole and hidden.
    void Finish() override;
    // Paused time does not count towards the slide.
    void Resume(uint32_t now) override;

private:
    struct Row {
        DrawableRef sprite;
        Rect source;  // the cell it shows, whole, less the offset that picks the cell
        int32_t offsetX = 0, offsetY = 0;
        int32_t x = 0, y = 0;
    };
    // The rows at fraction f of the way, each cut to what the rows nearer the chosen one leave.
    void Place(double f);
    Sprite* SpriteOf(const Row& row) const;
    // Shows the lines [top, bottom) of the screen of a row standing at (x, y): hidden when none are left.
    void Show(const Row& row, int32_t x, int32_t y, int32_t top, int32_t bottom) const;

    std::vector<Row> rows_;
    int32_t chosen_;
    uint32_t ms_;
    bool started_ = false;
    uint32_t startTick_ = 0;
};

}  // namespace pmk
