#pragma once
// The game's sound front end: music through two streaming players (so a
// cross-fade can overlap them), numbered sound channels, volumes, class
// enable flags, ducking, and the sound block of the save data.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "framework/core/RecursiveLock.h"
#include "media/StaticSoundBuffer.h"
#include "media/StreamingSoundBuffer.h"

namespace pmk {

class TaskBase;
class TimerTaskList;
class BgmDuckAction;
class VoiceInfoTable;

class BgmPlayer : public StreamingSoundBuffer {
public:
    std::optional<std::string> mainName;   // the looping part, or the only part
    std::optional<std::string> introName;  // played once before the main part
    int volume = 100;                      // 0..100
    int pauseDepth = 0;                    // PauseBgm calls not yet undone
    bool loop = false;
};

struct SoundChannel {
    SoundBuffer* active = nullptr;  // the streaming or the static buffer in use
    StreamingSoundBuffer streaming;
    std::optional<std::string> streamedName;
    StaticSoundBuffer whole;
    int volume100 = 100;
    int volume256 = 256;
    int32_t pan = 0;
    uint8_t state = 0;  // 0 stopped, 1 once, 2 looping: what was asked for
    uint8_t fadeTag = 0;
    uint8_t kind = 1;              // one of the class bits 1, 2, 4
    TaskBase* fadeTask = nullptr;  // cleared by the task when it goes
};

class SoundManager {
public:
    SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;
    virtual ~SoundManager();

    virtual uint32_t GetStateSize();
    // Writes the block and advances the cursor; 0.
    virtual int SaveState(uint8_t** cursor);
    // Reads at most `size` bytes; 1 null block, 2 the block is cut short, 0.
    virtual int LoadState(const uint8_t** cursor, uint32_t size);

    void SetFadeList(TimerTaskList* list) { fadeList_ = list; }
    TimerTaskList* FadeList() const { return fadeList_; }

    // Global controls.
    void SetOutputEnabled(bool enabled, bool keepOneShots);
    void SetMasterVolume(int volume, bool sustainedOnly);
    int SetKind4Scale(int scale);
    void SetKindVolume(int volume, bool sustainedOnly, int kindMask);
    int SetBgmEnabled(bool enabled, bool forced);
    void SetKindEnabled(bool enabled, int kindMask, bool keepOneShots, bool forced);

    // Music.
    // 0; -1 the same names already play; -2 music disabled (names kept); 1 no
    // main name; a positive open result (the player left without names).
    int PlayBgm(const char* main, const char* intro, bool loop);
    void StopBgm();
    int PauseBgm();
    int ResumeBgm();
    // Negative values keep the current volume.
    void SetBgmVolume(int volume100, int volume256, bool cancelDucking);
    void SetBgmPan(int32_t pan);
    void SwapBgmPlayers();
    int CountPlayingBgm();
    BgmDuckAction* StartBgmDuck(TimerTaskList* list, int channel, double ratio);
    BgmPlayer& CurrentBgm() { return *current_; }
    BgmPlayer& OtherBgm() { return players_[current_ == &players_[0] ? 1 : 0]; }
    // True when `main` (and `intro`, when given) equal what the current player holds, ignoring case.
    bool SameBgm(const BgmPlayer& player, const char* main, const char* intro) const;
    // Opens the names on a player (intro first when given): the open result.
    int OpenBgm(BgmPlayer& player, const char* main, const char* intro);

    // Channels.
    // The most channels a game may ask for.
    static constexpr int kMaxChannels = 1024;
    int SetChannelCount(int count);
    void FreeChannels();
    SoundChannel* GetChannel(int index);
    int ChannelCount() const { return int(channels_.size()); }
    int SetChannelKind(int index, int kind);
    int SetChannelVolume(int index, int volume100, int volume256);
    int SetChannelPan(int index, int32_t pan);
    int LoadChannel(int index, const char* name, int dataMode, bool streamed);
    void UnloadChannel(int index);
    int PlayChannel(int index, bool loop);
    int StopChannel(int index);
    bool IsChannelPlaying(int index);
    int GetChannelTag(int index);
    void SetChannelTag(int index, int value);
    // Kills the channel's running fade task, if any.
    void KillChannelFade(int index);

    // Voices.
    // The voice-character table the voices are found through; null for none.
    void SetVoiceTable(VoiceInfoTable* table) { voices_ = table; }
    VoiceInfoTable* VoiceTable() const { return voices_; }
    // Loads a voice into the channel without starting it. -5 without a table, -3 a null name or no
    // prefix owning it, -2 voices switched off (output, kind 4 or the character's), -4 the file failed.
    // Without prefixes in the table: "VOICE\<name>.OGG", -1 once loaded. A negative channel only
    // looks up: -1 the prefix entry's index, else the entry's character. With count > 0: the
    // position of the entry's index in list (-1 absent), else the entry's index. A listed voice
    // keeps its level envelope while VoiceRepeatListed holds; every voice is left to play once.
    int PlayVoice(int channel, const char* name, int count, const int32_t* list);
    // The application's setting for voices the caller lists. On without an application.
    virtual bool VoiceRepeatListed() const { return true; }

    int MasterVolume() const { return master_; }
    int MusicVolume() const { return musicVolume_; }
    int32_t MusicPan() const { return musicPan_; }
    bool OutputEnabled() const { return outputOn_; }
    bool MusicEnabled() const { return musicOn_; }
    bool KindEnabled(int kind) const;
    void SetDefaultVolumes(int general, int kind2, int kind4);
    // The default levels of kinds 1, 2 and 4 as stored (negative for 2 and 4: the kind-1 default); 0 for others.
    int DefaultVolume(int kind) const {
        return kind == 1 ? defaultVolume_ : kind == 2 ? defaultKind2_ : kind == 4 ? defaultKind4_ : 0;
    }
    int Kind4Scale() const { return scale4_; }
    // Stores the enable byte of kind 2 or 4 without applying it to the channels.
    void StoreKindFlag(int kind, bool on) {
        if (kind == 2) kind2On_ = on;
        if (kind == 4) kind4On_ = on;
    }

    uint8_t musicFadeTag = 0;  // 0 none, 1 volume fade, 2 fade-in, 3 fade-out, 4 cross-fade
    TimerTaskList* duckList = nullptr;
    RecursiveLock& Lock() { return lock_; }

private:
    void KillMusicFades();
    void KillDuck();
    int ChannelVolume(const SoundChannel& c) const;
    void ApplyChannelVolume(SoundChannel& c);
    bool KindFlag(int kind, bool fallback) const;
    std::string SaveName(const std::string& name) const;

    int master_ = 256;
    int scale4_ = 256;
    BgmPlayer players_[2];
    BgmPlayer* current_ = &players_[0];
    int musicVolume_ = 256;
    int32_t musicPan_ = 0;
    std::vector<SoundChannel*> channels_;
    int defaultVolume_ = 256;
    int defaultKind2_ = -1;
    int defaultKind4_ = -1;
    bool outputOn_ = true, musicOn_ = true, kind1On_ = true, kind2On_ = true, kind4On_ = true;
    TimerTaskList* fadeList_ = nullptr;
    VoiceInfoTable* voices_ = nullptr;
    RecursiveLock lock_;
};

}  // namespace pmk
