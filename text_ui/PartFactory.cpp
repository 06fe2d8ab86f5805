/*
 * Creation methods share one path: null *out, allocate a part, call its own creation method with
 * the stored group id and, where it draws, the chosen draw list, then let Finish list the part or
 * drop it. The list owns its parts; callers get raw pointers that last until a delete method or
 * the destructor removes the part. The IME indicator is held outside that list and lent by raw
 * pointer to the edit boxes, so making or destroying it walks the list to update them. The draw
 * lists are null until SetTarget is given a layer, so that call comes before the creation calls
 * that need a list.
 */
#include "text_ui/PartFactory.h"

#include <new>

#include "display/scene/Layer.h"
#include "text_ui/controls/BarControl.h"
#include "text_ui/controls/ButtonItem.h"
#include "text_ui/controls/CheckButtonControl.h"
#include "text_ui/controls/EditBoxControl.h"
#include "text_ui/controls/ImageButtonPart.h"
#include "text_ui/controls/ImeModeIndicator.h"
#include "text_ui/controls/RegionButtonGroup.h"
#include "text_ui/controls/ScrollBarControl.h"
#include "text_ui/controls/TextViewWidget.h"
#include "text_ui/controls/Widget.h"
#include "text_ui/text/TextWindowPart.h"

namespace pmk {

namespace {

// The part, or null when memory ran out.
template <typename T>
std::unique_ptr<T> MakePart() {
    // Plain new would throw when memory runs out; the nothrow form gives null, which the callers
    // turn into -2. An exception from T's own constructor would still pass through.
    return std::unique_ptr<T>(new (std::nothrow) T());
}

}  // namespace

// Defined here rather than in the header because the unique_ptr member to ImeModeIndicator needs
// the complete type, and the header only forward-declares it. The destructor is out of line for
// the same reason.
PartFactory::PartFactory() = default;

// Edit boxes hold a raw pointer to the indicator, so they have to go first. Left to the members'
// own destruction, the order would be reversed: indicator_ is declared after parts_ and would die
// while the boxes still pointed at it.
PartFactory::~PartFactory() {
    DeleteAllParts();
    DestroyImeIndicator();
}

// The template body can live in this file because the method is private and is instantiated only
// by the creation methods here. *out is left alone on failure, so each caller must have nulled it
// beforehand.
template <typename T>
int PartFactory::Finish(UiElement** out, std::unique_ptr<T> part, int code) {
    if (code != 0) return code;  // the part goes with its unique_ptr
    *out = part.get();
    // The raw pointer is taken before this move, which leaves part empty. Appending keeps the list
    // in creation order, which PartAt and DeleteAllParts rely on.
    parts_.push_back(std::move(part));
    return 0;
}

// Clearing *out comes first so that every early return leaves the caller with null instead of an
// old pointer. The two stored button colours are handed over before creation; the image button
// methods do not pass them.
int PartFactory::CreateTextButton(UiElement** out, int32_t x, int32_t y, int32_t width, int32_t height,
                                  bool hasDisabledFrame, const char* text, FontBase* font, int32_t priority) {
    *out = nullptr;
    auto part = MakePart<ImageButtonPart>();
    if (!part) return -2;
    part->SetFaceColor(buttonFace_);
    part->SetHighlightColor(buttonTint_);
    const int r =
        part->CreateFromText(ChosenList(), priority, text, font, x, y, width, height, hasDisabledFrame, groupId_);
    return Finish(out, std::move(part), r);
}

int PartFactory::CreateImageButtonFromFile(UiElement** out, int32_t x, int32_t y, const char* fileName,
                                           bool hasDisabledFrame, bool hasHoverFrame, int blendMode, int32_t alpha,
                                           int32_t keyX, int32_t keyY, int32_t priority) {
    *out = nullptr;
    auto part = MakePart<ImageButtonPart>();
    if (!part) return -2;
    const int r = part->CreateFromFile(ChosenList(), priority, fileName, hasDisabledFrame, hasHoverFrame, x, y,
                                       blendMode, alpha, keyX, keyY, groupId_);
    return Finish(out, std::move(part), r);
}

int PartFactory::CreateImageButtonFromSurface(UiElement** out, int32_t x, int32_t y, ImageSurface* image,
                                              bool hasDisabledFrame, bool hasHoverFrame, int blendMode, int32_t alpha,
                                              int32_t priority) {
    *out = nullptr;
    auto part = MakePart<ImageButtonPart>();
    if (!part) return -2;
    const int r = part->CreateFromSurface(ChosenList(), priority, image, hasDisabledFrame, hasHoverFrame, x, y,
                                          blendMode, alpha, groupId_);
    return Finish(out, std::move(part), r);
}

// The leader is passed on as a raw pointer and is not checked against the list, so the caller has
// to supply one that is still alive, or whatever the control accepts in its place.
int PartFactory::CreateCheckButtonFromFile(UiElement** out, int32_t x, int32_t y, const char* fileName, uint8_t type,
                                           bool hasDisabledFrames, ToggleButtonBase* leader, int blendMode,
                                           int32_t alpha, int32_t keyX, int32_t keyY, int32_t priority) {
    *out = nullptr;
    auto part = MakePart<CheckButtonControl>();
    if (!part) return -2;
    const int r = part->CreateFromFile(ChosenList(), priority, nullptr, fileName, type, hasDisabledFrames, leader, x, y,
                                       blendMode, alpha, keyX, keyY, groupId_);
    return Finish(out, std::move(part), r);
}

int PartFactory::CreateCheckButtonFromSurface(UiElement** out, int32_t x, int32_t y, ImageSurface* image, uint8_t type,
                                              bool hasDisabledFrames, ToggleButtonBase* leader, int blendMode,
                                              int32_t alpha, int32_t priority) {
    *out = nullptr;
    auto part = MakePart<CheckButtonControl>();
    if (!part) return -2;
    const int r = part->CreateFromSurface(ChosenList(), priority, nullptr, image, type, hasDisabledFrames, leader, x, y,
                                          blendMode, alpha, groupId_);
    return Finish(out, std::move(part), r);
}

int PartFactory::CreateBar(UiElement** out, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t colour,
                           uint32_t colour2, uint32_t colour3, int32_t priority) {
    *out = nullptr;
    auto part = MakePart<BarControl>();
    if (!part) return -2;
    const int r = part->Create(ChosenList(), priority, x, y, width, height, colour, colour2, colour3, groupId_);
    return Finish(out, std::move(part), r);
}

int PartFactory::CreateEditBox(UiElement** out, int32_t x, int32_t y, FontBase* font, int32_t length, int32_t margin,
                               int32_t border, int32_t priority) {
    return MakeEditBox(out, x, y, font, false, 0, length, margin, 0, border, priority);
}

int PartFactory::CreateEditBoxEx(UiElement** out, int32_t x, int32_t y, FontBase* font, int32_t lines, int32_t length,
                                 int32_t margin, int32_t spacing, int32_t border, int32_t priority) {
    return MakeEditBox(out, x, y, font, true, lines, length, margin, spacing, border, priority);
}

// Shared by both edit box methods. The single-line creation call takes neither lines nor spacing,
// which is why CreateEditBox can pass 0 for them. Length limit, colours and composition style go
// in before creation; the indicator and the IME permission follow only once it has succeeded.
int PartFactory::MakeEditBox(UiElement** out, int32_t x, int32_t y, FontBase* font, bool multiLine, int32_t lines,
                             int32_t length, int32_t margin, int32_t spacing, int32_t border, int32_t priority) {
    *out = nullptr;
    auto part = MakePart<EditBoxControl>();
    if (!part) return -2;
    part->SetMaxLength(editMaxLength_);
    part->SetColours(editBackground_, editText_);
    part->SetCompositionStyle(compositionLength_, compositionA_, compositionB_);
    const int r = !multiLine ? part->Create(ChosenList(), priority, caretTasks_, ime_, font, length, nullptr, x, y,
                                            margin, border, groupId_)
                             : part->CreateMultiLine(ChosenList(), priority, caretTasks_, ime_, font, lines, length,
                                                     nullptr, x, y, margin, spacing, border, groupId_);
    // Returning here destroys the box through its unique_ptr before it can be attached to the
    // indicator, and *out is still null.
    if (r != 0) return r;
    // Covers boxes made after the indicator. Boxes that already exist when an indicator is made
    // are attached by CreateImeIndicator, so the order of the two calls does not matter.
    if (indicator_) part->SetModeIndicator(indicator_.get());
    part->SetImeAllowed(editImeAllowed_);
    return Finish(out, std::move(part), 0);
}

int PartFactory::CreateScrollBar(UiElement** out, int32_t x, int32_t y, bool vertical, int32_t size,
                                 uint32_t faceColour, uint32_t trackColour, uint32_t hoverColour,
                                 uint32_t pressedColour, uint32_t arrowColour, int32_t priority) {
    *out = nullptr;
    auto part = MakePart<ScrollBarControl>();
    if (!part) return -2;
    const int r = part->Create(ChosenList(), priority, x, y, vertical, size, faceColour, trackColour, hoverColour,
                               pressedColour, arrowColour, groupId_);
    if (r != 0) return r;
    // The stored scroll defaults are copied into the finished bar, so changing them on the factory
    // later affects only bars made afterwards. The image-based method repeats these three calls
    // and has to be kept in step.
    part->SetPageActions(pageBack_, pageForward_);
    part->SetJumpMode(jumpMode_);
    part->SetStep(scrollStep_);
    return Finish(out, std::move(part), 0);
}

int PartFactory::CreateScrollBarFromImages(UiElement** out, int32_t x, int32_t y, int32_t thumbX, int32_t thumbY,
                                           const char* thumbFile, int32_t thumbStartCap, int32_t thumbEndCap,
                                           const char* trackFile, int32_t trackStartCap, int32_t trackEndCap,
                                           const char* arrow1File, const char* arrow2File, bool hasDisabledFrames,
                                           bool vertical, int blendMode, int32_t alpha, int32_t keyX, int32_t keyY,
                                           int32_t priority) {
    *out = nullptr;
    auto part = MakePart<ScrollBarControl>();
    if (!part) return -2;
    const int r = part->CreateFromImages(ChosenList(), priority, x, y, thumbX, thumbY, thumbFile, thumbStartCap,
                                         thumbEndCap, trackFile, trackStartCap, trackEndCap, arrow1File, arrow2File,
                                         hasDisabledFrames, vertical, blendMode, alpha, keyX, keyY, groupId_);
    if (r != 0) return r;
    part->SetPageActions(pageBack_, pageForward_);
    part->SetJumpMode(jumpMode_);
    part->SetStep(scrollStep_);
    return Finish(out, std::move(part), 0);
}

int PartFactory::CreateTextWindow(UiElement** out, int32_t x, int32_t y, int32_t width, int32_t height, FontBase* font,
                                  FontBase* annotationFont, const char* frame1, const char* frame2, const char* frame3,
                                  int32_t priority) {
    *out = nullptr;
    // A failed allocation is not tested here: the null part travels into FinishTextWindow, which
    // answers -2 for this method and for the message window alike.
    return FinishTextWindow(out, MakePart<TextWindowPart>(), x, y, width, height, font, annotationFont, frame1, frame2,
                            frame3, priority);
}

int PartFactory::CreateMessageWindowPart(UiElement** out, TextPrinterBase* printer, TimerTaskList* tasks, int32_t x,
                                         int32_t y, int32_t width, int32_t height, FontBase* font,
                                         FontBase* annotationFont, const char* frame1, const char* frame2,
                                         const char* frame3, int32_t priority) {
    *out = nullptr;
    // Without an installed maker there is nothing to call, and the result is the same -2 as for a
    // maker that returns null, so callers cannot tell the two apart.
    if (!messageWindowMaker_) return -2;
    return FinishTextWindow(out, messageWindowMaker_(printer, tasks), x, y, width, height, font, annotationFont, frame1,
                            frame2, frame3, priority);
}

int PartFactory::FinishTextWindow(UiElement** out, std::unique_ptr<TextWindowPart> part, int32_t x, int32_t y,
                                  int32_t width, int32_t height, FontBase* font, FontBase* annotationFont,
                                  const char* frame1, const char* frame2, const char* frame3, int32_t priority) {
    if (!part) return -2;
    // Scripts expect a window even when its frame cannot be loaded: it is made without one.
    if (frame1 || frame2 || frame3) part->SetFrameImages(frame1, frame2, frame3, true);
    const int r = part->Create(ChosenList(), priority, width, height, x, y, font, annotationFont, groupId_);
    return Finish(out, std::move(part), r);
}

int PartFactory::CreateTextView(UiElement** out, int32_t x, int32_t centreY, int32_t cellWidth, int32_t cellHeight,
                                int32_t rowGap, FontBase* font, int32_t priority) {
    *out = nullptr;
    auto part = MakePart<TextViewWidget>();
    if (!part) return -2;
    const int r = part->SetLayout(ChosenList(), priority, x, centreY, cellWidth, cellHeight, rowGap, font, groupId_);
    return Finish(out, std::move(part), r);
}

// No draw list or priority is passed on, so neither the target layer nor SetUseSecondList plays a
// part here. The same holds for the region button group.
int PartFactory::CreateButtonItem(UiElement** out, int32_t x, int32_t y, int32_t width, int32_t height, int32_t cursorX,
                                  int32_t cursorY, bool active, bool clickable) {
    *out = nullptr;
    auto part = MakePart<ButtonItem>();
    if (!part) return -2;
    const int r = part->Setup(x, y, width, height, cursorX, cursorY, active, clickable, groupId_);
    return Finish(out, std::move(part), r);
}

// Height comes before width here, the reverse of the other creation methods, and both are int32_t,
// so the compiler will not notice swapped arguments.
int PartFactory::CreateWidget(UiElement** out, FontBase* font, int32_t height, int32_t width, int32_t x, int32_t y,
                              const char* thumbFile, int32_t thumbStartCap, int32_t thumbEndCap, int32_t barLength,
                              int32_t barX, int32_t barY, int barBlend, const char* iconFile, int32_t rowGap,
                              int32_t priority) {
    *out = nullptr;
    auto part = MakePart<Widget>();
    if (!part) return -2;
    part->SetColours(widgetBackground_, widgetHover_, widgetSelection_);
    part->SetDefaultFlag(widgetFlag_);
    const int r = part->Create(ChosenList(), priority, font, height, width, x, y, thumbFile, thumbStartCap, thumbEndCap,
                               barLength, barX, barY, barBlend, iconFile, rowGap, groupId_);
    if (r != 0) return r;
    part->SetPageActions(pageBack_, pageForward_);
    // The widget contains its own scroll bar, which receives the stored jump mode directly. The
    // stored scroll step is not applied to it.
    part->GetScrollBar().SetJumpMode(jumpMode_);
    return Finish(out, std::move(part), 0);
}

int PartFactory::CreateRegionButtonGroup(UiElement** out, const char* mapFile, int32_t regionCount, int32_t x,
                                         int32_t y, bool clickable) {
    *out = nullptr;
    auto part = MakePart<RegionButtonGroup>();
    if (!part) return -2;
    const int r = part->Create(mapFile, regionCount, x, y, clickable, groupId_);
    return Finish(out, std::move(part), r);
}

// Both list pointers are fetched once and kept, without ownership. Parts already made stay where
// they were created; only later creations use the new target. Nothing in this class notices the
// layer being destroyed, so the target has to be cleared or replaced before that happens.
void PartFactory::SetTarget(Layer* layer) {
    target_ = layer;
    primaryList_ = layer ? layer->GetDrawList() : nullptr;
    secondList_ = layer ? layer->GetOverlayList() : nullptr;
}

// Compares addresses only, so the argument may point to a part that is already gone. Null gives
// false, since null parts are never listed.
bool PartFactory::IsListed(const UiElement* part) const {
    for (const auto& p : parts_) {
        if (p.get() == part) return true;
    }
    return false;
}

// Counts n down along the list: for n = 2 the tests see 2, 1, 0 and the third part is returned. A
// negative n or one past the end gives null. Deleting a part shifts the index of those after it.
UiElement* PartFactory::PartAt(int32_t n) const {
    for (const auto& p : parts_) {
        if (n-- == 0) return p.get();
    }
    return nullptr;
}

int PartFactory::DeletePart(UiElement* part) {
    if (!part) return 1;
    // Only listed parts are touched: a stale pointer is compared, never followed.
    for (auto it = parts_.begin(); it != parts_.end(); ++it) {
        if (it->get() == part) {
            // Erasing destroys the part and invalidates the iterator, so the loop must be left at
            // once.
            parts_.erase(it);
            return 0;
        }
    }
    return 2;
}

void PartFactory::DeletePartsByGroup(int32_t group, bool invert) {
    for (auto it = parts_.begin(); it != parts_.end();) {
        const bool same = (*it)->GetGroupId() == group;
        // A part goes when exactly one of the two flags is true. With groups 3, 5, 3 and group =
        // 3, invert false removes both 3s, while invert true removes only the 5.
        if (same != invert) {
            // erase already returns the next element; advancing again here would skip a part.
            it = parts_.erase(it);
        } else {
            ++it;
        }
    }
}

void PartFactory::DeleteAllParts() {
    // In list order, as parts may refer to earlier ones (radio groups to their leader).
    while (!parts_.empty()) parts_.pop_front();
}

// An existing indicator with the same non-null font is only moved: it is not handed the current
// list, IME context or group id. With another font, or a null one, it is destroyed before the new
// one is tried, so a failure leaves no indicator at all.
int PartFactory::CreateImeIndicator(FontBase* font, int32_t x, int32_t y) {
    if (!target_) return 1;
    if (indicator_) {
        if (indicator_->GetFont() == font && font) {
            indicator_->SetPosition(x, y);
            return 0;
        }
        DestroyImeIndicator();
    }
    indicator_.reset(new (std::nothrow) ImeModeIndicator());
    if (!indicator_) return -2;
    const int r = indicator_->Create(ChosenList(), ime_, font, x, y, true, groupId_);
    if (r != 0) {
        // Drops the half-made indicator so that the member is null again and later edit boxes are
        // not given it.
        DestroyImeIndicator();
        return r;
    }
    for (auto& p : parts_) {
        // The list holds parts of many kinds; the cast yields null for those that take no text
        // input, and they are passed over.
        if (auto* box = dynamic_cast<TextInputBase*>(p.get())) box->SetModeIndicator(indicator_.get());
    }
    return 0;
}

// The boxes are detached before the reset, as afterwards their pointers would refer to freed
// memory. Calling it without an indicator does nothing. The delete methods for parts never come
// here, so the indicator outlives even DeleteAllParts.
void PartFactory::DestroyImeIndicator() {
    if (!indicator_) return;
    for (auto& p : parts_) {
        if (auto* box = dynamic_cast<TextInputBase*>(p.get())) box->SetModeIndicator(nullptr);
    }
    indicator_.reset();
}

}  // namespace pmk
