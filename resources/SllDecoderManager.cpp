#include "resources/SllDecoderManager.h"

namespace pmk {

SllDecoderManager* gSoundDecoderManager = nullptr;

SllDecoderManager::~SllDecoderManager()
{
    UnloadAllPlugins();
}

void SllDecoderManager::UnregisterPlugin(int32_t typeId)
{
    plugins_.Unregister(typeId);
}

void SllDecoderManager::UnloadAllPlugins()
{
    plugins_.UnloadAll();
}

int SllDecoderManager::RegisterBuiltIn(SoundPluginModule* module, const char* extensions, const char* typeString,
                                       int32_t typeId, PluginAssistFunc assist, PluginAssistFunc2 assist2,
                                       PluginConfigDlgFunc configDialog)
{
    return plugins_.RegisterBuiltIn(module, extensions, typeString, typeId, assist, assist2, configDialog);
}

int SllDecoderManager::LoadPlugin(const char* path)
{
    return plugins_.LoadPlugin(path);
}

int SllDecoderManager::LoadPluginsInFolder(const char* folder)
{
    return LoadModulesInFolder(folder, SoundPluginTraits::kPattern,
                               [this](const char* path) { return LoadPlugin(path); });
}

SoundPluginModule* SllDecoderManager::FindByExtension(const char* name)
{
    return plugins_.FindByExtension(name);
}

SoundPluginModule* SllDecoderManager::FindByType(int32_t typeId)
{
    return plugins_.FindByType(typeId);
}

PluginAssistFunc2 SllDecoderManager::GetAssistFunc2ByType(int32_t typeId) const
{
    return plugins_.GetAssistFunc2ByType(typeId);
}

}  // namespace pmk
