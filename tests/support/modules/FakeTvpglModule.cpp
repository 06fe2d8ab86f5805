// A stand-in pixel-operation library: every routine records its call, reports
// the rect the test chose and answers as told. Variants leave out an export
// or give no record, as the compile definitions say.
#include <new>
#include <type_traits>

#include "resources/PluginModuleApi.h"
#include "tests/support/FakeTvpglState.h"

namespace {

using pmk::TvpglWord;
using pmk::testsupport::FakeTvpglState;

// Supplies a table of pixel routines that do no drawing and only log how they were called.
// GetLibrary creates a FakeRecord whose words point at Hook instances; each hook passes its
// arguments to Record, then answers from this state. The test reads and sets the state through
// PmkFakeTvpglState. The log and the reported rect are shared by all records, so several records
// write into the same ones.
FakeTvpglState gState{{0, 0, 0, 0}, true, 0};
pmk::Rect gReported;

// Pointers need reinterpret_cast and numbers static_cast; if constexpr compiles only the branch
// that fits the type.
template <class T>
TvpglWord Word(T value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<TvpglWord>(value);
    else
        return static_cast<TvpglWord>(value);
}

template <class... T>
void Record(int word, const void* target, T... values) {
    // Done before the limit check, so a call too late to be logged still reports its rect.
    gReported = gState.changed;
    // The log holds 32 calls; later ones are dropped and callCount stays at 32.
    if (gState.callCount >= 32) return;
    auto& call = gState.calls[gState.callCount++];
    call.word = word;
    // The target is kept apart and not counted: a target and four values give 4.
    call.count = sizeof...(T);
    call.target = target;
    int i = 0;
    ((call.args[i++] = Word(values)), ...);
}

// One routine per word, recording its arguments and giving the set answer.
template <int N, class F>
struct Hook;
// Splits a function pointer type into result, target and remaining arguments, so Call matches the
// table's signature exactly.
template <int N, class R, class D, class... A>
struct Hook<N, R (*)(D, A...)> {
    static R Call(D target, A... values) {
        Record(N, reinterpret_cast<const void*>(target), values...);
        // A void routine matches neither branch and returns nothing.
        if constexpr (std::is_same_v<R, bool>)
            return gState.boolResult;
        else if constexpr (std::is_same_v<R, int>)
            return gState.intResult;
    }
};

class FakeRecord final : public pmk::TvpglRecord {
public:
    FakeRecord() {
        words = pmk::TvpglHooks{};
        // Callers read the changed rect through this pointer after a routine returns.
        words.lastRect = &gReported;
        words.fill32 = Hook<2, pmk::TvpglFill32Func>::Call;
        words.fill8 = Hook<3, pmk::TvpglFill8Func>::Call;
        words.fillBlend = Hook<4, pmk::TvpglFillBlendFunc>::Call;
        words.op5 = Hook<5, pmk::TvpglOp5Func>::Call;
        words.op7 = Hook<7, pmk::TvpglOp7Func>::Call;
        words.blend = Hook<9, pmk::TvpglBlendFunc>::Call;
        words.stretch = Hook<10, pmk::TvpglStretchFunc>::Call;
        words.map = Hook<11, pmk::TvpglMapFunc>::Call;
        words.affine = Hook<12, pmk::TvpglAffineFunc>::Call;
        words.blur = Hook<13, pmk::TvpglBlurFunc>::Call;
        // Four words share this signature; the number keeps them apart in the log.
        words.flip32 = Hook<14, pmk::TvpglRectFunc>::Call;
        words.flip8 = Hook<15, pmk::TvpglRectFunc>::Call;
        words.mirror32 = Hook<16, pmk::TvpglRectFunc>::Call;
        words.mirror8 = Hook<17, pmk::TvpglRectFunc>::Call;
        words.op21 = Hook<21, pmk::TvpglPlainFunc>::Call;
        words.op22 = Hook<22, pmk::TvpglPlainFunc>::Call;
        words.op23 = Hook<23, pmk::TvpglValueFunc>::Call;
        words.op24 = Hook<24, pmk::TvpglValueFunc>::Call;
        words.mix = Hook<25, pmk::TvpglMixFunc>::Call;
        words.rule = Hook<26, pmk::TvpglRuleFunc>::Call;
        words.stretchCopy = Hook<34, pmk::TvpglStretchFunc>::Call;
        words.mixRow = Hook<93, pmk::TvpglMixRowFunc>::Call;
    }
    void Destroy(int flags) override {
        ++gState.destroyCalls;
        gState.destroyFlags = flags;
        // Only the lowest bit frees the record: flags 0 is counted but leaves it alive, while 1 or
        // 3 deletes it.
        if (flags & 1) delete this;
    }
};

}  // namespace

PMK_PLUGIN_EXPORT FakeTvpglState* PmkFakeTvpglState() { return &gState; }

#ifndef OMIT_CONFIG
// The kernels are stored, not called, and a later call overwrites them.
PMK_PLUGIN_EXPORT void tvpglConfig(int zero, pmk::TvpglRowKernel copy, pmk::TvpglRowKernel rgbOnly,
                                   pmk::TvpglRowKernel alphaOnly) {
    ++gState.configCalls;
    gState.configZero = zero;
    gState.configKernels[0] = copy;
    gState.configKernels[1] = rgbOnly;
    gState.configKernels[2] = alphaOnly;
}
#endif

#ifndef OMIT_GET_LIBRARY
PMK_PLUGIN_EXPORT pmk::TvpglRecord* GetLibrary(const pmk::CpuInfo* cpu) {
    // Only the pointer is kept, so the pointed-to data must still exist when a test reads it.
    gState.cpu = cpu;
#ifdef NULL_RECORD
    return nullptr;
#else
    // Each call makes a new record, or null if memory runs out.
    return new (std::nothrow) FakeRecord;
#endif
}
#endif
