/*
 * Both creation calls end in one private routine that counts the attempt, decides whether it fails
 * and stores the arguments on a new part, so a test can compare them afterwards. The factory owns
 * the parts, while callers and containers hold plain pointers to them. A part learns its container
 * when it is added there, and deletion follows that link to clear the container's entry before the
 * part is freed.
 */
#pragma once
// A part factory, UI container and parts that record what the part-layout
// loader asks of them. Creations fail from a chosen one on; deleting a part
// takes it out of its container, as deleting a real part does.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "resources/PartInterfaces.h"

namespace pmk::testsupport {

class FakeUiContainer;

class FakePart : public UiElementInterface {
public:
    bool checkButton = false;
    int32_t x = 0;
    int32_t y = 0;
    std::string path;
    bool selector = false;
    int32_t variant = 0;  // the image button's variant or the check button's mode
    UiElementInterface* leader = nullptr;
    int32_t keyMode = 0;
    uint8_t attribute = 0;
    int32_t keyColor = 0;
    int32_t unused = 0;
    int32_t priority = 0;
    int visibleCalls = 0;
    uint8_t visible = 0;
    int32_t userWord = -1;
    FakeUiContainer* parent = nullptr;

    void SetVisible(uint8_t v) override {
        ++visibleCalls;
        visible = v;
    }
    void SetUserWord(int32_t word) override { userWord = word; }
};

class FakeUiContainer : public UiContainerInterface {
public:
    std::vector<UiElementInterface*> children;

    // A negative position, or one past the end, appends; otherwise the element goes in front of
    // the child now at that index. With three children, -1, 3 and 7 append, and 1 makes the
    // element the second child.
    void AddChild(UiElementInterface* element, int32_t position) override {
        const auto at = position < 0 || static_cast<size_t>(position) > children.size() ? children.end()
                                                                                        : children.begin() + position;
        children.insert(at, element);
        // The cast is unchecked, so the element must be a FakePart. DeletePart relies on the link
        // set here.
        static_cast<FakePart*>(element)->parent = this;
    }
    void Remove(UiElementInterface* element) { std::erase(children, element); }
};

class FakePartFactory : public PartFactoryInterface {
public:
    LayerInterface* target = nullptr;
    int failFrom = -1;  // the creation (counted from 0) from which on creations fail
    int failure = 1;
    int creations = 0;
    std::vector<std::unique_ptr<FakePart>> parts;  // alive, in creation order
    int deletes = 0;

    LayerInterface* GetTarget() override { return target; }
    int CreateImageButtonFromFile(UiElementInterface** out, int32_t x, int32_t y, const char* path, bool selector,
                                  int32_t variant, int32_t keyMode, uint8_t attribute, int32_t keyColor, int32_t unused,
                                  int32_t priority) override {
        return Make(out, false, x, y, path, variant, selector, nullptr, keyMode, attribute, keyColor, unused, priority);
    }
    int CreateCheckButtonFromFile(UiElementInterface** out, int32_t x, int32_t y, const char* path, int32_t mode,
                                  bool selector, UiElementInterface* leader, int32_t keyMode, uint8_t attribute,
                                  int32_t keyColor, int32_t unused, int32_t priority) override {
        return Make(out, true, x, y, path, mode, selector, leader, keyMode, attribute, keyColor, unused, priority);
    }
    // Answers 1 for null and 2 for a pointer that matches no live part; neither counts in deletes.
    // The search compares addresses and does not dereference the argument.
    int DeletePart(UiElementInterface* part) override {
        if (!part) return 1;
        auto found = std::find_if(parts.begin(), parts.end(), [&](const auto& p) { return p.get() == part; });
        if (found == parts.end()) return 2;
        // This has to come before the erase, which destroys the part and would leave the container
        // with a dangling pointer.
        if ((*found)->parent) (*found)->parent->Remove(part);
        parts.erase(found);
        ++deletes;
        return 0;
    }

private:
    int Make(UiElementInterface** out, bool check, int32_t x, int32_t y, const char* path, int32_t variant,
             bool selector, UiElementInterface* leader, int32_t keyMode, uint8_t attribute, int32_t keyColor,
             int32_t unused, int32_t priority) {
        *out = nullptr;
        // Failed attempts count too. With failFrom 2, creations 0 and 1 succeed, and from 2 on
        // each returns failure with *out left null.
        const int index = creations++;
        if (failFrom >= 0 && index >= failFrom) return failure;
        auto part = std::make_unique<FakePart>();
        part->checkButton = check;
        part->x = x;
        part->y = y;
        part->path = path;
        part->selector = selector;
        part->variant = variant;
        part->leader = leader;
        part->keyMode = keyMode;
        part->attribute = attribute;
        part->keyColor = keyColor;
        part->unused = unused;
        part->priority = priority;
        *out = part.get();
        // Moving the unique_ptr does not move the part itself, so the pointer already given to the
        // caller stays valid, also when the vector grows.
        parts.push_back(std::move(part));
        return 0;
    }
};

}  // namespace pmk::testsupport
