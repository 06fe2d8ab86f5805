#include "resources/ImageLoaderManager.h"

namespace pmk {

ImageLoaderManager* gImageLoaderManager = nullptr;

ImageLoaderManager::~ImageLoaderManager()
{
    UnloadAllPlugins();
}

void ImageLoaderManager::UnregisterPlugin(int32_t typeId)
{
    plugins_.Unregister(typeId);
}

void ImageLoaderManager::UnloadAllPlugins()
{
    plugins_.UnloadAll();
}

int ImageLoaderManager::RegisterBuiltIn(ImageDecoder* decoder, const char* extensions, const char* typeString,
                                        int32_t typeId, PluginAssistFunc assist, PluginAssistFunc2 assist2,
                                        PluginConfigDlgFunc configDialog)
{
    return plugins_.RegisterBuiltIn(decoder, extensions, typeString, typeId, assist, assist2, configDialog);
}

int ImageLoaderManager::LoadPlugin(const char* path)
{
    return plugins_.LoadPlugin(path);
}

int ImageLoaderManager::LoadPluginsInFolder(const char* folder)
{
    return LoadModulesInFolder(folder, ImagePluginTraits::kPattern,
                               [this](const char* path) { return LoadPlugin(path); });
}

ImageDecoder* ImageLoaderManager::FindByContent(const void* data, uint32_t size, const char* path)
{
    for (const auto& entry : plugins_.Entries()) {
        if (entry->object->IsSupported(data, size, path)) {
            return entry->object;
        }
    }
    return nullptr;
}

ImageDecoder* ImageLoaderManager::FindByExtension(const char* name, bool forSave)
{
    return plugins_.FindByExtension(name, [forSave](ImageDecoder* d) { return !forSave || d->CanSave(); });
}

ImageDecoder* ImageLoaderManager::FindByType(int32_t typeId)
{
    return plugins_.FindByType(typeId);
}

PluginAssistFunc2 ImageLoaderManager::GetAssistFunc2ByType(int32_t typeId) const
{
    return plugins_.GetAssistFunc2ByType(typeId);
}

}  // namespace pmk
