/*
 * Implements the five service interfaces in one object, so calls to different services end up in a
 * single ordered list. Calls go through Log into calls; the operations whose result can be
 * scripted then ask Next, which takes the next queued answer or a default. Plain queries such as
 * IsVoiceOver, Count() or ItemPoint leave no line and read the public fields or compute their
 * result. A test fills answers, files, damaged and the voice fields first, runs the code, then
 * reads calls or asks Called and Count(prefix).
 */
#pragma once
// The sound, dialog, saves, screens and choice list of the player's commands
// as a recording: each call becomes one line such as `PlayChannel(3)` or
// `Notice(<text>,100)`, and the answers are set beforehand. The voice on
// channel 6 lasts voiceMs on the injected clock (for a looping voice, its
// first pass does).
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "adv/tgs/PlayerServices.h"
#include "platform/core/Clock.h"

namespace pmk::testsupport {

class RecordingPlayerServices final : public PlayerSound,
                                      public PlayerDialog,
                                      public PlayerSaves,
                                      public PlayerScreens,
                                      public PlayerChoices {
public:
    // The result holds pointers to this object, one for each interface, so this object must
    // outlive it.
    PlayerServices Services(PlayerInput* input) { return {input, this, this, this, this, this}; }

    // Sound.
    void PlayChannel(int channel) override { Log("PlayChannel(" + std::to_string(channel) + ")"); }
    void StopChannel(int channel) override {
        Log("StopChannel(" + std::to_string(channel) + ")");
        // Only channel 6 carries the voice: stopping it makes IsVoiceOver true at once, while
        // stopping another channel leaves the voice running.
        if (channel == 6) voiceStart = -1;
    }
    void SetChannelPan(int channel, int32_t pan) override {
        Log("SetChannelPan(" + std::to_string(channel) + "," + std::to_string(pan) + ")");
    }
    // The five character numbers follow the name, as in `LoadVoice(v01,1,2,-1,-1,-1)`. The answer
    // is speaker whatever the name; loading does not start the voice's time.
    int32_t LoadVoice(const std::string& name, const int32_t characters[5]) override {
        std::string line = "LoadVoice(" + name;
        for (int i = 0; i < 5; ++i) line += "," + std::to_string(characters[i]);
        Log(line + ")");
        return speaker;
    }
    void PlayVoice() override {
        Log("PlayVoice()");
        // A second PlayVoice starts the time over.
        voiceStart = static_cast<int64_t>(platform::timeGetTime());
    }
    bool IsVoiceOver() override {
        // A negative start means not playing, which counts as over. With voiceStart 1000 and
        // voiceMs 500 this is false at 1499 and true from 1500; with voiceMs left at 0 a voice is
        // over as soon as it starts.
        return voiceStart < 0 || static_cast<int64_t>(platform::timeGetTime()) - voiceStart >= voiceMs;
    }
    bool IsMusicPlaying() override { return musicPlaying; }
    void StartBgmDucking() override { Log("StartBgmDucking()"); }

    // Dialog.
    void ShowNotice(const char* text, int32_t ms) override {
        // The text becomes a std::string here and in Ask, so it must not be null.
        Log("Notice(" + std::string(text) + "," + std::to_string(ms) + ")");
    }
    void HideNotice() override { Log("HideNotice()"); }
    void PauseNotice() override { Log("PauseNotice()"); }
    void ResumeNotice() override { Log("ResumeNotice()"); }
    int Ask(const char* text) override {
        Log("Ask(" + std::string(text) + ")");
        return Next("Ask", 1);
    }

    // Saves.
    int WriteSaveFile(int32_t kind, int32_t slot) override {
        Log("WriteSaveFile(" + std::to_string(kind) + "," + std::to_string(slot) + ")");
        return Next("WriteSaveFile", 0);
    }
    SaveFileCheck FindSaveFile(int32_t kind, int32_t slot, std::string* path, std::string* comment) override {
        // The slot is logged as asked, before it is resolved, so an automatic lookup shows as
        // `FindSaveFile(0,-1)`.
        Log("FindSaveFile(" + std::to_string(kind) + "," + std::to_string(slot) + ")");
        // A negative slot names the newest automatic one.
        const int32_t s = slot < 0 ? newestAutoSlot : slot;
        // Damaged is tested before files, so a slot in both counts as damaged. Here and for a
        // missing slot, path and comment keep what the caller had in them.
        if (damaged.count(s) != 0) return SaveFileCheck::kDamaged;
        auto it = files.find(s);
        if (it == files.end()) return SaveFileCheck::kMissing;
        *path = "SAVE" + std::to_string(kind) + "_" + std::to_string(s);
        // The comment may be left out with null; the path must be given.
        if (comment) *comment = it->second;
        return SaveFileCheck::kWhole;
    }
    bool RememberState() override {
        Log("RememberState()");
        // Succeeds unless a 0 is queued.
        return Next("RememberState", 1) != 0;
    }
    void SetMessageString(const std::string& text) override {
        Log("SetMessageString(" + text + ")");
        messageString = text;
    }

    // Screens.
    int ShowTextHistory() override {
        Log("ShowTextHistory()");
        return Next("ShowTextHistory", 0);
    }
    int ShowSystemMenu() override {
        Log("ShowSystemMenu()");
        return Next("ShowSystemMenu", -1);
    }
    void AddHistorySnapshot() override { Log("AddHistorySnapshot()"); }

    // Choices.
    void Show() override { Log("ShowChoices()"); }
    int32_t Count() override { return choiceCount; }
    // Items form a column 60 apart: item 0 is at (512, 100), item 2 at (512, 220).
    std::pair<int32_t, int32_t> ItemPoint(int32_t item) override { return {512, 100 + 60 * item}; }
    void Select(int32_t item) override { Log("Select(" + std::to_string(item) + ")"); }
    int GatherItems(int32_t chosen, int32_t ms) override {
        Log("GatherItems(" + std::to_string(chosen) + "," + std::to_string(ms) + ")");
        return 0;
    }
    void Close() override { Log("CloseChoices()"); }
    void Relayout() override { Log("RelayoutChoices()"); }
    void SetClickCatcher(bool enabled) override { Log(std::string("ClickCatcher(") + (enabled ? "1" : "0") + ")"); }
    int GlideCursorTo(int32_t x, int32_t y) override {
        Log("GlideCursorTo(" + std::to_string(x) + "," + std::to_string(y) + ")");
        return 0;
    }

    // Answers an operation gives, in order (then its default).
    void Answer(const std::string& operation, std::initializer_list<int> values) {
        // Values are added behind those still waiting: {0} and then {2, 3} give 0, 2, 3 and after
        // that the default.
        answers[operation].insert(answers[operation].end(), values.begin(), values.end());
    }
    // The whole line must match, arguments and brackets included.
    bool Called(const std::string& line) const {
        for (const std::string& c : calls) {
            if (c == line) return true;
        }
        return false;
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        // rfind from position 0 can match only at the start of the line, so `Notice(` does not
        // count `HideNotice()`.
        for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }

    std::vector<std::string> calls;
    // Keyed by the bare names handed to Next: Ask, WriteSaveFile, RememberState, ShowTextHistory
    // and ShowSystemMenu. Values under another key are not read.
    std::map<std::string, std::deque<int>> answers;
    std::map<int32_t, std::string> files;  // quick slots with a save: their comment
    std::set<int32_t> damaged;             // slots whose file is there but broken
    int32_t newestAutoSlot = -1;           // what the automatic slot resolves to
    std::string messageString;
    int32_t speaker = -1;
    int64_t voiceMs = 0;
    int64_t voiceStart = -1;
    bool musicPlaying = false;
    int32_t choiceCount = 2;

private:
    void Log(std::string line) { calls.push_back(std::move(line)); }
    // Looking up with find leaves the map unchanged for an operation without answers, and a queue
    // that has run empty falls back like one never set.
    int Next(const std::string& operation, int fallback) {
        auto it = answers.find(operation);
        if (it == answers.end() || it->second.empty()) return fallback;
        const int r = it->second.front();
        it->second.pop_front();
        return r;
    }
};

}  // namespace pmk::testsupport
