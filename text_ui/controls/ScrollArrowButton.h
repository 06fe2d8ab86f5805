#pragma once
// The arrow at each end of a scroll bar: a text button without text that
// draws a triangle, steps its bar, fires on the press and repeats while held
// (after 500 ms, then every 100 ms).
#include <cstdint>

#include "text_ui/controls/ImageButtonPart.h"

namespace pmk {

class ImageControlBase;

class ScrollArrowButton : public ImageButtonPart {
public:
    // direction: 0 up, 1 down, 2 left, 3 right; colour 0x00RRGGBB.
    ScrollArrowButton(ImageControlBase* bar, uint8_t direction, uint32_t arrowColor)
        : bar_(bar), direction_(direction), arrowColor_(arrowColor) {}

    bool OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) override;
    // Steps the bar, then the push button's click.
    bool Click() override;
    void DrawCaption(ImageSurface* surface, const Rect& rect, bool disabled) override;

    // A triangle filling rect, apex towards the direction, one FillArgbRect per row or column.
    static void DrawArrow(ImageSurface* surface, const Rect& rect, uint8_t direction, uint32_t colour);

private:
    ImageControlBase* bar_;
    uint8_t direction_;
    bool repeatPending_ = false;
    uint32_t repeatAt_ = 0;
    uint32_t arrowColor_;
};

}  // namespace pmk
