#pragma once
// The input method: one input context per window (its default context, or
// none once disassociated), an open status, conversion modes and the
// composition string. The backend composes (backend/HostEvents.h) while a
// context is open. Committed text reaches the window as WM_CHAR messages
// carrying CP932 bytes, a two-byte character as its lead byte and then its
// trail byte.
#include <cstdint>

#include "platform/win/Window.h"

namespace platform {

struct InputContext;
using HIMC = InputContext*;

inline constexpr uint32_t IACE_CHILDREN = 0x01;
inline constexpr uint32_t IACE_DEFAULT = 0x10;
inline constexpr uint32_t IACE_IGNORENOCONTEXT = 0x20;

inline constexpr uint32_t GCS_COMPSTR = 0x0008;
inline constexpr uint32_t GCS_COMPCLAUSE = 0x0020;
inline constexpr uint32_t GCS_CURSORPOS = 0x0080;
inline constexpr uint32_t GCS_DELTASTART = 0x0100;
inline constexpr int32_t IMM_ERROR_NODATA = -1;
inline constexpr int32_t IMM_ERROR_GENERAL = -2;

// The context associated with the window (null when none); give it back with ImmReleaseContext.
HIMC ImmGetContext(HWND hwnd);
bool ImmReleaseContext(HWND hwnd, HIMC himc);
bool ImmSetOpenStatus(HIMC himc, bool open);
bool ImmGetOpenStatus(HIMC himc);
bool ImmGetConversionStatus(HIMC himc, uint32_t* conversion, uint32_t* sentence);
// GCS_COMPSTR: the composition bytes (no NUL) into buf, at most len; with
// len 0 only the size. GCS_COMPCLAUSE: clause offsets as 32-bit words.
// GCS_CURSORPOS / GCS_DELTASTART: the value itself. IMM_ERROR_NODATA when
// nothing is being composed, IMM_ERROR_GENERAL without a context.
int32_t ImmGetCompositionStringA(HIMC himc, uint32_t index, void* buf, uint32_t len);
// Associates the context with the window and returns the one it had (null
// when it had none).
HIMC ImmAssociateContext(HWND hwnd, HIMC himc);
// With IACE_DEFAULT gives the window its default context back.
bool ImmAssociateContextEx(HWND hwnd, HIMC himc, uint32_t flags);

// Stands for finding ImmAssociateContextEx in the loaded "imm32.dll": null
// when the backend offers no input method.
using ImmAssociateContextExProc = bool (*)(HWND, HIMC, uint32_t);
ImmAssociateContextExProc GetImmAssociateContextEx();

}  // namespace platform
