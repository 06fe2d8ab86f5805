/*
 * Takes TextInput from window messages to the receiver on the headless backend. SetUp creates a
 * window whose procedure is MainProc and gives it to a TextInput with the IME off. Attaching the
 * window puts the input's own procedure in front of MainProc; typed bytes pass through it into a
 * buffer, and DeliverTextInput later hands them to the receiver. The last test runs those two
 * halves on separate threads.
 */
#include "framework/input/TextInput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/headless/HeadlessBackend.h"
#include "platform/backend/headless/HeadlessInput.h"
#include "platform/text/ShiftJis.h"
#include "platform/win/Ime.h"
#include "platform/win/Message.h"
#include "tests/support/FakeUiElement.h"
#include "tests/support/MessagePump.h"

namespace pmk {
namespace {

using namespace platform;

// Stands in for the application's window: 0x9007 switches the IME like the
// application's handler does.
TextInput* gOwner = nullptr;
std::vector<UINT> gReached;

// Records the message before acting on it, so handled ones are listed too. The null test on gOwner
// matters while the window is created and destroyed, when no TextInput is registered.
LRESULT MainProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    gReached.push_back(msg);
    if (msg == kMsgSetImeEnabled && gOwner) gOwner->SetImeEnabled(wParam != 0);
    return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// The focused element as the text input sees it: keys and text reach its
// OnKeyDown and OnChar through the receiver hooks.
class Receiver : public testsupport::FakeUiElement {};

class TextInputTest : public ::testing::Test {
protected:
    // The window has to exist before the TextInput is given it. gReached is cleared last, so
    // messages from creation and from switching the IME off are not counted.
    void SetUp() override {
        ResetImeState();
        DiscardThreadQueue();
        WNDCLASSEXA wc{};
        wc.lpfnWndProc = &MainProc;
        wc.lpszClassName = "Pmk Text Input Test";
        RegisterClassExA(&wc);
        window_ = CreateWindowExA(0, wc.lpszClassName, "main", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        input_ = std::make_unique<TextInput>();
        input_->SetMainWindow(window_);
        gOwner = input_.get();
        ASSERT_EQ(input_->SetImeEnabled(false), 0);  // as start-up does
        gReached.clear();
    }
    // The input goes first, while its window still exists. IsWindow covers a window that is
    // already destroyed, and the class can be unregistered only once no window uses it.
    void TearDown() override {
        input_.reset();
        gOwner = nullptr;
        if (IsWindow(window_)) DestroyWindow(window_);
        DiscardThreadQueue();
        UnregisterClassA("Pmk Text Input Test", nullptr);
        ResetImeState();
    }
    void Pump() { testsupport::PumpMessages(); }
    void Type(const std::string& bytes) {
        CommitImeText(window_, bytes);
        Pump();
    }

    HWND window_ = nullptr;
    std::unique_ptr<TextInput> input_;
    Receiver receiver_;
};

TEST_F(TextInputTest, AttachingSwitchesTheImeOnAndDetachingOff) {
    EXPECT_EQ(ImmGetContext(window_), nullptr);
    ASSERT_EQ(input_->AttachTextInput(window_), 0);
    EXPECT_TRUE(input_->IsImeEnabled());
    EXPECT_NE(ImmGetContext(window_), nullptr);
    EXPECT_NE(input_->GetImeContext().GetContext(), nullptr);
    ASSERT_EQ(input_->AttachTextInput(nullptr), 0);
    EXPECT_FALSE(input_->IsImeEnabled());
    EXPECT_EQ(ImmGetContext(window_), nullptr);
    EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&MainProc));
}

TEST_F(TextInputTest, TwoByteCharacterIsDeliveredWhole) {
    input_->AttachTextInput(window_);
    // 0x82 opens a two-byte Shift-JIS character, so it is held back: the call returns false and
    // hands over nothing until 0xA0 completes the pair.
    Type("\x82");  // lead byte only
    EXPECT_FALSE(input_->DeliverTextInput(&receiver_));
    EXPECT_TRUE(receiver_.texts.empty());
    Type("\xA0");
    EXPECT_TRUE(input_->DeliverTextInput(&receiver_));
    ASSERT_EQ(receiver_.texts.size(), 1u);
    EXPECT_EQ(receiver_.texts[0], "\x82\xA0");
    // Delivered once; the next character starts a new text.
    EXPECT_FALSE(input_->DeliverTextInput(&receiver_));
    Type("a");
    EXPECT_TRUE(input_->DeliverTextInput(&receiver_));
    EXPECT_EQ(receiver_.texts.back(), "a");
}

TEST_F(TextInputTest, OverflowKeepsThirtyTwoBytesOfWholeCharacters) {
    struct Case {
        const char* name;
        std::string typed;
        std::string arrives;
    };
    // There is room for 32 bytes, so 40 letters lose 8. After 31 letters the lead byte 0x88 would
    // fit but its trail byte would not, so both are dropped. After 30 letters the pair ends
    // exactly at byte 32 and only the y is lost.
    const Case cases[] = {
        {"40 single bytes", std::string(40, 'x'), std::string(32, 'x')},
        {"a lead byte as the 32nd byte", std::string(31, 'x') + "\x88\x9F", std::string(31, 'x')},
        {"a whole character ending at 32", std::string(30, 'x') + "\x88\x9F" + "y", std::string(30, 'x') + "\x88\x9F"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        input_->AttachTextInput(window_);
        receiver_.texts.clear();
        Type(c.typed);
        EXPECT_TRUE(input_->DeliverTextInput(&receiver_));
        ASSERT_EQ(receiver_.texts.size(), 1u);
        EXPECT_EQ(receiver_.texts[0], c.arrives);
    }
}

// One call hands over either the key or the text: the first takes 0x25 and leaves "ab" waiting,
// the second passes "ab" as one string.
TEST_F(TextInputTest, KeyFirstThenTextOnTheNextCall) {
    input_->AttachTextInput(window_);
    PostMessageA(window_, WM_KEYDOWN, 0x25, 0);
    Type("ab");
    EXPECT_TRUE(input_->DeliverTextInput(&receiver_));
    EXPECT_EQ(receiver_.keys, std::vector<uint8_t>{0x25});
    EXPECT_TRUE(receiver_.texts.empty());
    receiver_.takesText = false;
    EXPECT_FALSE(input_->DeliverTextInput(&receiver_));  // the receiver's own answer
    EXPECT_EQ(receiver_.texts, std::vector<std::string>{"ab"});
    // Without a receiver the text is used up all the same.
    Type("c");
    EXPECT_FALSE(input_->DeliverTextInput(nullptr));
    EXPECT_FALSE(input_->DeliverTextInput(&receiver_));
    EXPECT_EQ(receiver_.texts.size(), 1u);
}

TEST_F(TextInputTest, MessagesStillReachTheWindowProcedure) {
    input_->AttachTextInput(window_);
    gReached.clear();
    Type("a");
    EXPECT_EQ(gReached, std::vector<UINT>{WM_CHAR});
}

TEST_F(TextInputTest, AttachingTwiceRestoresTheFirstSubclassing) {
    HWND other =
        CreateWindowExA(0, "Pmk Text Input Test", "other", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    input_->AttachTextInput(window_);
    // The same procedure value is installed on whichever window is attached, which is why it can
    // be compared on the second window below.
    LONG_PTR thunk = GetWindowLongPtrA(window_, GWLP_WNDPROC);
    EXPECT_NE(thunk, reinterpret_cast<LONG_PTR>(&MainProc));
    input_->AttachTextInput(other);
    EXPECT_EQ(GetWindowLongPtrA(window_, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(&MainProc));
    EXPECT_EQ(GetWindowLongPtrA(other, GWLP_WNDPROC), thunk);
    DestroyWindow(other);  // destroying the attached window detaches it
    EXPECT_EQ(input_->GetAttachedWindow(), nullptr);
    EXPECT_FALSE(input_->SetTextInputImeOpen(true));
}

TEST_F(TextInputTest, ImeOpenGoesThroughTheAttachedWindow) {
    input_->AttachTextInput(window_);
    EXPECT_FALSE(input_->GetImeContext().IsOpen());
    EXPECT_TRUE(input_->SetTextInputImeOpen(true));
    EXPECT_TRUE(input_->GetImeContext().IsOpen());
    EXPECT_TRUE(ImmGetOpenStatus(ImmGetContext(window_)));
}

TEST_F(TextInputTest, ImeSwitchCodes) {
    EXPECT_EQ(input_->SetImeEnabled(false), 0);  // already off: nothing is asked of the IME
    EXPECT_EQ(input_->SetImeEnabled(true), 0);
    EXPECT_EQ(input_->SetImeEnabled(true), 0);
    ImmAssociateContext(window_, nullptr);  // someone else took the context away
    // Switching off with the context already gone reports 3, yet the state ends as off. The next
    // call is therefore a real attempt to switch on and reports 1 for the unavailable IME.
    EXPECT_EQ(input_->SetImeEnabled(false), 3);
    EXPECT_FALSE(input_->IsImeEnabled());
    SetImeAvailable(false);
    EXPECT_EQ(input_->SetImeEnabled(true), 1);
}

// FetchComposition returns the string once per change and null until the next one. An emptied
// composition yields null as well, so null alone does not tell unchanged from empty.
TEST_F(TextInputTest, CompositionIsFetchedOnlyWhenItChanges) {
    input_->AttachTextInput(window_);
    ImeContext& ime = input_->GetImeContext();
    EXPECT_EQ(ime.FetchComposition(), nullptr);
    // Two characters of two bytes each: the clause end 2 and the cursor 4 count bytes, so the
    // cursor stands at the end.
    SetImeComposition(window_, {"\x82\xA9\x82\xC8", 2, 4, 0});
    const char* first = ime.FetchComposition();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first, "\x82\xA9\x82\xC8");
    EXPECT_EQ(ime.FetchComposition(), nullptr);
    EXPECT_EQ(ime.GetFirstClauseEnd(), 2);
    EXPECT_EQ(ime.GetCursorPosition(), 4);
    EXPECT_EQ(ime.GetDeltaStart(), 0);
    SetImeComposition(window_, {std::string(200, 'k'), 0, 0, 0});
    const char* longOne = ime.FetchComposition();
    ASSERT_NE(longOne, nullptr);
    EXPECT_EQ(std::string(longOne).size(), 127u);
    SetImeComposition(window_, {});
    EXPECT_EQ(ime.FetchComposition(), nullptr);
    EXPECT_EQ(ime.GetFirstClauseEnd(), 0);
}

// Characters arrive on the window thread while the game thread delivers:
// every byte arrives once, in order, and no text ends inside a character.
TEST_F(TextInputTest, ThreadedDeliveryNeverSplitsACharacter) {
    input_->AttachTextInput(window_);
    std::string typed;
    for (int i = 0; i < 300; ++i) typed += (i % 3 == 0) ? std::string("\x82\xA0") : std::string(1, 'a' + i % 26);
    // The writer sets done when it leaves its loop, the reader sets stop to make it give up, and
    // consumed is the reader's byte count, which paces the writer.
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::atomic<int> consumed{0};
    std::thread windowThread([&] {
        // Never more than the buffer holds between two deliveries.
        size_t i = 0;
        while (i < typed.size() && !stop) {
            size_t step = IsDBCSLeadByte(typed[i]) ? 2 : 1;
            // i minus consumed is never less than what the buffer holds, since consumed is raised
            // only after a delivery. Waiting until it is at most kCapacity - 2 leaves room for a
            // whole two-byte character.
            while (static_cast<int>(i) - consumed.load() > TextInput::kCapacity - 2 && !stop)
                std::this_thread::yield();
            // Called directly, because a posted message would be dispatched on the thread that
            // created the window. The cast keeps 0x82 from being sign-extended. The reader may run
            // between the two bytes, which is the case under test.
            for (size_t k = 0; k < step; ++k)
                input_->TextInputWindowProc(window_, WM_CHAR, static_cast<uint8_t>(typed[i + k]), 0);
            i += step;
        }
        done = true;
    });
    // Ends when all has come, or when the writer is done and nothing more comes; a lost character
    // stops the writer after a bound, so a fault fails the test instead of hanging it.
    std::string received;
    auto lastProgress = std::chrono::steady_clock::now();
    while (received.size() < typed.size()) {
        // Read before the delivery: were it read afterwards, the last bytes could arrive between
        // an empty delivery and the check, and the loop would leave them behind.
        const bool writerDone = done.load();
        size_t before = receiver_.texts.size();
        input_->DeliverTextInput(&receiver_);
        if (receiver_.texts.size() != before) {
            const std::string& t = receiver_.texts.back();
            // Steps by whole characters; a text ending in a lone lead byte overshoots, so a single
            // 0x82 gives end 2 against size 1.
            size_t end = 0;
            while (end < t.size()) end += IsDBCSLeadByte(t[end]) ? 2 : 1;
            EXPECT_EQ(end, t.size()) << "split character";
            received += t;
            consumed.store(static_cast<int>(received.size()));
            lastProgress = std::chrono::steady_clock::now();
        } else if (writerDone) {
            break;
        } else if (std::chrono::steady_clock::now() - lastProgress > std::chrono::seconds(60)) {
            stop = true;
        }
    }
    // stop ends both waiting loops of the writer, so the join returns. The checks above are
    // EXPECT, because returning early with the thread still joinable would terminate the program.
    windowThread.join();
    EXPECT_EQ(received, typed);
}

}  // namespace
}  // namespace pmk
