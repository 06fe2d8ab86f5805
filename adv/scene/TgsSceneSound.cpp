// Sound effects on channels 8-11, the voice channel 6, and the waits for
// sounds and music.
#include <cstdio>
#include <cstring>

#include "adv/scene/TgsScene.h"
#include "media/SoundFadeTasks.h"
#include "media/SoundManager.h"

namespace pmk {

namespace {

// Channel numbers also index loopMarkers_, which this code touches just for channels below 12, so
// the effect range 8 to 11 ends exactly at that bound.
constexpr int kFirstSeChannel = 8;
constexpr int kSeChannels = 4;
constexpr int kVoiceChannel = 6;

// A negative number names channel -n itself; any other the effect channel n + 8.
int ChannelOf(int32_t number) { return number < 0 ? -number : number + kFirstSeChannel; }

}  // namespace

// Returns the channel, or -1 when the number is 4 or more or the load fails. Here a negative
// number means "the next effect channel in turn", unlike in ChannelOf, where it names a channel.
// Number 2 gives channel 10. With a null name the channel is chosen but nothing is loaded, which
// FadeInSe and the muted path of PlaySe rely on.
int TgsScene::PickSeChannel(const char* name, int32_t number, bool streamed) {
    int channel = 0;
    if (number >= 0) {
        // Only the four effect channels are the scenario's to name.
        if (number >= kSeChannels) return -1;
        channel = kFirstSeChannel + number;
    } else {
        channel = kFirstSeChannel + seRotor_;
        // Runs 0, 1, 2, 3 and back to 0, and moves on before the load, so a failed load still uses
        // up its turn.
        seRotor_ = (seRotor_ + 1) % kSeChannels;
    }
    if (name != nullptr) {
        if (deps_.sound == nullptr || deps_.sound->LoadChannel(channel, name, 0, streamed) != 0) return -1;
    }
    return channel;
}

// Returns 0 when done and 1 when no channel could be picked or loaded.
int TgsScene::PlaySe(const char* name, int32_t number, bool streamed, bool loop) {
    int channel = 0;
    if (settings.soundKind1Enabled) {
        channel = PickSeChannel(name, number, streamed);
        if (channel < 0) return 1;
        deps_.sound->PlayChannel(channel, loop);
    } else {
        // The rotor still advances with effects off, so later automatic picks land on the same
        // channels as they would with effects on.
        channel = PickSeChannel(nullptr, number, false);
        if (channel < 0) return 1;
        // A muted one-shot ends here and leaves the channel's loop marker as it was.
        if (!loop) return 0;
    }
    if (channel < 12) loopMarkers_[static_cast<size_t>(channel)] = loop ? 1 : 0;
    // Remembered even while effects are off, so a loaded game restarts it.
    if (loop) RememberLoop(channel, name, streamed);
    return 0;
}

// Number 2 stops channel 10 and number -6 stops channel 6. The marker is cleared even without a
// sound manager; in that case the result is 1.
int TgsScene::StopSe(int32_t number) {
    const int channel = ChannelOf(number);
    if (channel < 12) loopMarkers_[static_cast<size_t>(channel)] = 0;
    return deps_.sound != nullptr ? deps_.sound->StopChannel(channel) : 1;
}

// Unloads the channels rather than just stopping them, and resets the rotor so that the next
// automatic pick is channel 8 again.
void TgsScene::StopAllSe() {
    for (int c = kFirstSeChannel; c < kFirstSeChannel + kSeChannels; ++c) {
        if (deps_.sound != nullptr) deps_.sound->UnloadChannel(c);
        loopMarkers_[static_cast<size_t>(c)] = 0;
    }
    seRotor_ = 0;
}

// The marker is what WaitSeEnd checks to recognise a loop. Name and streaming flag are kept for
// the effect channels alone, with a null name stored as an empty string.
void TgsScene::RememberLoop(int channel, const char* name, bool streamed) {
    if (channel < 12) loopMarkers_[static_cast<size_t>(channel)] = 1;
    if (channel >= kFirstSeChannel && channel < kFirstSeChannel + kSeChannels) {
        soundNames_[static_cast<size_t>(channel)] = name != nullptr ? name : "";
        soundStreamed_[static_cast<size_t>(channel)] = streamed ? 1 : 0;
    }
}

int TgsScene::FadeInSe(const char* name, int32_t time, int32_t number, bool streamed) {
    // No name is passed, so nothing is loaded here: the fade task receives the name and the
    // streaming flag itself.
    const int channel = PickSeChannel(nullptr, number, false);
    if (channel < 0) return 1;
    if (settings.soundKind1Enabled) {
        auto* task = new ChannelFadeInTask(static_cast<uint32_t>(time == 0 ? 1000 : time));
        // The task is deleted here just when Start fails. That return also comes before
        // RememberLoop, so a failed fade leaves no loop on record.
        if (task->Start(deps_.mainTasks, deps_.sound, name, channel, true, streamed) != 0) {
            delete task;
            return 1;
        }
    }
    // A faded-in sound always loops.
    RememberLoop(channel, name, streamed);
    return 0;
}

// The marker goes first, so a WaitSeEnd during the fade waits for the sound to end instead of
// cutting it off as a loop. A time of 0 means 1000, as in FadeInSe.
int TgsScene::FadeOutSe(int32_t time, int32_t number) {
    const int channel = ChannelOf(number);
    if (channel < 12) loopMarkers_[static_cast<size_t>(channel)] = 0;
    auto* task = new ChannelFadeOutTask(static_cast<uint32_t>(time == 0 ? 1000 : time));
    if (task->Start(deps_.mainTasks, deps_.sound, channel) != 0) {
        delete task;
        return 1;
    }
    return 0;
}

// Without a host there is nothing to ask and the answer is false. The option counts just when both
// the caller and the settings allow it.
bool TgsScene::SoundSkipRequested(bool optionSkip) {
    return deps_.host != nullptr && ((optionSkip && settings.option0_0) || deps_.host->IsFastForwardKeyDown() ||
                                     deps_.host->IsSkipRequested(1) || deps_.host->IsSkipMode());
}

// Returns 0 when the channel's fade tag is gone or there is no sound manager, 1 when skipped, and
// -1 when there is no host or the frame pass returns 0. Without stopOnSkip a skip ends the wait
// but leaves the sound alone.
int TgsScene::WaitSeFade(int32_t number, bool skippable, bool stopOnSkip, bool optionSkip) {
    const int channel = ChannelOf(number);
    if (deps_.sound == nullptr) return 0;
    // Skip requests count only after a pass: the press that ended the page before is not this wait's.
    for (bool passed = false; deps_.sound->GetChannelTag(channel) != 0; passed = true) {
        if (passed && skippable && SoundSkipRequested(optionSkip)) {
            if (stopOnSkip) deps_.sound->StopChannel(channel);
            return 1;
        }
        if (deps_.host == nullptr || deps_.host->RunFramePass() == 0) return -1;
    }
    return 0;
}

int TgsScene::WaitBgmFade(bool skippable) {
    if (deps_.sound == nullptr) return 0;
    for (bool passed = false; deps_.sound->musicFadeTag != 0; passed = true) {
        if (passed && skippable && SkipRequestForWait()) {
            // A bgmNumber of 0 means no track is wanted any more, so a skipped fade-out is
            // completed by stopping the music. With another number the music plays on.
            if (bgmNumber == 0) deps_.sound->StopBgm();
            return 1;
        }
        if (deps_.host == nullptr || deps_.host->RunFramePass() == 0) return -1;
    }
    return 0;
}

int TgsScene::WaitSeEnd(int32_t number, bool skippable, bool optionSkip) {
    const int channel = ChannelOf(number);
    if (deps_.sound == nullptr) return 0;
    // A looping sound would not end by itself, so it is stopped at once and reported as 2.
    // Clearing the marker keeps a second wait from reporting the same loop again.
    if (channel < 12 && loopMarkers_[static_cast<size_t>(channel)] != 0) {
        deps_.sound->StopChannel(channel);
        loopMarkers_[static_cast<size_t>(channel)] = 0;
        return 2;
    }
    for (bool passed = false; deps_.sound->IsChannelPlaying(channel); passed = true) {
        if (passed && skippable && SoundSkipRequested(optionSkip)) {
            deps_.sound->StopChannel(channel);
            return 1;
        }
        if (deps_.host == nullptr || deps_.host->RunFramePass() == 0) return -1;
    }
    return 0;
}

int TgsScene::WaitBgmEnd(bool skippable) {
    if (deps_.sound == nullptr) return 0;
    int result = 0;
    // Looping music is not waited for; it goes straight to the stop below with result 2.
    if (deps_.sound->CurrentBgm().loop) {
        result = 2;
    } else {
        for (bool passed = false; deps_.sound->CountPlayingBgm() != 0; passed = true) {
            if (passed && skippable && SkipRequestForWait()) {
                result = 1;
                break;
            }
            // This return leaves bgmNumber and the music untouched, unlike the end, skip and loop
            // cases.
            if (deps_.host == nullptr || deps_.host->RunFramePass() == 0) return -1;
        }
    }
    // Through the scripts' player, which stops the music and forgets its number,
    // so that the same track can be asked for again.
    bgmNumber = 0;
    if (deps_.host != nullptr) deps_.host->PlayBgmTrack(0, 0, true);
    return result;
}

int TgsScene::PlayVoiceCommand(const char* name, bool loop) {
    if (!settings.voiceEnabled) return 1;
    if (deps_.sound == nullptr) return 3;
    // Of the results, -2 becomes 2 and -3 or lower becomes 3; the rest go on to start the channel.
    const int r = deps_.sound->PlayVoice(kVoiceChannel, name, 0, nullptr);
    if (r == -2) return 2;
    if (r <= -3) return 3;
    deps_.sound->PlayChannel(kVoiceChannel, loop);
    loopMarkers_[kVoiceChannel] = 0;
    return 0;
}

}  // namespace pmk
