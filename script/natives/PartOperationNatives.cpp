/*
 * Carries out script calls on UI parts that already exist. Nearly all the natives follow one path:
 * read the slots through NativeArgs, test Faulted() and the part, narrow the part by its kind and
 * class, then forward to the control and turn the outcome into an int32_t. Where one native serves
 * several kinds of part, a switch on GetKind() or a chain of lookups picks the control, and the
 * same slots can mean different things for each. The one state kept between calls is the handle of
 * the list template, which a later call can copy a binding from.
 */
#include "script/natives/PartOperationNatives.h"

#include <cstring>

#include "display/scene/Drawable.h"
#include "graphics/ImageSurface.h"
#include "script/host/GameScriptHost.h"
#include "script/natives/PartNatives.h"
#include "script/natives/ScriptObjectLookup.h"
#include "text_ui/controls/BarControl.h"
#include "text_ui/controls/ButtonItem.h"
#include "text_ui/controls/CheckButtonControl.h"
#include "text_ui/controls/EditBoxControl.h"
#include "text_ui/controls/ImageButtonPart.h"
#include "text_ui/controls/ImageControlBase.h"
#include "text_ui/controls/ListBoxControl.h"
#include "text_ui/controls/PushButtonControl.h"
#include "text_ui/controls/RegionButtonGroup.h"
#include "text_ui/controls/TextInputBase.h"
#include "text_ui/controls/TextViewWidget.h"
#include "text_ui/controls/ToggleButtonBase.h"
#include "text_ui/controls/Widget.h"
#include "text_ui/fonts/FontBase.h"
#include "text_ui/text/TextWindowPart.h"

namespace pmk {

namespace {

// Holds a handle, not a pointer, so a list deleted in the meantime shows up as a handle that no
// longer resolves. 0 means no template is set.
int32_t gListTemplate = 0;

// Any non-zero number counts as true, so a script passing -1 switches the option on.
bool Flag(int32_t v) { return v != 0; }
// Keeps the low eight bits and does not clamp: 255 stays 255, 256 becomes 0, 300 becomes 44 and -1
// becomes 255.
uint8_t LowByte(int32_t v) { return static_cast<uint8_t>(v); }

// Slot 0 is the part in these natives, hence the default. SetPartNeighbours passes other slots to
// read further parts.
UiElement* PartArg(NativeArgs& args, int k = 0) { return args.handle<UiElement>(k); }

// The part behind slot 0 when it is of that kind and class; null otherwise.
template <class T>
T* As(UiElement* part, int kind) {
    // The null test has to come first because GetKind() is called on the part. Null, a different
    // kind and a failed cast all end as null, so callers need just one test.
    return part && part->GetKind() == kind ? dynamic_cast<T*>(part) : nullptr;
}
// Two kinds count as text windows. Code that switches on the kind directly has to list both to
// cover the same parts.
bool IsTextWindowKind(const UiElement* part) {
    return part && (part->GetKind() == kUiKindTextList || part->GetKind() == kUiKindGameTextWindow);
}
// Gives the TextListPart view, enough for text, fonts, spacing and frame files. The cast is
// checked, so the kind alone does not guarantee a result.
TextListPart* TextWindowOf(UiElement* part) {
    return IsTextWindowKind(part) ? dynamic_cast<TextListPart*>(part) : nullptr;
}
// Same kinds as TextWindowOf but cast to TextWindowPart, for the call that passes ready-made
// surfaces rather than file names.
TextWindowPart* WindowOf(UiElement* part) {
    return IsTextWindowKind(part) ? dynamic_cast<TextWindowPart*>(part) : nullptr;
}
ListBoxControl* ListOf(UiElement* part) { return As<ListBoxControl>(part, kUiKindListBox); }

// A null drawable gives 0. The const_cast only fits the pointer to HandleOf, and nothing is
// written through it here. The handle is taken in the Drawable family, so it is not
// interchangeable with the part's own handle.
int32_t DrawableHandle(const Drawable* d) {
    return d ? ScriptHandles().HandleOf<Drawable>(const_cast<Drawable*>(d)) : 0;
}
int32_t ImageHandle(const ImageBase* image) {
    return image ? ScriptHandles().HandleOf<ImageBase>(const_cast<ImageBase*>(image)) : 0;
}

// A file name slot of the frame and list images: -1 is "present, no file".
const char* MaskName(NativeArgs& args, int k) { return args.i32(k) == -1 ? kFrameNoFile : args.str(k); }

// Feeds text through a window as the script's typing would: line ends start a
// new line, anything else is placed; a full page stops the feed.
void FeedText(TextListPart* window, const char* text) {
    // Walks a local pointer that PutChar also moves, so the loop does not need to know how many
    // bytes one character takes.
    const char* p = text;
    while (*p) {
        if (*p == '\r' || *p == '\n') {
            // A CR LF pair is one line end: "a\r\nb" calls NextLine once, while "a\n\nb" calls it
            // twice. Reading p[1] stays inside the string because p[0] is not the terminator.
            p += (p[0] == '\r' && p[1] == '\n') ? 2 : 1;
            if (window->NextLine()) return;
            continue;
        }
        // PutChar gets the address of p and moves it past what it used. The old position is kept
        // to notice when nothing was used; without that test the same character would be offered
        // for ever.
        const char* before = p;
        if (window->PutChar(&p) > 0 || p == before) return;
    }
}

// Null when the VM running the call is not a GameScriptHost, so callers have to test it before
// asking for a string copy.
GameScriptHost* HostOf(NativeArgs& args) { return dynamic_cast<GameScriptHost*>(args.Vm()); }

// Keys of the copies handed out per part.
constexpr int kEditTextCopy = 0;

}  // namespace

// Use this rather than reading gListTemplate directly: it drops a handle whose part is gone. If
// the stored handle no longer resolves, it is reset to 0 and 0 is returned.
int32_t ListTemplateHandle() {
    if (gListTemplate && !ScriptHandles().Resolve<UiElement>(gListTemplate)) gListTemplate = 0;
    return gListTemplate;
}

// Resolves the handle afresh on each call, so the pointer should not be kept across code that may
// delete parts. The result is null when no template is set.
ListBoxControl* ListTemplate() { return ListOf(ScriptHandles().Resolve<UiElement>(ListTemplateHandle())); }

// Only replaces the stored handle. Unlike Native_SetListTemplate it does not call BindResult on
// the list that was the template before.
void SetListTemplate(ListBoxControl* list) { gListTemplate = list ? PartHandleOf(list) : 0; }

int32_t Native_SetScrollRange(NativeArgs& args) {
    auto* bar = As<ImageControlBase>(PartArg(args), kUiKindImageControl);
    int32_t v[6];
    // Slots 1 to 6 are read before the tests below, so a single Faulted() check covers all of
    // them. The other natives keep the same order where they can.
    for (int i = 0; i < 6; ++i) v[i] = args.i32(1 + i);
    if (args.Faulted() || !bar) return -1;
    return bar->SetRange(v[0], v[1], v[2], v[3], v[4], v[5]);
}

int32_t Native_SetPartUserWord(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const int32_t value = args.i32(1);
    if (args.Faulted() || !part) return 0;
    part->SetUserWord(value);
    return 1;
}

int32_t Native_SetPartHint(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const char* text = args.str(1);
    if (args.Faulted() || !part) return 0;
    part->SetName(text);
    return 1;
}

int32_t Native_SetPartNeighbours(NativeArgs& args) {
    UiElement* part = PartArg(args);
    UiElement* n[4];
    // Slots 1 to 4 are the neighbours. Only the part in slot 0 is required; a neighbour that reads
    // as null is handed on as null.
    for (int i = 0; i < 4; ++i) n[i] = PartArg(args, 1 + i);
    if (args.Faulted() || !part) return 0;
    part->SetNeighbours(n[0], n[1], n[2], n[3]);
    return 1;
}

// Returns 0 when the sounds were passed on, 1 when this kind of part has no case here, and -1 for
// a fault or no part.
int32_t Native_SetPartSounds(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const int32_t click = args.i32(1), enter = args.i32(2), leave = args.i32(3);
    if (args.Faulted() || !part) return -1;
    // The generic lambda is compiled once for each class it is used with, so those classes need a
    // matching SetNotify but no common base that declares it. Only the last three arguments come
    // from the script.
    auto notify = [&](auto* p) {
        p->SetNotify(nullptr, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, click, enter, leave);
    };
    switch (part->GetKind()) {
    // These casts are unchecked and rely on GetKind() alone. A new class that reports one of these
    // kinds must derive from the class named in its case.
    case kUiKindPushButton: notify(static_cast<PushButtonControl*>(part)); return 0;
    case kUiKindToggleButton: notify(static_cast<ToggleButtonBase*>(part)); return 0;
    case kUiKindImagePart: notify(static_cast<ImagePartBase*>(part)); return 0;
    case kUiKindButtonItem: notify(static_cast<ButtonItem*>(part)); return 0;
    case kUiKindImageControl:
        static_cast<ImageControlBase*>(part)->SetSounds(nullptr, nullptr, nullptr, click, enter, leave);
        return 0;
    case kUiKindListBox:
        static_cast<ListBoxControl*>(part)->SetSounds(nullptr, nullptr, nullptr, click, enter, leave);
        return 0;
    case kUiKindRegionGroup:
        static_cast<RegionButtonGroup*>(part)->SetSounds(nullptr, nullptr, nullptr, click, enter, leave);
        return 0;
    default: return 1;
    }
}

int32_t Native_SetPartEnabled(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const int32_t on = args.i32(1);
    if (args.Faulted() || !part) return 0;
    // The result is SetEnabled's own answer, so 0 can mean that it returned false as well as that
    // there was no part.
    return part->SetEnabled(Flag(on)) ? 1 : 0;
}

int32_t Native_IsPartEnabled(NativeArgs& args) {
    UiElement* part = PartArg(args);
    return part && part->IsEnabled() ? 1 : 0;
}

int32_t Native_SetPartVisible(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const int32_t on = args.i32(1);
    if (args.Faulted() || !part) return 0;
    part->SetVisible(Flag(on));
    return 1;
}

int32_t Native_IsPartVisible(NativeArgs& args) {
    UiElement* part = PartArg(args);
    return part && part->IsVisible() ? 1 : 0;
}

int32_t Native_SetPartPosition(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const int32_t x = args.i32(1), y = args.i32(2);
    if (args.Faulted() || !part) return 0;
    part->SetPosition(x, y);
    return 1;
}

int32_t Native_SetPartPriority(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const int32_t priority = args.i32(1);
    if (args.Faulted() || !part) return 0;
    // Returns whatever SetPriority reports rather than a plain 1, unlike SetPartPosition and
    // SetPartAlpha around it.
    return part->SetPriority(priority, 0, true);
}

int32_t Native_SetPartAlpha(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const uint8_t alpha = LowByte(args.i32(1));
    if (args.Faulted() || !part) return 0;
    part->SetAlpha(alpha);
    return 1;
}

int32_t Native_GetPartWidth(NativeArgs& args) {
    UiElement* part = PartArg(args);
    return part ? part->GetWidth() : 0;
}

int32_t Native_GetPartHeight(NativeArgs& args) {
    UiElement* part = PartArg(args);
    return part ? part->GetHeight() : 0;
}

// Gives a handle to the drawable behind a part, or 0. The index in slot 1 matters only for list
// boxes, yet it is read for every kind before the switch.
int32_t Native_GetPartDrawable(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const int32_t index = args.i32(1);
    if (args.Faulted() || !part) return 0;
    switch (part->GetKind()) {
    case kUiKindPushButton:
        // The kind is shared by a base class, and the sprite is reached through this derived
        // class, so the cast is checked. Another class of the same kind gives 0.
        if (auto* b = dynamic_cast<ImageButtonPart*>(part)) return DrawableHandle(&b->GetSprite());
        return 0;
    case kUiKindToggleButton:
        if (auto* b = dynamic_cast<CheckButtonControl*>(part)) return DrawableHandle(&b->GetSprite());
        return 0;
    case kUiKindImagePart:
        if (auto* b = dynamic_cast<BarControl*>(part)) return DrawableHandle(&b->GetRect());
        return 0;
    case kUiKindTextInput:
        if (auto* e = dynamic_cast<EditBoxControl*>(part)) return DrawableHandle(&e->GetSprite());
        return 0;
    case kUiKindTextList:
    case kUiKindGameTextWindow:
        if (auto* w = dynamic_cast<TextWindowPart*>(part)) return DrawableHandle(&w->GetSprite());
        return 0;
    case kUiKindListBox:
        if (auto* v = dynamic_cast<TextViewWidget*>(part)) {
            // -1 the header, -2 the footer, n row n.
            if (index == -1) return DrawableHandle(v->GetItem(-1));
            // The footer sits just after the last row: with 5 rows, rows are items 0 to 4 and the
            // footer is item 5. A script must ask for it with -2, because the range test below
            // refuses 5.
            if (index == -2) return DrawableHandle(v->GetItem(v->RowCount()));
            if (index >= 0 && index < v->RowCount()) return DrawableHandle(v->GetItem(index));
        }
        return 0;
    // Kind 8 shares the widget path because both are read through WidgetBase.
    case 8:
    case kUiKindWidget:
        if (auto* w = dynamic_cast<WidgetBase*>(part)) return DrawableHandle(&w->GetSprite());
        return 0;
    default: return 0;
    }
}

// Works like GetPartDrawable but hands out a handle in the ImageBase family. Region groups have a
// case here and none there, while the image part kind has one there and none here.
int32_t Native_GetPartImage(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const int32_t index = args.i32(1);
    if (args.Faulted() || !part) return 0;
    switch (part->GetKind()) {
    case kUiKindPushButton:
        if (auto* b = dynamic_cast<ImageButtonPart*>(part)) return ImageHandle(&b->GetOwnImage());
        return 0;
    case kUiKindToggleButton:
        if (auto* b = dynamic_cast<CheckButtonControl*>(part)) return ImageHandle(&b->GetOwnImage());
        return 0;
    case kUiKindTextInput:
        if (auto* e = dynamic_cast<EditBoxControl*>(part)) return ImageHandle(&e->GetImage());
        return 0;
    case kUiKindTextList:
    case kUiKindGameTextWindow:
        if (auto* w = dynamic_cast<TextWindowPart*>(part)) return ImageHandle(&w->Surface());
        return 0;
    case kUiKindListBox:
        // The index goes straight to GetItemImage, without the -1 and -2 translation or the range
        // test that GetPartDrawable applies.
        if (auto* v = dynamic_cast<TextViewWidget*>(part)) return ImageHandle(v->GetItemImage(index));
        return 0;
    case 8:
    case kUiKindWidget:
        if (auto* w = dynamic_cast<WidgetBase*>(part)) return ImageHandle(&w->GetImage());
        return 0;
    case kUiKindRegionGroup:
        if (auto* g = dynamic_cast<RegionButtonGroup*>(part)) return ImageHandle(&g->GetImage());
        return 0;
    default: return 0;
    }
}

// One native for several kinds of value. Slot 1 is a number for some kinds and a string for
// others, so it can be read only once the kind is known, inside each case.
int32_t Native_SetPartValue(NativeArgs& args) {
    UiElement* part = PartArg(args);
    if (args.Faulted() || !part) return -1;
    switch (part->GetKind()) {
    case kUiKindToggleButton: {
        const int32_t on = args.i32(1);
        return static_cast<ToggleButtonBase*>(part)->SetChecked(Flag(on)) ? 1 : 0;
    }
    case kUiKindTextInput: {
        const char* text = args.str(1);
        if (args.Faulted()) return -1;
        // No text leaves the box untouched and returns 1; otherwise the result is SetText's own.
        if (!text) return 1;
        return static_cast<TextInputBase*>(part)->SetText(text);
    }
    case kUiKindImageControl: return static_cast<ImageControlBase*>(part)->SetScrollPos(args.i32(1));
    case kUiKindTextList: {
        const char* text = args.str(1);
        auto* window = TextWindowOf(part);
        if (args.Faulted() || !window) return -1;
        // The text is fed on from the window's current state, with no clearing first. The result
        // is 0 even when a full page stopped the feed early or when there was no text.
        if (text) FeedText(window, text);
        return 0;
    }
    case kUiKindWidget:
        if (auto* w = dynamic_cast<Widget*>(part)) return w->SelectItem(args.i32(1));
        return -1;
    case kUiKindRegionGroup: return static_cast<RegionButtonGroup*>(part)->SelectRegion(args.i32(1));
    default: return -1;
    }
}

// Reads the counterpart of SetPartValue where there is one. List boxes can only be read here, and
// text windows have no case, so they give -1.
int32_t Native_GetPartValue(NativeArgs& args) {
    UiElement* part = PartArg(args);
    if (args.Faulted() || !part) return -1;
    switch (part->GetKind()) {
    case kUiKindToggleButton: return static_cast<ToggleButtonBase*>(part)->IsOn() ? 1 : 0;
    case kUiKindTextInput: {
        // A copy the script may read: the box's own buffer moves as it is edited.
        GameScriptHost* host = HostOf(args);
        const char* text = static_cast<TextInputBase*>(part)->GetText();
        if (!host) return 0;
        // The copy is filed under the part and kEditTextCopy, and a null text is handed out as an
        // empty string. Without a host there is nowhere to keep the copy, so the result is 0.
        return static_cast<int32_t>(host->HandOutString(part, kEditTextCopy, text ? text : ""));
    }
    case kUiKindImageControl: return static_cast<ImageControlBase*>(part)->GetPosition();
    // For a list box the value is its number of items, not a selected row.
    case kUiKindListBox: return static_cast<ListBoxControl*>(part)->ItemCount();
    case kUiKindWidget:
        if (auto* w = dynamic_cast<Widget*>(part)) return w->Selected();
        return -1;
    // Reports the hovered region, while SetPartValue goes through SelectRegion for the same kind
    // of part.
    case kUiKindRegionGroup: return static_cast<RegionButtonGroup*>(part)->GetHoveredRegion();
    default: return -1;
    }
}

// Only push buttons, toggle buttons and image controls accept the setting; other kinds return -1,
// the same as a fault.
int32_t Native_SetPartRectangleHitTest(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const bool on = Flag(args.i32(1));
    if (args.Faulted() || !part) return -1;
    switch (part->GetKind()) {
    case kUiKindPushButton: static_cast<PushButtonControl*>(part)->SetRectangleHit(on); return 0;
    case kUiKindToggleButton: static_cast<ToggleButtonBase*>(part)->SetRectangleHit(on); return 0;
    case kUiKindImageControl: static_cast<ImageControlBase*>(part)->SetRectangleTrackHit(on); return 0;
    default: return -1;
    }
}

int32_t Native_SetPartLocked(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const bool on = Flag(args.i32(1));
    if (args.Faulted() || !part) return -1;
    switch (part->GetKind()) {
    case kUiKindToggleButton: static_cast<ToggleButtonBase*>(part)->SetLocked(on); return 0;
    case kUiKindTextInput: static_cast<TextInputBase*>(part)->SetLocked(on); return 0;
    case kUiKindTextList:
    case kUiKindGameTextWindow:
        // Text windows and list boxes lock their items, while the other cases lock the control
        // itself. The text window needs a checked cast, so it can still end in -1.
        if (auto* w = TextWindowOf(part)) {
            w->SetItemsLocked(on);
            return 0;
        }
        return -1;
    case kUiKindListBox: static_cast<ListBoxControl*>(part)->SetItemsLocked(on); return 0;
    case kUiKindRegionGroup: static_cast<RegionButtonGroup*>(part)->SetLocked(on); return 0;
    default: return -1;
    }
}

int32_t Native_SelectRadioButton(NativeArgs& args) {
    auto* button = As<ToggleButtonBase>(PartArg(args), kUiKindToggleButton);
    const int32_t index = args.i32(1);
    if (args.Faulted() || !button) return -1;
    return button->SetSelected(index);
}

int32_t Native_GetRadioSelection(NativeArgs& args) {
    auto* button = As<ToggleButtonBase>(PartArg(args), kUiKindToggleButton);
    if (!button) return -1;
    // The selection is read from the group's leader, so any button of the group gives the same
    // answer. A button with no leader is asked directly.
    ToggleButtonBase* leader = button->GetLeader() ? button->GetLeader() : button;
    return leader->GetSelectedIndex();
}

// Both reference slots are optional. If slot 0 is not an image control, the supplied references
// are set to 0 and 0 is returned; after a fault they are left as they were.
int32_t Native_GetScrollArrows(NativeArgs& args) {
    auto* bar = As<ImageControlBase>(PartArg(args), kUiKindImageControl);
    const ScriptRef first = args.ref(1), second = args.ref(2);
    if (args.Faulted()) return 0;
    if (first) first.Set(bar ? PartHandleOf(bar->GetArrow(1)) : 0);
    if (second) second.Set(bar ? PartHandleOf(bar->GetArrow(2)) : 0);
    return bar ? 1 : 0;
}

int32_t Native_SetButtonItemCursorPoint(NativeArgs& args) {
    auto* item = As<ButtonItem>(PartArg(args), kUiKindButtonItem);
    const int32_t x = args.i32(1), y = args.i32(2);
    if (args.Faulted() || !item) return 0;
    item->SetCursorPoint(x, y);
    return 1;
}

// The eight numbers in slots 1 to 8 depend on the part. For a text window the first four are the
// text rectangle and the last four the spacing. For a list box they are four highlight insets and
// a two-number text offset; slots 7 and 8 are read but not used.
int32_t Native_SetTextLayout(NativeArgs& args) {
    UiElement* part = PartArg(args);
    int32_t v[8];
    for (int i = 0; i < 8; ++i) v[i] = args.i32(1 + i);
    if (args.Faulted()) return 0;
    if (auto* w = TextWindowOf(part)) {
        w->SetTextRect(v[0], v[1], v[2], v[3], true);
        w->SetSpacing(v[4], v[5], v[6], v[7], true);
        return 1;
    }
    if (auto* list = ListOf(part)) {
        list->SetHighlightInsets(v[0], v[1], v[2], v[3]);
        list->SetTextOffset(v[4], v[5]);
        return 1;
    }
    return 0;
}

int32_t Native_SetTextFonts(NativeArgs& args) {
    UiElement* part = PartArg(args);
    // A null font can mean that none was asked for, so null alone cannot signal a bad handle. The
    // flags keep the two cases apart, and a bad handle in either slot stops the call before any
    // font changes.
    bool badMain = false, badAnnotation = false;
    FontBase* main = args.handleOrNone<FontBase>(1, &badMain);
    FontBase* annotation = args.handleOrNone<FontBase>(2, &badAnnotation);
    if (args.Faulted() || badMain || badAnnotation) return -1;
    if (auto* w = TextWindowOf(part)) return w->SetFonts(main, annotation, false);
    // A list box takes only the main font. The annotation font is ignored for it, though a bad
    // handle in that slot has already been refused above.
    if (auto* list = ListOf(part)) {
        list->SetFont(main);
        return 0;
    }
    return -1;
}

int32_t Native_SetTextBackground(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const uint8_t style = LowByte(args.i32(1));
    const uint32_t colour = args.u32(2);
    const uint8_t alpha = LowByte(args.i32(3));
    if (args.Faulted()) return -1;
    if (auto* w = TextWindowOf(part)) return w->SetBackground(style, colour, alpha, false);
    if (auto* list = ListOf(part)) return list->SetBackground(style, colour, alpha);
    return -1;
}

int32_t Native_SetFrameDragAlpha(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const uint8_t alpha = LowByte(args.i32(1));
    if (args.Faulted()) return 0;
    if (auto* w = TextWindowOf(part)) {
        w->SetFrameDragAlpha(alpha);
        return 1;
    }
    if (auto* list = ListOf(part)) {
        list->SetFrameDragAlpha(alpha);
        return 1;
    }
    return 0;
}

// A text window has its current page cleared, while a list box loses its rows altogether, so the
// rows must be added again.
int32_t Native_ClearPartText(NativeArgs& args) {
    UiElement* part = PartArg(args);
    if (auto* w = TextWindowOf(part)) {
        w->ClearPage(true);
        return 1;
    }
    if (auto* list = ListOf(part)) {
        list->RemoveAllRows();
        return 1;
    }
    return 0;
}

int32_t Native_GetTextPosition(NativeArgs& args) {
    UiElement* part = PartArg(args);
    const ScriptRef rx = args.ref(1), ry = args.ref(2);
    // For a text window the two numbers together pick a cell. For a list box only the first is
    // used, as the item index.
    const int32_t a = args.i32(3), b = args.i32(4);
    if (args.Faulted()) return 0;
    int32_t x = 0, y = 0;
    int32_t result = 0;
    if (auto* w = TextWindowOf(part)) {
        w->GetCellOrigin(&x, &y, a, b);
        result = 1;
    } else if (auto* list = ListOf(part)) {
        result = list->GetItemCursorPoint(a, &x, &y) ? 1 : 0;
    } else {
        return 0;
    }
    // Reached for both supported kinds, even when the list lookup failed and the result is 0, so
    // scripts should test the result before using the coordinates. A part of any other kind has
    // returned earlier with the references unchanged.
    if (rx) rx.Set(x);
    if (ry) ry.Set(y);
    return result;
}

int32_t Native_AddWidgetItem(NativeArgs& args) {
    auto* w = As<Widget>(PartArg(args), kUiKindWidget);
    const char* first = args.str(1);
    const char* second = args.str(2);
    const bool redraw = Flag(args.i32(3));
    if (args.Faulted() || !w) return -1;
    return w->AddItem(first, second, redraw);
}

int32_t Native_RefreshWidget(NativeArgs& args) {
    auto* w = As<Widget>(PartArg(args), kUiKindWidget);
    const bool full = Flag(args.i32(1));
    if (args.Faulted() || !w) return 0;
    // The flag chooses between two calls: non-zero runs UpdateScrollRange, zero runs only Redraw.
    if (full) {
        w->UpdateScrollRange();
    } else {
        w->Redraw();
    }
    return 1;
}

int32_t Native_SetWidgetItemFlag(NativeArgs& args) {
    auto* w = As<Widget>(PartArg(args), kUiKindWidget);
    const int32_t index = args.i32(1);
    const uint8_t flag = LowByte(args.i32(2));
    const bool redraw = Flag(args.i32(3));
    if (args.Faulted() || !w) return -1;
    return w->SetItemFlag(index, flag, redraw);
}

int32_t Native_GetWidgetItemFlag(NativeArgs& args) {
    auto* w = As<Widget>(PartArg(args), kUiKindWidget);
    const int32_t index = args.i32(1);
    if (args.Faulted() || !w) return 0;
    return w->GetItemFlag(index);
}

int32_t Native_GetWidgetHoverItem(NativeArgs& args) {
    auto* w = As<Widget>(PartArg(args), kUiKindWidget);
    return w ? w->Hover() : 0;
}

// Returns 0 on success, 1 for a fault or wrong part, 2 when the enabled state was refused and 3
// when the hint was refused. The state is applied first, so after a 3 it has already changed.
int32_t Native_SetRegionButton(NativeArgs& args) {
    auto* group = As<RegionButtonGroup>(PartArg(args), kUiKindRegionGroup);
    const int32_t region = LowByte(args.i32(1));
    const int32_t enabled = args.i32(2);
    const char* hint = args.str(3);
    if (args.Faulted() || !group) return 1;
    // A negative number means "leave the state alone", which lets a script change only the hint.
    // Likewise a null hint skips the second step.
    if (enabled >= 0 && group->SetRegionEnabled(region, enabled) != 0) return 2;
    if (hint && group->SetRegionItem(region, nullptr, 0, nullptr, hint, nullptr, nullptr, nullptr) != 0) return 3;
    return 0;
}

int32_t Native_SetTextOptions(NativeArgs& args) {
    UiElement* part = PartArg(args);
    int32_t v[6];
    for (int i = 0; i < 6; ++i) v[i] = args.i32(1 + i);
    auto* w = TextWindowOf(part);
    if (args.Faulted() || !w) return 0;
    w->SetFixedWideCells(Flag(v[0]));
    w->SetCharacterSpacing(v[1]);
    w->SetLineGap(v[2]);
    w->SetWrap(Flag(v[3]));
    w->SetHangCount(v[4]);
    // Runs after the cell, spacing, wrap and hang settings are stored, so it sees the new values.
    // Keep it below them when adding an option of that sort.
    w->UpdateWrapThreshold();
    w->SetAnnotationGap(v[5]);
    return 1;
}

int32_t Native_SetMinLineHeight(NativeArgs& args) {
    auto* w = TextWindowOf(PartArg(args));
    const int32_t h = args.i32(1);
    if (args.Faulted() || !w) return 0;
    w->SetMinimumLineHeight(h);
    return 1;
}

int32_t Native_ResizeTextWindow(NativeArgs& args) {
    auto* w = TextWindowOf(PartArg(args));
    const int32_t width = args.i32(1), height = args.i32(2);
    // The refusal code differs between these natives: 4 here, 9 for the frame images, 2 for the
    // item map and 5 for vertical text. Other results come from the called method unchanged.
    if (args.Faulted() || !w) return 4;
    return w->Recreate(width, height);
}

int32_t Native_SetFrameImages(NativeArgs& args) {
    auto* w = TextWindowOf(PartArg(args));
    const char* picture = args.str(1);
    const char* mask1 = MaskName(args, 2);
    const char* mask0 = MaskName(args, 3);
    const bool recreate = Flag(args.i32(4));
    if (args.Faulted() || !w) return 9;
    return w->SetFrameImages(picture, mask1, mask0, recreate);
}

int32_t Native_SetFrameImagesFromImages(NativeArgs& args) {
    auto* w = WindowOf(PartArg(args));
    // Gives null when the object in that slot has no image or its image is not an ImageSurface.
    auto surface = [&](int k) { return dynamic_cast<ImageSurface*>(GetObjectImage(args.i32(k))); };
    ImageSurface* picture = surface(1);
    // -1 is tested before the lookup because it is not an object here: it selects the marker
    // surface, which stays distinct from the null that a failed lookup gives.
    ImageSurface* mask1 = args.i32(2) == -1 ? TextWindowPart::kFrameNoFileSurface : surface(2);
    ImageSurface* mask0 = surface(3);
    const bool recreate = Flag(args.i32(4));
    if (args.Faulted() || !w) return 9;
    return w->SetFrameImagesFromSurfaces(picture, mask1, mask0, recreate);
}

int32_t Native_EnableItemMap(NativeArgs& args) {
    auto* w = TextWindowOf(PartArg(args));
    const bool on = Flag(args.i32(1));
    if (args.Faulted() || !w) return 2;
    return w->EnableItemMap(on, false);
}

int32_t Native_SetVerticalText(NativeArgs& args) {
    auto* w = TextWindowOf(PartArg(args));
    const bool on = Flag(args.i32(1));
    if (args.Faulted() || !w) return 5;
    return w->SetVertical(on, false);
}

int32_t Native_CreateListPlainImages(NativeArgs& args) {
    auto* list = ListOf(PartArg(args));
    int32_t v[4];
    for (int i = 0; i < 4; ++i) v[i] = args.i32(1 + i);
    if (args.Faulted() || !list) return 4;
    return list->CreatePlainImages(v[0], v[1], v[2], v[3]);
}

int32_t Native_SetListImages(NativeArgs& args) {
    auto* list = ListOf(PartArg(args));
    const int32_t cells = args.i32(1);
    const bool pressed = Flag(args.i32(2)), inactive = Flag(args.i32(3));
    const char* row[3] = {args.str(4), MaskName(args, 5), MaskName(args, 6)};
    // The end images start as null and stay so when the script leaves them out.
    const char* ends[6] = {};
    // A -1 in slot 7 means no end images, and slots 8 to 12 are then not read.
    if (args.i32(7) != -1) {
        // The six slots form two groups of three, a picture followed by two masks. So i = 0 and 3,
        // slots 7 and 10, are plain names, while slots 8, 9, 11 and 12 go through MaskName and may
        // be -1.
        for (int i = 0; i < 6; ++i) ends[i] = i % 3 == 0 ? args.str(7 + i) : MaskName(args, 7 + i);
    }
    if (args.Faulted() || !list) return 4;
    return list->SetImagesFromFiles(cells, pressed, inactive, row[0], row[1], row[2], ends[0], ends[1], ends[2],
                                    ends[3], ends[4], ends[5]);
}

int32_t Native_SetListHighlight(NativeArgs& args) {
    auto* list = ListOf(PartArg(args));
    const uint8_t mode = LowByte(args.i32(1));
    const uint32_t colour = args.u32(2);
    if (args.Faulted() || !list) return 0;
    list->SetHighlightMode(mode, colour);
    return 1;
}

int32_t Native_SetListTextColours(NativeArgs& args) {
    auto* list = ListOf(PartArg(args));
    const uint32_t normal = args.u32(1), bound = args.u32(2), hover = args.u32(3);
    if (args.Faulted() || !list) return 0;
    // Scripts choose three colours; the fourth is fixed here.
    list->SetTextColours(normal, bound, hover, 0x909090);
    return 1;
}

int32_t Native_SetListGradientColours(NativeArgs& args) {
    auto* list = ListOf(PartArg(args));
    uint32_t c[6];
    for (int i = 0; i < 6; ++i) c[i] = args.u32(1 + i);
    if (args.Faulted() || !list) return 0;
    // Six colours come from slots 1 to 6, and the last two are fixed here.
    list->SetGradientColours(c[0], c[1], c[2], c[3], c[4], c[5], 0xB0B0B0, 0x595959);
    return 1;
}

int32_t Native_SetListPressedOffset(NativeArgs& args) {
    auto* list = ListOf(PartArg(args));
    const int32_t x = args.i32(1), y = args.i32(2);
    if (args.Faulted() || !list) return 0;
    list->SetPressedOffset(x, y);
    return 1;
}

int32_t Native_AddListRow(NativeArgs& args) {
    auto* list = ListOf(PartArg(args));
    const char* text = args.str(1);
    const char* hint = args.str(2);
    bool disabled = false;
    const char* argument = nullptr;
    const char* command = nullptr;
    int32_t commandNumber = -1;
    // A -1 in slot 3 selects the short form: the row is enabled, slots 4 to 6 are not read, and
    // the command number stays -1 with no argument or command. Any other number there is the
    // disabled flag, and then all four slots are used.
    if (args.i32(3) != -1) {
        disabled = Flag(args.i32(3));
        argument = args.str(4);
        commandNumber = args.i32(5);
        command = args.str(6);
    }
    if (args.Faulted() || !list) return 4;
    return list->AddRow(text, hint, disabled, -1, argument, commandNumber, command, nullptr, nullptr, nullptr);
}

int32_t Native_SetListRowState(NativeArgs& args) {
    auto* list = ListOf(PartArg(args));
    const int32_t row = args.i32(1);
    const uint8_t state = LowByte(args.i32(2));
    if (args.Faulted() || !list) return -1;
    return list->SetRowState(row, state);
}

int32_t Native_SetListTemplate(NativeArgs& args) {
    UiElement* part = PartArg(args);
    if (args.Faulted()) return 1;
    // The outgoing template has its result binding reset before it is forgotten, since its handle
    // is lost on the next line. A fault returns before this point and keeps the template.
    if (auto* old = ListOf(ScriptHandles().Resolve<UiElement>(ListTemplateHandle())))
        old->BindResult(nullptr, 0, nullptr);
    // Cleared before the new part is examined, so passing 0 or a part that is not a list box
    // removes the template and returns 1.
    gListTemplate = 0;
    auto* list = ListOf(part);
    if (!list) return 1;
    gListTemplate = PartHandleOf(list);
    return 0;
}

int32_t Native_CopyListTemplate(NativeArgs& args) {
    auto* list = ListOf(PartArg(args));
    if (args.Faulted() || !list) return -1;
    // The list in slot 0 is the receiver and the template the source. With no template set,
    // CopyBinding is given null and its result goes back to the script.
    return list->CopyBinding(ListOf(ScriptHandles().Resolve<UiElement>(ListTemplateHandle())));
}

}  // namespace pmk
