/*
 * Runs a scrolling list that paints its visible rows into one image shown by a sprite. Create
 * builds the image, sprite and bar, AddItem fills the rows, and UpdateScrollRange must run after
 * the last addition so the bar covers them. The scroll position lives only in the bar: Redraw
 * reads it back, and the bar's listener calls Redraw when it scrolls. Mouse and keys share hover_,
 * where a value below the row count is a row and a value from the count upwards is the icon of row
 * (value - count); Activate and Redraw decode it the same way.
 */
#include "text_ui/controls/Widget.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "display/scene/DrawList.h"
#include "framework/core/Saturate.h"
#include "framework/input/ActionMap.h"
#include "framework/input/KeyboardDevice.h"
#include "framework/input/MouseDevice.h"
#include "text_ui/controls/UiContainer.h"
#include "text_ui/fonts/FontBase.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk {

namespace {

constexpr uint8_t kKeyHome = 199;  // keyboard scan codes
constexpr uint8_t kKeyEnd = 207;
constexpr uint8_t kKeySpace = 57;
constexpr uint8_t kWheelUp = 3;  // mouse keys
constexpr uint8_t kWheelDown = 4;

}  // namespace

// --- WidgetBase ----------------------------------------------------------------

int WidgetBase::SetPriority(int32_t priority, int32_t group, bool keepIfSame) {
    if (!drawList_) return 1;
    // A sprite already in a list only changes priority, and group is ignored. The group is taken
    // on insertion alone, as sprite tag and as group id.
    if (sprite_.GetOwnerList()) {
        sprite_.GetOwnerList()->SetPriority(&sprite_, static_cast<uint32_t>(priority), keepIfSame);
    } else {
        drawList_->Insert(&sprite_, static_cast<uint32_t>(priority), group);
        sprite_.SetOwnerTag(group);
        SetGroupId(group);
    }
    priority_ = priority;
    return 0;
}

void WidgetListener::OnActivated(ImageControlBase*, int32_t) {
    // The position argument is not needed, since Redraw asks the bar itself.
    if (widget_) widget_->Redraw();
}

// Passes the focus on in the direction it was travelling, so stepping through the controls skips
// the bar. If that step returns non-zero, the focus is cleared rather than left here.
void WidgetScrollBar::OnSetFocus(UiElement*, int32_t direction) {
    UiContainer* owner = GetOwner();
    if (!owner) return;
    const int r = direction ? owner->FocusNext() : owner->FocusPrevious();
    if (r != 0) owner->SetFocus(nullptr);
}

// --- Widget --------------------------------------------------------------------

Widget::Widget() : listener_(this) {}

Widget::~Widget() {
    RemoveFromContainer();
    // Covers a list given to a container through AddChild directly: container_ is then null and
    // the call above does nothing.
    if (GetOwner()) GetOwner()->RemoveChild(this);
    Release();
}

int32_t Widget::RowCount() const { return Rows() ? Rows()->Count() : 0; }

void Widget::Release() {
    // The sprite refers to image_, so it leaves the draw list and is reset before the image is
    // destroyed.
    sprite_.RemoveFromList();
    sprite_.Reset();
    image_.Destroy();
    bar_.Release();
    // These point into the two storages freed next and must not outlive them.
    first_ = second_ = nullptr;
    firstStorage_.reset();
    secondStorage_.reset();
    icons_.reset();
    flags_.reset();
    // Zero means no icon column, so OnMouseMove takes every x from 0 up as the row itself.
    iconCellWidth_ = 0;
}

int Widget::Create(DrawList* list, int32_t priority, FontBase* font, int32_t height, int32_t width, int32_t x,
                   int32_t y, const char* thumbFile, int32_t thumbStartCap, int32_t thumbEndCap, int32_t barLength,
                   int32_t barX, int32_t barY, int barBlend, const char* iconFile, int32_t rowGap, int32_t group) {
    if (list == drawList_) drawList_ = nullptr;
    Release();
    drawList_ = list;
    if (!list || !font || !thumbFile || width <= 0 || barLength < thumbStartCap + thumbEndCap + 1) {
        Release();
        return 1;
    }
    try {
        if (iconFile) {
            icons_ = std::make_unique<ImageSurface>();
            if (icons_->LoadImage(iconFile, nullptr, 0, 0) != 0) {
                Release();
                return 2;
            }
            flags_ = std::make_unique<std::deque<uint8_t>>();
            iconCellWidth_ = icons_->GetWidth() / 4;
            // The icon column is added to the requested width, so the text keeps its room: width
            // 200 with a strip 64 wide gives cells of 16 and an image of 216.
            width += iconCellWidth_;
        }
        rowHeight_ = std::abs(font->logFont.lfHeight);
        rowGap_ = rowGap;
        // A negative height counts rows, with no gap after the last one: -5 with row height 16 and
        // gap 4 gives 5 * 20 - 4 = 96.
        if (height < 0) height = -height * (rowHeight_ + rowGap_) - rowGap_;
        if (height <= 0 || image_.Create(width, height, 32, 0) != 0) {
            Release();
            return 3;
        }
        image_.FillArgbRect(background_, nullptr);
        const Rect all{0, 0, width, height};
        // Thrown to share the handler below, which releases everything and returns -1.
        if (sprite_.SetImage(&image_, &all, x, y) != 0) throw std::bad_alloc();
        sprite_.SetBlendMode(2);
        if (bar_.CreateFromImages(list, priority, barX, barY, 0, 0, thumbFile, thumbStartCap, thumbEndCap, nullptr, 0,
                                  0, nullptr, nullptr, true, true, barBlend, 255, -1, -1, group) != 0) {
            Release();
            return -1;
        }
        bar_.SetListener(&listener_);
        // One step of the bar moves the list by exactly one row and its gap.
        bar_.SetStep(rowHeight_ + rowGap_);
        barLength_ = barLength;
        SetPriority(priority, group, true);
        // Until a first Create gets this far, font_ is null and AddItem, SelectItem and Redraw
        // refuse to work.
        font_ = font;
        return 0;
    } catch (const std::bad_alloc&) {
        Release();
        return -1;
    }
}

int Widget::AddItem(const char* first, const char* second, bool update) {
    if (!font_) return 1;
    // The first call decides which lists exist. If it passes only first, a second given in later
    // calls is dropped, as no list is there to take it.
    if (!first_ && !second_) {
        if (first) {
            firstStorage_ = std::make_unique<StringList>();
            first_ = firstStorage_.get();
        }
        if (second) {
            secondStorage_ = std::make_unique<StringList>();
            second_ = secondStorage_.get();
        }
    }
    if (first_) {
        first_->Add(first ? first : "");
        // Pushed in step with the first list, so one row number indexes both.
        if (flags_) flags_->push_back(defaultFlag_);
    }
    if (second_) second_->Add(second ? second : "");
    if (update) UpdateScrollRange();
    return 0;
}

void Widget::UpdateScrollRange() {
    const int32_t rows = RowCount();
    // Ten rows of height 16 with gap 4 make 10 * 20 - 4 = 196. An empty list counts as exactly one
    // view high, which leaves nothing to scroll.
    total_ = rows > 0 ? rows * Pitch() - rowGap_ : GetHeight();
    bar_.SetRange(barLength_, total_, GetHeight(), 0, 0, 1);
    // Hover values depend on the row count: 7 is the icon of row 2 among 5 rows, but row 7 itself
    // among 10. Old values are therefore dropped when the count may have changed.
    hover_ = savedHover_ = -1;
    Redraw();
}

int Widget::SelectItem(int32_t n) {
    if (!font_) return 1;
    if (!Rows() || n >= RowCount()) n = -1;
    selected_ = n;
    // EnsureVisible returns true when it has already redrawn, so the list is drawn here only in
    // the other cases.
    if (n < 0 || !EnsureVisible(n)) Redraw();
    return 0;
}

int Widget::SetItemFlag(int32_t n, uint8_t value, bool redraw) {
    if (!font_ || !first_ || !flags_) return 1;
    if (n < 0 || static_cast<size_t>(n) >= flags_->size()) return 2;
    (*flags_)[static_cast<size_t>(n)] = value;
    if (redraw) Redraw();
    return 0;
}

uint8_t Widget::GetItemFlag(int32_t n) const {
    if (!flags_ || n < 0 || static_cast<size_t>(n) >= flags_->size()) return 0;
    return (*flags_)[static_cast<size_t>(n)];
}

void Widget::Activate(int32_t n) {
    const int32_t rows = RowCount();
    UiContainer* owner = GetOwner();
    // An icon was chosen: with 5 rows, n = 7 flips the flag of row 2 and leaves the selection
    // alone.
    if (first_ && flags_ && n >= rows) {
        const int32_t row = n - rows;
        if (row < 0 || row >= rows || static_cast<size_t>(row) >= flags_->size()) return;
        uint8_t& flag = (*flags_)[static_cast<size_t>(row)];
        flag = flag ? 0 : 1;
        // A negative user word, which is the default, means the container is not told of the
        // click.
        if (GetUserWord() >= 0 && owner) owner->SetClickedValue(GetUserWord());
        Redraw();
        return;
    }
    // Choosing the selected row again changes nothing and reports nothing.
    if (n < 0 || n >= rows || n == selected_) return;
    selected_ = n;
    if (GetUserWord() >= 0 && owner) owner->SetClickedValue(GetUserWord());
    Redraw();
}

void Widget::SetHover(int32_t n) {
    if (n == hover_) return;
    hover_ = n;
    Redraw();
}

bool Widget::EnsureVisible(int32_t n) {
    const int32_t top = n * Pitch();
    const int32_t p = std::max(bar_.GetPosition(), 0);
    const int32_t h = GetHeight();
    if (top - p >= 0 && top + rowHeight_ - p <= h) {
        Redraw();
        return true;
    }
    // Scrolls no further than needed. With pitch 20, row height 16 and view height 96, row 7 seen
    // from position 0 goes to the bottom edge at 140 + 16 - 96 = 60; from there row 1 goes to the
    // top edge at 20.
    const int32_t target = top - p >= 0 ? top + rowHeight_ - h : top;
    // On 0 the caller is told that no drawing was done here.
    if (bar_.SetScrollPos(target) == 0) return false;
    Redraw();
    return true;
}

void Widget::Redraw() {
    if (!font_ || !image_.GetBits()) return;
    image_.FillArgbRect(background_, nullptr);
    const StringList* rows = Rows();
    if (!rows) {
        sprite_.SetDirty(true);
        return;
    }
    const bool icons = icons_ && flags_ && first_;
    const int32_t x0 = icons ? iconCellWidth_ : 0;
    const int32_t columnWidth = image_.GetWidth() - x0;
    const int32_t position = bar_.GetPosition();
    const int32_t count = rows->Count();
    // A face list switches the shared font per row: its own face comes back afterwards.
    const std::string savedFace = font_->logFont.lfFaceName;
    // At position 30, with pitch 20 and row height 16, row 0 starts at -30 and is skipped, while
    // row 1 starts at -10 and is drawn cut off at the top.
    int32_t top = position < 0 ? 0 : -position;
    for (int32_t row = 0; row < count && top < image_.GetHeight(); ++row, top += Pitch()) {
        if (top <= -rowHeight_) continue;
        if (row == selected_) image_.FillArgb(x0, top, columnWidth, rowHeight_, selection_);
        if (icons) {
            // Cells 0 and 1 show a clear flag, 2 and 3 a set one, the odd cell being the hovered
            // look. A set, hovered icon 16 wide is copied from x 48 to 64.
            int32_t cell = GetItemFlag(row) ? 2 : 0;
            if (hover_ == row + count) cell += 1;
            const int32_t iw = iconCellWidth_;
            const Rect source{cell * iw, 0, cell * iw + iw, icons_->GetHeight()};
            image_.Blt(icons_.get(), 0, top + (rowHeight_ - icons_->GetHeight()) / 2, &source, 0);
        }
        if (hover_ == row) {
            image_.FillArgb(x0, top, columnWidth, 1, hoverFrame_);
            image_.FillArgb(x0, top + 1, 1, rowHeight_ - 1, hoverFrame_);
            image_.FillArgb(x0, top + rowHeight_ - 1, columnWidth, 1, hoverFrame_);
            image_.FillArgb(x0 + columnWidth - 1, top + 1, 1, rowHeight_ - 1, hoverFrame_);
        }
        // Without a first list the rows are the second list, so each face name is written in its
        // own face.
        if (second_) font_->SetFace(second_->Get(row));
        const char* text = rows->Get(row);
        if (text && *text) DrawTextBlended(image_, x0 + 2, top, text, font_);
    }
    if (second_ && savedFace != font_->logFont.lfFaceName) font_->SetFace(savedFace.c_str());
    image_.MarkWholeImage();
    sprite_.InvalidateFromImage(false);
    sprite_.SetDirty(true);
}

int Widget::AddToContainer(UiContainer* container, int32_t position) {
    if (!container) return 1;
    if (GetOwner()) return -1;
    // The bar becomes a child in its own right, so the container can send it events directly.
    // RemoveFromContainer has to take out both.
    if (position < 0) {
        container->AddChild(this, -1);
        container->AddChild(&bar_, -1);
    } else {
        container->AddChild(&bar_, -1);
        container->AddChild(this, position);
    }
    container_ = container;
    return 0;
}

bool Widget::RemoveFromContainer() {
    if (!container_) return false;
    container_->RemoveChild(&bar_);
    container_->RemoveChild(this);
    container_ = nullptr;
    return true;
}

void Widget::SetPosition(int32_t x, int32_t y) {
    // The bar keeps its place beside the box, held to the range at its ends.
    const int64_t dx = int64_t{x} - GetX(), dy = int64_t{y} - GetY();
    // Must come after dx and dy are computed, because GetX and GetY read this sprite.
    sprite_.SetPosition(x, y);
    if (bar_.IsCreated()) bar_.SetPosition(SaturateToInt32(bar_.GetX() + dx), SaturateToInt32(bar_.GetY() + dy));
}

void Widget::SetVisible(bool visible) {
    if (bar_.IsCreated()) bar_.SetVisible(visible);
    UiContainer* owner = GetOwner();
    if (owner && !visible && owner->IsFocused(this)) owner->SetFocus(nullptr);
    // Unlike the focus, the hover is cleared on showing as well as on hiding.
    if (owner && owner->IsHovered(this)) owner->ClearHover();
    sprite_.SetVisible(visible ? 1 : 0);
}

bool Widget::SetEnabled(bool enable) {
    if (bar_.IsCreated()) bar_.SetEnabled(enable);
    return UiElement::SetEnabled(enable);
}

void Widget::SetAlpha(int32_t alpha) {
    if (bar_.IsCreated()) bar_.SetAlpha(alpha);
    sprite_.SetAlpha(static_cast<uint8_t>(alpha));
}

bool Widget::HitTest(int32_t x, int32_t y) { return WithinBox(x, y, GetWidth(), GetHeight()); }

void Widget::OnMouseMove(int32_t x, int32_t y) {
    const int32_t rows = RowCount();
    if (!Rows() || Pitch() <= 0) {
        SetHover(-1);
        return;
    }
    const int32_t position = bar_.GetPosition();
    // The gap below a row counts as part of it. With pitch 20 and position 30, y = 15 gives 45 /
    // 20 = row 2.
    const int32_t row = (y + (position < 0 ? 0 : position)) / Pitch();
    int32_t n = -1;
    if (row >= 0 && row < rows) n = x < iconCellWidth_ ? row + rows : row;
    SetHover(n);
}

void Widget::OnMouseEnter() {
    UiContainer* owner = GetOwner();
    // Taking the focus on entry lets the keys act on the list under the pointer.
    if (owner && !owner->IsFocused(this)) owner->SetFocus(this);
}

bool Widget::OnMouseButton(int32_t x, int32_t y, MouseDevice* mouse) {
    if (!mouse) return false;
    if (mouse->IsPressed(0)) {
        // Acts on the hover left by the last move or key, not on x and y.
        Activate(hover_);
        return true;
    }
    if (mouse->IsPressed(kWheelUp) || mouse->IsPressed(kWheelDown)) return bar_.OnMouseButton(x, y, mouse);
    return false;
}

void Widget::OnSetFocus(UiElement*, int32_t) {
    if (savedHover_ >= 0) SetHover(savedHover_);
}

void Widget::OnKillFocus(UiElement*) {
    // Saved before it is cleared, so OnSetFocus can bring the highlight back when the focus
    // returns.
    savedHover_ = hover_;
    SetHover(-1);
}

bool Widget::OnKey(ActionMap* actions) {
    const int32_t rows = RowCount();
    if (!Rows() || !actions) return false;
    // Folds an icon hover back to its row, so moving by key from an icon continues from that row.
    // With no hover it stays -1, and up or down then lands on row 0.
    int32_t hover = hover_ >= rows ? hover_ - rows : hover_;
    const int32_t last = rows - 1;
    // A view of 96 with gap 4 and pitch 20 shows five rows but pages by 92 / 20 = 4, keeping one
    // row in sight.
    const int32_t page = Pitch() > 0 ? (GetHeight() - rowGap_) / Pitch() : 1;
    auto moveTo = [&](int32_t n) {
        // Set directly rather than through SetHover, which would draw once before the scroll and
        // again after it.
        hover_ = n;
        EnsureVisible(n);
        return true;
    };
    if (actions->IsTriggered(kUiUp)) return moveTo(std::max(hover - 1, 0));
    if (actions->IsTriggered(kUiDown)) return moveTo(hover < last ? hover + 1 : hover);
    if (actions->IsTriggered(kUiDecideButton)) {
        Activate(hover_);
        return true;
    }
    // Zero stands for no page action, as button 0 is already up.
    if (pageUp_ && actions->IsTriggered(pageUp_)) return moveTo(std::max(hover - page, 0));
    if (pageDown_ && actions->IsTriggered(pageDown_)) return moveTo(std::min(hover + page, last));
    UiContainer* owner = GetOwner();
    KeyboardDevice* keyboard = owner ? owner->GetKeyboard() : nullptr;
    if (!keyboard) return false;
    if (keyboard->IsPressed(kKeyHome) || keyboard->IsPressed(kKeyEnd)) {
        const bool home = keyboard->IsPressed(kKeyHome);
        hover_ = home ? 0 : last;
        const int r = bar_.SetThumbOffset(home ? 0 : std::max(bar_.GetThumbTravel(), 0));
        // Covers the case where the bar reports a non-zero result, so the new hover still shows.
        if (r != 0) Redraw();
        return true;
    }
    if (keyboard->IsPressed(kKeySpace) && icons_ && first_) {
        if (hover < 0) return false;
        // Adding the row count addresses the icon, so space flips the flag even when the hover is
        // on the row's text.
        Activate(hover + rows);
        return true;
    }
    return false;
}

}  // namespace pmk
