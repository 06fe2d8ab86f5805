/*
 * Lets scripts create user interface parts, put them into the script's container, steer focus and
 * input, and delete the parts again. The creation natives share one path: read the slots, resolve
 * handles, give up on a fault, call gPartFactory, and return the new part's handle, or 0 when the
 * factory reports a non-zero code. Entering a part in gScriptUiContainer and deleting it through
 * the factory are separate natives. The setting natives change state kept in the factory or the
 * container, and they leave it alone when an argument faulted.
 */
#include "script/natives/AnimationNatives.h"
#include "script/host/ScriptTextPrinter.h"
#include "script/natives/PartNatives.h"

#include "display/device/Canvas.h"
#include "effects/base/CanvasLookup.h"
#include "framework/core/TimerResolution.h"
#include "graphics/ImageSurface.h"
#include "script/natives/AppNativeServices.h"
#include "script/natives/ImageMapNatives.h"
#include "script/natives/ScriptGlobals.h"
#include "script/natives/ScriptObjectLookup.h"
#include "text_ui/controls/ImageControlBase.h"
#include "text_ui/controls/ToggleButtonBase.h"
#include "text_ui/controls/Widget.h"
#include "text_ui/fonts/FontBase.h"

namespace pmk {

// Null answers 0, which is how the focus and hover natives report that there is no such part.
int32_t PartHandleOf(UiElement* part) { return part ? ScriptHandles().HandleOf<UiElement>(part) : 0; }

namespace {

constexpr int32_t kOpaque = 255;

// Call the factory before reading the part it fills in: argument order is unspecified.
int32_t Created(int code, UiElement* part) { return code == 0 ? PartHandleOf(part) : 0; }

bool Flag(int32_t v) { return v != 0; }
// Keeps the low eight bits only: 256 becomes 0 and -1 becomes 255.
uint8_t LowByte(int32_t v) { return static_cast<uint8_t>(v); }

// A font slot: 0 is none; a handle that does not resolve refuses the call.
bool FontArg(NativeArgs& args, int k, FontBase** font) {
    // An unreadable slot reads as 0 and so passes as "no font" with the fault set; callers must
    // still test Faulted().
    bool invalid = false;
    *font = args.handleOrNone<FontBase>(k, &invalid);
    return !invalid;
}

// The image a part is made from: only images with their own pixels will do.
ImageSurface* SurfaceArg(NativeArgs& args, int k) { return dynamic_cast<ImageSurface*>(GetObjectImage(args.i32(k))); }

// A group leader slot: 0 starts a new group; anything but a live check button refuses the call.
bool LeaderArg(int32_t handle, ToggleButtonBase** leader) {
    *leader = nullptr;
    // Success with a null leader, which is distinct from a refusal.
    if (handle == 0) return true;
    UiElement* part = ScriptHandles().Resolve<UiElement>(handle);
    // The kind test must come first, since the static_cast below checks nothing at run time.
    if (!part || part->GetKind() != kUiKindToggleButton) return false;
    *leader = static_cast<ToggleButtonBase*>(part);
    return true;
}

UiElement* PartArg(NativeArgs& args, int k) { return args.handle<UiElement>(k); }

// Shared by the two scroll bar natives. It hooks the new bar to the container's click listener
// before the script gets its handle. The cast is unchecked, so only pass parts that derive from
// ImageControlBase.
int32_t ListenToBar(int code, UiElement* part) {
    if (code == 0 && part) static_cast<ImageControlBase*>(part)->SetListener(gScriptUiContainer.GetClickListener());
    return Created(code, part);
}

}  // namespace

int32_t Native_CreateTextButton(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1), w = args.i32(2), h = args.i32(3);
    bool disabledFrame = false;
    const char* text = nullptr;
    FontBase* font = nullptr;
    int32_t priority = 0;
    // Slot 4 decides for the whole tail: when it holds 0xFFFF, slots 5 to 7 are not read and the
    // values above stand.
    if (!args.Omitted(4)) {
        disabledFrame = Flag(args.i32(4));
        text = args.str(5);
        // A font handle that does not resolve ends the call before anything is created; 0 goes on
        // as a null font.
        if (!FontArg(args, 6, &font)) return 0;
        priority = args.i32(7);
    }
    if (args.Faulted()) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateTextButton(&part, x, y, w, h, disabledFrame, text, font, priority);
    return Created(code, part);
}

int32_t Native_CreateImageButtonFromFile(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1);
    const char* file = args.str(2);
    // Stands in for slots 3 to 8 when slot 3 is omitted. The first two are flags, and the opacity
    // passed after g[2] is fixed, not a script argument.
    static constexpr int32_t kDefaults[6] = {0, 1, 2, -1, -1, 0};
    int32_t g[6];
    args.Group(3, 6, kDefaults, g);
    if (args.Faulted()) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateImageButtonFromFile(&part, x, y, file, Flag(g[0]), Flag(g[1]), g[2], kOpaque,
                                                            g[3], g[4], g[5]);
    return Created(code, part);
}

int32_t Native_CreateImageButtonFromImage(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1);
    // Null both when the object has no image and when its image is of another class.
    ImageSurface* image = SurfaceArg(args, 2);
    static constexpr int32_t kDefaults[4] = {0, 1, 2, 0};
    int32_t g[4];
    args.Group(3, 4, kDefaults, g);
    if (args.Faulted()) return 0;
    // Tested after the fault, so -1 means an unusable image and 0 a fault or a factory refusal.
    if (!image) return -1;
    UiElement* part = nullptr;
    const int code =
        gPartFactory.CreateImageButtonFromSurface(&part, x, y, image, Flag(g[0]), Flag(g[1]), g[2], kOpaque, g[3]);
    return Created(code, part);
}

int32_t Native_CreateCheckButtonFromFile(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1);
    const char* file = args.str(2);
    const uint8_t type = LowByte(args.i32(3));
    // Stands in for slots 4 to 9. The second entry is the group leader, so omitting the group also
    // starts a new button group.
    static constexpr int32_t kDefaults[6] = {0, 0, 2, -1, -1, 0};
    int32_t g[6];
    args.Group(4, 6, kDefaults, g);
    ToggleButtonBase* leader = nullptr;
    // The leader is looked up only if no argument faulted, because g[1] could otherwise be a
    // placeholder 0 and pass for "new group".
    if (args.Faulted() || !LeaderArg(g[1], &leader)) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateCheckButtonFromFile(&part, x, y, file, type, Flag(g[0]), leader, g[2], kOpaque,
                                                            g[3], g[4], g[5]);
    return Created(code, part);
}

int32_t Native_CreateCheckButtonFromImage(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1);
    ImageSurface* image = SurfaceArg(args, 2);
    const uint8_t type = LowByte(args.i32(3));
    static constexpr int32_t kDefaults[4] = {0, 0, 2, 0};
    int32_t g[4];
    args.Group(4, 4, kDefaults, g);
    if (args.Faulted()) return 0;
    // Checked before the leader: when both are wrong, the script sees -1 rather than 0.
    if (!image) return -1;
    ToggleButtonBase* leader = nullptr;
    if (!LeaderArg(g[1], &leader)) return 0;
    UiElement* part = nullptr;
    const int code =
        gPartFactory.CreateCheckButtonFromSurface(&part, x, y, image, type, Flag(g[0]), leader, g[2], kOpaque, g[3]);
    return Created(code, part);
}

// All eight slots are required. Unlike the scroll bars, this part is not given a click listener
// here.
int32_t Native_CreateBar(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1), w = args.i32(2), h = args.i32(3);
    const uint32_t c1 = args.u32(4), c2 = args.u32(5), c3 = args.u32(6);
    const int32_t priority = args.i32(7);
    if (args.Faulted()) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateBar(&part, x, y, w, h, c1, c2, c3, priority);
    return Created(code, part);
}

int32_t Native_CreateEditBox(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1);
    FontBase* font = nullptr;
    if (!FontArg(args, 2, &font)) return 0;
    const int32_t length = args.i32(3);
    // Stands in for slots 4 to 6 when slot 4 is omitted.
    static constexpr int32_t kDefaults[3] = {2, 1, 0};
    int32_t g[3];
    args.Group(4, 3, kDefaults, g);
    if (args.Faulted()) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateEditBox(&part, x, y, font, length, g[0], g[1], g[2]);
    return Created(code, part);
}

int32_t Native_CreateEditBoxEx(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1);
    FontBase* font = nullptr;
    if (!FontArg(args, 2, &font)) return 0;
    // The line count takes slot 3, which pushes the length to slot 4 and the optional group to
    // slots 5 to 8, one entry longer than in Native_CreateEditBox.
    const int32_t lines = args.i32(3), length = args.i32(4);
    static constexpr int32_t kDefaults[4] = {2, 2, 1, 0};
    int32_t g[4];
    args.Group(5, 4, kDefaults, g);
    if (args.Faulted()) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateEditBoxEx(&part, x, y, font, lines, length, g[0], g[1], g[2], g[3]);
    return Created(code, part);
}

int32_t Native_CreateScrollBar(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1);
    const bool vertical = Flag(args.i32(2));
    // Stands in for slots 3 to 9. The five entries after the first travel as signed words and are
    // cast back to unsigned for the factory, which keeps their bits unchanged.
    static constexpr int32_t kDefaults[7] = {16, 0x00D4D0C8, 0x00E2DFDA, 0x400080FF, 0x4000FF80, 0, 0};
    int32_t g[7];
    args.Group(3, 7, kDefaults, g);
    if (args.Faulted()) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateScrollBar(&part, x, y, vertical, g[0], static_cast<uint32_t>(g[1]),
                                                  static_cast<uint32_t>(g[2]), static_cast<uint32_t>(g[3]),
                                                  static_cast<uint32_t>(g[4]), static_cast<uint32_t>(g[5]), g[6]);
    return ListenToBar(code, part);
}

int32_t Native_CreateScrollBarFromImages(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1), thumbX = args.i32(2), thumbY = args.i32(3);
    const char* thumbFile = args.str(4);
    int32_t thumbStart = 0, thumbEnd = 0, trackStart = 0, trackEnd = 0;
    const char* trackFile = nullptr;
    const char* arrow1 = nullptr;
    const char* arrow2 = nullptr;
    static constexpr int32_t kDefaults[6] = {0, 1, 2, -1, -1, 0};
    // Filled in advance because Group() runs only inside the branch below; without this, omitting
    // slot 5 would pass uninitialised values on.
    int32_t g[6] = {kDefaults[0], kDefaults[1], kDefaults[2], kDefaults[3], kDefaults[4], kDefaults[5]};
    if (!args.Omitted(5)) {
        thumbStart = args.i32(5);
        thumbEnd = args.i32(6);
        trackFile = args.str(7);
        trackStart = args.i32(8);
        trackEnd = args.i32(9);
        arrow1 = args.str(10);
        arrow2 = args.str(11);
        // A second optional group nested in the first: a script may give slots 5 to 11 and still
        // put 0xFFFF in slot 12 to keep these six defaults.
        args.Group(12, 6, kDefaults, g);
    }
    if (args.Faulted()) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateScrollBarFromImages(&part, x, y, thumbX, thumbY, thumbFile, thumbStart,
                                                            thumbEnd, trackFile, trackStart, trackEnd, arrow1, arrow2,
                                                            Flag(g[0]), Flag(g[1]), g[2], kOpaque, g[3], g[4], g[5]);
    return ListenToBar(code, part);
}

namespace {

// The slots of the text-window natives: x, y, width, height, font, [annotation font, three frame
// images, priority].
struct TextWindowArgs {
    int32_t x = 0, y = 0, w = 0, h = 0;
    FontBase* font = nullptr;
    // Stays null, like the frames, when the optional group is left out.
    FontBase* annotation = nullptr;
    const char* frames[3] = {};
    int32_t priority = 0;
};

// False when a font slot names no font or the call faulted.
bool ReadTextWindowArgs(NativeArgs& args, TextWindowArgs* t) {
    t->x = args.i32(0), t->y = args.i32(1), t->w = args.i32(2), t->h = args.i32(3);
    if (!FontArg(args, 4, &t->font)) return false;
    // -1 marks the omitted group here: 0xFFFF is read as an annotation font handle.
    if (args.i32(5) != -1) {
        // Tested separately from the main font, so a bad annotation handle refuses the window
        // instead of creating one without annotations.
        if (!FontArg(args, 5, &t->annotation)) return false;
        for (int i = 0; i < 3; ++i) t->frames[i] = args.str(6 + i);
        t->priority = args.i32(9);
    }
    // Catches unreadable slots and bad string addresses from all the reads above, so callers need
    // no fault test of their own.
    return !args.Faulted();
}

}  // namespace

int32_t Native_CreateTextWindow(NativeArgs& args) {
    TextWindowArgs t;
    if (!ReadTextWindowArgs(args, &t)) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateTextWindow(&part, t.x, t.y, t.w, t.h, t.font, t.annotation, t.frames[0],
                                                   t.frames[1], t.frames[2], t.priority);
    return Created(code, part);
}

// Takes the same slots as Native_CreateTextWindow, but the part is also given the script text
// printer and the task list.
int32_t Native_CreateMessageWindowPart(NativeArgs& args) {
    TextWindowArgs t;
    if (!ReadTextWindowArgs(args, &t)) return 0;
    UiElement* part = nullptr;
    const int code =
        gPartFactory.CreateMessageWindowPart(&part, gScriptTextPrinter, gTaskList, t.x, t.y, t.w, t.h, t.font,
                                             t.annotation, t.frames[0], t.frames[1], t.frames[2], t.priority);
    return Created(code, part);
}

int32_t Native_CreateTextView(NativeArgs& args) {
    const int32_t x = args.i32(0), centreY = args.i32(1), cellW = args.i32(2), cellH = args.i32(3), gap = args.i32(4);
    FontBase* font = nullptr;
    // The font slot sits between the geometry and the priority; none of the seven slots is
    // optional.
    if (!FontArg(args, 5, &font)) return 0;
    const int32_t priority = args.i32(6);
    if (args.Faulted()) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateTextView(&part, x, centreY, cellW, cellH, gap, font, priority);
    return Created(code, part);
}

int32_t Native_CreateButtonItem(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1), w = args.i32(2), h = args.i32(3), cursorX = args.i32(4);
    int32_t cursorY = -1;
    bool active = false, clickable = false;
    // Here -1, not 0xFFFF, ends the arguments. It is also passed on as the value, together with
    // the cursorY default of -1, and both flags stay false.
    if (cursorX != -1) {
        cursorY = args.i32(5);
        active = Flag(args.i32(6));
        clickable = Flag(args.i32(7));
    }
    if (args.Faulted()) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateButtonItem(&part, x, y, w, h, cursorX, cursorY, active, clickable);
    return Created(code, part);
}

int32_t Native_CreateWidget(NativeArgs& args) {
    const int32_t x = args.i32(0), y = args.i32(1);
    FontBase* font = nullptr;
    if (!FontArg(args, 2, &font)) return 0;
    // Height comes before width in the slots, and the factory wants both ahead of x and y. All
    // four are plain integers, so a swapped pair would still compile.
    const int32_t height = args.i32(3), width = args.i32(4);
    const char* thumbFile = args.str(5);
    const int32_t thumbStart = args.i32(6), thumbEnd = args.i32(7), barLength = args.i32(8), barX = args.i32(9),
                  barY = args.i32(10);
    int barBlend = 2;
    const char* iconFile = nullptr;
    int32_t rowGap = 3, priority = 0;
    if (!args.Omitted(11)) {
        // The marker test looks at the whole word, so a blend value of 255 is not mistaken for an
        // omitted group. Only the low byte is kept.
        barBlend = LowByte(args.i32(11));
        iconFile = args.str(12);
        rowGap = args.i32(13);
        priority = args.i32(14);
    }
    if (args.Faulted()) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateWidget(&part, font, height, width, x, y, thumbFile, thumbStart, thumbEnd,
                                               barLength, barX, barY, barBlend, iconFile, rowGap, priority);
    return Created(code, part);
}

int32_t Native_CreateRegionButtonGroup(NativeArgs& args) {
    const char* map = args.str(0);
    // Cut to a byte, so the count reaching the factory lies between 0 and 255; 257 would arrive as
    // 1.
    const int32_t count = LowByte(args.i32(1));
    const int32_t x = args.i32(2), y = args.i32(3);
    const bool clickable = Flag(args.i32(4));
    if (args.Faulted()) return 0;
    UiElement* part = nullptr;
    const int code = gPartFactory.CreateRegionButtonGroup(&part, map, count, x, y, clickable);
    return Created(code, part);
}

int32_t Native_SetUiTarget(NativeArgs& args) {
    ImageBase* object = ScriptHandles().Resolve<ImageBase>(args.i32(0));
    Canvas* canvas = GetImageCanvas(object);
    // Answers 1 with nothing changed, so the old owner and target remain in force together.
    if (args.Faulted() || !canvas) return 1;
    // Owner and layer are switched as a pair, which keeps the container and the factory on the
    // same canvas.
    gScriptUiContainer.SetOwner(object);
    gPartFactory.SetTarget(canvas->GetLayer());
    return 0;
}

int32_t Native_AttachTextInput(NativeArgs& args) {
    const int32_t flag = args.i32(0);
    // Does nothing when no application services are installed; the script gets 0 either way.
    if (!args.Faulted() && gAppNativeServices) gAppNativeServices->AttachTextInput(flag != 0);
    return 0;
}

int32_t Native_SetHintMode(NativeArgs& args) {
    const int32_t enabled = args.i32(0);
    const uint32_t delay = args.u32(1), duration = args.u32(2);
    FontBase* font = nullptr;
    // The result is kept instead of returning at once, since the mode and times are still applied
    // when the font is bad.
    const bool fontKnown = FontArg(args, 3, &font);
    if (args.Faulted()) return 0;
    gScriptUiContainer.SetHintMode(enabled != 0, delay, duration);
    // A font handle that names no font leaves the hint's font as it was.
    if (fontKnown) gScriptUiContainer.SetHintFont(font);
    return 0;
}

int32_t Native_SetUiCursorShape(NativeArgs& args) {
    const uint32_t shape = args.u32(0);
    // The unsigned read makes one test enough: -1 becomes 4294967295 and is refused, and 0 to 6
    // pass. Note that 1 means accepted here.
    if (args.Faulted() || shape > 6) return 0;
    gScriptUiContainer.SetCursorShape(static_cast<int32_t>(shape));
    return 1;
}

int32_t Native_ResetUiInput(NativeArgs&) {
    // The clicked value is put back to -1 as a step of its own, next to the reset of the input
    // state.
    gScriptUiContainer.SetClickedValue(-1);
    gScriptUiContainer.ResetInputState();
    return 0;
}

// The container is handed the current time in milliseconds, and its result goes straight to the
// script.
int32_t Native_UpdateUi(NativeArgs&) { return gScriptUiContainer.Update(NowMs()); }
int32_t Native_TakeClickedValue(NativeArgs&) { return gScriptUiContainer.TakeClickedValue(); }

int32_t Native_SetUiFocus(NativeArgs& args) {
    bool invalid = false;
    // Handle 0 is a valid request that reaches SetFocus as null, so it must be told apart from a
    // stale handle.
    UiElement* part = args.handleOrNone<UiElement>(0, &invalid);
    if (args.Faulted()) return 2;
    // A part that is gone is not in the list: the container's own refusal, the focus kept.
    if (invalid) return 2;
    return gScriptUiContainer.SetFocus(part);
}

int32_t Native_GetFocusedPart(NativeArgs&) { return PartHandleOf(gScriptUiContainer.GetFocused()); }
int32_t Native_GetHoveredPart(NativeArgs&) { return PartHandleOf(gScriptUiContainer.GetHovered()); }

int32_t Native_DeleteAllParts(NativeArgs&) {
    ClearScriptPartLayout();  // its parts go now
    gPartFactory.DeleteAllParts();
    return 0;
}

int32_t Native_SetUseSecondDrawList(NativeArgs& args) {
    const int32_t flag = args.i32(0);
    // Read before the change, so a script can save the old setting and restore it later. It is
    // returned even when the argument faulted.
    const bool previous = gPartFactory.GetUseSecondList();
    if (!args.Faulted()) gPartFactory.SetUseSecondList(flag != 0);
    return previous ? 1 : 0;
}

int32_t Native_SetPartGroupId(NativeArgs& args) {
    const int32_t id = args.i32(0);
    if (!args.Faulted()) gPartFactory.SetGroupId(id);
    return 0;
}

int32_t Native_DeletePartsByGroup(NativeArgs& args) {
    const int32_t id = args.i32(0), invert = args.i32(1);
    if (!args.Faulted()) gPartFactory.DeletePartsByGroup(id, invert != 0);
    return 0;
}

int32_t Native_DeletePart(NativeArgs& args) {
    // The slot holds the address of the script's handle variable, not the handle, so that the
    // variable can be cleared below. An address of 0 or a variable holding 0 answers 1, and a
    // handle that no longer resolves answers 2.
    const ScriptRef variable = args.ref(0);
    if (!variable) return 1;
    const int32_t handle = variable.Get();
    if (handle == 0) return 1;
    UiElement* part = ScriptHandles().Resolve<UiElement>(handle);
    if (!part) return 2;
    const int result = gPartFactory.DeletePart(part);
    // Cleared only on success; after a refusal the script still holds the handle of a living part.
    // Copies in other variables are not touched.
    if (result == 0) variable.Set(0);
    return result;
}

int32_t Native_AddPartToUi(NativeArgs& args) {
    UiElement* part = PartArg(args, 0);
    const int32_t position = args.i32(1);
    if (args.Faulted() || !part) return -1;
    // Image controls and widgets have their own way into the container, so they must not go
    // straight to AddChild; the other kinds do.
    switch (part->GetKind()) {
    case kUiKindImageControl:
        return static_cast<ImageControlBase*>(part)->AddToContainer(&gScriptUiContainer, position);
    case kUiKindWidget: return static_cast<Widget*>(part)->AddToContainer(&gScriptUiContainer, position);
    default: return gScriptUiContainer.AddChild(part, position);
    }
}

int32_t Native_RemovePartFromUi(NativeArgs& args) {
    UiElement* part = PartArg(args, 0);
    if (args.Faulted() || !part) return 0;
    // Mirrors the choice in Native_AddPartToUi, so a part leaves the way it came in. Only the
    // first two kinds report whether they were removed; the rest answer 0 regardless.
    switch (part->GetKind()) {
    case kUiKindImageControl: return static_cast<ImageControlBase*>(part)->RemoveFromContainer() ? 1 : 0;
    case kUiKindWidget: return static_cast<Widget*>(part)->RemoveFromContainer() ? 1 : 0;
    default: gScriptUiContainer.RemoveChild(part); return 0;
    }
}

int32_t Native_RemoveAllPartsFromUi(NativeArgs&) {
    // Works on the container only and asks the factory to delete nothing, unlike
    // Native_DeleteAllParts.
    gScriptUiContainer.RemoveAllChildren();
    return 0;
}

int32_t Native_SetImeIndicator(NativeArgs& args) {
    FontBase* font = nullptr;
    const bool known = FontArg(args, 0, &font);
    const int32_t x = args.i32(1), y = args.i32(2);
    // An unknown font must stop here: its pointer is null too, and would otherwise be taken as the
    // request to remove the indicator.
    if (args.Faulted() || !known) return -1;
    // Handle 0 removes the indicator; a real font creates one at x, y and returns the factory's
    // code.
    if (!font) {
        gPartFactory.DestroyImeIndicator();
        return 0;
    }
    return gPartFactory.CreateImeIndicator(font, x, y);
}

int32_t Native_PushUiChildren(NativeArgs&) { return gScriptUiContainer.PushChildList(); }
int32_t Native_PopUiChildren(NativeArgs&) { return gScriptUiContainer.PopChildList(); }

int32_t Native_SetButtonColours(NativeArgs& args) {
    const uint32_t face = args.u32(0), tint = args.u32(1);
    if (!args.Faulted()) gPartFactory.SetButtonColours(face, tint);
    return 0;
}

int32_t Native_SetEditBoxDefaults(NativeArgs& args) {
    const int32_t length = args.i32(0);
    const uint32_t background = args.u32(1), text = args.u32(2);
    // The factory sets four values at once but the script supplies three, so the current IME
    // permission is read back and passed in to keep it unchanged.
    if (!args.Faulted()) gPartFactory.SetEditBoxDefaults(length, background, text, gPartFactory.GetEditImeAllowed());
    return 0;
}

int32_t Native_SetEditBoxMetrics(NativeArgs& args) {
    const int32_t length = args.i32(0);
    const uint32_t a = args.u32(1), b = args.u32(2);
    // Goes to the composition style, a setting apart from the defaults set by
    // Native_SetEditBoxDefaults.
    if (!args.Faulted()) gPartFactory.SetEditBoxCompositionStyle(length, a, b);
    return 0;
}

int32_t Native_SetScrollOptions(NativeArgs& args) {
    // Only the low byte counts, so 258 selects the same mode as 2.
    const uint8_t mode = LowByte(args.i32(0));
    const int32_t step = args.i32(1);
    if (!args.Faulted()) gPartFactory.SetScrollDefaults(mode, step);
    return 0;
}

int32_t Native_SetWidgetDefaults(NativeArgs& args) {
    const uint32_t background = args.u32(0), hover = args.u32(1), selection = args.u32(2);
    // Passed as a byte and not reduced to 0 or 1: 2 arrives as 2, while 256 arrives as 0.
    const uint8_t flag = LowByte(args.i32(3));
    if (!args.Faulted()) gPartFactory.SetWidgetDefaults(background, hover, selection, flag);
    return 0;
}

}  // namespace pmk
