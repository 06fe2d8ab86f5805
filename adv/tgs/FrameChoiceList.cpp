#include "adv/tgs/FrameChoiceList.h"

#include <algorithm>
#include <new>
#include <vector>

#include "adv/tgs/ChoiceGather.h"
#include "adv/tgs/SystemCommands.h"
#include "display/scene/Sprite.h"
#include "framework/core/TimerTaskList.h"
#include "text_ui/controls/TextViewWidget.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

FrameChoiceList::~FrameChoiceList() { Attach(nullptr, nullptr, nullptr); }

int FrameChoiceList::SetupChoiceList(int32_t set, int32_t resultAddress) {
    Setup(set, resultAddress);
    return 0;
}

int FrameChoiceList::BeginChoices(int32_t count) {
    // A resumed run sets up again the list a load put back; the loaded history
    // already ends with it, and the pick goes there rather than to a second copy.
    keepHistoryLink_ = frame_.resumed && historyLinked_;
    // Only a list the log took gets items (it takes none of no choices).
    historyOpen_ =
        !keepHistoryLink_ && windows_.recordText && history_.Capacity() > 0 && history_.BeginChoices(count) == 0;
    return 0;
}

int FrameChoiceList::AddChoice(const char* text, int32_t taken) {
    // An empty text still takes its place, so the picks keep their numbers.
    if (!text) text = "";
    const bool marked = taken != 0;
    items_.push_back({text, marked});
    if (historyOpen_) history_.AddChoice(text, marked ? 0 : 1);
    BuildRows();
    return 0;
}

int FrameChoiceList::EndChoices() {
    if (keepHistoryLink_) {
        keepHistoryLink_ = false;
        return 0;
    }
    int32_t* selected = nullptr;
    if (!historyOpen_ || history_.EndChoices(&selected) != 0) selected = nullptr;
    historyOpen_ = false;
    HandOutResult(selected);
    return 0;
}

int FrameChoiceList::ResizeHistory(int32_t capacity) {
    const int r = history_.SetCapacity(capacity);
    HistoryResized();
    return r;
}

void FrameChoiceList::Attach(TextViewWidget* list, UiContainer* root, UiElement* clickCatcher) {
    if (list_ != list) {
        // The slide of rows that go with the old widget.
        TimerTaskList* tasks = services_.TaskList(true);
        if (gather_ && tasks && tasks->Contains(gather_)) tasks->Kill(gather_);
        gather_ = nullptr;
    }
    list_ = list;
    root_ = root;
    catcher_ = clickCatcher;
    if (list_) BuildRows();
}

void FrameChoiceList::HandOutResult(int32_t* selected) {
    historyLinked_ = selected != nullptr;
    historySequence_ = history_.LastSequence();
    if (player_) player_->SetChoiceResult(selected);
}

void FrameChoiceList::HistoryResized() {
    if (!historyLinked_) return;
    // Entries move whole when the ring is resized; only a dropped one is gone.
    if (history_.Count() > 0 && history_.LastSequence() == historySequence_ && history_.NewestChoiceResult()) return;
    HistoryReplaced();
}

void FrameChoiceList::HistoryReplaced() {
    historyLinked_ = false;
    if (player_) player_->SetChoiceResult(nullptr);
}

void FrameChoiceList::Setup(int32_t setNumber, int32_t resultAddress) {
    setNumber_ = setNumber;
    resultAddress_ = resultAddress;
    items_.clear();
    BuildRows();
}

BitArray* FrameChoiceList::ScenarioBits() {
    TgsNameEntry* entry = frame_.CurrentNameEntry();
    return entry ? &entry->second : nullptr;
}

void FrameChoiceList::BuildRows() {
    if (!list_) return;
    const bool visible = windows_.choicePending;
    list_->RemoveAllRows();
    shown_.Clear();
    if (!items_.empty()) shown_.Resize(static_cast<uint32_t>(items_.size()));
    const BitArray* taken = ScenarioBits();
    for (size_t j = 0; j < items_.size(); ++j) {
        const int64_t bit = int64_t{setNumber_} + static_cast<int64_t>(j);
        const bool wasTaken = taken && bit >= 0 && bit < taken->BitCount() && taken->Test(static_cast<uint32_t>(bit));
        if (items_[j].marked || wasTaken) shown_.Set(static_cast<uint32_t>(j), true);
    }
    // The list reports into its own copy: the scenario's mark is set at the pick.
    list_->BindResult(&shown_, 0, nullptr);
    for (size_t j = 0; j < items_.size(); ++j) {
        list_->AddRow(items_[j].text.c_str(), nullptr, false, static_cast<int32_t>(j), nullptr, 0, nullptr, nullptr,
                      nullptr, nullptr);
    }
    list_->SetVisible(visible);
}

void FrameChoiceList::Show() {
    windows_.choicePending = true;
    if (!list_) return;
    list_->SetItemsLocked(false);
    list_->SetVisible(true);
    // The keys move over the items from the first. Taking the focus parks the
    // pointer in the corner, where it would not glide to the list: it stays put.
    if (root_ && list_->GetOwner() == root_) {
        int32_t x = 0, y = 0;
        root_->GetCursorPos(&x, &y);
        root_->SetFocus(list_);
        root_->SetCursorPos(x, y);
    }
}

int32_t FrameChoiceList::Count() {
    if (!list_) return 0;
    return std::min(list_->RowCount(), static_cast<int32_t>(items_.size()));
}

std::pair<int32_t, int32_t> FrameChoiceList::ItemPoint(int32_t item) {
    int32_t x = 0, y = 0;
    // The pointer glides there for the player to click: onto the row, not beside it.
    if (!list_ || !list_->GetItemClickPoint(item, &x, &y)) return {0, 0};
    return {x, y};
}

void FrameChoiceList::Select(int32_t item) {
    if (item < 0 || item >= Count()) return;
    list_->SetItemsLocked(true);
    for (int32_t row = 0; row < list_->RowCount(); ++row) list_->SetRowState(row, row == item ? 1 : 0);
    if (BitArray* taken = ScenarioBits()) {
        const int64_t bit = int64_t{setNumber_} + item;
        if (bit >= 0 && bit < taken->BitCount()) taken->Set(static_cast<uint32_t>(bit), true);
    }
    if (resultAddress_ != 0) frame_.Host().Arena().Write32(static_cast<uint32_t>(resultAddress_), item);
}

int FrameChoiceList::GatherItems(int32_t chosen, int32_t ms) {
    TimerTaskList* tasks = services_.TaskList(true);
    if (!list_ || !tasks || chosen < 0 || chosen >= list_->RowCount()) return 0;
    if (list_->RowCount() < 2) return 0;
    std::vector<Sprite*> rows;
    // The widget hands its rows out read-only; moving them is what the gather is for.
    for (int32_t row = 0; row < list_->RowCount(); ++row) rows.push_back(const_cast<Sprite*>(list_->GetItem(row)));
    auto* gather = new (std::nothrow) ChoiceGather(rows, chosen, static_cast<uint32_t>(std::max(ms, 0)));
    if (!gather) return 0;
    if (tasks->Add(gather, 0, 0, 0) != 0) {
        delete gather;
        return 0;
    }
    gather_ = gather;
    gather->SetOwnerSlot(&gather_);
    int r = windows_.WaitItemEnd(&gather_, true, false);
    if (gather_ && tasks->Contains(gather_)) tasks->Kill(gather_);
    gather_ = nullptr;
    // The rows went as they arrived: one more pass draws the chosen row alone,
    // or the pass that ended the slide may have drawn nothing and the last
    // picture on screen is rows still on their way.
    if (r >= 0 && services_.RunFramePass() == 0) r = -1;
    return r < 0 ? -1 : 0;
}

void FrameChoiceList::Close() {
    windows_.choicePending = false;
    frame_.choiceCount = 0;
    items_.clear();
    if (list_) {
        list_->SetVisible(false);
        list_->RemoveAllRows();
    }
}

void FrameChoiceList::Relayout() { BuildRows(); }

void FrameChoiceList::SetClickCatcher(bool enabled) {
    if (catcher_) catcher_->SetEnabled(enabled);
}

int FrameChoiceList::GlideCursorTo(int32_t x, int32_t y) { return windows_.GlideCursorTo(x, y); }

std::optional<FramePendingChoice> FrameChoiceList::Pending() const {
    if (!windows_.choicePending || items_.empty()) return std::nullopt;
    FramePendingChoice p;
    p.listValue = static_cast<uint32_t>(setNumber_);
    for (size_t j = 0; j < items_.size() && j < FramePendingChoice::kMaxChoices; ++j) {
        p.items.push_back({static_cast<uint32_t>(j), static_cast<uint8_t>(items_[j].marked ? 1 : 0), items_[j].text});
    }
    return p;
}

void FrameChoiceList::Rebuild(const FramePendingChoice& pending) {
    setNumber_ = static_cast<int32_t>(pending.listValue);
    resultAddress_ = frame_.parameters[0];
    items_.clear();
    for (const FramePendingChoice::Item& item : pending.items) items_.push_back({item.text, item.flag != 0});
    frame_.choiceCount = static_cast<int32_t>(items_.size());
    windows_.choicePending = true;
    BuildRows();
    HandOutResult(history_.NewestChoiceResult());
}

}  // namespace pmk
