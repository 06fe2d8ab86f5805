/*
 * Builds buttons from a map, with kPartKinds turning an entry's kind into the factory call, its
 * arguments and the code to return if the call fails. Load reads and creates in file order,
 * because a grouped check button is created with the first part of its run as leader and user
 * words count up along the file. Every failure is thrown as an int or another exception and ends
 * in Unwind, which works from the null or filled slots of the tables.
 */
#include "resources/GmpPartLayout.h"

#include <cstdint>

#include "resources/GmpImageMapFormat.h"

namespace pmk {

namespace {

// How each part kind is made. variant is the image button's variant or the
// check button's mode; selector is the byte value that sets the selector flag.
struct PartKind {
    bool checkButton;
    int32_t variant;
    uint8_t selector;
    bool grouped;
    int failure;
};

// Indexed directly by an entry's kind, so row 0 must stay although Load refuses kind 0.
constexpr PartKind kPartKinds[10] = {
    {},                       // 0: not a part
    {false, 1, 4, false, 6},  // 1: image button
    {false, 1, 4, false, 6},  // 2: image button
    {false, 0, 3, false, 7},  // 3: image button
    {true, 0, 8, false, 8},   // 4: check button
    {true, 1, 8, false, 9},   // 5: check button
    {true, 2, 6, true, 10},   // 6: check button, grouped
    {true, 3, 5, true, 11},   // 7: check button, grouped
    {true, 2, 6, true, 10},   // 8: check button, grouped
    {true, 3, 5, true, 11},   // 9: check button, grouped
};

}  // namespace

void GmpPartLayout::Clear() {
    base_ = nullptr;
    count_ = 0;
    parts_ = {};
    records_ = {};
}

// The display may be null here: base_ is set only after Load has seen a display, so the branch
// that uses it is then skipped.
void GmpPartLayout::Unwind(PartFactoryInterface* factory, ImageDisplayInterface* display) {
    if (base_) {
        if (LayerInterface* layer = factory->GetTarget()) layer->SetBackgroundImage(nullptr, 0, 0, true);
        display->DestroyObjectRef(&base_);
    }
    for (UiElementInterface* part : parts_) {
        if (part) factory->DeletePart(part);
    }
    Clear();
}

int GmpPartLayout::Load(PartFactoryInterface* factory, UiContainerInterface* container, const char* name,
                        int32_t firstUserWord, int32_t priority, bool want8Bit, ImageDisplayInterface* display) {
    Clear();
    if (!factory || !container || !name) return 1;
    try {
        GmpImageMapFormat map;
        map.Open(name);
        char path[kMaxPath];
        if (map.ReadBasePicture(path)) {
            // A display is demanded only once the map names a base picture; a map without one
            // loads with none.
            if (!display) throw 5;
            const int r = want8Bit ? display->LoadImage8(&base_, path, nullptr, 0, 0)
                                   : display->LoadImage(&base_, path, nullptr, 0, 0);
            if (r != 0 || !base_) {
                base_ = nullptr;
                throw 4;
            }
            if (LayerInterface* layer = factory->GetTarget()) layer->SetBackgroundImage(base_, 0, 0, true);
        }
        const uint16_t count = map.ReadCount(GmpImageMapFormat::kSizedEntryBytes);
        parts_.assign(count, nullptr);
        records_.assign(count, {});
        count_ = count;
        const int32_t keyMode = want8Bit ? 0 : 2;
        const int32_t keyColor = want8Bit ? 0xFF00 : -1;
        GmpEntry entry;
        uint8_t groupKind = 0;
        UiElementInterface* leader = nullptr;
        int64_t userWord = firstUserWord;  // wide, so counting up from a large first word cannot wrap
        for (size_t i = 0; i < count; ++i) {
            map.ReadEntry(entry, true);
            // Must come before the table lookup, since kind is a raw file byte and the table ends
            // at 9.
            if (entry.kind < 1 || entry.kind > 9) throw 12;
            const PartKind& kind = kPartKinds[entry.kind];
            const bool selector = entry.selector == kind.selector;
            // A leader serves one unbroken run of the same grouped kind. Kinds 6, 6, 8, 6 make
            // three groups: the second part gets the first as leader, while the 8 and the last 6
            // are created with none. An ungrouped part in between ends a run too, as it sets
            // groupKind to 0.
            if (!kind.grouped || entry.kind != groupKind) leader = nullptr;
            UiElementInterface*& part = parts_[i];
            const int r =
                kind.checkButton
                    ? factory->CreateCheckButtonFromFile(&part, entry.x, entry.y, entry.path, kind.variant, selector,
                                                         leader, keyMode, entry.attribute, keyColor, -1, priority)
                    : factory->CreateImageButtonFromFile(&part, entry.x, entry.y, entry.path, selector, kind.variant,
                                                         keyMode, entry.attribute, keyColor, -1, priority);
            if (r != 0 || !part) {
                part = nullptr;
                throw kind.failure;
            }
            groupKind = kind.grouped ? entry.kind : 0;
            if (kind.grouped && !leader) leader = part;
            records_[i] = {entry.width, entry.height, entry.selector};
            part->SetVisible(entry.visible);
            container->AddChild(part, -1);
            // A negative first word never passes the test and so never counts up. Starting at
            // 2147483646, two parts are numbered, then the count stands above INT32_MAX and the
            // remaining parts get no word.
            if (userWord >= 0 && userWord <= INT32_MAX) part->SetUserWord(static_cast<int32_t>(userWord++));
        }
        return 0;
    } catch (int code) {
        Unwind(factory, display);
        return code;
    } catch (...) {
        Unwind(factory, display);
        return -1;
    }
}

}  // namespace pmk
