#pragma once
// The C interface of Susie plug-in modules ("*.SPI"), in the form our own
// ELF modules export it: memory handles are blocks of the engine's exported
// platform::GlobalAlloc, so the engine frees what a module returns.
#include <cstdint>

#include "resources/PluginModuleApi.h"

namespace pmk {

extern "C" {
// Non-zero asks the plug-in to stop.
using SpiProgressCallback = int (*)(int step, int total, intptr_t data);
using SpiGetPluginInfoFunc = int (*)(int infoNumber, char* buffer, int bufferLength);
// data: the first 2048 bytes of the file.
using SpiIsSupportedFunc = int (*)(const char* fileName, const void* data);
// flag 1: data is memory of length bytes. Both handles from GlobalAlloc.
using SpiGetPictureFunc = int (*)(const char* data, intptr_t length, uint32_t flag, void** info, void** pixels,
                                  SpiProgressCallback progress, intptr_t callbackData);
using SpiGetPictureInfoFunc = int (*)(const char* data, intptr_t length, uint32_t flag, void* pictureInfo);
using SpiGetPreviewFunc = SpiGetPictureFunc;
// flag 0: fileName names the archive file. The info block: 428-byte records ended by one starting with 0.
using SpiGetArchiveInfoFunc = int (*)(const char* fileName, intptr_t position, uint32_t flag, void** info);
// flag 0x100: destination is a void** that receives a GlobalAlloc block; flag 0: a folder to write into.
using SpiGetFileFunc = int (*)(const char* source, intptr_t position, char* destination, uint32_t flag,
                               SpiProgressCallback progress, intptr_t callbackData);
// The stand-in's ConfigurationDlg takes the owner window only, as every plug-in dialog here does.
using SpiConfigurationDlgFunc = PluginConfigDlgFunc;
}

inline constexpr uint32_t kSpiFromMemory = 1;
inline constexpr uint32_t kSpiToMemory = 0x100;

// One record of GetArchiveInfo's block.
inline constexpr uint32_t kSpiRecordSize = 428;
inline constexpr uint32_t kSpiMethodOffset = 0;
inline constexpr uint32_t kSpiPositionOffset = 8;
inline constexpr uint32_t kSpiStoredSizeOffset = 12;
inline constexpr uint32_t kSpiFullSizeOffset = 16;
inline constexpr uint32_t kSpiTimeOffset = 20;
inline constexpr uint32_t kSpiFolderOffset = 24;
inline constexpr uint32_t kSpiNameOffset = 224;
inline constexpr uint32_t kSpiTextSize = 200;
inline constexpr uint32_t kSpiChecksumOffset = 424;

// The plug-in side of progress: data points at the pair below.
struct SpiProgressPair {
    int (*progress)(int step, int total, void* context);
    void* context;
};
// The callback's answer, or 0 (go on) without one.
extern "C" int SpiProgressThunk(int step, int total, intptr_t data);

}  // namespace pmk
