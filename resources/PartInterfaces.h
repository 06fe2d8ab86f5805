#pragma once
// What the part-layout loader calls of the UI: the part factory that makes
// image and check buttons from files, the container they join, and the two
// element settings. The UI's own classes implement them; they sit here so
// that loaders below the UI can use them.
#include <cstdint>

#include "resources/SceneInterfaces.h"

namespace pmk {

class UiElementInterface {
public:
    virtual ~UiElementInterface() = default;
    virtual void SetVisible(uint8_t visible) = 0;
    // Scripts tell elements apart by this word; -1 until set.
    virtual void SetUserWord(int32_t word) = 0;
};

class UiContainerInterface {
public:
    virtual ~UiContainerInterface() = default;
    // A negative position appends.
    virtual void AddChild(UiElementInterface* element, int32_t position) = 0;
};

class PartFactoryInterface {
public:
    virtual ~PartFactoryInterface() = default;
    // The layer the factory's parts are drawn into; null before one is set.
    virtual LayerInterface* GetTarget() = 0;
    // Both: 0 with the new part in *out, appended to the factory's part list;
    // -2 out of memory; otherwise the part's own creation error (the part is
    // then destroyed). unused is always -1.
    virtual int CreateImageButtonFromFile(UiElementInterface** out, int32_t x, int32_t y, const char* path,
                                          bool selector, int32_t variant, int32_t keyMode, uint8_t attribute,
                                          int32_t keyColor, int32_t unused, int32_t priority) = 0;
    // Buttons made with the same leader form one group; null starts none.
    virtual int CreateCheckButtonFromFile(UiElementInterface** out, int32_t x, int32_t y, const char* path,
                                          int32_t mode, bool selector, UiElementInterface* leader, int32_t keyMode,
                                          uint8_t attribute, int32_t keyColor, int32_t unused, int32_t priority) = 0;
    // 0 deleted, 1 null, 2 not in the factory's list.
    virtual int DeletePart(UiElementInterface* part) = 0;
};

}  // namespace pmk
