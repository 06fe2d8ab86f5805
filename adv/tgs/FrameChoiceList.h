#pragma once
// The frame's choice list as the choice command fills it and the choice wait
// uses it: the items with their taken marks go onto the run's list widget
// and into the history log; the pick records the choice as taken in the
// current scenario's marks, writes the chosen index into the main-script int
// the frame's parameter 0 names, and gathers the other items onto the chosen
// one. A pending list is what a save keeps and a load puts up again.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "adv/text/MessageHistoryLog.h"
#include "adv/tgs/ChoiceGather.h"
#include "adv/tgs/FrameState.h"
#include "adv/tgs/MessageWindowFrame.h"
#include "adv/tgs/PlayerServices.h"
#include "adv/tgs/TgsFrame.h"
#include "framework/core/BitArray.h"

namespace pmk {

class SystemCommands;
class TaskBase;
class TextViewWidget;
class UiContainer;
class UiElement;

class FrameChoiceList final : public TgsChoiceOps, public TgsHistoryOps, public PlayerChoices {
public:
    static constexpr int32_t kGatherTypeCode = ChoiceGather::kTypeCode;

    FrameChoiceList(TgsFrame& frame, MessageWindowFrame& windows, MessageFrameServices& services,
                    MessageHistoryLog& history)
        : frame_(frame), windows_(windows), services_(services), history_(history) {}
    ~FrameChoiceList() override;

    int SetupChoiceList(int32_t set, int32_t resultAddress) override;
    int BeginChoices(int32_t count) override;
    int AddChoice(const char* text, int32_t taken) override;
    int EndChoices() override;
    // The list forgets a chosen-choice field the resize dropped.
    int ResizeHistory(int32_t capacity) override;

    // The run's widget, the UI root it sits in and the click catcher; nulls
    // when the run's screen goes.
    void Attach(TextViewWidget* list, UiContainer* root, UiElement* clickCatcher);
    // Where the history's chosen-choice field is handed (the player's waits).
    void SetPlayer(SystemCommands* player) { player_ = player; }
    // The history log's entries were dropped or replaced (cleared, loaded):
    // the chosen-choice field handed out went with them.
    void HistoryReplaced();

    // PlayerChoices.
    void Show() override;
    int32_t Count() override;
    std::pair<int32_t, int32_t> ItemPoint(int32_t item) override;
    void Select(int32_t item) override;
    int GatherItems(int32_t chosen, int32_t ms) override;
    void Close() override;
    void Relayout() override;
    void SetClickCatcher(bool enabled) override;
    int GlideCursorTo(int32_t x, int32_t y) override;

    // A list shown and not yet chosen from, for a save; none otherwise.
    std::optional<FramePendingChoice> Pending() const;
    // Puts a saved pending list up again (shown), its chosen-choice field
    // the newest history entry's when that is a choice list.
    void Rebuild(const FramePendingChoice& pending);

private:
    struct Item {
        std::string text;
        bool marked = false;
    };
    void Setup(int32_t setNumber, int32_t resultAddress);
    // The rows from the items; the taken look from the marks and the scenario's bits.
    void BuildRows();
    BitArray* ScenarioBits();
    void HandOutResult(int32_t* selected);
    // After a resize: the field stays while its entry is still the newest.
    void HistoryResized();

    TgsFrame& frame_;
    MessageWindowFrame& windows_;
    MessageFrameServices& services_;
    MessageHistoryLog& history_;
    SystemCommands* player_ = nullptr;
    TextViewWidget* list_ = nullptr;
    UiContainer* root_ = nullptr;
    UiElement* catcher_ = nullptr;
    int32_t setNumber_ = 0;
    int32_t resultAddress_ = 0;
    std::vector<Item> items_;
    BitArray shown_;  // the rows shown as taken
    bool historyOpen_ = false;
    uint32_t historySequence_ = 0;
    bool historyLinked_ = false;
    bool keepHistoryLink_ = false;  // between BeginChoices and EndChoices of a resumed list
    TaskBase* gather_ = nullptr;    // the rows' slide onto the chosen one, while it runs
};

}  // namespace pmk
