/*
 * Supplies the default SoundSource, which finds names through gFileManager and opens decoders
 * through gSoundDecoderManager, and installs it as gSoundSource; while a manager is absent, the
 * call that needs it reports failure.
 */
#include "media/SoundSource.h"

#include "framework/core/PathHelpers.h"
#include "resources/FileManager.h"
#include "resources/SllDecoderManager.h"

namespace pmk {

namespace {

// Names through the file manager, decoders through the sound decoder manager.
class ManagerSoundSource : public SoundSource {
public:
    // A positive result leaves fullPath untouched; a manager result of zero or below counts as
    // found.
    int ResolveFile(const char* name, std::string* fullPath) override {
        if (!gFileManager || !name) return 2;
        char resolved[kMaxPath] = "";
        int r = gFileManager->ResolveFile(resolved, name, nullptr);
        if (r > 0) return r;
        *fullPath = resolved;
        return 0;
    }
    SoundDecoder* OpenDecoder(const char* fullPath) override {
        if (!gSoundDecoderManager) return nullptr;
        return gSoundDecoderManager->OpenDecoder(fullPath, nullptr, true, nullptr);
    }
};

ManagerSoundSource gManagerSource;

}  // namespace

SoundSource* DefaultSoundSource() { return &gManagerSource; }

SoundSource* gSoundSource = &gManagerSource;

}  // namespace pmk
