#pragma once
// Natives 73, 74 and 158-160: the game's text input and the file and folder
// choosers, run by the main window's menu commands 40026-40029. Each command
// gets the call's argument slots as its request and answers in slot 0; no
// dialog opens without the buffers it must fill.
#include "script/natives/NativeArgs.h"

namespace pmk {

inline constexpr uint32_t kCommandTextInput = 40026;
inline constexpr uint32_t kCommandOpenFile = 40027;
inline constexpr uint32_t kCommandSaveFile = 40028;
inline constexpr uint32_t kCommandBrowseFolder = 40029;
// The path buffer the choosers fill.
inline constexpr uint32_t kChooserPathSize = 260;

int32_t Native_InputText(NativeArgs& args);           // 73
int32_t Native_SetInputTextDialog(NativeArgs& args);  // 74
int32_t Native_OpenFileDialog(NativeArgs& args);      // 158
int32_t Native_SaveFileDialog(NativeArgs& args);      // 159
int32_t Native_BrowseFolder(NativeArgs& args);        // 160

}  // namespace pmk
