/*
 * Script-callable entry points that read numbered argument slots, turn handles and script
 * addresses into host objects or bounded pointers, and pass them to the one global text printer;
 * the read log calls go to the VM instead. Besides the printer, the natives share the choice
 * list's result binding, which holds a raw pointer to a name entry's bits. Calls that clear, add
 * or resize choices drop that binding first, while setting choices or showing a backlog page
 * points it at the current bits afterwards. A missing printer is answered with a fallback value.
 */
#include "script/natives/TextPrinterNatives.h"

#include <cstring>

#include "display/device/Canvas.h"
#include "display/scene/Sprite.h"
#include "effects/base/CanvasLookup.h"
#include "framework/core/BitArray.h"
#include "script/host/ScriptTextPrinter.h"
#include "script/natives/PartOperationNatives.h"
#include "script/natives/ScriptObjectLookup.h"
#include "script/natives/ScriptWrites.h"
#include "script/vm/ScriptVm.h"
#include "text_ui/controls/ListBoxControl.h"
#include "text_ui/fonts/FontBase.h"

namespace pmk {

namespace {

// The global may be null, so callers here test the pointer before using it.
ScriptTextPrinter* Printer() { return gScriptTextPrinter; }

// Before the choices change, so the list never marks bits of a record being replaced.
void UnbindList() {
    if (ListBoxControl* list = ListTemplate()) list->BindResult(nullptr, 0, nullptr);
}

// The printer draws onto memory images (kind 4) and the images of render
// surfaces and DC canvases (7 and 9) only; owner gets the object itself.
ImageSurface* PrinterTarget(int32_t handle, ImageBase** owner) {
    ImageBase* object = ScriptHandles().Resolve<ImageBase>(handle);
    *owner = object;
    // The owner is already written at this point and can be set even when the returned surface is
    // null; only the return value tells whether the target is usable.
    if (!object) return nullptr;
    switch (object->GetKind()) {
    // An object of this kind that is not an ImageSurface becomes null here and is refused like an
    // unsupported kind.
    case kImageMemory: return dynamic_cast<ImageSurface*>(object);
    case kImageRenderSurface:
    case kImageDcCanvas: {
        // These kinds are drawn through their canvas, so the target is the canvas's image while
        // owner still names the object behind the handle.
        Canvas* canvas = GetImageCanvas(object);
        return canvas ? canvas->GetImage() : nullptr;
    }
    default: return nullptr;
    }
}

// A glyph font (kind 1), or null.
FontBase* GlyphFontAt(NativeArgs& args, int k) {
    FontBase* font = args.handle<FontBase>(k);
    // An unresolved handle and a font of another kind both give null, so callers cannot tell them
    // apart.
    return font && font->GetKind() == 1 ? font : nullptr;
}

// The record at the slot's address, bounded by its block in script memory; a
// record outside every block faults the call.
const uint8_t* RecordAt(NativeArgs& args, int k, size_t* size) {
    *size = 0;
    const uint32_t address = args.u32(k);
    // Address zero means no record and is not a fault: the caller goes on with null and size 0.
    if (address == 0) return nullptr;
    // The room is only an upper limit for reading, not the record's own length.
    const uint32_t room = WritableRoom(args, address);
    if (room == 0) return nullptr;
    *size = room;
    return args.Arena().Ptr(address);
}

// The target, mode and font slots shared by 472 and 504: 0 for target or
// font keeps the bound one, mode 0xff the bound mode and font (the font slot
// is then not read). -1 target refused, -2 font refused, else 0.
int DrawSlots(NativeArgs& args, int targetSlot, ImageSurface** target, uint8_t* mode, FontBase** font) {
    *target = nullptr;
    *font = nullptr;
    const int32_t targetHandle = args.i32(targetSlot);
    if (targetHandle != 0) {
        ImageBase* owner = nullptr;
        *target = PrinterTarget(targetHandle, &owner);
        if (!*target) return -1;
    }
    *mode = static_cast<uint8_t>(args.i32(targetSlot + 1));
    // The mode keeps only the low byte, so a script passing -1 also arrives at 0xFF and leaves
    // here with a null font, meaning the bound one.
    if (*mode == 0xFF) return 0;
    const int32_t fontHandle = args.i32(targetSlot + 2);
    // A zero handle leaves font null, while a nonzero handle that gives no glyph font is an error
    // rather than a silent fallback to the bound font.
    if (fontHandle != 0) {
        *font = GlyphFontAt(args, targetSlot + 2);
        if (!*font) return -2;
    }
    return 0;
}

// Runs one page-changing printer call and rebinds the list only on 0, reading the choice mode and
// number afresh after the change. Other results go back to the script with the old binding left in
// place; -1 also stands for no printer.
template <class Show>
int32_t ShowPage(Show show) {
    ScriptTextPrinter* p = Printer();
    if (!p) return -1;
    const int r = show(*p);
    if (r == 0) BindChoiceBitsToList();
    return r;
}

}  // namespace

void BindChoiceBitsToList() {
    ScriptTextPrinter* p = Printer();
    ListBoxControl* list = ListTemplate();
    // With either one missing, the list's previous binding is left as it was.
    if (!list || !p) return;
    // Stays null when there is no VM, no matching entry or a mode other than 0 and 1; the list is
    // then still bound, but without bits.
    BitArray* bits = nullptr;
    if (ScriptVm* vm = p->Vm()) {
        const ScriptNameEntry* entry = nullptr;
        if (p->ChoiceMode() == 0) entry = vm->CurrentNameEntry();
        // The empty test must come first because back() needs at least one element.
        if (p->ChoiceMode() == 1 && !vm->NameTable().empty()) entry = &vm->NameTable().back();
        // The entry keeps ownership and the list gets a bare pointer, which is why UnbindList has
        // to run before the bits are replaced.
        if (entry) bits = entry->choiceTaken.get();
    }
    list->BindResult(bits, static_cast<uint16_t>(p->ChoiceNumber()), nullptr);
}

int32_t Native_SetBacklogCapacity(NativeArgs& args) {
    // Only the low byte arrives, so a script passing 300 sets a capacity of 44.
    if (ScriptTextPrinter* p = Printer()) p->SetBacklogCapacity(static_cast<uint8_t>(args.i32(0)));
    return 0;
}

int32_t Native_SetBacklogEnabled(NativeArgs& args) {
    // Tests the whole argument, so 256 enables the backlog; natives that narrow their flag to a
    // byte first read 256 as off.
    if (ScriptTextPrinter* p = Printer()) p->SetBacklogEnabled(args.i32(0) != 0);
    return 0;
}

int32_t Native_SetMessageText(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    size_t size = 0;
    const uint8_t* record = RecordAt(args, 0, &size);
    // A zero address passes this test, so SetText can receive a null record with size 0.
    if (!p || args.Faulted()) return 1;
    return p->SetText(record, size);
}

int32_t Native_SetPrinterEnabled(NativeArgs& args) {
    if (ScriptTextPrinter* p = Printer()) p->SetTextEnabled(static_cast<uint8_t>(args.i32(0)) != 0);
    return 0;
}

int32_t Native_SetupTextPrinter(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    ImageBase* owner = nullptr;
    ImageSurface* target = PrinterTarget(args.i32(0), &owner);
    // Result 1 covers both a refused target and a missing printer; 2 is kept for the font.
    if (!target || !p) return 1;
    FontBase* font = GlyphFontAt(args, 4);
    if (!font) return 2;
    Drawable* d = args.handle<Drawable>(1);
    // A drawable of another kind is treated as no sprite instead of failing the setup; the kind
    // test is what makes the static_cast valid.
    Sprite* sprite = d && d->GetKind() == Drawable::kSprite ? static_cast<Sprite*>(d) : nullptr;
    // Both target and owner are handed over, since for canvas-backed images they come from
    // different objects.
    return p->Setup(target, sprite, args.i32(2), args.i32(3), font, static_cast<uint8_t>(args.i32(5)),
                    static_cast<uint8_t>(args.i32(6)), args.i32(7), owner);
}

int32_t Native_GetTextPart(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    const uint32_t buffer = args.u32(0);
    const int32_t part = args.i32(1);
    if (!p || args.Faulted()) return 0;
    // Without a buffer the printer is asked with null and 0, and script memory is not touched.
    if (buffer == 0) return p->GetTextPart(part, nullptr, 0);
    // No capacity is passed: the buffer's block bounds the copy.
    const uint32_t room = WritableRoom(args, buffer);
    if (room == 0) return 0;
    return p->GetTextPart(part, reinterpret_cast<char*>(args.Arena().Ptr(buffer)), room);
}

int32_t Native_DrawTextPart(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    ImageSurface* target;
    FontBase* font;
    uint8_t mode;
    const int slots = DrawSlots(args, 3, &target, &mode, &font);
    // Must return before the locals are used: after a refused target, mode has not been set.
    if (slots != 0) return slots;
    if (!p) return 1;
    return p->DrawTextPart(args.i32(0), args.i32(1), args.i32(2), target, font, mode);
}

int32_t Native_DrawNextText(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    return p ? p->DrawNext(static_cast<uint8_t>(args.i32(0)) != 0) : 1;
}

int32_t Native_RewindText(NativeArgs&) {
    ScriptTextPrinter* p = Printer();
    // Collapses the printer's result to a flag: zero and above count as success, while
    // Native_RewindTextBy passes the raw number on.
    return p && p->Rewind(-1, true) >= 0 ? 1 : 0;
}

int32_t Native_RewindTextBy(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    return p ? p->Rewind(args.i32(0), static_cast<uint8_t>(args.i32(1)) != 0) : -1;
}

int32_t Native_DrawAllText(NativeArgs&) {
    ScriptTextPrinter* p = Printer();
    return p && p->DrawAll() ? 1 : 0;
}

int32_t Native_GetTextPen(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    ScriptRef x = args.ref(0), y = args.ref(1);
    if (!p) return 0;
    // Each reference is optional, so a script can ask for one coordinate only; without a printer
    // neither variable is written.
    if (x) x.Set(p->GetX());
    if (y) y.Set(p->GetY());
    return 0;
}

int32_t Native_GetQuotedText(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    const uint32_t buffer = args.u32(0);
    const char* quoted = p ? p->QuotedString() : nullptr;
    if (!quoted || buffer == 0 || args.Faulted()) return 0;
    const uint32_t room = WritableRoom(args, buffer);
    // Also protects the room - 1 below, which would wrap around for zero.
    if (room == 0) return 0;
    // Longer text is cut to leave a byte for the terminator: with room 5 and 9 characters, 4 are
    // copied and out[4] becomes 0.
    const size_t n = std::min<size_t>(std::strlen(quoted), room - 1);
    char* out = reinterpret_cast<char*>(args.Arena().Ptr(buffer));
    std::memcpy(out, quoted, n);
    out[n] = 0;
    return 1;
}

int32_t Native_GetCommandNumber(NativeArgs&) {
    ScriptTextPrinter* p = Printer();
    return p ? p->CommandValue() : 0;
}

int32_t Native_HasOlderBacklogPage(NativeArgs&) {
    ScriptTextPrinter* p = Printer();
    return p && p->ShownBacklogPage() > 0 ? 1 : 0;
}

int32_t Native_HasNewerBacklogPage(NativeArgs&) {
    ScriptTextPrinter* p = Printer();
    // Page indexes start at 0, so with 3 pages this holds for pages 0 and 1 but not for 2.
    return p && p->ShownBacklogPage() < p->BacklogPageCount() - 1 ? 1 : 0;
}

int32_t Native_CountTextChars(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    const uint32_t buffer = args.u32(0);
    if (!p || args.Faulted()) return 0;
    if (buffer == 0) return p->MeasureText(nullptr, 0, true);
    const uint32_t room = WritableRoom(args, buffer);
    if (room == 0) return 0;
    return p->MeasureText(reinterpret_cast<char*>(args.Arena().Ptr(buffer)), room, true);
}

int32_t Native_GetBacklogPageCount(NativeArgs&) {
    ScriptTextPrinter* p = Printer();
    return p ? p->BacklogPageCount() : 0;
}

int32_t Native_GetBacklogPageIndex(NativeArgs&) {
    ScriptTextPrinter* p = Printer();
    return p ? p->ShownBacklogPage() : 0;
}

int32_t Native_ShowPreviousBacklogPage(NativeArgs&) {
    return ShowPage([](ScriptTextPrinter& p) { return p.ShowBacklogPrevious(); });
}

int32_t Native_ShowNextBacklogPage(NativeArgs&) {
    return ShowPage([](ScriptTextPrinter& p) { return p.ShowBacklogNext(); });
}

int32_t Native_ShowOldestBacklogPage(NativeArgs&) {
    return ShowPage([](ScriptTextPrinter& p) { return p.ShowBacklogOldest(); });
}

int32_t Native_ShowNewestBacklogPage(NativeArgs&) {
    return ShowPage([](ScriptTextPrinter& p) { return p.ShowBacklogNewest(); });
}

int32_t Native_ShowBacklogPage(NativeArgs& args) {
    const int32_t page = args.i32(0);
    return ShowPage([page](ScriptTextPrinter& p) { return p.ShowBacklogPage(page); });
}

int32_t Native_ScrollBacklog(NativeArgs& args) {
    const int32_t delta = args.i32(0);
    return ShowPage([delta](ScriptTextPrinter& p) { return p.ScrollBacklog(delta); });
}

int32_t Native_SaveTextPosition(NativeArgs&) {
    ScriptTextPrinter* p = Printer();
    return p && p->SaveReadPosition() ? 1 : 0;
}

int32_t Native_RestoreTextPosition(NativeArgs&) {
    ScriptTextPrinter* p = Printer();
    return p && p->RestoreReadPosition() ? 1 : 0;
}

int32_t Native_ClearMessageText(NativeArgs&) {
    UnbindList();
    if (ScriptTextPrinter* p = Printer()) p->Clear();
    return 0;
}

int32_t Native_IsMessageRead(NativeArgs&) {
    ScriptTextPrinter* p = Printer();
    return p && p->WasReadBefore() ? 1 : 0;
}

int32_t Native_SetReadLogFileName(NativeArgs& args) {
    const char* name = args.str(0);
    // The name is handed to the VM only if reading the argument did not fault; no printer is
    // needed.
    if (ScriptVm* vm = args.Vm(); vm && !args.Faulted()) vm->SetReadLogFileName(name);
    return 0;
}

int32_t Native_LoadReadLog(NativeArgs& args) {
    ScriptVm* vm = args.Vm();
    return vm ? vm->LoadReadLog(nullptr) : 1;
}

int32_t Native_SetChoices(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    size_t size = 0;
    const uint8_t* record = RecordAt(args, 0, &size);
    if (!p || args.Faulted()) return 1;
    const int r = p->SetChoices(record, size);
    // Negative results rebind the list as well; only a positive result leaves the binding alone.
    if (r <= 0) BindChoiceBitsToList();
    return r;
}

int32_t Native_SetChoicesEnabled(NativeArgs& args) {
    if (ScriptTextPrinter* p = Printer()) p->SetChoicesEnabled(static_cast<uint8_t>(args.i32(0)) != 0);
    return 0;
}

int32_t Native_SetChoiceCapacity(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    // The list is unbound even if the capacity is then refused, and stays so until
    // BindChoiceBitsToList runs again.
    UnbindList();
    return p && p->SetChoiceCapacity(args.i32(0)) ? 1 : 0;
}

int32_t Native_ResetChoiceRecord(NativeArgs&) {
    UnbindList();
    if (ScriptTextPrinter* p = Printer()) {
        p->SetChoiceNumber(0);
        p->SetChoiceResult(0);
    }
    return 0;
}

int32_t Native_AddChoice(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    // The text is fetched before unbinding, but a fault is tested only afterwards, so a faulted
    // call still unbinds the list.
    const char* text = args.str(0);
    UnbindList();
    if (!p || args.Faulted()) return 1;
    return p->AddChoice(text);
}

int32_t Native_ClearChoices(NativeArgs&) {
    UnbindList();
    if (ScriptTextPrinter* p = Printer()) p->ClearChoices();
    return 0;
}

int32_t Native_GetChoiceCount(NativeArgs&) {
    ScriptTextPrinter* p = Printer();
    return p ? p->ChoiceCount() : 0;
}

int32_t Native_DrawChoiceText(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    ImageSurface* target;
    FontBase* font;
    uint8_t mode;
    const int slots = DrawSlots(args, 3, &target, &mode, &font);
    // A refused target or font is reported ahead of a missing printer.
    if (slots != 0) return slots;
    if (!p) return 1;
    return p->DrawChoiceText(args.i32(0), args.i32(1), args.i32(2), target, font, mode);
}

int32_t Native_CopyChoice(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    const int32_t n = args.i32(0);
    const uint32_t buffer = args.u32(1);
    const uint32_t capacity = args.u32(2);
    if (!p || args.Faulted()) return 1;
    char* out = nullptr;
    if (buffer != 0 && capacity != 0) {
        // Here the script states a capacity and the whole span must be writable, otherwise the
        // call ends with 3 instead of shortening the copy.
        out = reinterpret_cast<char*>(WritableSpan(args, buffer, capacity));
        if (!out) return 3;
    }
    // A zero buffer or zero capacity both reach the printer as null with capacity 0.
    return p->CopyChoice(n, out, out ? capacity : 0);
}

int32_t Native_GetChoiceText(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    return p ? static_cast<int32_t>(p->ChoiceTextCopy(args.i32(0))) : 0;
}

int32_t Native_SelectChoice(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    // The choice index is narrowed to a byte, so 257 reaches the printer as 1.
    return p && p->SelectChoice(static_cast<uint8_t>(args.i32(0))) ? 1 : 0;
}

int32_t Native_GetChoiceState(NativeArgs&) {
    ScriptTextPrinter* p = Printer();
    // No printer gives 0xFF here, not the 0 most getters use.
    return p ? p->GetChoiceState() : 0xFF;
}

int32_t Native_IsChoiceTaken(NativeArgs& args) {
    ScriptTextPrinter* p = Printer();
    return p && p->IsChoiceTaken(static_cast<uint8_t>(args.i32(0))) ? 1 : 0;
}

}  // namespace pmk
