#pragma once
// The frame's history log as the message windows add pages to it, and the
// frame operation that resizes it when the history setting changes.
#include "adv/text/MessageHistoryLog.h"
#include "adv/tgs/MessageFrameServices.h"
#include "adv/tgs/TgsFrameOps.h"

namespace pmk {

class HistoryLogPages final : public MessageHistorySink, public TgsHistoryOps {
public:
    explicit HistoryLogPages(MessageHistoryLog& log) : log_(log) {}

    int32_t Capacity() override { return log_.Capacity(); }
    int32_t PageCount() override { return log_.Count(); }
    void AddPage(std::span<const uint8_t> blob, int32_t height, const std::string& speaker, const std::string& voice,
                 uint8_t pageMark) override {
        static const uint8_t kEmpty = 0;
        log_.AddText(blob.empty() ? &kEmpty : blob.data(), blob.size(), height, speaker.c_str(), voice.c_str(),
                     pageMark);
    }
    int ResizeHistory(int32_t capacity) override { return log_.SetCapacity(capacity); }

private:
    MessageHistoryLog& log_;
};

}  // namespace pmk
