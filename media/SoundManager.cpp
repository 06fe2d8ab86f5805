/*
 * Runs background music on the current one of its players and other sounds on an indexed list of
 * channels, each with a streaming and a whole buffer of which at most one is active. A level is
 * worked out from a 0 to 100 volume, a 0 to 256 volume and the 0 to 256 master, then pushed to the
 * buffer. Output, music and kind switches can silence a sound while its name and loop state are
 * kept, so that switching back on restarts it. Fades and ducking are tasks in outside lists that
 * point back here, so starting, stopping or freeing a sound kills its task as well. The save block
 * stores the music and the channels, and loading replays them through the same public calls.
 */
#include "media/SoundManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

#include "framework/core/ByteReader.h"
#include "framework/core/PathHelpers.h"
#include "framework/core/TimerTaskList.h"
#include "media/SoundFadeTasks.h"
#include "media/VoiceInfoTable.h"
#include "platform/text/ShiftJis.h"

namespace pmk {

SoundManager::SoundManager() = default;

// Tasks keep raw pointers to this manager and its players, so they must be gone before the members
// are. FreeChannels takes care of the ducking and the channel fades.
SoundManager::~SoundManager() {
    KillMusicFades();
    FreeChannels();
}

void SoundManager::KillMusicFades() {
    if (!fadeList_) return;
    fadeList_->KillByType(kTypeMusicFade);
    fadeList_->KillByType(kTypeMusicCrossFade);
    fadeList_->KillByType(kTypeMusicFade2);  // the script layer's music tasks
}

// The list is known from the last successful StartBgmDuck. Clearing it makes a repeated call do
// nothing.
void SoundManager::KillDuck() {
    if (duckList) duckList->KillByType(kTypeMusicDucking);
    duckList = nullptr;
}

// Accepts exactly 1, 2 or 4; a combined kind such as 3 counts as disabled here.
bool SoundManager::KindEnabled(int kind) const {
    switch (kind) {
    case 1: return kind1On_;
    case 2: return kind2On_;
    case 4: return kind4On_;
    default: return false;
    }
}

// A kind that is not exactly 1, 2 or 4 has no switch of its own and takes the fallback.
// PlayChannel passes its loop argument, so a channel of kind 3 counts as enabled when looping and
// as disabled when played once.
bool SoundManager::KindFlag(int kind, bool fallback) const {
    return kind == 1 || kind == 2 || kind == 4 ? KindEnabled(kind) : fallback;
}

// A negative kind2 or kind4 makes LoadChannel use the general default for that kind. Channels
// already loaded keep their level.
void SoundManager::SetDefaultVolumes(int general, int kind2, int kind4) {
    defaultVolume_ = general;
    defaultKind2_ = kind2;
    defaultKind4_ = kind4;
}

// ---- global controls ----

void SoundManager::SetOutputEnabled(bool enabled, bool keepOneShots) {
    if (outputOn_ == enabled) return;
    outputOn_ = enabled;
    // The flags are passed back unchanged, so without forced these calls would return early and
    // the new output state would reach no player or channel.
    SetBgmEnabled(musicOn_, true);
    SetKindEnabled(kind1On_, 1, keepOneShots, true);
    SetKindEnabled(kind2On_, 2, keepOneShots, true);
    SetKindEnabled(kind4On_, 4, keepOneShots, true);
}

void SoundManager::SetMasterVolume(int volume, bool sustainedOnly) {
    master_ = std::clamp(volume, 0, 256);
    SetBgmVolume(-1, musicVolume_, true);
    for (SoundChannel* c : channels_) {
        // With sustainedOnly, a channel is updated when its kind has bit 1 and it loops or is
        // streamed. The others go on at their old level until their volume is next applied.
        if (sustainedOnly && !((c->kind & 1) && (c->state == 2 || c->active == &c->streaming))) continue;
        ApplyChannelVolume(*c);
    }
}

int SoundManager::SetKind4Scale(int scale) {
    scale4_ = std::clamp(scale, 0, 256);
    for (SoundChannel* c : channels_) {
        if (c->kind & 4) ApplyChannelVolume(*c);
    }
    return ChannelCount();
}

// Sets the 0 to 256 volume of the channels whose kind shares a bit with the mask; the 0 to 100
// volume stays. With sustainedOnly, channels that neither loop nor stream are passed over.
void SoundManager::SetKindVolume(int volume, bool sustainedOnly, int kindMask) {
    for (int i = 0; i < ChannelCount(); ++i) {
        SoundChannel* c = channels_[i];
        if (!(c->kind & kindMask)) continue;
        if (sustainedOnly && !(c->state == 2 || c->active == &c->streaming)) continue;
        SetChannelVolume(i, -1, volume);
    }
}

// The player is given the piece to start with first, so an intro goes before the main name. An
// empty intro counts as none.
int SoundManager::OpenBgm(BgmPlayer& player, const char* main, const char* intro) {
    return intro && *intro ? player.Open(intro, main) : player.Open(main, nullptr);
}

int SoundManager::SetBgmEnabled(bool enabled, bool forced) {
    if (musicOn_ == enabled && !forced) return 0;
    LockGuard guard(lock_);
    musicOn_ = enabled;
    if (outputOn_ && musicOn_) {
        BgmPlayer& p = *current_;
        // A piece that is playing or paused is left alone, and with no remembered name there is
        // nothing to restart.
        if (p.IsPlaying(nullptr, nullptr) || p.pauseDepth != 0 || !p.mainName) return 0;
        int r = OpenBgm(p, p.mainName->c_str(), p.introName ? p.introName->c_str() : nullptr);
        if (r != 0) return r;
        p.SetPan(musicPan_);
        SetBgmVolume(-1, -1, false);
        p.loop ? p.PlayLoop() : p.Play();
    } else {
        // Stops every player, not just the current one. The names stay, which lets a later enable
        // reopen the piece from them.
        for (BgmPlayer& p : players_) {
            if (p.IsPlaying(nullptr, nullptr)) p.Stop();
        }
    }
    return 0;
}

// Stores the flag for each kind in the mask, then brings the matching channels in line with it.
// With forced, the second half runs even if no flag changed, which is needed when only the output
// switch did.
void SoundManager::SetKindEnabled(bool enabled, int kindMask, bool keepOneShots, bool forced) {
    bool changed = false;
    for (int bit : {1, 2, 4}) {
        if (!(kindMask & bit)) continue;
        bool& flag = bit == 1 ? kind1On_ : bit == 2 ? kind2On_ : kind4On_;
        if (flag != enabled) {
            flag = enabled;
            changed = true;
        }
    }
    if (!changed && !forced) return;
    LockGuard guard(lock_);
    const bool effective = enabled && outputOn_;
    for (int i = 0; i < ChannelCount(); ++i) {
        SoundChannel* c = channels_[i];
        if (!(c->kind & kindMask)) continue;
        // A looping channel is stopped on its buffer and not through StopChannel, which would
        // reset state to 0. State 2 survives the silence and tells the next enable to start the
        // loop again.
        if (c->state == 2 && c->active) {
            if (effective) {
                c->active->PlayLoop();
            } else {
                c->active->Stop();
            }
        } else if (!effective && !keepOneShots) {
            // One-shots are not resumed later, so they are ended for good unless the caller wants
            // them to play out.
            StopChannel(i);
        }
    }
}

// ---- music ----

bool SoundManager::SameBgm(const BgmPlayer& p, const char* main, const char* intro) const {
    if (!p.mainName || platform::lstrcmpiA(p.mainName->c_str(), main) != 0) return false;
    // A null intro matches whatever intro the piece has; one that is given must match too.
    if (!intro) return true;
    return p.introName && platform::lstrcmpiA(p.introName->c_str(), intro) == 0;
}

// Returns 0 when started, 1 for a null main, -1 if the same piece is already playing, -2 if music
// is off, or the player's positive open error. Running fades are killed in each of these cases.
int SoundManager::PlayBgm(const char* main, const char* intro, bool loop) {
    KillMusicFades();
    LockGuard guard(lock_);
    if (!main) return 1;
    BgmPlayer& p = *current_;
    p.pauseDepth = 0;
    if (SameBgm(p, main, intro) && p.IsPlaying(nullptr, nullptr)) return -1;
    const bool enabled = outputOn_ && musicOn_;
    // The names are dropped before opening, so after a failure SetBgmEnabled finds no piece to
    // restart. main and intro are read again below and must not point into these strings.
    p.mainName.reset();
    p.introName.reset();
    if (intro && *intro) {
        if (enabled) {
            int r = p.Open(intro, main);
            if (r > 0) return r;
        }
        p.introName = intro;
    } else if (enabled) {
        int r = p.Open(main, nullptr);
        if (r > 0) return r;
    }
    p.mainName = main;
    p.loop = loop;
    // With music off the names and the loop flag are already stored, so SetBgmEnabled can start
    // the piece later.
    if (!enabled) return -2;
    p.SetPan(musicPan_);
    // Two negative volumes change nothing stored; the call just pushes the current level to the
    // newly opened player.
    SetBgmVolume(-1, -1, false);
    loop ? p.PlayLoop() : p.Play();
    return 0;
}

// Acts on the current player alone. Forgetting the names keeps SetBgmEnabled from bringing the
// piece back.
void SoundManager::StopBgm() {
    KillMusicFades();
    LockGuard guard(lock_);
    current_->Close();
    current_->mainName.reset();
    current_->introName.reset();
    current_->pauseDepth = 0;
}

// Calls are counted and must be paired with ResumeBgm: while the depth is not 0, SetBgmEnabled
// will not restart the piece. PlayBgm and StopBgm set it back to 0.
int SoundManager::PauseBgm() {
    ++current_->pauseDepth;
    return current_->Pause();
}

int SoundManager::ResumeBgm() {
    --current_->pauseDepth;
    return current_->Resume();
}

// A negative volume keeps the stored one, and larger ones are capped at 100 and 256. cancelDucking
// takes effect only together with a volume256 of 0 or more; the duck is killed first, so the new
// level is the last one written.
void SoundManager::SetBgmVolume(int volume100, int volume256, bool cancelDucking) {
    if (volume100 >= 0) current_->volume = std::min(volume100, 100);
    if (volume256 >= 0) {
        if (cancelDucking) KillDuck();
        musicVolume_ = std::min(volume256, 256);
    }
    // With volume 80, musicVolume_ 256 and master 128: 80 * 256 / 100 = 204, then 204 * 128 >> 8 =
    // 102.
    current_->SetVolume((current_->volume * musicVolume_ / 100) * master_ >> 8);
}

void SoundManager::SetBgmPan(int32_t pan) {
    musicPan_ = pan;
    current_->SetPan(pan);
}

// Changes only which player is current; neither player is stopped or altered.
void SoundManager::SwapBgmPlayers() { current_ = &OtherBgm(); }

int SoundManager::CountPlayingBgm() {
    int n = 0;
    for (BgmPlayer& p : players_) n += p.IsPlaying(nullptr, nullptr) ? 1 : 0;
    return n;
}

// Returns null if the action cannot be allocated or started. A failed Start leaves the action
// unregistered, so it is deleted here; after a successful one the returned pointer must not be
// deleted by the caller.
BgmDuckAction* SoundManager::StartBgmDuck(TimerTaskList* list, int channel, double ratio) {
    auto* action = new (std::nothrow) BgmDuckAction();
    if (!action) return nullptr;
    if (action->Start(list, this, channel, ratio) != 0) {
        delete action;
        return nullptr;
    }
    duckList = list;
    return action;
}

// ---- channels ----

SoundChannel* SoundManager::GetChannel(int index) {
    return index >= 0 && index < ChannelCount() ? channels_[index] : nullptr;
}

void SoundManager::KillChannelFade(int index) {
    SoundChannel* c = GetChannel(index);
    if (c && c->fadeTask && fadeList_) fadeList_->Kill(c->fadeTask);
}

int SoundManager::SetChannelCount(int count) {
    if (count == ChannelCount()) return 0;
    if (count <= 0) return 1;
    // A count from a script or a save block: far more channels than any game
    // mixes would only exhaust memory, so it fails as the allocation would.
    if (count > kMaxChannels) return 2;
    // The new list is built aside with its full size reserved, so the assign and push_back calls
    // below need no further memory.
    std::vector<SoundChannel*> next;
    try {
        next.reserve(size_t(count));
    } catch (...) {
        return 2;
    }
    if (!channels_.empty()) {
        KillDuck();
        // Channels below the new count keep their sound and settings. Going from 8 to 5 keeps 0 to
        // 4 and deletes 5 to 7.
        size_t keep = std::min(size_t(count), channels_.size());
        next.assign(channels_.begin(), channels_.begin() + keep);
        for (size_t i = keep; i < channels_.size(); ++i) {
            // The fade is looked up by index in channels_, so this must come before the delete and
            // before channels_ is cleared.
            KillChannelFade(int(i));
            delete channels_[i];
        }
        channels_.clear();
    }
    while (next.size() < size_t(count)) {
        auto* c = new (std::nothrow) SoundChannel();
        if (!c) {
            for (SoundChannel* k : next) delete k;
            channels_.clear();
            return 2;
        }
        next.push_back(c);
    }
    channels_ = std::move(next);
    return 0;
}

void SoundManager::FreeChannels() {
    KillDuck();
    // Killing a fade looks its channel up, and fade tasks hold buffer pointers, so this pass is
    // completed before the first channel is deleted.
    for (int i = 0; i < ChannelCount(); ++i) KillChannelFade(i);
    for (SoundChannel* c : channels_) delete c;
    channels_.clear();
}

int SoundManager::SetChannelKind(int index, int kind) {
    SoundChannel* c = GetChannel(index);
    if (!c) return 1;
    // At least one of the bits 1, 2 and 4 must be set; combinations are accepted.
    if (!(kind & 7)) return 2;
    c->kind = uint8_t(kind);
    return 0;
}

int SoundManager::ChannelVolume(const SoundChannel& c) const {
    // With volume100 50, volume256 200 and master 256 this gives 100. On a kind 4 channel with
    // scale4_ at 128 the next line halves it to 50.
    int v = (c.volume100 * c.volume256 / 100) * master_ >> 8;
    if (c.kind == 4) v = v * scale4_ >> 8;
    return v;
}

// Both buffers get the level, so it does not matter which of them is active.
void SoundManager::ApplyChannelVolume(SoundChannel& c) {
    int v = ChannelVolume(c);
    c.streaming.SetVolume(v);
    c.whole.SetVolume(v);
}

// A negative volume leaves that part as it is, so a caller can set one of the two alone.
int SoundManager::SetChannelVolume(int index, int volume100, int volume256) {
    SoundChannel* c = GetChannel(index);
    if (!c) return 1;
    if (volume100 >= 0) c->volume100 = std::min(volume100, 100);
    if (volume256 >= 0) c->volume256 = std::min(volume256, 256);
    ApplyChannelVolume(*c);
    return 0;
}

int SoundManager::SetChannelPan(int index, int32_t pan) {
    SoundChannel* c = GetChannel(index);
    if (!c) return 1;
    // The pan is kept even with nothing loaded; LoadChannel gives it to the next buffer it opens.
    c->pan = pan;
    if (c->active) c->active->SetPan(pan);
    return 0;
}

// Replaces the channel's sound without starting it. Returns 1 for a bad index or null name and 2
// if opening fails, which leaves the channel empty. Both volumes are reset, so SetChannelVolume
// has to come after this call. The name must not point into the channel's own streamedName, which
// the unload clears.
int SoundManager::LoadChannel(int index, const char* name, int dataMode, bool streamed) {
    SoundChannel* c = GetChannel(index);
    if (!c || !name) return 1;
    UnloadChannel(index);
    int def = defaultVolume_;
    // A kind default below 0 is unset and leaves the general one in force.
    if (c->kind == 2 && defaultKind2_ >= 0) def = defaultKind2_;
    if (c->kind == 4 && defaultKind4_ >= 0) def = defaultKind4_;
    def = std::clamp(def, 0, 256);
    c->volume100 = 100;
    c->volume256 = def;
    int apply = def * master_ >> 8;
    if (c->kind == 4) apply = apply * scale4_ >> 8;
    if (streamed) {
        c->streaming.SetVolume(apply);
        if (c->streaming.Open(name, nullptr) > 0) return 2;
        // DescribeChannel tells a streamed sound by this name; a whole buffer reports its own.
        c->streamedName = name;
        c->active = &c->streaming;
    } else {
        c->whole.SetVolume(apply);
        if (c->whole.Open(name, dataMode) > 0) return 2;
        c->active = &c->whole;
    }
    c->active->SetPan(c->pan);
    return 0;
}

// Empties the channel but keeps its kind, pan, tag and volumes.
void SoundManager::UnloadChannel(int index) {
    SoundChannel* c = GetChannel(index);
    if (!c) return;
    if (c->active) c->active->Close();
    c->active = nullptr;
    c->streamedName.reset();
    KillChannelFade(index);
    c->state = 0;
}

int SoundManager::PlayChannel(int index, bool loop) {
    SoundChannel* c = GetChannel(index);
    if (!c) return 1;
    KillChannelFade(index);
    LockGuard guard(lock_);
    c->state = 0;
    // The loop flag stands in as the switch for kinds that have none.
    const bool enabled = KindFlag(c->kind, loop) && outputOn_;
    if (enabled && c->active) {
        int r = loop ? c->active->PlayLoop() : c->active->Play();
        // The player's code is shifted by one, so that its error 1 is not taken for the missing
        // channel above. State stays 0 after a failure.
        if (r != 0) return r + 1;
    }
    // State is recorded even when the kind is silenced: a loop then returns -1 here and is started
    // by SetKindEnabled once the kind is on.
    c->state = loop ? 2 : 1;
    return enabled ? 0 : -1;
}

// The sound stays loaded and can be played again. State 0 keeps SetKindEnabled from restarting it.
int SoundManager::StopChannel(int index) {
    SoundChannel* c = GetChannel(index);
    if (!c) return 1;
    KillChannelFade(index);
    if (c->active) c->active->Stop();
    c->state = 0;
    return 0;
}

bool SoundManager::IsChannelPlaying(int index) {
    SoundChannel* c = GetChannel(index);
    return c && c->active && c->active->IsPlaying(nullptr, nullptr);
}

int SoundManager::GetChannelTag(int index) {
    SoundChannel* c = GetChannel(index);
    return c ? c->fadeTag : 0;
}

void SoundManager::SetChannelTag(int index, int value) {
    if (SoundChannel* c = GetChannel(index)) c->fadeTag = uint8_t(value);
}

// ---- the save block ----

// Names go into the block with a one-byte length counting the NUL. A resolved
// path can be longer than that; under the base folder it is stored relative
// (the loader resolves relative names again), and one still too long is left out.
std::string SoundManager::SaveName(const std::string& name) const {
    std::string out = name;
    const size_t baseLength = std::strlen(gBaseDirectory);
    // Only a name strictly longer than the base folder is shortened, so the relative part is not
    // empty. The comparison ignores case.
    if (baseLength > 0 && out.size() > baseLength) {
        std::string head = out.substr(0, baseLength);
        if (platform::lstrcmpiA(head.c_str(), gBaseDirectory) == 0) out = out.substr(baseLength);
    }
    // 254 characters and the NUL make 255, the largest count one length byte can hold.
    return out.size() < 255 ? out : std::string();
}

namespace {

// source is 0 for no stored name, 1 for a streamed sound and 2 for a whole one; LoadState chooses
// the loading method by it.
struct ChannelSave {
    uint8_t source = 0;
    std::string name;
    uint8_t dataMode = 0;
};

}  // namespace

// Used by both GetStateSize and SaveState, so the size and the bytes written follow the same
// choice of names.
static ChannelSave DescribeChannel(const SoundChannel& c,
                                   std::string (SoundManager::*saveName)(const std::string&) const,
                                   const SoundManager& m) {
    ChannelSave s;
    if (c.streamedName) {
        s.source = 1;
        s.name = (m.*saveName)(*c.streamedName);
    } else if (c.whole.GetName()) {
        s.source = 2;
        s.name = (m.*saveName)(c.whole.GetName());
        s.dataMode = uint8_t(c.whole.KeptSampleSize());
    }
    // A name SaveName left out turns the entry into an unnamed one, so no name or dataMode bytes
    // follow it.
    if (s.name.empty()) s.source = 0;
    return s;
}

// Must stay in step with SaveState. The fixed 11 bytes are pan 4, two name lengths, volume 4 and
// loop 1; the 4 are the channel count.
uint32_t SoundManager::GetStateSize() {
    uint32_t size = 11 + 4;
    for (const auto& name : {current_->mainName, current_->introName}) {
        if (name) {
            std::string n = SaveName(*name);
            if (!n.empty()) size += uint32_t(n.size()) + 1;
        }
    }
    for (SoundChannel* c : channels_) {
        ChannelSave s = DescribeChannel(*c, &SoundManager::SaveName, *this);
        // An unnamed entry takes source 1, volume 4, pan 4, looping 1 and kind 1, together 11. A
        // name adds its length byte, its NUL and dataMode, so 10 characters make 24.
        size += s.source ? 14 + uint32_t(s.name.size()) : 11;
    }
    return size;
}

namespace {

void Put8(uint8_t*& p, uint8_t v) { *p++ = v; }
void Put32(uint8_t*& p, int32_t v) {
    // Low byte first, whatever the machine's byte order.
    for (int i = 0; i < 4; ++i) *p++ = uint8_t(uint32_t(v) >> (8 * i));
}
// The length counts the NUL: "a.ogg" is written as 6 followed by 6 bytes. An empty name is a
// single 0, which ReadName returns as null.
void PutName(uint8_t*& p, const std::string& name) {
    if (name.empty()) {
        Put8(p, 0);
        return;
    }
    Put8(p, uint8_t(name.size() + 1));
    std::memcpy(p, name.c_str(), name.size() + 1);
    p += name.size() + 1;
}

}  // namespace

// Writes without a bound, so the buffer at the cursor must hold GetStateSize() bytes, taken with
// no change to the sounds in between.
int SoundManager::SaveState(uint8_t** cursor) {
    uint8_t* p = *cursor;
    Put32(p, musicPan_);
    PutName(p, current_->mainName ? SaveName(*current_->mainName) : std::string());
    PutName(p, current_->introName ? SaveName(*current_->introName) : std::string());
    Put32(p, current_->volume);
    Put8(p, current_->loop ? 1 : 0);
    Put32(p, ChannelCount());
    for (SoundChannel* c : channels_) {
        ChannelSave s = DescribeChannel(*c, &SoundManager::SaveName, *this);
        Put8(p, s.source);
        if (s.source) {
            PutName(p, s.name);
            Put8(p, s.dataMode);
        }
        Put32(p, c->volume100);
        Put32(p, c->pan);
        // Only a loop is marked for restarting; a one-shot comes back loaded but silent.
        Put8(p, c->state == 2 ? 1 : 0);
        Put8(p, c->kind);
    }
    *cursor = p;
    return 0;
}

namespace {

// A NUL-terminated name of `length` bytes (with its NUL) inside the block, or null.
const char* ReadName(ByteReader& r, uint8_t length, bool& bad) {
    if (length == 0) return nullptr;
    const uint8_t* at = r.Span(length);
    if (!at || at[length - 1] != 0) {
        bad = true;
        return nullptr;
    }
    // The result points into the block and lives no longer than it does.
    return reinterpret_cast<const char*>(at);
}

}  // namespace

int SoundManager::LoadState(const uint8_t** cursor, uint32_t size) {
    if (!cursor || !*cursor) return 1;
    ByteReader r(*cursor, size);
    bool bad = false;
    int32_t pan = r.I32();
    const char* main = ReadName(r, r.U8(), bad);
    const char* intro = ReadName(r, r.U8(), bad);
    int32_t volume = r.I32();
    uint8_t loop = r.U8();
    int32_t count = r.I32();
    // The whole music part is read before anything changes, so a block cut short here leaves the
    // present sound as it was.
    if (bad || !r.Ok()) return 2;
    // Stopping on both sides of the swap silences the current player and the other one, and the
    // saved piece then starts on the other.
    StopBgm();
    SwapBgmPlayers();
    StopBgm();
    musicPan_ = pan;
    SetBgmVolume(volume, -1, true);
    if (main) PlayBgm(main, intro, loop != 0);
    // Each entry takes at least 11 bytes: a count the block cannot hold is false.
    if (count < 0 || uint64_t(count) * 11 > r.Remaining()) return 2;
    if (count > 0) SetChannelCount(count);
    for (int i = 0; i < count && i < ChannelCount(); ++i) {
        uint8_t source = r.U8();
        const char* name = nullptr;
        uint8_t dataMode = 0;
        if (source != 0) {
            name = ReadName(r, r.U8(), bad);
            dataMode = r.U8();
        }
        int32_t chVolume = r.I32();
        int32_t chPan = r.I32();
        uint8_t looping = r.U8();
        uint8_t kind = r.U8();
        // An entry is read in full before it is applied. If it is cut short its channel is
        // untouched, though the music and earlier channels are already restored and the cursor has
        // not moved.
        if (bad || !r.Ok()) return 2;
        // Set before loading, because LoadChannel hands the stored pan to the buffer.
        SetChannelPan(i, chPan);
        if (name) {
            StopChannel(i);
            LoadChannel(i, name, dataMode, source == 1);
            // Set after loading, because LoadChannel puts this volume back to 100.
            SetChannelVolume(i, chVolume, -1);
            if (looping == 1) PlayChannel(i, true);
        } else {
            SetChannelVolume(i, chVolume, -1);
            UnloadChannel(i);
        }
        channels_[i]->kind = kind;
    }
    *cursor += r.Position();
    return 0;
}

// Loads a voice into a channel without starting it. Returns -5 with no voice table, -3 for a null
// or unknown name, -2 when silenced and -4 when the path or the load fails. With no prefixes in
// the table, a successful load returns -1.
int SoundManager::PlayVoice(int channel, const char* name, int count, const int32_t* list) {
    constexpr int kVoiceKind = 4;
    if (voices_ == nullptr) return -5;
    if (name == nullptr) return -3;
    char path[300];
    if (voices_->Prefixes().empty()) {
        if (!OutputEnabled() || !KindEnabled(kVoiceKind)) return -2;
        // A name too long for the path is not cut into some other file's name.
        const int n = std::snprintf(path, sizeof path, "VOICE\\%s.OGG", name);
        if (n < 0 || static_cast<size_t>(n) >= sizeof path) return -4;
        return LoadChannel(channel, path, 0, false) != 0 ? -4 : -1;
    }
    const int32_t position = voices_->FindPrefix(name);
    if (position < 0) return -3;
    const int32_t record = voices_->Prefixes()[static_cast<size_t>(position)].character;
    // A negative channel is a query that loads nothing: -1 asks for the prefix position, other
    // values for the character record.
    if (channel < 0) return channel == -1 ? position : record;
    VoiceCharacter* character = voices_->CharacterAt(record);
    if (character == nullptr) return -3;
    // A voice of the character has played: its name shows from now on.
    character->hiddenName = 0;
    // hiddenName is already cleared at this point, so the name shows even when the voice itself is
    // silenced.
    if (!OutputEnabled() || !KindEnabled(kVoiceKind) || character->voiceEnabled == 0) return -2;
    int32_t j = -1;
    // Finds the first entry equal to position: with the list 7, 3, 9 and position 3, j becomes 1.
    // A null list leaves it at -1.
    for (int k = 0; list != nullptr && k < count; ++k) {
        if (list[k] == position) {
            j = k;
            break;
        }
    }
    const int n = std::snprintf(path, sizeof path, "VOICE\\%s.%s", name, voices_->Extension());
    // A voice whose speaker is on screen keeps its level envelope, for the mouth in time with it.
    // It still plays once: a line that went on repeating under every later page is no speech.
    constexpr int kKeepEnvelope = 2;
    const int dataMode = j >= 0 && VoiceRepeatListed() ? kKeepEnvelope : 0;
    if (n < 0 || static_cast<size_t>(n) >= sizeof path || LoadChannel(channel, path, dataMode, false) != 0) return -4;
    // Must follow the load, which has just reset the volume to the kind's default.
    SetChannelVolume(channel, -1, character->volume);
    // With a list, the result is the place found in it and may be -1 although the voice is loaded;
    // with a count of 0 it is the prefix position.
    return count > 0 ? j : position;
}

}  // namespace pmk
