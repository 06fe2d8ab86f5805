/*
 * Turns script calls into calls on a message window. The natives resolve argument 0 through
 * Window(), read their other arguments, and go on to the window only when the handle fits and no
 * read faulted. Print queries pass through the window to its MessagePrintTask, and the tag query
 * copies text into script memory.
 */
#include "script/natives/MessageWindowNatives.h"

#include <cstring>

#include "script/natives/MessagePrintTask.h"
#include "script/natives/ScriptMessageWindowPart.h"
#include "script/natives/ScriptWrites.h"

namespace pmk {

namespace {

ScriptMessageWindowPart* Window(NativeArgs& args, int k = 0) {
    // Null covers a faulted read, no part, a part of another kind, and a part of this kind that is
    // not this class.
    UiElement* part = args.handle<UiElement>(k);
    if (args.Faulted() || !part || part->GetKind() != kUiKindGameTextWindow) return nullptr;
    return dynamic_cast<ScriptMessageWindowPart*>(part);
}

int PartKind(NativeArgs& args, int k) {
    UiElement* part = args.handle<UiElement>(k);
    return part ? part->GetKind() : -1;
}

}  // namespace

int32_t Native_SetAdvanceOnInput(NativeArgs& args) {
    ScriptMessageWindowPart* window = Window(args);
    const int32_t flag = args.i32(1);
    if (!window || args.Faulted()) return 0;
    window->SetAdvanceOnInput(flag != 0);
    return 1;
}

int32_t Native_IsNotMessageWindow(NativeArgs& args) { return Window(args) ? 0 : 1; }

int32_t Native_StartMessage(NativeArgs& args) {
    ScriptMessageWindowPart* window = Window(args);
    // Read before the check, so that one Faulted() test covers both the handle and the flag.
    const int32_t allowFast = args.i32(1);
    if (!window || args.Faulted()) return -1;
    return window->StartMessage(allowFast != 0);
}

int32_t Native_ShowWholeMessage(NativeArgs& args) {
    ScriptMessageWindowPart* window = Window(args);
    return window ? window->ShowWholeMessage() : -1;
}

int32_t Native_ControlPrinting(NativeArgs& args) {
    ScriptMessageWindowPart* window = Window(args);
    const int32_t type = args.i32(1);
    if (!window || args.Faulted()) return -1;
    return window->ControlPrinting(type);
}

int32_t Native_SetWaitCursor(NativeArgs& args) {
    ScriptMessageWindowPart* window = Window(args);
    const int32_t player = args.i32(1);
    if (!window || args.Faulted()) return 0;
    window->SetWaitCursor(player);
    return 1;
}

int32_t Native_LinkNameWindow(NativeArgs& args) {
    ScriptMessageWindowPart* window = Window(args);
    const int32_t name = args.i32(1);
    const uint8_t mode = static_cast<uint8_t>(args.i32(2));
    if (!window || args.Faulted()) return 1;
    // Argument 1 serves twice: as a handle to check the part's kind, and as the plain number the
    // window is given. PartKind answers -1 for no part, so a dead handle gives 2 just like a part
    // of the wrong kind.
    if (PartKind(args, 1) != kUiKindTextList) return 2;
    window->LinkNameWindow(name, mode);
    return 0;
}

int32_t Native_LinkSkipButton(NativeArgs& args) {
    ScriptMessageWindowPart* window = Window(args);
    const int32_t button = args.i32(1);
    if (!window || args.Faulted()) return 1;
    if (PartKind(args, 1) != kUiKindToggleButton) return 2;
    window->LinkSkipButton(button);
    return 0;
}

int32_t Native_GetPrintState(NativeArgs& args) {
    ScriptMessageWindowPart* window = Window(args);
    MessagePrintTask* task = window ? window->PrintTask() : nullptr;
    // 0 is also kNewPage, so a script cannot tell a missing window or task from a page not yet
    // begun.
    return task ? task->GetState() : 0;
}

int32_t Native_IsFastPrinting(NativeArgs& args) {
    ScriptMessageWindowPart* window = Window(args);
    MessagePrintTask* task = window ? window->PrintTask() : nullptr;
    return task && task->IsFast() ? 1 : 0;
}

int32_t Native_GetTextTag(NativeArgs& args) {
    ScriptMessageWindowPart* window = Window(args);
    const uint32_t buffer = args.u32(1);
    if (!window || args.Faulted()) return 0;
    // Room for the longest tag is asked even for an empty one: a short buffer is the script's fault.
    uint8_t* out = WritableSpan(args, buffer, ScriptMessageWindowPart::kTagSize);
    if (!out) return 0;
    const char* tag = window->TextTag();
    if (tag[0] == 0) {
        // An empty tag clears four bytes, not just the terminator.
        std::memset(out, 0, 4);
        return 0;
    }
    // The terminator goes along: a tag of 3 characters writes 4 bytes and leaves the rest of the
    // buffer as it was.
    std::memcpy(out, tag, std::strlen(tag) + 1);
    return 1;
}

}  // namespace pmk
