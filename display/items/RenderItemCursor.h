#pragma once
// A display item as the mouse's animated cursor drives it: an image item
// (frames by its scroll offset) or a textured quad item (by its texture
// offset). The item is held by reference, so one destroyed while it is the
// cursor leaves the cursor doing nothing rather than pointing at freed memory.
#include <cstdint>

#include "display/items/RenderItem.h"
#include "framework/input/MouseDevice.h"

namespace pmk {

class RenderItemCursor : public CursorRenderItem {
public:
    explicit RenderItemCursor(RenderItem* item) : item_(item) {}

    RenderItem* Item() const { return item_.Get(); }

    // The item's kind; 0xFF once the item is gone.
    uint8_t GetKind() const override;
    bool HasUsableSource() const override;
    void SetVisible(bool visible) override;
    void SetPosition(int32_t x, int32_t y) override;
    int32_t GetSourceWidth() const override;
    void GetSourceOffset(int32_t* x, int32_t* y) const override;
    bool SetSourceOffset(int32_t x, int32_t y) override;

private:
    RenderItemRef item_;
};

}  // namespace pmk
