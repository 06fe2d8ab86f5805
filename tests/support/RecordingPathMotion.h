#pragma once
// Path-motion actions that only record: what the natives built, the keys they
// gave, where they started them and whether the action was deleted. Results
// of the key and start steps are set per factory.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "script/natives/PathMotionActions.h"

namespace pmk::testsupport {

struct RecordedMotion {
    enum Kind { Move, Size, RotateZoom };
    Kind kind = Move;
    MoveMotionOptions move;
    SizeMotionOptions size;
    RotateZoomMotionOptions rotateZoom;
    bool hasText = false;
    std::string keyText;
    std::vector<int32_t> keys;  // the triples of the array form
    int32_t keyCount = -1;
    Drawable* target = nullptr;
    bool started = false;
    bool deleted = false;
};

class RecordingPathMotionFactory final : public PathMotionFactory {
public:
    int keyResult = 0;
    int startResult = 0;
    int32_t handle = 0x4000ABCD;
    // Owned by the factory so they outlive the action objects.
    std::vector<std::unique_ptr<RecordedMotion>> made;
    // Started actions, owned here as the task list would own them (declared
    // after made, so they go first).
    std::vector<std::unique_ptr<PathMotionAction>> listed;

    std::unique_ptr<PathMotionAction> CreateMove(const MoveMotionOptions& o) override {
        auto r = Record(RecordedMotion::Move);
        r->move = o;
        return std::make_unique<Action>(*this, *r);
    }
    std::unique_ptr<PathMotionAction> CreateSize(const SizeMotionOptions& o) override {
        auto r = Record(RecordedMotion::Size);
        r->size = o;
        return std::make_unique<Action>(*this, *r);
    }
    std::unique_ptr<PathMotionAction> CreateRotateZoom(const RotateZoomMotionOptions& o) override {
        auto r = Record(RecordedMotion::RotateZoom);
        r->rotateZoom = o;
        return std::make_unique<Action>(*this, *r);
    }
    const RecordedMotion& Last() const { return *made.back(); }

private:
    class Action final : public PathMotionAction {
    public:
        Action(RecordingPathMotionFactory& f, RecordedMotion& r) : f_(f), r_(r) {}
        ~Action() override {
            if (!r_.started) r_.deleted = true;
        }
        int SetKeysFromText(const char* text) override {
            r_.hasText = text != nullptr;
            r_.keyText = text ? text : "";
            return f_.keyResult;
        }
        int SetKeys(int32_t count, const int32_t* triples) override {
            r_.keyCount = count;
            if (triples) r_.keys.assign(triples, triples + 3 * count);
            return f_.keyResult;
        }
        int StartOnSprite(Drawable* target) override {
            r_.target = target;
            r_.started = f_.startResult == 0;
            if (r_.started) f_.listed.emplace_back(this);
            return f_.startResult;
        }
        int32_t TaskHandle() const override { return f_.handle; }

    private:
        RecordingPathMotionFactory& f_;
        RecordedMotion& r_;
    };

    RecordedMotion* Record(RecordedMotion::Kind kind) {
        made.push_back(std::make_unique<RecordedMotion>());
        made.back()->kind = kind;
        return made.back().get();
    }
};

}  // namespace pmk::testsupport
