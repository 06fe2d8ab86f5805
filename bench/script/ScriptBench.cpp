// The script interpreter against Lua 5.4 on the same small programs, which
// must give the same result before timing. Counter (see BenchSupport.h):
//   vs_lua  Lua time / our time
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "bench/BenchSupport.h"
#include "script/host/NativeTable.h"
#include "tests/support/ScriptTestRunner.h"
#include "tests/support/SobAssembler.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;

constexpr int32_t kLoopCount = 100000;
constexpr int32_t kFibN = 20;
constexpr int32_t kAppendCount = 20000;

std::string gBuilt;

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

SobAssembler IntLoop() {
    SobAssembler a;
    a.Op(31, {Val(0), Ref("i")})
        .Op(31, {Val(0), Ref("s")})
        .Label("loop")
        .Op(32, {Ref("i"), Ref("i1")})
        .Op(41, {Named(Val(0), "i1"), Val(kLoopCount), Ref("c")})
        .Op(30, {Named(Val(0), "c"), Ref("end")})
        .Op(32, {Ref("s"), Ref("s1")})
        .Op(32, {Ref("i"), Ref("i2")})
        .Op(13, {Named(Val(0), "s1"), Named(Val(0), "i2"), Ref("s")})
        .Op(26, {Ref("i")})
        .Op(6, {Ref("loop")})
        .Label("end")
        .Op(32, {Ref("s"), Ref("out")})
        .Op(1)
        .Data("i", {Val(0)})
        .Data("s", {Val(0)})
        .Data("out", {Val(0)});
    return a;
}

// fib(n) with n passed on the stack and one stack local.
SobAssembler Fib() {
    SobAssembler a;
    a.Op(8, {Val(kFibN)})
        .Op(4, {Ref("fib")})
        .Op(12, {Val(4)})
        .Op(3, {Ref("out")})
        .Op(1)
        .Label("fib")
        .Op(35, {Val(8), Ref("n1")})
        .Op(41, {Named(Val(0), "n1"), Val(2), Ref("c")})
        .Op(30, {Named(Val(0), "c"), Ref("rec")})
        .Op(35, {Val(8), Ref("n2")})
        .Op(2, {Named(Val(0), "n2")})
        .Label("rec")
        .Op(11, {Val(4)})
        .Op(35, {Val(12), Ref("a1")})
        .Op(14, {Named(Val(0), "a1"), Val(1), Ref("p1")})
        .Op(8, {Named(Val(0), "p1")})
        .Op(4, {Ref("fib")})
        .Op(12, {Val(4)})
        .Op(3, {Ref("t")})
        .Op(36, {Ref("t"), Val(4)})
        .Op(35, {Val(12), Ref("a2")})
        .Op(14, {Named(Val(0), "a2"), Val(2), Ref("p2")})
        .Op(8, {Named(Val(0), "p2")})
        .Op(4, {Ref("fib")})
        .Op(12, {Val(4)})
        .Op(35, {Val(4), Ref("l1")})
        .Op(3, {Ref("r2")})
        .Op(13, {Named(Val(0), "l1"), Named(Val(0), "r2"), Ref("sum")})
        .Op(12, {Val(4)})
        .Op(2, {Named(Val(0), "sum")})
        .Data("t", {Val(0)})
        .Data("out", {Val(0)});
    return a;
}

SobAssembler Append() {
    SobAssembler a;
    a.Op(31, {Val(0), Ref("i")})
        .Label("loop")
        .Op(32, {Ref("i"), Ref("i1")})
        .Op(41, {Named(Val(0), "i1"), Val(kAppendCount), Ref("c")})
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
        .Data("args", {Ref("text")})
        .String("text", "ab");
    return a;
}

class Ours {
public:
    explicit Ours(const SobAssembler& code) {
        host_.SetFileAccess(&files_);
        host_.RegisterNative(&NativeAppend);
        files_.files["SCRIPT\\B.SOB"] = code.Module();
        host_.LoadModule("SCRIPT\\B.SOB", nullptr);
        entry_ = host_.GetModuleCodeBase();
        out_ = entry_ + code.Offset("out");
        host_.Context().SetStackPointer(host_.Context().StackBase());
    }
    // The program leaves its result in its "out" word.
    int32_t Run() {
        host_.RunEntry(entry_);
        return host_.ReadWord(out_);
    }

private:
    MemoryScriptFiles files_;
    ScriptHostBase host_;
    uint32_t entry_ = 0;
    uint32_t out_ = 0;
};

class Lua {
public:
    explicit Lua(const std::string& source) : L_(luaL_newstate()) {
        luaL_openlibs(L_);
        lua_register(L_, "append", &LuaAppend);
        luaL_loadstring(L_, source.c_str());
        ref_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    }
    ~Lua() { lua_close(L_); }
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

void Compare(benchmark::State& state, const SobAssembler& code, const std::string& lua) {
    Ours ours(code);
    Lua ref(lua);
    gBuilt.clear();
    const int32_t a = ours.Run();
    gBuilt.clear();
    if (a != static_cast<int32_t>(ref.Run())) {
        state.SkipWithError("the two programs disagree");
        return;
    }
    bench::RunAgainst(
        state,
        [&] {
            gBuilt.clear();
            benchmark::DoNotOptimize(ours.Run());
        },
        {{"vs_lua",
          [&] {
              gBuilt.clear();
              benchmark::DoNotOptimize(ref.Run());
          }}},
        std::chrono::microseconds(1000));
}

void BM_IntegerLoop(benchmark::State& state) {
    Compare(state, IntLoop(),
            "local s = 0 local n = " + std::to_string(kLoopCount) +
                " local i = 0 while i < n do s = s + i i = i + 1 end return s & 0xFFFFFFFF");
}

void BM_RecursiveCall(benchmark::State& state) {
    Compare(state, Fib(),
            "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(" +
                std::to_string(kFibN) + ")");
}

void BM_StringThroughNatives(benchmark::State& state) {
    Compare(state, Append(),
            "local r = 0 local i = 0 while i < " + std::to_string(kAppendCount) +
                " do r = append(\"ab\") i = i + 1 end return r");
}

BENCHMARK(BM_IntegerLoop)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
BENCHMARK(BM_RecursiveCall)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);
BENCHMARK(BM_StringThroughNatives)->Unit(benchmark::kMicrosecond)->Apply(bench::Measured);

}  // namespace
