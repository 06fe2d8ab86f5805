// Script execution against Lua 5.4 on the same small programs. Each iteration
// times one run of the interpreter, one of translated code and one of Lua's;
// the counters are Lua's median time over ours (above 1 means ours is
// faster), and the reported time is translated code's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "graphics/DibSurface.h"
#include "script/host/NativeTable.h"
#include "script/natives/ScriptHandleTable.h"
#include "tests/support/ScriptTestPrograms.h"
#include "tests/support/ScriptTestRunner.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;
using Clock = std::chrono::steady_clock;

constexpr int32_t kLoopCount = 100000;
constexpr int32_t kFibN = 20;
constexpr int32_t kAppendCount = 20000;

// Both append functions build on this one string, so a run's result depends on what was there when
// it started. Compare empties it before each of the three runs.
std::string gBuilt;

// A null argument adds nothing, and the current length is still returned.
int32_t NativeAppend(NativeArgs& args) {
    const char* s = args.str(0);
    if (s) gBuilt += s;
    return static_cast<int32_t>(gBuilt.size());
}

int LuaAppend(lua_State* L) {
    gBuilt += lua_tostring(L, 1);
    lua_pushinteger(L, static_cast<lua_Integer>(gBuilt.size()));
    return 1;
}

// The image natives' common path: the handle resolved to an image, then one
// property read.
int32_t NativeImageWidth(NativeArgs& args) {
    // A handle that resolves to no image gives -1, which cannot match Lua's width, so Compare
    // reports it as a disagreement.
    ImageBase* image = args.handle<ImageBase>(0);
    return image ? image->GetWidth() : -1;
}

// The userdata holds a pointer to the image, hence the double indirection. An argument without the
// "image" metatable raises a Lua error.
int LuaImageWidth(lua_State* L) {
    auto* image = *static_cast<ImageBase**>(luaL_checkudata(L, 1, "image"));
    lua_pushinteger(L, image->GetWidth());
    return 1;
}

class Ours {
public:
    // The module has to be in files_ before LoadModule asks for it, and the code base is read
    // after the load because label offsets are added to it.
    Ours(const SobAssembler& code, bool translate, NativeFn native = &NativeAppend, int32_t argument = 0) {
        host_.SetFileAccess(&files_);
        if (translate) host_.Context().SetJitEnabled(true);
        host_.RegisterNative(native);
        files_.files["SCRIPT\\B.SOB"] = code.Module();
        host_.LoadModule("SCRIPT\\B.SOB", nullptr);
        entry_ = host_.GetModuleCodeBase();
        out_ = entry_ + code.Offset("out");
        // Zero means no argument, so a program needs an "args" label only when a handle is passed.
        if (argument) host_.WriteWord(entry_ + code.Offset("args"), argument);
        host_.Context().SetStackPointer(host_.Context().StackBase());
    }
    // The program leaves its result in its "out" word.
    int32_t Run() {
        host_.RunEntry(entry_);
        return host_.ReadWord(out_);
    }

private:
    // Declared before host_, which is given its address, so that it is destroyed after it.
    MemoryScriptFiles files_;
    RecordingScriptHost host_;
    uint32_t entry_ = 0;
    uint32_t out_ = 0;
};

class Lua {
public:
    // The source is compiled once here and the chunk kept in the registry, so Run measures
    // execution without parsing.
    explicit Lua(const std::string& source, ImageBase* image = nullptr) : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        lua_register(L_, "append", &LuaAppend);
        lua_register(L_, "width", &LuaImageWidth);
        if (image) {
            // Only the pointer is stored, with no finalizer: the caller keeps ownership, and the
            // image must outlive the runs.
            auto* slot = static_cast<ImageBase**>(lua_newuserdatauv(L_, sizeof(ImageBase*), 0));
            *slot = image;
            // The metatable goes on top of the userdata, which is why the next call addresses -2.
            // The name must match the one LuaImageWidth checks.
            luaL_newmetatable(L_, "image");
            lua_setmetatable(L_, -2);
            lua_setglobal(L_, "img");
        }
        luaL_loadstring(L_, source.c_str());
        ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    ~Lua() { lua_close(L_); }
    // The result is popped after it is read, so the Lua stack stays level over any number of
    // iterations.
    int64_t Run() {
        lua_rawgeti(L_, LUA_REGISTRYINDEX, ref_);
        lua_call(L_, 0, 1);
        const int64_t v = lua_tointeger(L_, -1);
        lua_pop(L_, 1);
        return v;
    }

private:
    lua_State* L_;
    int ref_ = 0;
};

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Taken by value because sorting reorders it. An even count gives the upper of the two middle
// values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void Compare(benchmark::State& state, const SobAssembler& code, const std::string& lua, NativeFn native = &NativeAppend,
             ImageBase* image = nullptr) {
    // The handle passes through the "args" word on our side, while Lua gets the same image as its
    // global "img".
    const int32_t handle = image ? ScriptHandles().HandleOf(image) : 0;
    Ours interpreted(code, false, native, handle);
    Ours translated(code, true, native, handle);
    Lua ref(lua, image);
    std::vector<double> interpreter, machine, reference;
    for (auto _ : state) {
        // Append returns the total length, so without a clear before each run the second would
        // return 80000 where the first returned 40000.
        gBuilt.clear();
        const auto t0 = Clock::now();
        const int32_t a = interpreted.Run();
        const auto t1 = Clock::now();
        gBuilt.clear();
        const int32_t b = translated.Run();
        const auto t2 = Clock::now();
        gBuilt.clear();
        const int64_t c = ref.Run();
        const auto t3 = Clock::now();
        // Lua's integers have 64 bits, so its result is cut to 32 before comparing. The rest of
        // this iteration still runs after an error.
        if (a != static_cast<int32_t>(c) || b != a) state.SkipWithError("the programs disagree");
        interpreter.push_back(Seconds(t0, t1));
        machine.push_back(Seconds(t1, t2));
        reference.push_back(Seconds(t2, t3));
        state.SetIterationTime(machine.back());
    }
    const double luaTime = Median(reference);
    const double interpreterTime = Median(interpreter), machineTime = Median(machine);
    // Lua at 300 microseconds against 100 for ours gives 3. With no samples the median is 0, and
    // so is the counter.
    state.counters["interpreter_vs_lua"] = interpreterTime > 0 ? luaTime / interpreterTime : 0;
    state.counters["translated_vs_lua"] = machineTime > 0 ? luaTime / machineTime : 0;
}

// The sum of 0 to 99999 is 4999950000, past 32 bits. Lua's mask brings it to 704982704, the value
// a wrapping 32-bit sum reaches.
void BM_IntegerLoop(benchmark::State& state) {
    Compare(state, IntegerLoopProgram(kLoopCount),
            "local s = 0 local n = " + std::to_string(kLoopCount) +
                " local i = 0 while i < n do s = s + i i = i + 1 end return s & 0xFFFFFFFF");
}

// fib(20) is 6765, reached by plain double recursion, so the time is mostly calls.
void BM_RecursiveCall(benchmark::State& state) {
    Compare(state, FibonacciProgram(kFibN),
            "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(" +
                std::to_string(kFibN) + ")");
}

// Each of the 20000 calls adds two characters, so the last one returns 40000.
void BM_StringThroughNatives(benchmark::State& state) {
    Compare(state, AppendProgram(kAppendCount),
            "local r = 0 local i = 0 while i < " + std::to_string(kAppendCount) +
                " do r = append(\"ab\") i = i + 1 end return r");
}

// A loop calling native 3 with the handle in "args"; "out" = the last result.
SobAssembler HandleProgram(int32_t count) {
    // "i1" and "c" name operands inside instructions, unlike "i" and "r", which are data words.
    // Other instructions refer to them by those names, so the names must stay on those operands.
    SobAssembler a;
    a.Op(31, {Val(0), Ref("i")})
        .Label("loop")
        .Op(32, {Ref("i"), Ref("i1")})
        .Op(41, {Named(Val(0), "i1"), Val(count), Ref("c")})
        .Op(30, {Named(Val(0), "c"), Ref("end")})
        .Op(5, {NativeRef(3), Ref("args"), Ref("r")})
        .Op(26, {Ref("i")})
        .Op(6, {Ref("loop")})
        .Label("end")
        .Op(32, {Ref("r"), Ref("out")})
        .Op(1)
        .Data("out", {Val(0)})
        .Data("i", {Val(0)})
        .Data("r", {Val(0)})
        .Data("args", {Val(0)});
    return a;
}

void BM_ImageHandleThroughNatives(benchmark::State& state) {
    // Lives on this frame until Compare returns, since both the handle and Lua's userdata refer to
    // it.
    DibSurface image;
    image.Create(37, 5, 32, 0);
    Compare(state, HandleProgram(kAppendCount),
            "local r = 0 local i = 0 while i < " + std::to_string(kAppendCount) +
                " do r = width(img) i = i + 1 end return r",
            &NativeImageWidth, &image);
}

// Manual time makes the benchmark use what Compare passes to SetIterationTime. Otherwise the
// reported time would cover all three runs.
BENCHMARK(BM_IntegerLoop)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecursiveCall)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StringThroughNatives)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ImageHandleThroughNatives)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
