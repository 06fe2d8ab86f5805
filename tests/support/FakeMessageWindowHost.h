#pragma once
// A message window's frame as a recording: the opcodes of the records the
// window runs, in order, each answered by `onCommand` (0 when unset); the
// text mode it reports; how often pending fonts were applied.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "adv/text/MessageWindowHost.h"
#include "tests/support/MessageBlobBuilder.h"

namespace pmk::testsupport {

class FakeMessageWindowHost final : public MessageWindowHost {
public:
    int RunTextCommand(std::span<const uint8_t> record) override {
        const DecodedRecord d = DecodeRecord(record);
        opcodes.push_back(d.opcode);
        return onCommand ? onCommand(d) : 0;
    }
    int TextMode() override { return textMode; }
    void ApplyPendingFonts() override { ++fontsApplied; }

    std::function<int(const DecodedRecord&)> onCommand;
    std::vector<int32_t> opcodes;
    int textMode = 0;
    int fontsApplied = 0;
};

// The wait cursor's animation as a log of calls: "move 12,30", "save",
// "pause", "resume", "finish", "kill".
class RecordingWaitCursor final : public WaitCursorAnimation {
public:
    int32_t CellWidth() const override { return 16; }
    int32_t CellHeight() const override { return 20; }
    void MoveTo(int32_t x, int32_t y) override { calls.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
    void SaveBackground() override { calls.push_back("save"); }
    void Pause() override { calls.push_back("pause"); }
    void Resume() override { calls.push_back("resume"); }
    void Finish() override { calls.push_back("finish"); }
    void Kill() override { calls.push_back("kill"); }
    std::vector<std::string> calls;
};

}  // namespace pmk::testsupport
