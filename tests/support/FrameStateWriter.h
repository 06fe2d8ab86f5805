#pragma once
// The frame's part of a saved game written from its layout tables, field by
// field and independent of the engine's writer, so that a test sets up a
// saved scene as plain records instead of running a game to it. Every field
// is named in the FieldFile ("bg0.view", "sprite7.pending kind", ...).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/FieldWriter.h"
#include "tests/support/TobWriter.h"

namespace pmk::testsupport {

struct FrameStateBg {
    std::string name, animeName;  // at most 31 bytes
    int32_t variant = 0;
    uint32_t colour = 0;
    uint8_t frozen = 0, tone = 0, mirror1 = 0, mirror2 = 0, letterbox = 0, filter = 0;
    int32_t offsetX = 0, offsetY = 0;
    std::array<int32_t, 4> view{-1, 0, 0, 0};
    float zoom = 0.0F;
    int32_t angle = 0;
    int32_t animeMode = 0, animeSection = 0, animeRecord = 0;
};

struct FrameStateSprite {
    std::string name;
    int32_t character = -1;
    int32_t x = 0, y = 0, originX = 0, originY = 0;
    uint32_t priority = 0;
    uint8_t tone = 0, mirror1 = 0, mirror2 = 0, filter = 0, alpha = 255;
    float zoom = 0.0F;
    int32_t angle = 0, pivotX = 0, pivotY = 0;
    int32_t pendingKind = 0, pendingArgument = 0;
    std::string pendingText;  // at most 47 bytes
};

struct FrameStateWindow {
    int32_t anchorX = 512, anchorY = 534;
    uint8_t visible = 0, anchorMode = 0;
    int32_t layoutX = 512, layoutY = 534;
    int32_t frameChoice = -1, opacity = -1, drawnFrame = 0;
    float endZoom = 0.0F;
    int32_t endAngle = 0, pivotX = 0, pivotY = 0;
};

struct FrameStateEffect {
    int32_t kind = 0;
    std::array<int32_t, 6> args{};
    std::string text;  // at most 47 bytes
};

struct FrameStateChoice {
    uint32_t value = 0;
    uint8_t flag = 0;
    std::string text;
};

struct FrameStateText {
    std::vector<uint8_t> blob;  // without its two closing NULs; empty: no text
    std::string speaker, voice;
};

struct FrameStateRecords {
    // The scenario machine's part (the current script is the stack's last).
    TgsStateSpec machine{{"A"}};

    // The run block.
    int32_t messageNumber = -1;
    uint8_t ruleFlipH = 0, ruleFlipV = 0, tint = 0;
    int32_t quakeState = 0;
    std::array<int32_t, 5> quake{};  // q0, q1, q2, q5, type flag
    int32_t windowIndex = 0, bgmNumber = 0, seCounter = 0;
    std::array<uint8_t, 5> choiceMarks{};
    uint8_t choicePending = 0, pageWaiting = 0;
    int32_t voicedWindow = -1;
    std::array<FrameStateEffect, 3> effects{};

    std::array<FrameStateBg, 2> bg{};  // front, back
    // In the saved order: group base 10000 (scene 0 slots 0-2, scene 1 slots
    // 0-2), base 20000 (5 + 5), base 30000 (3 + 3).
    std::array<FrameStateSprite, 22> sprites{};
    std::array<FrameStateWindow, 5> windows{};
    std::optional<std::vector<uint8_t>> history;             // a history stream, when included
    std::array<std::pair<std::string, uint8_t>, 4> loops{};  // channels 8-11: name (empty: none), loop byte
    std::string title;
    std::optional<std::pair<uint32_t, std::vector<FrameStateChoice>>> choice;  // list value, choices
    std::array<FrameStateText, 5> texts{};

    // The saved index of slot i of a sprite group (0 base 20000, 1 base 10000, 2 base 30000) on a scene.
    static size_t SpriteIndex(int group, int scene, int slot);
};

FieldFile WriteFrameState(const FrameStateRecords& records);

}  // namespace pmk::testsupport
