#include "adv/tgs/TgsFrameOpsRouter.h"

namespace pmk {

TgsFrameOpsRouter::TgsFrameOpsRouter() { owners_.fill(&null_); }

void TgsFrameOpsRouter::Route(std::initializer_list<TgsOp> operations, TgsFrameOps* owner) {
    for (TgsOp op : operations) owners_[static_cast<size_t>(op)] = owner ? owner : &null_;
}

void TgsFrameOpsRouter::Route(std::span<const TgsOp> operations, TgsFrameOps* owner) {
    for (TgsOp op : operations) owners_[static_cast<size_t>(op)] = owner ? owner : &null_;
}

int TgsFrameOpsRouter::Call(TgsOp operation, std::initializer_list<TgsOpValue> args) {
    const size_t k = static_cast<size_t>(operation);
    return k < kOpCount ? owners_[k]->Call(operation, args) : 0;
}

}  // namespace pmk
