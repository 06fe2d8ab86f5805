/*
 * Timed volume changes for the music and the sound channels: plain fades, fade-in, fade-out, the
 * music cross-fade and ducking under a channel's sound. Start ends competing fades, records the
 * levels and adds the task to the list; Update derives the level from the elapsed time; Finish
 * sets the final state, whether the ramp ran out or was killed. FinishOnce lets that happen once,
 * and not at all while manager_ is null, so a Start that fails early leaves nothing to undo. Music
 * fades drive the first volume of SetBgmVolume and ducking the second, so the two can overlap.
 */
#include "media/SoundFadeTasks.h"

#include <algorithm>

#include "framework/core/TimerTaskList.h"
#include "media/SoundManager.h"

namespace pmk {

// The clock starts at the first run, not at Start, so the first call returns 0 and time spent
// waiting in the list doesn't shorten the fade. The unsigned difference survives a wrap of the
// tick counter.
uint32_t SoundFadeTask::Elapsed(uint32_t now) {
    if (done_ == 0) {
        done_ = 1;
        start_ = now;
    }
    return now - start_;
}

int SoundFadeTask::Done() {
    Finish();
    return 1;
}

// done_ is 0 before the first run, 1 while running and 2 once finished. A task that ended through
// Done can thus be finished again by the list without effect.
bool SoundFadeTask::FinishOnce() {
    if (done_ == 2 || !manager_) return false;
    done_ = 2;
    return true;
}

namespace {

// Scales a span by elapsed / duration in 64 bits (no overflow, truncating).
int Part(int span, uint32_t elapsed, uint32_t duration) {
    // The duration must not be zero. The span may be negative: -50 at 250 of 1000 ms gives -12.
    return int(int64_t(span) * int64_t(elapsed) / int64_t(duration));
}

// Starts call this before they read the player's volume, because a fade being ended still sets its
// final level and tag. Ducking has its own type and keeps running.
void KillMusicFades(TimerTaskList* list) {
    list->KillByType(kTypeMusicFade);
    list->KillByType(kTypeMusicCrossFade);
}

// Leaves the channel's fade slot when this task is the one in it.
void LeaveChannel(SoundManager* m, int index, TaskBase* task) {
    SoundChannel* c = m->GetChannel(index);
    if (c && c->fadeTask == task) c->fadeTask = nullptr;
    task->DetachOwnerLink();
}

// A fade's end that leaves the channel playing: its volume, no tag, no fade.
void SettleChannel(SoundManager* m, int index, int volume, TaskBase* task) {
    m->SetChannelVolume(index, volume, -1);
    m->SetChannelTag(index, 0);
    LeaveChannel(m, index, task);
}

void EnterChannel(SoundManager* m, int index, TaskBase* task, uint8_t tag) {
    // The channel must exist; callers have checked it. They also call this only after the task was
    // added, so a failed start never occupies the slot.
    SoundChannel* c = m->GetChannel(index);
    c->fadeTask = task;
    task->SetOwnerSlot(&c->fadeTask);
    c->fadeTag = tag;
}

}  // namespace

// ---- music volume fade ----

BgmVolumeFadeTask::BgmVolumeFadeTask(int target, uint32_t durationMs)
    : target_(std::clamp(target, 0, 100)), duration_(durationMs) {}

int BgmVolumeFadeTask::Start(TimerTaskList* list, SoundManager* manager, BgmPlayer* player) {
    if (!list || !manager || !player) return 1;
    KillMusicFades(list);
    manager_ = manager;
    player_ = player;
    startVolume_ = player->volume;
    // Negative when the fade goes up: from 30 to 80 it is -50, and halfway 30 - (-25) gives 55.
    difference_ = startVolume_ - target_;
    manager->musicFadeTag = 1;
    return list->Add(this, 0, 0, 0) == 0 ? 0 : 2;
}

int BgmVolumeFadeTask::Update(uint32_t now) {
    return Ramp(
        now, duration_, [this] { return player_->IsPlaying(nullptr, nullptr); },
        [this](uint32_t t) { manager_->SetBgmVolume(startVolume_ - Part(difference_, t, duration_), -1, true); });
}

void BgmVolumeFadeTask::Finish() {
    if (!FinishOnce()) return;
    // Sets the exact target, whatever level the last tick or an early end left.
    manager_->SetBgmVolume(target_, -1, true);
    manager_->musicFadeTag = 0;
}

// ---- music fade-in ----

int BgmFadeInTask::Start(TimerTaskList* list, SoundManager* manager, BgmPlayer* player, const char* main,
                         const char* intro, bool loop) {
    if (!list || !manager || !player || !main) return 1;
    KillMusicFades(list);
    manager_ = manager;
    player_ = player;
    // The level is noted before the player is silenced, and silenced before the piece starts, so
    // no loud first moment is heard.
    target_ = player->volume;
    manager->SetBgmVolume(0, -1, true);
    int r = manager->PlayBgm(main, intro, loop);
    if (r != 0) {
        manager->SetBgmVolume(target_, -1, true);
        // Turns Finish into a no-op, since the volume has just been put back. Results -1 and -2 of
        // PlayBgm are passed on; other failures become 2.
        manager_ = nullptr;
        return r == -1 || r == -2 ? r : 2;
    }
    manager->musicFadeTag = 2;
    return list->Add(this, 0, 0, 0) == 0 ? 0 : 3;
}

int BgmFadeInTask::Update(uint32_t now) {
    return Ramp(
        now, duration_, [this] { return player_->IsPlaying(nullptr, nullptr); },
        [this](uint32_t t) { manager_->SetBgmVolume(Part(target_, t, duration_), -1, true); });
}

void BgmFadeInTask::Finish() {
    if (!FinishOnce()) return;
    manager_->SetBgmVolume(target_, -1, true);
    manager_->musicFadeTag = 0;
}

// ---- music fade-out ----

int BgmFadeOutTask::Start(TimerTaskList* list, SoundManager* manager, BgmPlayer* player) {
    if (!list || !manager || !player) return 1;
    KillMusicFades(list);
    // With nothing audible there is no ramp: the music is stopped at once and the volume stays as
    // it was.
    if (!player->IsPlaying(nullptr, nullptr)) {
        manager->StopBgm();
        return -1;
    }
    manager_ = manager;
    player_ = player;
    startVolume_ = player->volume;
    manager->musicFadeTag = 3;
    return list->Add(this, 0, 0, 0) == 0 ? 0 : 2;
}

int BgmFadeOutTask::Update(uint32_t now) {
    return Ramp(
        now, duration_, [this] { return player_->IsPlaying(nullptr, nullptr); },
        [this](uint32_t t) { manager_->SetBgmVolume(startVolume_ - Part(startVolume_, t, duration_), -1, true); });
}

void BgmFadeOutTask::Finish() {
    if (!FinishOnce()) return;
    // Stopped before the volume goes back up, or the faded piece would be heard again at full
    // level.
    manager_->StopBgm();
    manager_->SetBgmVolume(startVolume_, -1, true);  // the next piece starts at the old level
    manager_->musicFadeTag = 0;
}

// ---- cross-fade ----

BgmCrossFadeTask::BgmCrossFadeTask(uint32_t durationMs, uint32_t overlapMs)
    : duration_(durationMs),
      overlap_(std::min(overlapMs, durationMs)),
      delay_(durationMs - overlap_),
      total_(delay_ + durationMs) {}

// Prepares the new piece in the second player while the old one goes on. SwapBgmPlayers chooses
// which player CurrentBgm and SetBgmVolume address, so each swap here needs its counterpart; the
// old piece stays current until Finish, except when output or music is off.
int BgmCrossFadeTask::Start(TimerTaskList* list, SoundManager* manager, const char* main, const char* intro, bool loop,
                            int newVolume) {
    if (!list || !manager || !main) return 1;
    KillMusicFades(list);
    LockGuard guard(manager->Lock());
    BgmPlayer& old = manager->CurrentBgm();
    if (manager->SameBgm(old, main, intro) && old.IsPlaying(nullptr, nullptr)) return -1;
    // A negative volume means the new piece takes over the old one's level.
    newTarget_ = newVolume < 0 ? old.volume : std::min(newVolume, 100);
    oldVolume_ = old.volume;
    watched_ = &old;
    manager->SwapBgmPlayers();
    BgmPlayer& next = manager->CurrentBgm();
    manager->SetBgmVolume(0, -1, true);
    next.pauseDepth = 0;
    next.mainName.reset();
    next.introName.reset();
    const bool enabled = manager->OutputEnabled() && manager->MusicEnabled();
    if (enabled && manager->OpenBgm(next, main, intro) > 0) {
        // The old piece becomes current again and plays on; manager_ is still null, so Finish will
        // do nothing.
        manager->SwapBgmPlayers();
        return 2;
    }
    if (intro && *intro) next.introName = intro;
    next.mainName = main;
    next.loop = loop;
    next.SetPan(manager->MusicPan());
    if (!enabled) {
        // With output or music off nothing is opened or faded. The new piece's names, loop flag
        // and volume are just recorded in the player that is now current.
        manager->SetBgmVolume(newTarget_, -1, true);
        return -2;
    }
    manager->SwapBgmPlayers();
    manager_ = manager;
    if (list->Add(this, 0, 0, 0) != 0) return 3;
    manager->musicFadeTag = 4;
    return 0;
}

// With a duration of 2000 ms and an overlap of 500, delay_ is 1500 and total_ 3500: the old piece
// falls from 0 to 2000, the new one starts at 1500 and rises until 3500. Between ticks the old
// player is the current one, so work on the new one is wrapped in a pair of swaps.
int BgmCrossFadeTask::Update(uint32_t now) {
    uint32_t t = Elapsed(now);
    SoundManager& m = *manager_;
    if (!newStarted_) {
        if (t >= delay_) {
            m.SwapBgmPlayers();
            BgmPlayer& next = m.CurrentBgm();
            next.loop ? next.PlayLoop() : next.Play();
            newStarted_ = true;
            // From here on the new piece decides whether the fade goes on; the old one may end
            // without stopping it.
            watched_ = &next;
            m.SwapBgmPlayers();
        }
    } else if (t - delay_ < duration_) {
        // t is at least delay_ once the new piece has started, so the unsigned difference can't
        // wrap.
        m.SwapBgmPlayers();
        m.SetBgmVolume(Part(newTarget_, t - delay_, duration_), -1, true);
        m.SwapBgmPlayers();
    }
    if (watched_->IsPlaying(nullptr, nullptr) && t < total_) {
        if (oldFading_) {
            // With full overlap total_ equals duration_, so the old piece is stopped by Finish and
            // the closing branch is not reached.
            if (t < duration_) {
                m.SetBgmVolume(oldVolume_ - Part(oldVolume_, t, duration_), -1, true);
            } else {
                // The old piece is silent: close it, but keep this task running.
                BgmPlayer& old = m.CurrentBgm();
                {
                    LockGuard guard(m.Lock());
                    old.Close();
                    old.mainName.reset();
                    old.introName.reset();
                    old.pauseDepth = 0;
                }
                old.volume = oldVolume_;
                oldFading_ = false;
            }
        }
        return 0;
    }
    return Done();
}

void BgmCrossFadeTask::Finish() {
    if (!FinishOnce()) return;
    // The old player is still current here, so it is stopped and given its level back first. The
    // swap then makes the new piece current, and the last volume call applies to that one.
    manager_->StopBgm();
    manager_->SetBgmVolume(oldVolume_, -1, true);
    manager_->SwapBgmPlayers();
    manager_->SetBgmVolume(newTarget_, -1, true);
    manager_->musicFadeTag = 0;
}

// ---- ducking ----

int BgmDuckAction::Start(TimerTaskList* list, SoundManager* manager, int channel, double ratio) {
    // Written as a negated comparison so that NaN is refused along with ratios of 1 and above.
    if (!list || !manager || !(ratio < 1.0)) return 1;
    if (!manager->IsChannelPlaying(channel)) return -1;
    if (manager->CountPlayingBgm() == 0) return -2;
    manager_ = manager;
    channel_ = channel;
    auto* running = static_cast<BgmDuckAction*>(list->FindByType(kTypeMusicDucking));
    // A running duck hands on its undimmed level. Reading the present one would lower it further
    // each time: with 80 held at 40, a ratio of 0.5 must give 40 again, not 20.
    base_ = running ? running->base_ : manager->MusicVolume();
    target_ = ratio < 0 ? base_ / 2 : int(base_ * ratio);
    if (running && (running->step_ == 2 || running->step_ == 3)) {
        step_ = 2;  // already held low: no second dip
    } else {
        step_ = 0;
        // May lie partway through the running task's ramp; starting from there avoids a jump.
        startLevel_ = manager->MusicVolume();
        difference_ = startLevel_ - target_;
    }
    if (running) {
        running->finished_ = true;  // its finish must not restore the level
        list->Kill(running);
    }
    if (list->Add(this, 0, 0, 0) != 0) {
        // The replaced task did not restore the level, so this one does it before giving up.
        Finish();
        return 2;
    }
    return 0;
}

// Steps: 0 takes the start tick, 1 lowers the music over 500 ms, 2 holds it while the channel
// plays, 3 waits more than a second after the channel fell silent, 4 raises it again over 1000 ms.
// If no music is playing any more, the task ends from whatever step it is in.
int BgmDuckAction::Update(uint32_t now) {
    if (done_ == 0) done_ = 1;
    SoundManager& m = *manager_;
    if (m.CountPlayingBgm() == 0) return Done();
    switch (step_) {
    case 0:
        mark_ = now;
        step_ = 1;
        break;
    case 1: {
        uint32_t t = now - mark_;
        if (t < 500) {
            m.SetBgmVolume(-1, startLevel_ - Part(difference_, t, 500), false);
        } else {
            m.SetBgmVolume(-1, target_, false);
            step_ = 2;
        }
        break;
    }
    case 2:
        if (!m.IsChannelPlaying(channel_)) {
            mark_ = now;
            step_ = 3;
        }
        break;
    case 3:
        if (now - mark_ > 1000) {
            mark_ = now;
            // Now the way back up, positive: from 40 to 80, 250 ms into the rise gives 50.
            difference_ = base_ - target_;
            step_ = 4;
        }
        break;
    default: {
        uint32_t t = now - mark_;
        if (t >= 1000) return Done();
        m.SetBgmVolume(-1, target_ + Part(difference_, t, 1000), false);
        break;
    }
    }
    return 0;
}

void BgmDuckAction::Finish() {
    if (!FinishOnce()) return;
    // Set by a successor that took over the level; restoring base_ here would break its dip.
    if (finished_) return;
    finished_ = true;
    manager_->SetBgmVolume(-1, base_, false);
}

// ---- channel fades ----

ChannelVolumeFadeTask::ChannelVolumeFadeTask(int target, uint32_t durationMs)
    : target_(std::clamp(target, 0, 100)), duration_(durationMs) {}

int ChannelVolumeFadeTask::Start(TimerTaskList* list, SoundManager* manager, int channel) {
    if (!list || !manager) return 1;
    // Ending the previous fade settles the channel's volume, so it has to happen before volume100
    // is read below.
    manager->KillChannelFade(channel);
    SoundChannel* c = manager->GetChannel(channel);
    if (!c || !c->active) return 2;
    manager_ = manager;
    channel_ = channel;
    buffer_ = c->active;
    startVolume_ = c->volume100;
    difference_ = startVolume_ - target_;
    if (list->Add(this, 0, 0, 0) != 0) return 3;
    EnterChannel(manager, channel, this, 1);
    return 0;
}

int ChannelVolumeFadeTask::Update(uint32_t now) {
    return Ramp(
        now, duration_, [this] { return buffer_->IsPlaying(nullptr, nullptr); },
        [this](uint32_t t) {
            manager_->SetChannelVolume(channel_, startVolume_ - Part(difference_, t, duration_), -1);
        });
}

void ChannelVolumeFadeTask::Finish() {
    if (!FinishOnce()) return;
    SettleChannel(manager_, channel_, target_, this);
}

int ChannelFadeInTask::Start(TimerTaskList* list, SoundManager* manager, const char* name, int channel, bool loop,
                             bool streamed) {
    if (!list || !manager) return 1;
    manager->KillChannelFade(channel);
    // Without a name the sound already in the channel is faded in.
    if (name && manager->LoadChannel(channel, name, 0, streamed) != 0) return 2;
    SoundChannel* c = manager->GetChannel(channel);
    if (!c || !c->active) return 3;
    // Read after loading and before silencing, as this is the level the ramp must reach.
    target_ = c->volume100;
    manager->SetChannelVolume(channel, 0, -1);
    int r = manager->PlayChannel(channel, loop);
    if (r != 0) {
        manager->SetChannelVolume(channel, target_, -1);
        return r < 0 ? -1 : 4;
    }
    manager_ = manager;
    channel_ = channel;
    buffer_ = c->active;
    if (list->Add(this, 0, 0, 0) != 0) {
        // The sound is already playing, so it goes straight to its normal level instead of staying
        // silent.
        manager->SetChannelVolume(channel, target_, -1);
        manager_ = nullptr;
        return 5;
    }
    EnterChannel(manager, channel, this, 2);
    return 0;
}

int ChannelFadeInTask::Update(uint32_t now) {
    return Ramp(
        now, duration_, [this] { return buffer_->IsPlaying(nullptr, nullptr); },
        [this](uint32_t t) { manager_->SetChannelVolume(channel_, Part(target_, t, duration_), -1); });
}

void ChannelFadeInTask::Finish() {
    if (!FinishOnce()) return;
    SettleChannel(manager_, channel_, target_, this);
}

int ChannelFadeOutTask::Start(TimerTaskList* list, SoundManager* manager, int channel) {
    if (!list || !manager) return 1;
    manager->KillChannelFade(channel);
    SoundChannel* c = manager->GetChannel(channel);
    if (!c || !c->active) return 2;
    // A channel that isn't sounding is stopped without a ramp and keeps its volume.
    if (!c->active->IsPlaying(nullptr, nullptr)) {
        manager->StopChannel(channel);
        return -1;
    }
    manager_ = manager;
    channel_ = channel;
    buffer_ = c->active;
    startVolume_ = c->volume100;
    if (list->Add(this, 0, 0, 0) != 0) {
        manager_ = nullptr;
        return 3;
    }
    EnterChannel(manager, channel, this, 3);
    return 0;
}

int ChannelFadeOutTask::Update(uint32_t now) {
    return Ramp(
        now, duration_, [this] { return buffer_->IsPlaying(nullptr, nullptr); },
        [this](uint32_t t) {
            manager_->SetChannelVolume(channel_, startVolume_ - Part(startVolume_, t, duration_), -1);
        });
}

void ChannelFadeOutTask::Finish() {
    if (!FinishOnce()) return;
    // The slot is emptied first, so StopChannel doesn't find this task in it. The old volume
    // returns only after the stop, when it can no longer be heard.
    LeaveChannel(manager_, channel_, this);
    manager_->StopChannel(channel_);
    manager_->SetChannelVolume(channel_, startVolume_, -1);  // the next sound plays at the old level
    manager_->SetChannelTag(channel_, 0);
}

}  // namespace pmk
