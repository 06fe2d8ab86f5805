#pragma once
// Up to 255 buttons over any picture without drawing anything: an 8-bit map
// of the same layout says pixel by pixel which region lies where (the pixel
// value). Regions hover, press and click with the mouse, step with the
// direction keys, and carry sounds, flags and a hint each. A click reports the
// user word plus the region index and locks the group, so a choice is made once.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/ImageSurface.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

struct RegionItem {
    std::string argument;  // "" = none
    int32_t value = 0;
    std::string command;
    int32_t* clickedFlag = nullptr;  // caller-owned cells, or null
    int32_t* hoverFlag = nullptr;
    int32_t* leaveFlag = nullptr;
    std::string hint;
};

struct RegionSlot {
    int32_t enabled = 1;  // enabled when the low byte is non-zero
    std::unique_ptr<RegionItem> item;
};

class RegionButtonGroup : public UiElement {
public:
    RegionButtonGroup() = default;
    ~RegionButtonGroup() override;

    int GetKind() const override { return kUiKindRegionGroup; }
    int GetX() const override { return x_; }
    int GetY() const override { return y_; }
    int GetWidth() const override { return map_.GetWidth(); }
    int GetHeight() const override { return map_.GetHeight(); }
    void SetPosition(int32_t x, int32_t y) override {
        x_ = x;
        y_ = y;
    }
    void SetVisible(bool) override {}
    bool IsVisible() const override { return IsEnabled(); }
    int SetPriority(int32_t, int32_t, bool) override { return 0; }
    int GetPriority() const override { return 0; }
    void SetAlpha(int32_t) override {}
    int GetAlpha() const override { return 0; }
    bool HitTest(int32_t x, int32_t y) override;
    void OnMouseMove(int32_t x, int32_t y) override;
    void OnMouseLeave() override;
    bool OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) override;
    void OnSetFocus(UiElement* previous, int32_t direction) override;
    void OnKillFocus(UiElement* next) override;
    bool OnKey(ActionMap* actions) override;
    const char* GetHintText() const override { return currentHint_; }

    // 0; 1 the count (as a byte) is 0; 2 the map cannot be loaded 8-bit; 3 out of memory.
    virtual int Create(const char* mapFile, int32_t regionCount, int32_t x, int32_t y, bool clickable,
                       int32_t group);
    // 0; 1 no slots; 2 index (as a byte) outside the regions.
    virtual int SetRegionEnabled(int32_t index, int32_t enabled);
    virtual void ClearItems();
    // 0; 1 no slots; 2 index outside; 3 the item cannot be built (the old one stays).
    virtual int SetRegionItem(int32_t index, const char* argument, int32_t value, const char* command,
                              const char* hint, int32_t* clickedFlag, int32_t* hoverFlag, int32_t* leaveFlag);
    // A sound given by name plays as number 0. 0.
    virtual int SetSounds(const char* clickName, const char* enterName, const char* leaveName, int32_t clickNumber,
                          int32_t enterNumber, int32_t leaveNumber);
    virtual void SetLocked(bool locked) { locked_ = locked; }
    // 0; 1 no container or slots, locked, index outside, or no focus; 2 region disabled.
    virtual int SelectRegion(int32_t index);
    // False when not clickable.
    virtual bool Click(int32_t index);
    // The region as hovered by keyboard.
    virtual bool HoverRegion(int32_t index);
    virtual bool EnterRegion(int32_t index);
    virtual void LeaveRegion(int32_t index);

    int32_t GetHoveredRegion() const { return hoveredRegion_; }
    int32_t GetRegionCount() const { return count_; }
    ImageSurface& GetImage() { return map_; }
    bool IsLocked() const { return locked_; }

private:
    bool RegionEnabled(int32_t index) const;
    RegionItem* ItemOf(int32_t index) const;
    // Nearest enabled region from `from` stepping by step (exclusive); -1 none.
    int32_t NextEnabled(int32_t from, int32_t step) const;
    // Leaves the hovered region, taking its hint down first.
    void LeaveHovered();
    void PlaySound(const std::string& name, int32_t number, int32_t fallback);

    ImageSurface map_;
    std::vector<RegionSlot> slots_;
    uint8_t count_ = 0;
    int32_t x_ = 0;
    int32_t y_ = 0;
    bool clickable_ = false;
    const char* currentHint_ = nullptr;  // the hovered region's item's hint
    bool locked_ = false;
    int32_t hitRegion_ = -1;
    int32_t hoveredRegion_ = -1;
    uint8_t pressState_ = 0;  // 0 no region entered, 1 entered, 2 pressed
    std::string clickName_;
    std::string enterName_;
    std::string leaveName_;
    int32_t clickNumber_ = -1;
    int32_t enterNumber_ = -1;
    int32_t leaveNumber_ = -1;
};

}  // namespace pmk
