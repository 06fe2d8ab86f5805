#pragma once
// Natives 4-11, 22-38: application flags and strings, the settings block of
// APP_CFG.DAT by (group, item), the voice-character table, the frame counter,
// menu commands and the script VM's variable state and files.
#include "script/natives/NativeArgs.h"

namespace pmk {

int32_t Native_SetWindowSwitch(NativeArgs& args);         // 3
int32_t Native_SetAppFlag(NativeArgs& args);              // 4
int32_t Native_GetAppFlag(NativeArgs& args);              // 5
// Native 5's answer for a selector; other natives read the switches through it.
int32_t AppFlagValue(int32_t selector);
int32_t Native_GetSystemValue(NativeArgs& args);          // 6
int32_t Native_GetAppString(NativeArgs& args);            // 7
int32_t Native_SetSetting(NativeArgs& args);              // 8
int32_t Native_GetSetting(NativeArgs& args);              // 9
int32_t Native_SetVoiceCharacter(NativeArgs& args);       // 10
int32_t Native_GetVoiceCharacter(NativeArgs& args);       // 11
int32_t Native_SetScreenMode(NativeArgs& args);           // 13
int32_t Native_SetAppOption(NativeArgs& args);            // 14
int32_t Native_BeginVsyncWait(NativeArgs& args);          // 15
int32_t Native_EndVsyncWait(NativeArgs& args);            // 16
int32_t Native_BeginCoarsePacing(NativeArgs& args);       // 17
int32_t Native_EndCoarsePacing(NativeArgs& args);         // 18
int32_t Native_LowerGameThreadPriority(NativeArgs& args);    // 19
int32_t Native_RestoreGameThreadPriority(NativeArgs& args);  // 20
int32_t Native_ApplyFramePacing(NativeArgs& args);        // 21
int32_t Native_GetFramesPerSecond(NativeArgs& args);      // 22
int32_t Native_SetFrameSkipping(NativeArgs& args);        // 23
int32_t Native_SendMenuCommand(NativeArgs& args);         // 24
int32_t Native_GetMenuDialogState(NativeArgs& args);      // 25
int32_t Native_RestoreInitialValues(NativeArgs& args);    // 26
int32_t Native_ClearVariables(NativeArgs& args);          // 27
int32_t Native_SaveSnapshot(NativeArgs& args);            // 28
int32_t Native_RestoreSnapshot(NativeArgs& args);         // 29
int32_t Native_SnapshotVariable(NativeArgs& args);        // 30
int32_t Native_SaveVariableFile(NativeArgs& args);        // 31
int32_t Native_ReadVariableFileHeader(NativeArgs& args);  // 32
int32_t Native_LoadVariableFile(NativeArgs& args);        // 33
int32_t Native_SetHostStateFileName(NativeArgs& args);    // 34
int32_t Native_SaveSystemLogs(NativeArgs& args);          // 35
int32_t Native_LoadHostStateFile(NativeArgs& args);       // 36
int32_t Native_TakeScreenModeChanged(NativeArgs& args);   // 38

// The fixed product identifier native 7 answers for selector 0.
inline constexpr const char* kProductIdentifier = "{6B1D3F0A-52C4-4E8B-9A7D-0C3E5F2A8B14}";

// Where (group, item) of natives 8 and 9 lives in the settings block.
struct SettingField {
    int16_t offset;  // -1: no field
    uint8_t kind;    // 0 byte, 1 32-bit word, 2 the 32-byte face name
};
SettingField FindSettingField(int32_t group, int32_t item);

// Menu commands by kind: 0 settings, 1 save, 2 load (each when allowed), 3
// close, 4 screen mode (when switching is on), 5 version, 6 back to title
// (when allowed), 7 the private command with a non-zero value. Synchronous
// sends run inside the modal hooks with the frame loop stopped. 1 sent, 0 refused.
int SendMenuCommand(int kind, bool synchronous, int32_t value);

// Shown when a full-screen mode cannot be chosen (native 13).
inline constexpr const char* kScreenModeFailedText = "\x89\xe6\x96\xca\x83\x82\x81\x5b\x83\x68\x95\xcf\x8d\x58\x90\xdd\x92\xe8\x82\xc9\x8e\xb8\x94\x73";

inline constexpr uint32_t kWmClose = 0x0010;
inline constexpr uint32_t kWmCommand = 0x0111;
inline constexpr uint32_t kPrivateMenuMessage = 0x9009;

}  // namespace pmk
