#include <gtest/gtest.h>

#include <vector>

#include "platform/win/WindowInternal.h"

namespace platform {
namespace {

std::vector<UINT> Drain(SentQueue& q) {
    std::vector<UINT> out;
    while (!q.empty()) {
        out.push_back(q.front()->msg);
        q.pop_front();
    }
    return out;
}

// Removal (a window destroyed under waiting senders) keeps the others in
// order, tells each removed sender, and leaves the end right for the next send.
TEST(SentQueue, RemovalKeepsOrderAndTheNextSendJoinsTheEnd) {
    int a = 0, b = 0;
    const auto hwndA = reinterpret_cast<HWND>(&a), hwndB = reinterpret_cast<HWND>(&b);
    struct Case {
        const char* name;
        std::vector<HWND> queued;
        std::vector<UINT> left;  // after removing a's and sending 99 to b
    } cases[] = {
        {"last removed", {hwndB, hwndA}, {0, 99}},
        {"first removed", {hwndA, hwndB}, {1, 99}},
        {"every one removed", {hwndA, hwndA}, {99}},
        {"middle removed", {hwndB, hwndA, hwndB}, {0, 2, 99}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SentMessage> records;
        records.reserve(c.queued.size() + 1);
        SentQueue q;
        for (size_t i = 0; i < c.queued.size(); ++i) {
            records.push_back(SentMessage{c.queued[i], static_cast<UINT>(i), 0, 0});
            q.push_back(&records.back());
        }
        std::vector<UINT> told;
        q.RemoveIf([&](const SentMessage* m) { return m->hwnd == hwndA; },
                   [&](SentMessage* m) { told.push_back(m->msg); });
        std::vector<UINT> removed;
        for (const SentMessage& m : records) {
            if (m.hwnd == hwndA) removed.push_back(m.msg);
        }
        EXPECT_EQ(told, removed);
        records.push_back(SentMessage{hwndB, 99, 0, 0});
        q.push_back(&records.back());
        EXPECT_EQ(Drain(q), c.left);
    }
}

}  // namespace
}  // namespace platform
