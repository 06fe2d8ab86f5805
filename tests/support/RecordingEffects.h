#pragma once
// Recording fake effects and transitions registered under keywords: each one
// made is logged with its keyword, target and set-up words (texts copied),
// answers Query from a script of output words, and logs its commands and
// its end (finished by the list, killed or released). A fake effect stays
// in its list until the test ends it or kills it.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "display/device/Canvas.h"
#include "display/scene/Sprite.h"
#include "framework/core/TimerTaskList.h"
#include "resources/DcpObjectManager.h"
#include "resources/EffectObject.h"
#include "resources/TcpObjectManager.h"
#include "resources/TransitionObject.h"

namespace pmk::testsupport {

struct EffectLogEntry {
    std::string keyword;
    void* target = nullptr;
    std::vector<ArgWord> args;
    std::vector<std::string> texts;  // the words read as texts, by position ("" when not a text)
    std::vector<std::vector<ArgWord>> commands;
    bool finished = false;           // ended by its list: killed, or the list cleared
    bool ended = false;              // destroyed
    EffectObject* object = nullptr;  // null once destroyed
};

class EffectLog {
public:
    static inline EffectLog* current = nullptr;
    std::vector<std::unique_ptr<EffectLogEntry>> made;
    // Keyword -> set-up result to answer (0 when none).
    std::map<std::string, int> setupResult;
    // Keyword -> Query output words, written to the pointers the caller passes, in order.
    std::map<std::string, std::vector<double>> queryAnswer;
    std::map<std::string, int> commandResult;
    // Keyword -> {first word -> answer}: Query returns the answer and writes nothing.
    std::map<std::string, std::map<ArgWord, int>> queryBySelector;
    // Which argument words are texts, by keyword (others are left as numbers).
    std::map<std::string, std::vector<int>> textWords = {{"sp_parts", {0}}, {"bg_haze", {0}}};
    // The word of a sprite an effect takes over once it started, by keyword: deleted with the effect.
    std::map<std::string, int> ownedSpriteWord = {{"sp_cfade", 1}, {"sp_change", 1}};

    std::vector<EffectLogEntry*> Of(const std::string& keyword) const {
        std::vector<EffectLogEntry*> out;
        for (const auto& e : made)
            if (e->keyword == keyword) out.push_back(e.get());
        return out;
    }
};

// Which Query outputs are floats, by keyword (word positions); the rest are int32. The motion
// paths report zoom, turns and the transform flag as floats.
inline std::map<std::string, std::vector<int>>& QueryFloatWords() {
    static std::map<std::string, std::vector<int>> words = {{"sp_panime", {4, 5, 8}}, {"sp_change", {4, 5, 8}}};
    return words;
}

class RecordingEffect : public EffectObject {
public:
    RecordingEffect(std::string keyword, EffectLogEntry* entry) : keyword_(std::move(keyword)), entry_(entry) {
        entry_->object = this;
    }
    ~RecordingEffect() override {
        delete owned_;
        entry_->ended = true;
        entry_->object = nullptr;
    }
    const char* GetName() const override { return keyword_.c_str(); }
    uint8_t GetKind() const override { return kEffectScreen; }
    int SetupV(TimerTaskList* list, void* target, const ArgWord* args) override {
        EffectLog& log = *EffectLog::current;
        entry_->target = target;
        for (int i = 0; i < 20; ++i) entry_->args.push_back(args[i]);
        entry_->texts.assign(20, "");
        for (int i : log.textWords[keyword_]) {
            const char* t = reinterpret_cast<const char*>(args[i]);
            entry_->texts[static_cast<size_t>(i)] = t ? t : "(null)";
        }
        const int r = log.setupResult.count(keyword_) ? log.setupResult[keyword_] : 0;
        if (r != 0) return r;
        if (list == nullptr || list->Add(this, 0, 16, -1) != 0) return 9;
        if (log.ownedSpriteWord.count(keyword_))
            owned_ = reinterpret_cast<Drawable*>(args[log.ownedSpriteWord[keyword_]]);
        return 0;
    }
    int CommandV(const ArgWord* args) override {
        entry_->commands.push_back({args[0], args[1], args[2]});
        auto& m = EffectLog::current->commandResult;
        return m.count(keyword_) ? m[keyword_] : 0;
    }
    int QueryV(const ArgWord* args) override {
        auto& selectors = EffectLog::current->queryBySelector;
        if (selectors.count(keyword_) && selectors[keyword_].count(args[0])) return selectors[keyword_][args[0]];
        auto& answers = EffectLog::current->queryAnswer;
        if (!answers.count(keyword_)) return 0;
        const auto& floats = QueryFloatWords()[keyword_];
        const auto& values = answers[keyword_];
        for (size_t i = 0; i < values.size(); ++i) {
            if (args[i] == 0) continue;
            bool isFloat = false;
            for (int d : floats) isFloat = isFloat || d == static_cast<int>(i);
            if (isFloat) {
                *reinterpret_cast<float*>(args[i]) = static_cast<float>(values[i]);
            } else {
                *reinterpret_cast<int32_t*>(args[i]) = static_cast<int32_t>(values[i]);
            }
        }
        return 1;
    }
    int Update(uint32_t) override { return 0; }
    void Finish() override { entry_->finished = true; }

private:
    std::string keyword_;
    EffectLogEntry* entry_;
    Drawable* owned_ = nullptr;
};

// Keywords by registration index, so one factory serves them all.
// A deque: the registry keeps the name pointers, so the texts must not move.
inline std::deque<std::string>& RecordedKeywords() {
    static std::deque<std::string> keywords;
    return keywords;
}

// The keyword's place in the list, appended when new.
inline int32_t KeywordIndex(std::deque<std::string>& all, const std::string& keyword) {
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == keyword) return static_cast<int32_t>(i);
    all.push_back(keyword);
    return static_cast<int32_t>(all.size() - 1);
}

inline EffectObject* MakeRecordingEffect(int32_t index) {
    EffectLog& log = *EffectLog::current;
    log.made.push_back(std::make_unique<EffectLogEntry>());
    log.made.back()->keyword = RecordedKeywords()[static_cast<size_t>(index)];
    return new RecordingEffect(log.made.back()->keyword, log.made.back().get());
}

// Registers the recording effect under each keyword.
inline void RegisterRecordingEffects(DcpObjectManager& registry, const std::vector<std::string>& keywords,
                                     PluginAssistFunc assistFor(const std::string&) = nullptr) {
    for (const std::string& k : keywords) {
        auto& all = RecordedKeywords();
        const int32_t index = KeywordIndex(all, k);
        registry.RegisterBuiltIn(&MakeRecordingEffect, all[static_cast<size_t>(index)].c_str(), 0,
                                 assistFor ? assistFor(k) : nullptr, nullptr, index);
    }
}

// --- Transitions.

struct TransitionLogEntry {
    std::string keyword;
    std::vector<ArgWord> args;
    bool destroyed = false;
};

class TransitionLog {
public:
    static inline TransitionLog* current = nullptr;
    std::vector<std::unique_ptr<TransitionLogEntry>> made;
    std::map<std::string, int> setupResult;
    int frames = 3;  // presented frames before a transition reports done
    std::vector<TransitionLogEntry*> Of(const std::string& keyword) const {
        std::vector<TransitionLogEntry*> out;
        for (const auto& e : made)
            if (e->keyword == keyword) out.push_back(e.get());
        return out;
    }
};

class RecordingTransition : public TransitionObject {
public:
    RecordingTransition(std::string keyword, TransitionLogEntry* entry)
        : keyword_(std::move(keyword)), entry_(entry), frames_(TransitionLog::current->frames) {}
    int GetKind() const override { return 0; }
    const char* GetName() const override { return keyword_.c_str(); }
    int SetupV(Canvas*, const ArgWord* args) override {
        for (int i = 0; i < 8; ++i) entry_->args.push_back(args[i]);
        auto& m = TransitionLog::current->setupResult;
        return m.count(keyword_) ? m[keyword_] : 0;
    }
    // One Update per presented frame; Draw may come in several bands.
    int Update(uint32_t) override {
        ++framesSeen_;
        return 0;
    }
    int IsDone() const override { return framesSeen_ >= frames_ ? 1 : 0; }
    int Draw(const TransitionDrawArgs&) override { return 0; }

protected:
    ~RecordingTransition() override { entry_->destroyed = true; }

private:
    std::string keyword_;
    TransitionLogEntry* entry_;
    int frames_;
    int framesSeen_ = 0;
};

inline std::deque<std::string>& RecordedTransitionKeywords() {
    static std::deque<std::string> keywords;
    return keywords;
}

inline TransitionObject* MakeRecordingTransition(int32_t index) {
    TransitionLog& log = *TransitionLog::current;
    log.made.push_back(std::make_unique<TransitionLogEntry>());
    log.made.back()->keyword = RecordedTransitionKeywords()[static_cast<size_t>(index)];
    return new RecordingTransition(log.made.back()->keyword, log.made.back().get());
}

inline void RegisterRecordingTransitions(TcpObjectManager& registry, const std::vector<std::string>& keywords) {
    for (const std::string& k : keywords) {
        auto& all = RecordedTransitionKeywords();
        const int32_t index = KeywordIndex(all, k);
        registry.RegisterBuiltIn(&MakeRecordingTransition, all[static_cast<size_t>(index)].c_str(), 0, index, nullptr,
                                 nullptr);
    }
}

}  // namespace pmk::testsupport
