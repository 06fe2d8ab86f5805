/*
 * Turns a movie name into what a player module is given: a resolved path for a loose file, or an
 * adapted stream plus extension code for an archived one. ResolveMovieSource picks between the two
 * by the file manager's answer. Volume conversion and publishing the sound device stand apart from
 * that path.
 */
#include "media/movie/MovieOpening.h"

#include <cmath>
#include <cstring>
#include <new>

#include "framework/core/StreamBase.h"
#include "media/SoundDevice.h"
#include "platform/text/ShiftJis.h"
#include "resources/FileManager.h"

namespace pmk {

namespace {

struct ExtensionCode {
    const char* extension;
    int32_t code;
};

constexpr ExtensionCode kExtensionCodes[] = {
    {"mpg", 0}, {"mpeg", 0}, {"mpv", 1}, {"dat", 2}, {"avi", 3},
    {"mov", 4}, {"mp4", 4},  {"wmv", 6}, {"asf", 6}, {"wma", 6},
};

}  // namespace

int32_t MovieExtensionCode(const char* name) {
    char extension[kMaxPath];
    if (!name || !GetExtensionPart(name, extension, sizeof extension)) return -1;
    for (const ExtensionCode& entry : kExtensionCodes)
        if (platform::lstrcmpiA(extension, entry.extension) == 0) return entry.code;
    return -1;
}

// A cubic curve, steep at the quiet end: 256 gives 0, 128 gives level 8.6 and so -636, and 1 gives
// -5029. Zero and below skip the curve and return -10000.
int32_t MovieVolumeAttenuation(int32_t volume) {
    if (volume <= 0) return -10000;
    if (volume > 256) volume = 256;
    const double level = 17.2 - 0.0671875 * static_cast<double>(volume);
    return -static_cast<int32_t>(std::trunc(level * level * level));
}

// Deletes the adapter itself, so the caller must not touch it afterwards.
void MovieStreamAdapter::Release() {
    stream_->Release();
    delete this;
}

uint32_t MovieStreamAdapter::Read(void* buffer, uint32_t count) { return stream_->Read(buffer, count); }

bool MovieStreamAdapter::Seek(int64_t offset) {
    // Checked before the narrowing to 32 bits, where 4294967296 would turn into 0. An offset equal
    // to the size is allowed.
    if (offset < 0 || offset > static_cast<int64_t>(stream_->GetSize())) return false;
    return stream_->Seek(static_cast<uint32_t>(offset)) == 0;
}

int64_t MovieStreamAdapter::Size() { return stream_->GetSize(); }

// Clearing the pointer makes a second call harmless.
void MovieSource::ReleaseStream() {
    if (stream) stream->Release();
    stream = nullptr;
}

int ResolveMovieSource(FileManager* files, const char* name, MovieSource* source) {
    char resolved[kMaxPath] = {};
    const int found = files->ResolveFile(resolved, name, nullptr);
    if (found > 0) return 4;
    if (found == 0) {
        std::memcpy(source->path, resolved, sizeof resolved);
        source->loose = true;
        source->extension = 0;
        return 0;
    }
    // Reached only for a negative answer, the archived case. The extension is tested before the
    // stream is opened, so this failure has nothing to release.
    const int32_t code = MovieExtensionCode(name);
    if (code < 0) return 3;
    StreamBase* stream = files->OpenFile(name, nullptr, nullptr, false);
    if (!stream) return 4;
    auto* adapter = new (std::nothrow) MovieStreamAdapter(stream);
    if (!adapter) {
        stream->Release();
        return 4;
    }
    source->stream = adapter;
    source->extension = code;
    return 0;
}

void PublishMovieSoundDevice() {
    platform::SetMovieSoundDevice(gSoundDevice ? gSoundDevice->GetDirectSound() : nullptr);
}

}  // namespace pmk
