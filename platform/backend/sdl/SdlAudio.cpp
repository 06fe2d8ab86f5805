/*
 * Connects the mixer to SDL's sound output. The constructor starts the subsystem, Open starts
 * playback, and from then on SDL's thread calls MixCallback until Close. The mixer must outlive
 * the open device, which holds a pointer to it.
 */
#include "platform/backend/sdl/SdlAudio.h"

#include <cstdio>

namespace platform::sdl {
namespace {

void MixCallback(void* mixer, Uint8* stream, int bytes) {
    // A stereo frame of 16-bit samples takes 4 bytes, so 4096 bytes ask for 1024 frames.
    static_cast<SoftwareMixer*>(mixer)->Mix(reinterpret_cast<int16_t*>(stream), uint32_t(bytes) / 4);
}

}  // namespace

SdlAudio::SdlAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        ready_ = true;
    } else {
        std::fprintf(stderr, "pellmark: no sound output (%s); running silent\n", SDL_GetError());
    }
}

void SdlAudio::Release() {
    // The device goes before its subsystem.
    Close();
    if (ready_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ready_ = false;
}

bool SdlAudio::Open(SoftwareMixer& mixer) {
    if (!ready_) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    // A second Open keeps the running device and its first mixer.
    if (device_) return true;
    SDL_AudioSpec want{};
    want.freq = int(mixer.OutputRate());
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;  // about 23 ms at 44.1 kHz
    want.callback = &MixCallback;
    want.userdata = &mixer;
    SDL_AudioSpec have{};
    // The final 0 allows no format changes: SDL converts if the hardware differs.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!device_) {
        std::fprintf(stderr, "pellmark: sound output cannot be opened (%s); running silent\n", SDL_GetError());
        return false;
    }
    // SDL opens devices paused.
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlAudio::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!device_) return;
    SDL_CloseAudioDevice(device_);
    device_ = 0;
}

}  // namespace platform::sdl
