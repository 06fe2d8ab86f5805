/*
 * Gives scripts table-based trigonometry, float arithmetic carried in 32-bit words, searches over
 * argument slots, and random numbers. Sine, cosine and the polar point read one cosine table
 * through a masked index, so an angle of any size is accepted. The float natives widen their
 * operands to double, compute, and narrow once when the result goes back to bits. The random
 * generators outlive the call, so a draw depends on the seeds and draws before it.
 */
#include "script/natives/NumberNatives.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "graphics/TrigTables.h"
#include "framework/core/TimerResolution.h"
#include "script/host/GameScriptHost.h"
#include "effects/base/SubtractiveRandom.h"

namespace pmk {

namespace {

const TrigTables& Tables() {
    // The shared tables are used once they exist; until then a local set, built on first need,
    // lets the natives work without them.
    if (gTrigTables) return *gTrigTables;
    static const TrigTables own;
    return own;
}

// The mask folds negative angles as well: -1 becomes 511, one step short of a full turn.
int32_t CosineAt(int32_t angle) { return Tables().cosine[static_cast<uint32_t>(angle) & 511]; }
// Unsigned, so that the angle wraps instead of overflowing; only its low nine bits count.
int32_t SineAt(int32_t angle) { return Tables().cosine[(static_cast<uint32_t>(angle) - 128u) & 511]; }

// The script gets the float's bit pattern, not a rounded integer: 1.5 comes back as 0x3FC00000.
int32_t Bits(double v) {
    const float f = static_cast<float>(v);
    int32_t b;
    std::memcpy(&b, &f, 4);
    return b;
}

double Operand(NativeArgs& args, int k) { return static_cast<double>(args.f32(k)); }

int32_t Word(const uint8_t* p, size_t i) {
    int32_t v;
    std::memcpy(&v, p + 4 * i, 4);
    return v;
}

#if defined(__SSE2__)
__m128i Lanes(const uint8_t* p, size_t i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i)); }
// SSE2 has no 32-bit signed minimum or maximum, so a comparison mask picks the winner lane by
// lane.
__m128i Better(__m128i v, __m128i best, bool largest) {
    const __m128i m = largest ? _mm_cmpgt_epi32(v, best) : _mm_cmplt_epi32(v, best);
    return _mm_or_si128(_mm_and_si128(m, v), _mm_andnot_si128(m, best));
}
#endif

// The first index whose slot beats every earlier one, which is the first place
// of the best value. Memory may hold a hundred million slots: they are read
// sixteen at a time, the best value first, then its first place.
int32_t IndexOfBestWord(const uint8_t* slots, size_t count, bool largest) {
    // Reads slot 0 unconditionally, so count must be at least 1; IndexOfBest makes sure of that.
    int32_t bestValue = Word(slots, 0);
    size_t i = 1;
#if defined(__SSE2__)
    if (count >= 16) {
        __m128i best = _mm_set1_epi32(bestValue);
        for (i = 0; i + 16 <= count; i += 16) {
            best = Better(Lanes(slots, i), best, largest);
            best = Better(Lanes(slots, i + 4), best, largest);
            best = Better(Lanes(slots, i + 8), best, largest);
            best = Better(Lanes(slots, i + 12), best, largest);
        }
        int32_t lanes[4];
        std::memcpy(lanes, &best, sizeof lanes);
        // Each lane holds the best of every fourth slot; this folds the four into one value.
        for (int32_t v : lanes)
            if (largest ? v > bestValue : v < bestValue) bestValue = v;
    }
#endif
    // Finishes the tail: with 20 slots the blocks cover 0 to 15 and this loop 16 to 19. Without a
    // block pass it starts at 1.
    for (; i < count; ++i) {
        const int32_t v = Word(slots, i);
        if (largest ? v > bestValue : v < bestValue) bestValue = v;
    }
    // The second pass looks for the value itself. The block loop stops at the start of the first
    // block containing it, and the scalar loop then finds the exact slot. That loop needs no
    // bound, because bestValue was read from these slots.
    i = 0;
#if defined(__SSE2__)
    const __m128i want = _mm_set1_epi32(bestValue);
    for (; i + 16 <= count; i += 16) {
        const __m128i a = _mm_or_si128(_mm_cmpeq_epi32(Lanes(slots, i), want),
                                       _mm_cmpeq_epi32(Lanes(slots, i + 4), want));
        const __m128i b = _mm_or_si128(_mm_cmpeq_epi32(Lanes(slots, i + 8), want),
                                       _mm_cmpeq_epi32(Lanes(slots, i + 12), want));
        if (_mm_movemask_epi8(_mm_or_si128(a, b)) != 0) break;
    }
#endif
    while (Word(slots, i) != bestValue) ++i;
    return static_cast<int32_t>(i);
}

int32_t IndexOfBest(NativeArgs& args, bool largest) {
    const int32_t count = args.i32(0);
    // An empty list answers 0, the same as when the first slot wins, so a script must know its
    // count.
    if (count <= 0) return 0;
    const uint8_t* slots = args.Slots(1, count);
    return slots ? IndexOfBestWord(slots, static_cast<size_t>(count), largest) : 0;
}

// The host's generator when the call comes from the game script host; one of
// our own otherwise (a bare VM in tools and tests).
MersenneTwister* Twister(NativeArgs& args, bool* fresh) {
    // A null VM also fails this cast and falls through to the local generator.
    if (auto* host = dynamic_cast<GameScriptHost*>(args.Vm())) {
        *fresh = !host->HasTwister();
        return &host->Twister();
    }
    static MersenneTwister own;
    static bool made = false;
    *fresh = !made;
    // Set on seeding calls too, so a later draw does not replace the script's seed with the clock.
    made = true;
    return &own;
}

}  // namespace

int32_t Native_Sin(NativeArgs& args) { return SineAt(args.i32(0)); }
int32_t Native_Cos(NativeArgs& args) { return CosineAt(args.i32(0)); }

int32_t Native_PolarPoint(NativeArgs& args) {
    const int32_t angle = args.i32(0);
    const int32_t radius = args.i32(1);
    const int32_t cx = args.i32(2);
    const int32_t cy = args.i32(3);
    ScriptRef x = args.ref(4);
    ScriptRef y = args.ref(5);
    if (args.Faulted()) return 0;
    // ref() does not fault on address 0, so a missing variable has to be refused here, before
    // either one is written.
    if (!x || !y) {
        args.Fault();  // both references must be given
        return 0;
    }
    // The product keeps its low 32 bits, then the signed shift drops the 16 fraction bits: 65536 *
    // 100 >> 16 is 100.
    const auto scaled = [radius](int32_t t) {
        return static_cast<int32_t>(static_cast<uint32_t>(t) * static_cast<uint32_t>(radius)) >> 16;
    };
    // Script arithmetic wraps at 32 bits.
    x.Set(static_cast<int32_t>(static_cast<uint32_t>(cx) + static_cast<uint32_t>(scaled(CosineAt(angle)))));
    // Subtracted, so a positive sine moves the point towards smaller y.
    y.Set(static_cast<int32_t>(static_cast<uint32_t>(cy) - static_cast<uint32_t>(scaled(SineAt(angle)))));
    return 0;
}

int32_t Native_Random(NativeArgs& args) {
    const uint32_t n = args.u32(0);
    // Guards the modulo against division by zero; no number is drawn.
    if (n == 0) return 0;
    return static_cast<int32_t>(gSharedRandom.Next() % n);
}

int32_t Native_SeedRandom(NativeArgs& args) {
    gSharedRandom.Seed(args.i32(0));
    return 0;
}

int32_t Native_RandomMt(NativeArgs& args) {
    const uint32_t n = args.u32(0);
    bool fresh = false;
    MersenneTwister* mt = Twister(args, &fresh);
    // Comes before the zero test, so even a call with n = 0 seeds a fresh generator.
    if (fresh) mt->Seed(NowMs());
    if (n == 0) return 0;
    return static_cast<int32_t>(mt->Next() % n);
}

int32_t Native_SeedRandomMt(NativeArgs& args) {
    bool fresh = false;
    Twister(args, &fresh)->Seed(args.u32(0));
    return 1;
}

int32_t Native_FloatAdd(NativeArgs& args) { return Bits(Operand(args, 0) + Operand(args, 1)); }
int32_t Native_FloatSub(NativeArgs& args) { return Bits(Operand(args, 0) - Operand(args, 1)); }
int32_t Native_FloatMul(NativeArgs& args) { return Bits(Operand(args, 0) * Operand(args, 1)); }
int32_t Native_FloatDiv(NativeArgs& args) { return Bits(Operand(args, 0) / Operand(args, 1)); }

int32_t Native_IndexOfMax(NativeArgs& args) { return IndexOfBest(args, true); }
int32_t Native_IndexOfMin(NativeArgs& args) { return IndexOfBest(args, false); }

}  // namespace pmk
