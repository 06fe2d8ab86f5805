/*
 * Dispatches operations through a table that holds one owner per operation. The constructor points
 * every entry at a null object, Route replaces the entries for the listed operations (a null owner
 * puts the null object back), and Call indexes the table by the operation's number and hands the
 * arguments to that entry's owner.
 */
#include "adv/tgs/TgsFrameOpsRouter.h"

#include <algorithm>

namespace pmk {

static_assert(sizeof(kTgsOpNames) / sizeof(kTgsOpNames[0]) == static_cast<size_t>(TgsOp::ResizeHistory) + 1,
              "every operation has a name; ResizeHistory is the last");

TgsFrameOpsRouter::TgsFrameOpsRouter() { owners_.fill(&null_); }

void TgsFrameOpsRouter::Route(std::initializer_list<TgsOp> operations, TgsFrameOps* owner) {
    for (TgsOp op : operations) owners_[static_cast<size_t>(op)] = owner ? owner : &null_;
}

void TgsFrameOpsRouter::Route(std::span<const TgsOp> operations, TgsFrameOps* owner) {
    for (TgsOp op : operations) owners_[static_cast<size_t>(op)] = owner ? owner : &null_;
}

int TgsFrameOpsRouter::Call(TgsOp operation, std::initializer_list<TgsOpValue> args) {
    const size_t k = static_cast<size_t>(operation);
    if (k >= kOpCount) return 0;
    if (owners_[k] == &null_ && std::find(unowned_.begin(), unowned_.end(), operation) == unowned_.end())
        unowned_.push_back(operation);
    return owners_[k]->Call(operation, args);
}

}  // namespace pmk
