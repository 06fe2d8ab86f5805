/*
 * Expands a 32-bit seed into the state words, renews them all whenever they are used up and
 * tempers one per call.
 */
#include "framework/core/MersenneTwister.h"

namespace pmk {

void MersenneTwister::Seed(uint32_t s) {
    for (auto& word : state_) {
        word = s & 0xFFFF0000u;
        s = 69069u * s + 1;
        word |= s >> 16;
        s = 69069u * s + 1;
    }
    index_ = kWords;
}

uint32_t MersenneTwister::Next() {
    if (index_ >= kWords) {
        if (index_ == kWords + 1) Seed(4357);
        for (int k = 0; k < kWords; ++k) {
            // Renewal is in place and depends on the order of k: from k = 227 on, k + 397 wraps to
            // words already renewed in this pass.
            uint32_t y = (state_[k] & 0x80000000u) | (state_[(k + 1) % kWords] & 0x7FFFFFFFu);
            state_[k] = state_[(k + 397) % kWords] ^ (y >> 1) ^ ((y & 1) ? 0x9908B0DFu : 0u);
        }
        index_ = 0;
    }
    uint32_t y = state_[index_++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

}  // namespace pmk
