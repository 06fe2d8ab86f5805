/*
 * Finds a decoder for a sound file by offering the file to registered plugin modules in turn.
 * Registration, loading and lookup are forwarded to plugins_, whose entries OpenDecoder walks
 * after trying the module that matches the name's extension. Destroying the manager unloads the
 * plugins.
 */
#include "resources/SllDecoderManager.h"

#include <memory>
#include <new>

#include "framework/core/File.h"

namespace pmk {

SllDecoderManager* gSoundDecoderManager = nullptr;

SllDecoderManager::~SllDecoderManager() { UnloadAllPlugins(); }

void SllDecoderManager::UnregisterPlugin(int32_t typeId) { plugins_.Unregister(typeId); }

void SllDecoderManager::UnloadAllPlugins() { plugins_.UnloadAll(); }

int SllDecoderManager::RegisterBuiltIn(SoundPluginModule* module, const char* extensions, const char* typeString,
                                       int32_t typeId, PluginAssistFunc assist, PluginAssistFunc2 assist2,
                                       PluginConfigDlgFunc configDialog) {
    return plugins_.RegisterBuiltIn(module, extensions, typeString, typeId, assist, assist2, configDialog);
}

int SllDecoderManager::LoadPlugin(const char* path) { return plugins_.LoadPlugin(path); }

int SllDecoderManager::LoadPluginsInFolder(const char* folder) {
    return LoadModulesInFolder(folder, SoundPluginTraits::kPattern,
                               [this](const char* path) { return LoadPlugin(path); });
}

SoundPluginModule* SllDecoderManager::FindByExtension(const char* name) { return plugins_.FindByExtension(name); }

SoundPluginModule* SllDecoderManager::FindByType(int32_t typeId) { return plugins_.FindByType(typeId); }

SoundDecoder* SllDecoderManager::OpenDecoder(const char* name, File* file, bool wantStream, int* error) {
    std::unique_ptr<File> opened;
    SoundDecoder* decoder = nullptr;
    int code = 0;
    try {
        if (file == nullptr) {
            opened.reset(new (std::nothrow) File);
            if (opened == nullptr) {
                // A stream is opened only when the caller wants one and noStreaming_ does not
                // forbid it.
                code = 8;
            } else if ((wantStream && !noStreaming_ ? opened->OpenStream(name) : opened->OpenRead(name)) != 0) {
                code = 3;
            }
            file = opened.get();
        }
        if (code == 0) {
            // The extension is only a hint: if its module declines the file, or none matches, the
            // others are tried in registry order, skipping this one. An exception from a module
            // ends the search.
            SoundPluginModule* first = name != nullptr ? FindByExtension(name) : nullptr;
            if (first != nullptr) {
                decoder = first->OpenDecoder(file, nullptr);
            }
            for (const auto& entry : plugins_.Entries()) {
                if (decoder != nullptr) {
                    break;
                }
                if (entry->object != nullptr && entry->object != first) {
                    decoder = entry->object->OpenDecoder(file, nullptr);
                }
            }
            if (decoder == nullptr) {
                code = 1;
            }
        }
    } catch (int thrown) {
        // A thrown 0 becomes 12, since code 0 would report success without a decoder.
        code = thrown != 0 ? thrown : 12;
    } catch (...) {
        code = 12;
    }
    if (code == 0) {
        // On failure opened destroys the file. With a file from the caller it is empty, so this
        // does nothing.
        opened.release();  // the decoder's now
    }
    if (error != nullptr) {
        *error = code;
    }
    return decoder;
}

PluginAssistFunc2 SllDecoderManager::GetAssistFunc2ByType(int32_t typeId) const {
    return plugins_.GetAssistFunc2ByType(typeId);
}

}  // namespace pmk
