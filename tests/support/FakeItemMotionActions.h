#pragma once
// A recording stand-in for the path moves natives 315 and 316 start on render
// items: it keeps what it was given and answers as the test sets. An interval
// of 0 moves the item to its last key at once and answers -2, as the real
// action does.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "display/items/RenderItem.h"
#include "framework/core/TaskBase.h"
#include "script/natives/RenderItemNatives.h"

namespace pmk::testsupport {

class FakeItemMotionActions : public ItemMotionActions {
public:
    struct Action : TaskBase {
        int Update(uint32_t) override { return 0; }
        void Finish() override {}
        Settings settings;
        std::string text;
        std::vector<int32_t> triples;
    };

    TaskBase* Create(const Settings& settings) override {
        auto action = std::make_unique<Action>();
        action->settings = settings;
        last = action.get();
        live.push_back(std::move(action));
        return last;
    }
    int SetKeysFromText(TaskBase* action, const char* text) override {
        if (!text || !*text) return 1;
        static_cast<Action*>(action)->text = text;
        return keysAnswer;
    }
    int SetKeys(TaskBase* action, int32_t count, const int32_t* triples) override {
        if (count <= 0 || !triples) return 1;
        static_cast<Action*>(action)->triples.assign(triples, triples + 3 * count);
        return keysAnswer;
    }
    int StartOnItem(TaskBase* action, TimerTaskList* list, RenderItem* item) override {
        startedOn = item;
        startList = list;
        auto* a = static_cast<Action*>(action);
        if (a->settings.interval == 0) {
            item->SetPosition(lastKeyX, lastKeyY);
            return -2;
        }
        return startAnswer;
    }
    void Discard(TaskBase* action) override {
        ++discarded;
        for (auto it = live.begin(); it != live.end(); ++it) {
            if (it->get() == action) {
                live.erase(it);
                break;
            }
        }
        if (last == action) last = nullptr;
    }

    std::vector<std::unique_ptr<Action>> live;
    Action* last = nullptr;
    RenderItem* startedOn = nullptr;
    TimerTaskList* startList = nullptr;
    int keysAnswer = 0;
    int startAnswer = 0;
    int discarded = 0;
    int32_t lastKeyX = 0;  // where an interval-0 start leaves the item
    int32_t lastKeyY = 0;
};

}  // namespace pmk::testsupport
