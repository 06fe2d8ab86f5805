#pragma once
// The frame's part of a saved game after the scenario machine's own state:
// the run block, the scene's slot records, the windows' layout, the history,
// the looping sounds, the title, a pending choice and each window's text.
// Everything is parsed and checked into this record before a load applies
// any of it; indexes that would address arrays are checked against them.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "adv/scene/SceneRecords.h"
#include "adv/tgs/MessageWindowFrame.h"
#include "framework/core/ByteReader.h"

namespace pmk {

struct FrameRunBlock {
    static constexpr size_t kBytes = 284;
    int32_t messageNumber = -1;
    uint8_t ruleMirrorH = 0, ruleMirrorV = 0, tintSwitch = 0;
    ScreenQuakeRecord quake;
    int32_t windowIndex = 0;      // 0-4
    int32_t bgmNumber = 0;
    // Kept in the padding byte after the page-waiting flag, so older saves
    // (which hold 0 there) bring their music back looping.
    uint8_t bgmOnce = 0;
    int32_t seRotor = 0;          // 0-3
    uint8_t choiceMarks[5] = {};
    uint8_t choicePending = 0;
    uint8_t pageWaiting = 0;
    int32_t voicedWindow = -1;    // -1 none, else 0-4
    std::array<ScreenEffectRecord, 3> effects{};  // kinds 0-13
};

struct FrameSoundLoop {
    std::string name;  // empty: the channel does not loop
    uint8_t loop = 0;
};

struct FramePendingChoice {
    static constexpr size_t kMaxChoices = 8;
    struct Item {
        uint32_t value = 0;
        uint8_t flag = 0;
        std::string text;
    };
    uint32_t listValue = 0;
    std::vector<Item> items;  // 1 to 8
};

struct FrameWindowText {
    std::vector<uint8_t> blob;  // without its two closing NULs; empty: no text
    std::string speaker, voice;
};

struct FrameStateParts {
    static constexpr int kWindows = 5;
    static constexpr int kSoundLoops = 4;  // channels 8 to 11
    FrameRunBlock run;
    std::array<BgSlotSaved, 2> bg{};                 // front, back
    std::array<SpriteSlotSaved, 6> group10000{};     // scene 0 slots 0-2, scene 1 slots 0-2
    std::array<SpriteSlotSaved, 10> group20000{};
    std::array<SpriteSlotSaved, 6> group30000{};
    std::array<WindowSlotRecord, kWindows> windows{};
    bool hasHistory = false;
    std::vector<uint8_t> history;  // the history log's stream
    std::array<FrameSoundLoop, kSoundLoops> sounds{};
    std::string title;             // at most 40 bytes
    std::optional<FramePendingChoice> choice;
    std::array<FrameWindowText, kWindows> texts{};
};

// Bytes WriteFrameStateParts appends.
uint32_t FrameStatePartsSize(const FrameStateParts& parts);
void WriteFrameStateParts(const FrameStateParts& parts, std::vector<uint8_t>* out);
// Reads and checks the parts: 0; 2 a broken history stream; 3 the state ends
// early or an index is out of range. Nothing is written to out on failure.
int ParseFrameStateParts(ByteReader& in, FrameStateParts* out);

// Saved forms of the windows' records, 48 bytes each.
void WriteWindowSlot(const WindowSlotRecord& r, std::vector<uint8_t>* out);
WindowSlotRecord ReadWindowSlot(ByteReader& in);

}  // namespace pmk
