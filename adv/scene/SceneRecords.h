#pragma once
// The scene's slot records and their saved forms. Save files keep the first
// bytes of each record raw, so those fields are written and read one by one,
// little-endian, at fixed offsets; what follows them (images, sprites, effects)
// lives beside the saved fields and is never written.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace pmk {

class TaskBase;
class EffectObject;

// A variable that holds a running effect; the effect clears it through its
// owner slot when it ends, so the variable must not move while it is linked.
struct EffectSlot {
    TaskBase* task = nullptr;
    EffectObject* Get() const;
    explicit operator bool() const { return task != nullptr; }
};

struct BgSlotSaved {
    static constexpr size_t kBytes = 124;
    char name[32] = {};
    char animeName[32] = {};
    int32_t variant = 0;
    uint32_t colour = 0;
    uint8_t frozen = 0;
    uint8_t tone = 0;
    uint8_t mirror1 = 0;
    uint8_t mirror2 = 0;
    uint8_t letterbox = 0;
    uint8_t filterLevel = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t view[4] = {-1, 0, 0, 0};  // left -1: no view rectangle
    float zoom = 0.0F;
    int32_t angle = 0;
    int32_t animeMode = 0;
    int32_t animeSection = 0;
    int32_t animeRecord = 0;
};

struct SpriteSlotSaved {
    static constexpr size_t kBytes = 140;
    char name[32] = {};
    int32_t character = -1;  // -1 empty, 0..7 a character, 8 no character
    int32_t x = 0;
    int32_t y = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    uint32_t priority = 0;
    uint8_t tone = 0;
    uint8_t mirror1 = 0;
    uint8_t mirror2 = 0;
    uint8_t filterLevel = 0;
    uint8_t alpha = 255;
    float zoom = 0.0F;
    int32_t angle = 0;
    int32_t pivotX = 0;
    int32_t pivotY = 0;
    int32_t pendingKind = 0;  // 1 a looping motion path, 2 a parts table
    int32_t pendingArgument = 0;
    char pendingText[48] = {};
};

struct ScreenEffectRecord {
    static constexpr size_t kBytes = 76;
    int32_t kind = 0;  // 0 free
    int32_t args[6] = {};
    char text[48] = {};
};

struct ScreenQuakeRecord {
    static constexpr size_t kBytes = 24;
    int32_t active = 0;
    int32_t q0 = 0, q1 = 0, q2 = 0, q5 = 0;
    int32_t typeFlag = 0;
};

// Writers fill exactly kBytes; readers take exactly kBytes and return false
// (leaving the record untouched) when fewer are given. Texts read back are
// always terminated within their field.
void WriteBgSlot(const BgSlotSaved& r, std::span<uint8_t, BgSlotSaved::kBytes> out);
bool ReadBgSlot(std::span<const uint8_t> in, BgSlotSaved* r);
void WriteSpriteSlot(const SpriteSlotSaved& r, std::span<uint8_t, SpriteSlotSaved::kBytes> out);
bool ReadSpriteSlot(std::span<const uint8_t> in, SpriteSlotSaved* r);
void WriteScreenEffect(const ScreenEffectRecord& r, std::span<uint8_t, ScreenEffectRecord::kBytes> out);
bool ReadScreenEffect(std::span<const uint8_t> in, ScreenEffectRecord* r);
void WriteScreenQuake(const ScreenQuakeRecord& r, std::span<uint8_t, ScreenQuakeRecord::kBytes> out);
bool ReadScreenQuake(std::span<const uint8_t> in, ScreenQuakeRecord* r);

// Copies text into a fixed field: at most N - 1 bytes, zero-padded.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
    size_t i = 0;
    if (text != nullptr) {
        for (; i + 1 < N && text[i] != 0; ++i) field[i] = text[i];
    }
    for (; i < N; ++i) field[i] = 0;
}

}  // namespace pmk
