#pragma once
// What the display's font list holds: fonts are deleted through it. The text
// library's fonts derive from it.
namespace pmk {

class DisplayFont {
public:
    virtual ~DisplayFont() = default;
};

}  // namespace pmk
