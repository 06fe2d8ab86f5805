/*
 * Loads Susie plug-in modules and turns each into a decoder of the matching manager.
 * LoadSusiePlugin resolves the path, loads the module and asks it for its version text, which
 * decides between an image and an archive decoder. It then builds the extension list and lets the
 * decoder bind itself to the module. Module ownership passes to the decoder only when binding
 * succeeds; otherwise the module is freed at the end of the function.
 */
#include "resources/SusiePlugin.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/core/Module.h"
#include "platform/files/FileApi.h"
#include "resources/FileManager.h"
#include "resources/ImageLoaderManager.h"
#include "resources/PluginFolder.h"
#include "resources/SpiArchive.h"
#include "resources/SpiImageDecoder.h"

namespace pmk {

namespace {

// A Windows plug-in starts with "MZ": say why it cannot load rather than fail silently.
void ReportWindowsModule(const char* path) {
    platform::HFILE f = platform::CreateFileA(path, platform::GENERIC_READ, platform::FILE_SHARE_READ,
                                              platform::OPEN_EXISTING, platform::FILE_ATTRIBUTE_NORMAL);
    if (f == platform::HFILE_ERROR) return;
    char magic[2] = {};
    uint32_t read = 0;
    // A file shorter than two bytes fails the count test and is not reported.
    const bool windows = platform::ReadFile(f, magic, 2, &read) && read == 2 && magic[0] == 'M' && magic[1] == 'Z';
    platform::CloseHandle(f);
    if (windows) std::fprintf(stderr, "pellmark: %s is a Windows plug-in and cannot be loaded here\n", path);
}

std::string Info(SpiGetPluginInfoFunc getInfo, int number) {
    // The buffer is one byte larger than the length the plug-in is told, and the last byte is set
    // to NUL afterwards, so the text ends even if all 256 bytes were filled. A plug-in that writes
    // nothing yields an empty string.
    char buffer[257] = {};
    getInfo(number, buffer, 256);
    buffer[256] = '\0';
    return buffer;
}

}  // namespace

std::string SpiExtensionList(const char* filter) {
    std::string list;
    if (filter) {
        // "*.bmp;*.ri8" becomes BMP, NUL, RI8, NUL: stars and dots are dropped, each semicolon
        // turns into a NUL, and the last NUL is added after the loop.
        for (const auto* p = reinterpret_cast<const uint8_t*>(filter); *p; ++p) {
            const uint8_t b = *p;
            if (b == '*' || b == '.') continue;
            if (b == ';') {
                list += '\0';
            } else if ((b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC)) {
                // The second byte of a two-byte character is copied as it is, since it may have
                // the value of a lowercase letter, a dot or a semicolon's neighbour in ASCII and
                // must not be folded.
                list += static_cast<char>(b);
                // A lead byte right before the terminator ends the loop here; stepping over it
                // would carry p past the end of the text.
                if (p[1] == 0) break;
                list += static_cast<char>(*++p);
            } else {
                list += static_cast<char>(b >= 'a' && b <= 'z' ? b - 0x20 : b);
            }
        }
    }
    list += '\0';
    return list;
}

int LoadSusiePlugin(const char* path, bool allowArchive, bool allowImage) {
    char resolved[kPluginPathSize];
    if (!path || !ResolvePluginPath(path, resolved)) return 1;
    platform::HMODULE module = platform::LoadLibraryA(resolved);
    if (!module) {
        ReportWindowsModule(resolved);
        return 2;
    }
    // From here on the function does not return early, so a failure has to set result to reach the
    // release of the module at the end.
    int result = 0;
    try {
        auto getInfo = reinterpret_cast<SpiGetPluginInfoFunc>(platform::GetProcAddress(module, "GetPluginInfo"));
        if (!getInfo) {
            result = 3;
        } else {
            const std::string version = Info(getInfo, 0);
            const bool image = version == "00IN";
            const bool archive = version == "00AM";
            if (!image && !archive) {
                result = 4;
            } else if ((image && !allowImage) || (archive && !allowArchive)) {
                // The kind is known only once the module is loaded and asked, so a kind that is
                // not allowed is still loaded and then freed.
                result = -1;
            } else {
                const std::string extensions = SpiExtensionList(Info(getInfo, 2).c_str());
                const std::string description = Info(getInfo, 3);
                if (image) {
                    auto* decoder = new (std::nothrow) SpiImageDecoder(extensions);
                    if (!decoder) {
                        result = 4;
                    } else {
                        // With a null manager Bind gives 4, and the decoder is released here.
                        const int bound = decoder->Bind(gImageLoaderManager, module, description.c_str());
                        // A refused registration already released the decoder.
                        if (bound != 0 && bound != 8) decoder->Release();
                        if (bound != 0) result = 5;
                    }
                } else {
                    auto* decoder = new (std::nothrow) SpiArchiveDecoder(extensions);
                    if (!decoder) {
                        result = 4;
                    } else {
                        const int bound = decoder->Bind(gFileManager, module, description.c_str());
                        // On 10 the manager has already deleted the decoder, and a second delete
                        // would free it twice. After other failures it is still owned here.
                        if (bound != 0 && bound != 10) delete decoder;
                        if (bound != 0) result = 5;
                    }
                }
            }
        }
    } catch (const std::bad_alloc&) {
        result = 4;
    } catch (...) {
        result = 6;
    }
    // This does not free the module twice: a decoder whose Bind failed never stored the handle, so
    // its destructor left the module alone.
    if (result != 0) platform::FreeLibrary(module);
    return result;
}

int LoadSusiePluginsInFolder(const char* folder, bool allowArchive, bool allowImage) {
    return LoadModulesInFolder(folder, "*.SPI",
                               [&](const char* path) { return LoadSusiePlugin(path, allowArchive, allowImage); });
}

}  // namespace pmk
