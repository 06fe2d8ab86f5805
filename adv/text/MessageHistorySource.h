#pragma once
// The message history log as the text history screen reads it. The log must
// not change while the screen runs: choice items are handed out from copies
// made on first use.
#include <cstdint>
#include <map>
#include <vector>

#include "adv/text/TextHistoryPage.h"
#include "adv/text/TextHistoryScreen.h"

namespace pmk {

class MessageHistoryLog;

class MessageHistorySource : public HistorySource {
public:
    explicit MessageHistorySource(const MessageHistoryLog& log) : log_(log) {}

    int32_t EntryCount() override;
    bool GetEntry(int32_t index, HistoryItemView* out) override;
    int PaintSnapshot(int32_t index, ImageSurface* target) override;

private:
    struct Items {
        std::vector<std::vector<uint8_t>> buffers;  // attribute byte, text, NUL
        std::vector<const uint8_t*> pointers;
    };

    const MessageHistoryLog& log_;
    std::map<int32_t, Items> items_;
};

// Runs the text history screen over the log: 0 the player left it; -1 the game is ending.
int RunHistoryScreen(TextHistoryHost& host, const MessageHistoryLog& log, const TextHistorySettings& settings);

}  // namespace pmk
