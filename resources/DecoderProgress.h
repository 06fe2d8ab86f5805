#pragma once
// What the built-in image decoders share around their work: the progress
// bracket and the mapping of a thrown code to the one they return.
#include <cstdint>
#include <utility>

#include "resources/ImageDecoder.h"

namespace pmk {

// Finishes a progress bracket whatever the way out; a non-zero answer from
// the callback cancels by throwing kGllCancelled.
struct DecoderProgress {
    ImageProgressFunc progress;
    void* context;
    int32_t total = 0;
    bool started = false;
    ~DecoderProgress() {
        if (progress && started) progress(total, total, context);
    }
    void Start(int32_t height) {
        total = height;
        started = true;
        if (progress && progress(0, height, context) != 0) throw kGllCancelled;
    }
    void Step(int32_t position) {
        if (progress && progress(position, total, context) != 0) throw kGllCancelled;
    }
};

// Runs body: 0 when it returns, the code it throws, or kGllNoData for any
// other exception (an allocation that failed among them).
template <class Body>
int CatchDecoderCode(Body&& body) {
    try {
        std::forward<Body>(body)();
    } catch (EGllErrorCode thrown) {
        return thrown;
    } catch (...) {
        return kGllNoData;
    }
    return 0;
}

}  // namespace pmk
