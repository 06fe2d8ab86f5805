// The bridge to the pixel-operation library, against stand-in modules that
// record every call: loading and unloading, the forwarding methods and the
// short-cuts of the surface operations.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "framework/core/CpuInfo.h"
#include "framework/core/PathHelpers.h"
#include "graphics/ImageSurface.h"
#include "graphics/TrigTables.h"
#include "graphics/TvpglLibrary.h"
#include "platform/files/PathModel.h"
#include "tests/support/FakeTvpglState.h"
#include "tests/support/SurfaceFixtures.h"
#include "tests/support/TempFolder.h"

namespace pmk {
namespace {

using testsupport::FakeTvpglState;

std::string HostFake(const char* file) { return std::string(PMK_TVPGL_FAKE_DIR) + "/" + file; }

// TvpglLibrary takes an engine path, so the host path is converted first. The check is an EXPECT
// because a gtest ASSERT cannot be used in a function that returns a value.
std::string EngineFake(const char* file) {
    std::string engine;
    EXPECT_TRUE(platform::HostToEnginePath(HostFake(file), &engine));
    return engine;
}

bool StillLoaded(const char* file) {
    // RTLD_NOLOAD gives a handle only if the module is already mapped, but that handle counts as a
    // reference. Without the dlclose the probe itself would keep the module loaded.
    void* h = dlopen(HostFake(file).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) dlclose(h);
    return h != nullptr;
}

// The record lives inside the loaded module and is reached through its own export, so the pointer
// is good only while the module stays mapped. A module without the export gives null.
FakeTvpglState* StateOf(const TvpglLibrary& library) {
    auto get = reinterpret_cast<testsupport::FakeTvpglStateFunc>(
        platform::GetProcAddress(library.module(), "PmkFakeTvpglState"));
    return get ? get() : nullptr;
}

template <class T>
TvpglWord W(T value) {
    // Arguments are compared as plain words. A pointer needs reinterpret_cast and a number
    // static_cast, and if constexpr drops the branch that would not compile for T.
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<TvpglWord>(value);
    else
        return static_cast<TvpglWord>(value);
}

// The fake installed for one test, its record of calls cleared.
class TvpglFakeLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The library keeps working with the address it is given, not with gCpuInfo itself, so the
        // copy is a member that lives as long as the library does.
        cpu_ = gCpuInfo;
        library_ = std::make_unique<TvpglLibrary>(EngineFake("FAKE.DLL").c_str(), &cpu_);
        ASSERT_NE(library_->module(), nullptr);
        state_ = StateOf(*library_);
        ASSERT_NE(state_, nullptr);
        state_->callCount = 0;
        // The fake reports this rect as changed whatever it is asked to draw. It differs from the
        // areas the tests pass in, so a method that marked its own argument instead would be
        // caught.
        state_->changed = Rect{2, 3, 5, 4};
        SetTvpglLibrary(library_.get());
        ASSERT_EQ(dst_.Create(8, 8, 32, ImageSurface::kDirtyList), 0);
        ASSERT_EQ(src_.Create(4, 4, 32, 0), 0);
    }
    void TearDown() override {
        // The global is cleared before the library goes, so gTvpglLibrary does not point at a
        // destroyed object in between.
        SetTvpglLibrary(nullptr);
        library_.reset();
    }

    // Checks that exactly one call was recorded since callCount was last zeroed. The result refers
    // to slot 0 of the fake's own record, which the next call after a reset overwrites; copy it if
    // it must last.
    const testsupport::FakeTvpglCall& Only() {
        EXPECT_EQ(state_->callCount, 1);
        return state_->calls[0];
    }
    // The dirty list holds exactly the fake's rect, and the pixels are untouched.
    void ExpectMarkedFakeRect() {
        // The whole list is compared, so an extra rect fails as well as a missing one.
        EXPECT_EQ(dst_.GetActiveDirtyList()->Rects(), std::vector<Rect>{state_->changed});
        EXPECT_TRUE(dst_.IsModified());
    }
    void ExpectNothingMarked() {
        EXPECT_TRUE(dst_.GetActiveDirtyList()->Rects().empty());
        EXPECT_FALSE(dst_.IsModified());
    }

    // Declared before library_ so that it is destroyed after it.
    CpuInfo cpu_{};
    std::unique_ptr<TvpglLibrary> library_;
    FakeTvpglState* state_ = nullptr;
    ImageSurface dst_, src_;
};

TEST(TvpglLoadTest, ConfigGetsZeroAndTheKernelSetOfTheMmxFlag) {
    struct Case {
        uint8_t mmx;
        TvpglRowKernel copy, rgbOnly, alphaOnly;
    } cases[] = {{0, KernelCopy32, KernelRgbOnly32, KernelAlphaOnly32},
                 {1, KernelCopy32Mmx, KernelRgbOnly32Mmx, KernelAlphaOnly32Mmx}};
    for (const Case& c : cases) {
        CpuInfo cpu{};
        cpu.mmx = c.mmx;
        TvpglLibrary library(EngineFake("FAKE.DLL").c_str(), &cpu);
        ASSERT_NE(library.module(), nullptr);
        FakeTvpglState* state = StateOf(library);
        // One configuration call is expected per load, made by the constructor, in the second
        // round as in the first.
        EXPECT_EQ(state->configCalls, 1);
        EXPECT_EQ(state->configZero, 0);
        EXPECT_EQ(state->configKernels[0], c.copy);
        EXPECT_EQ(state->configKernels[1], c.rgbOnly);
        EXPECT_EQ(state->configKernels[2], c.alphaOnly);
        EXPECT_EQ(state->cpu, &cpu);
        SetTvpglLibrary(&library);
        // Installing a library copies the words of its record into gTvpglHooks; installing null
        // empties them again, as the check on blend shows.
        EXPECT_EQ(gTvpglHooks.lastRect, library.record()->words.lastRect);
        EXPECT_EQ(gTvpglHooks.mixRow, library.record()->words.mixRow);
        SetTvpglLibrary(nullptr);
        EXPECT_EQ(gTvpglHooks.blend, nullptr);
    }
}

TEST(TvpglLoadTest, AModuleWithoutItsExportsOrRecordIsFreedAndLeavesNoLibrary) {
    for (const char* file : {"NO_CONFIG.DLL", "NO_GET_LIBRARY.DLL", "NULL_RECORD.DLL", "MISSING.DLL"}) {
        SCOPED_TRACE(file);
        CpuInfo cpu{};
        TvpglLibrary library(EngineFake(file).c_str(), &cpu);
        EXPECT_EQ(library.module(), nullptr);
        EXPECT_EQ(library.record(), nullptr);
        // The library object is still alive here, so the constructor itself must have let the
        // module go; waiting for the destructor would fail.
        EXPECT_FALSE(StillLoaded(file));
        // A library that failed to load may be handed over without harm to callers: the global
        // stays null, and they need to test only that pointer.
        SetTvpglLibrary(&library);
        EXPECT_EQ(gTvpglLibrary, nullptr);
    }
}

TEST(TvpglLoadTest, DestroyingTheLibraryPassesOneToTheRecordAndUnloads) {
    CpuInfo cpu{};
    auto library = std::make_unique<TvpglLibrary>(EngineFake("FAKE.DLL").c_str(), &cpu);
    ASSERT_NE(library->module(), nullptr);
    // Keep the module mapped so its state can be read after the library lets go.
    void* pin = dlopen(HostFake("FAKE.DLL").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(pin, nullptr);
    // Fetched while the library still has its module; afterwards the pin alone keeps this memory
    // valid.
    FakeTvpglState* state = StateOf(*library);
    SetTvpglLibrary(library.get());
    EXPECT_EQ(gTvpglLibrary, library.get());
    // The library is destroyed while it is the one in use, so its destructor has to clear
    // gTvpglLibrary itself.
    library.reset();
    EXPECT_EQ(gTvpglLibrary, nullptr);
    EXPECT_EQ(state->destroyCalls, 1);
    EXPECT_EQ(state->destroyFlags, 1);
    // The state must not be read after this line. With the pin gone, the module stays mapped only
    // if the library failed to drop its own reference.
    dlclose(pin);
    EXPECT_FALSE(StillLoaded("FAKE.DLL"));
}

TEST_F(TvpglFakeLibraryTest, ForwardingMarksExactlyTheReportedRectAndARefusalNothing) {
    const Rect area{1, 1, 3, 3};
    const Size size{6, 6};
    struct Case {
        const char* name;
        std::function<int(ImageSurface&, const ImageSurface&)> call;
        // The method's own code for a refusal by the library. It differs between methods, 3 for
        // some and 2 for others.
        int refused;
    } cases[] = {
        {"TvpglBlend", [&](ImageSurface& d, const ImageSurface& s) { return d.TvpglBlend(&s, 0, 128, 0, 1, 2, &area); },
         3},
        {"TvpglOp10",
         [&](ImageSurface& d, const ImageSurface& s) { return d.TvpglOp10(&s, 2, 1, 200, 0, &size, 1, 2, nullptr); },
         3},
        {"TvpglOp13", [&](ImageSurface& d, const ImageSurface&) { return d.TvpglOp13(1, 2, &area, 0); }, 3},
        {"TvpglOp14", [&](ImageSurface& d, const ImageSurface&) { return d.TvpglOp14(&area); }, 2},
        {"TvpglOp16", [&](ImageSurface& d, const ImageSurface&) { return d.TvpglOp16(nullptr); }, 2},
        {"TvpglOp25",
         [&](ImageSurface& d, const ImageSurface& s) { return d.TvpglOp25(&s, &s, 99, 0, 0, 0, 4, 4, 0, 0, 0, 0); }, 3},
        {"BltOpacity", [&](ImageSurface& d, const ImageSurface& s) { return d.BltOpacity(&s, 100, 0, 0, nullptr); }, 2},
        {"BltStretch",
         [&](ImageSurface& d, const ImageSurface& s) { return d.BltStretch(&s, nullptr, 0, 0, nullptr, 0); }, 2},
        {"FillBlendRect", [&](ImageSurface& d, const ImageSurface&) { return d.FillBlendRect(1, 2, 3, 4, &area); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool refuse : {false, true}) {
            dst_.GetActiveDirtyList()->Clear();
            dst_.SetModified(false);
            state_->callCount = 0;
            state_->boolResult = !refuse;
            // Some words answer with a bool and others with an int, so both are set for a refusal.
            // The 7 matches none of the expected codes, so a method that passed the word's answer
            // straight through would fail.
            state_->intResult = refuse ? 7 : 0;
            EXPECT_EQ(c.call(dst_, src_), refuse ? c.refused : 0);
            EXPECT_EQ(state_->callCount, 1);
            if (refuse)
                ExpectNothingMarked();
            else
                ExpectMarkedFakeRect();
        }
    }
}

TEST_F(TvpglFakeLibraryTest, LoadingAnotherLibraryLeavesTheOneInUseWithItsWords) {
    {
        // Loads the library that sits beside the executable without installing it, then destroys
        // it at the end of the block. Its destructor must leave the global alone, since another
        // library is in use.
        char path[kMaxPath];
        ASSERT_TRUE(TvpglModulePath(path, sizeof path));
        TvpglLibrary built(path, &cpu_);
        ASSERT_NE(built.module(), nullptr);
    }
    EXPECT_EQ(gTvpglLibrary, library_.get());
    // The global alone would not prove enough: the call must still arrive at the fake, as word 14.
    EXPECT_EQ(dst_.TvpglOp14(nullptr), 0);
    EXPECT_EQ(Only().word, 14);
}

TEST_F(TvpglFakeLibraryTest, ArgumentsReachTheWordsInTheirOrder) {
    const Rect area{1, 1, 3, 3};
    const Size size{6, 5};
    const void* d = &dst_;

    ASSERT_EQ(dst_.TvpglOp10(&src_, 2, 1, 200, 77, &size, -3, 4, &area), 0);
    // A copy, not a reference, because the loop below zeroes the count and makes the fake write
    // slot 0 again.
    auto call = Only();
    EXPECT_EQ(call.word, 10);
    EXPECT_EQ(call.target, d);
    // The word takes the source, size, place and rect first and the type, mode, opacity and last
    // number after them. The numbers all differ, so two swapped arguments cannot pass.
    const TvpglWord moved[] = {W(&src_), W(&size), -3, 4, W(&area), 2, 1, 200, 77};
    ASSERT_EQ(call.count, 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(call.args[i], moved[i]) << i;

    // The blits' own short-cuts: word 9 (x, y, rect, type, opacity, 0) and
    // word 10 (size, x, y, rect, type, 0, opacity, 0), null pointers as null.
    struct Case {
        const char* name;
        // Gives 0 for success. Methods that return a bool are turned round with ? 0 : 1 so that
        // one check fits all rows.
        std::function<int()> call;
        int word;
        // The arguments after the target. Where the method narrows a value, the row shows it: red
        // 0x112 becomes 0x12 in the colour 0x123456 and Op7 turns 0x1FF into 0xFF, while opacities
        // such as 300 and 0x180 pass unchanged.
        std::vector<TvpglWord> args;
    } cases[] = {
        {"BltOpacity at 0",
         [&] { return dst_.BltOpacity(&src_, 0, 5, 6, &area); },
         9,
         {W(&src_), 5, 6, W(&area), 0, 0, 0}},
        {"BltOpacityStretch",
         [&] { return dst_.BltOpacityStretch(&src_, 300, &size, 1, 2, nullptr); },
         10,
         {W(&src_), W(&size), 1, 2, 0, 0, 0, 300, 0}},
        {"BltAddOpacity", [&] { return dst_.BltAddOpacity(&src_, 9, 1, 2, nullptr); }, 9, {W(&src_), 1, 2, 0, 4, 9, 0}},
        {"BltAlphaOpacity type 0",
         [&] { return dst_.BltAlphaOpacity(0, &src_, 80, 1, 2, nullptr); },
         9,
         {W(&src_), 1, 2, 0, 2, 80, 0}},
        {"BltAlphaOpacityStretch type 0",
         [&] { return dst_.BltAlphaOpacityStretch(0, &src_, 80, nullptr, 1, 2, nullptr); },
         10,
         {W(&src_), 0, 1, 2, 0, 2, 0, 80, 0}},
        {"BltAlphaOver at 0",
         [&] { return dst_.BltAlphaOver(&src_, 0, 1, 2, nullptr); },
         9,
         {W(&src_), 1, 2, 0, 3, 0, 0}},
        {"BltAlphaOverStretch",
         [&] { return dst_.BltAlphaOverStretch(&src_, 50, &size, 1, 2, nullptr); },
         10,
         {W(&src_), W(&size), 1, 2, 0, 3, 0, 50, 0}},
        {"BltAlpha", [&] { return dst_.BltAlpha(&src_, 1, 2, &area, 0); }, 9, {W(&src_), 1, 2, W(&area), 2, 255, 0}},
        {"BltAlphaStretch",
         [&] { return dst_.BltAlphaStretch(&src_, &size, 1, 2, nullptr, 0); },
         10,
         {W(&src_), W(&size), 1, 2, 0, 2, 0, 255, 0}},
        {"BltStretch",
         [&] { return dst_.BltStretch(&src_, &size, 1, 2, &area, 0); },
         10,
         {W(&src_), W(&size), 1, 2, W(&area), 0, 0, 255, 0}},
        {"FillBlendRect",
         [&] { return dst_.FillBlendRect(0x112, 0x34, 0x56, 0x180, nullptr); },
         4,
         {0x123456, 0x180, 0}},
        {"FillRgbRect", [&] { return dst_.FillRgbRect(1, 2, 3, &area) ? 0 : 1; }, 4, {0x010203, 255, W(&area)}},
        {"Fill", [&] { return dst_.Fill(1, 2, 3, nullptr) ? 0 : 1; }, 2, {0x010203, 0}},
        {"FillArgbRect",
         [&] { return dst_.FillArgbRect(0x80010203, &area) ? 0 : 1; },
         2,
         {static_cast<TvpglWord>(0x80010203u), W(&area)}},
        {"TvpglOp5", [&] { return dst_.TvpglOp5(3, 4, 5, &area); }, 5, {3, 4, W(&area), 5}},
        {"TvpglOp7", [&] { return dst_.TvpglOp7(0x1FF, &area); }, 7, {0xFF, W(&area)}},
        {"TvpglOp21 flag 0x100", [&] { return dst_.TvpglOp21(0x100) ? 0 : 1; }, 21, {}},
        {"TvpglOp21 flag 1", [&] { return dst_.TvpglOp21(1) ? 0 : 1; }, 22, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_->callCount = 0;
        EXPECT_EQ(c.call(), 0);
        call = Only();
        EXPECT_EQ(call.word, c.word);
        EXPECT_EQ(call.target, d);
        // An ASSERT, so that the loop below does not compare slots the call never filled.
        ASSERT_EQ(call.count, static_cast<int>(c.args.size()));
        for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(call.args[i], c.args[i]) << i;
    }
}

TEST_F(TvpglFakeLibraryTest, OperationsWithoutAShortCutForTheirCaseDrawThemselves) {
    ImageSurface keyed;
    ASSERT_EQ(keyed.Create(4, 4, 32, 0), 0);
    // With a colour key set, the copying and stretching methods below have to skip the library and
    // draw with the engine's own code.
    keyed.SetColorKey(1, 2, 3);
    const Size size{6, 6};
    struct Case {
        const char* name;
        std::function<int()> call;
    } cases[] = {
        {"BltOpacity keyed", [&] { return dst_.BltOpacity(&keyed, 100, 0, 0, nullptr); }},
        {"BltOpacityStretch keyed", [&] { return dst_.BltOpacityStretch(&keyed, 100, &size, 0, 0, nullptr); }},
        {"BltStretch keyed", [&] { return dst_.BltStretch(&keyed, &size, 0, 0, nullptr, 0); }},
        {"BltStretch flipped", [&] { return dst_.BltStretch(&src_, &size, 0, 0, nullptr, 1); }},
        {"BltAlpha flipped", [&] { return dst_.BltAlpha(&src_, 0, 0, nullptr, 1); }},
        {"BltAlphaOpacity type 1", [&] { return dst_.BltAlphaOpacity(1, &src_, 100, 0, 0, nullptr); }},
        {"BltSubOpacity", [&] { return dst_.BltSubOpacity(&src_, 100, 0, 0, nullptr); }},
        {"BltCrossFade", [&] { return dst_.BltCrossFade(&src_, 100, 0, 0, nullptr); }},
        {"Blt", [&] { return dst_.Blt(&src_, 0, 0, nullptr, 0); }},
        {"FillAddRect", [&] { return dst_.FillAddRect(1, 1, 1, nullptr); }},
        {"BltRotate keyed", [&] { return dst_.BltRotate(&keyed, 0, 1, 1, 64, 0x10000, nullptr, nullptr); }},
    };
    TrigTables trig;
    // The rotating methods read their sines and cosines through this global. It points at a local,
    // so it is cleared at the end of the test.
    gTrigTables = &trig;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state_->callCount = 0;
        dst_.GetActiveDirtyList()->Clear();
        EXPECT_EQ(c.call(), 0);
        EXPECT_EQ(state_->callCount, 0);
        // No call and a marked rect together show that the method drew by itself; no call alone
        // would also fit a method that did nothing.
        EXPECT_FALSE(dst_.GetActiveDirtyList()->Rects().empty());
    }

    // BltRotateAlpha hands even a keyed source over: blend type 2 and the opacity.
    const Rect part{0, 0, 2, 2};
    state_->callCount = 0;
    dst_.GetActiveDirtyList()->Clear();
    EXPECT_EQ(dst_.BltRotateAlpha(&keyed, 4, 1, 1, 128, 0x10000, 99, &part, nullptr), 0);
    const auto& call = Only();
    EXPECT_EQ(call.word, 11);
    // Word 11 takes source, corner numbers, rect, type, one more number and then the opacity,
    // hence the slots 2, 3 and 5.
    EXPECT_EQ(call.args[2], W(&part));
    EXPECT_EQ(call.args[3], 2);
    EXPECT_EQ(call.args[5], 99);
    ExpectMarkedFakeRect();
    gTrigTables = nullptr;
}

TEST_F(TvpglFakeLibraryTest, TheRuleImageIsCheckedBeforeTheLibrarySeesIt) {
    ImageSurface rule8, rule32, empty;
    ASSERT_EQ(rule8.Create(4, 4, 8, 0), 0);
    ASSERT_EQ(rule32.Create(4, 4, 32, 0), 0);
    struct Case {
        const ImageBase* rule;
        int result;
        int calls;
    } cases[] = {{nullptr, 1, 0}, {&empty, 1, 0}, {&rule32, 2, 0}, {&rule8, 0, 1}};
    // The other arguments are valid throughout, so the rule decides the result: null or empty
    // gives 1, a depth other than 8 bits gives 2, both before any call.
    for (const Case& c : cases) {
        state_->callCount = 0;
        EXPECT_EQ(dst_.TvpglOp26(&src_, &src_, c.rule, 128, 16, 0, 0, 0, 4, 4, 0, 0, 0, 0, 1, 2), c.result);
        EXPECT_EQ(state_->callCount, c.calls);
    }
    // Only the last case reached the fake, so slot 0 holds that call.
    EXPECT_EQ(state_->calls[0].word, 26);
    EXPECT_EQ(state_->calls[0].args[2], W(&rule8));
    EXPECT_EQ(state_->calls[0].count, 16);
    EXPECT_EQ(state_->calls[0].args[15], 2);
}

TEST(TvpglWithoutLibraryTest, ForwardingMethodsGiveTheirCodeForNoLibrary) {
    SetTvpglLibrary(nullptr);
    ImageSurface dst, src, rule;
    ASSERT_EQ(dst.Create(4, 4, 32, ImageSurface::kDirtyList), 0);
    ASSERT_EQ(src.Create(4, 4, 32, 0), 0);
    ASSERT_EQ(rule.Create(4, 4, 8, 0), 0);
    // The low byte of the second argument decides first: 0 and 0x100 both mean nothing to do and
    // succeed without a library, while 1 needs one and gives 2.
    EXPECT_EQ(dst.TvpglOp5(0, 0, 0, nullptr), 0);
    EXPECT_EQ(dst.TvpglOp5(0, 1, 0, nullptr), 2);
    EXPECT_EQ(dst.TvpglOp5(0, 0x100, 0, nullptr), 0);
    EXPECT_EQ(dst.TvpglOp7(0, nullptr), 2);
    EXPECT_EQ(dst.TvpglBlend(&src, 0, 255, 0, 0, 0, nullptr), 2);
    EXPECT_EQ(dst.TvpglOp10(&src, 0, 0, 255, 0, nullptr, 0, 0, nullptr), 2);
    EXPECT_EQ(dst.TvpglOp13(1, 1, nullptr, 0), 2);
    // The code for no library is one below the code for a refusal: 1 against 2 here, 2 against 3
    // for the blends.
    EXPECT_EQ(dst.TvpglOp14(nullptr), 1);
    EXPECT_EQ(dst.TvpglOp16(nullptr), 1);
    EXPECT_FALSE(dst.TvpglOp21(0));
    EXPECT_FALSE(dst.TvpglOp23(0));
    EXPECT_EQ(dst.TvpglOp25(&src, &src, 128, 0, 0, 0, 4, 4, 0, 0, 0, 0), 2);
    // The rule is 8-bit and passes its checks, so this 2 means that there is no library, not that
    // the depth is wrong.
    EXPECT_EQ(dst.TvpglOp26(&src, &src, &rule, 128, 8, 0, 0, 0, 4, 4, 0, 0, 0, 0, 0, 0), 2);
    EXPECT_TRUE(dst.GetActiveDirtyList()->Rects().empty());
    EXPECT_FALSE(dst.IsModified());
}

TEST(TvpglModulePathTest, NamesTheModuleBesideTheExecutableNotInTheBaseFolder) {
    // A game folder may hold a Windows module of the name; it must neither be
    // chosen nor, loaded by name, leave a library behind.
    testsupport::TempFolder game;
    game.WriteHostFile("tvpgl.dll", std::string("MZ: a Windows module, not an ELF one"));
    char savedBase[kMaxPath];
    // The base folder is a global buffer shared by the whole test program, so it is copied here
    // and written back at the end.
    std::memcpy(savedBase, gBaseDirectory, sizeof savedBase);
    ASSERT_EQ(SetBaseDirectory(game.Engine().c_str()), 0);
    CpuInfo cpu{};
    TvpglLibrary windowsModule("tvpgl.dll", &cpu);
    EXPECT_EQ(windowsModule.module(), nullptr);

    char exe[kMaxPath];
    ASSERT_GT(platform::GetModuleFileNameA(nullptr, exe, sizeof exe), 0u);
    char path[kMaxPath];
    // The base folder still names the game folder here, so a path built from it would not match
    // the executable's folder.
    ASSERT_TRUE(TvpglModulePath(path, sizeof path));
    std::string expected(exe);
    expected.resize(expected.rfind('\\') + 1);
    EXPECT_EQ(std::string(path), expected + "tvpgl.dll");
    char tiny[8];
    // Eight bytes cannot hold even the nine letters of tvpgl.dll, so a buffer that is too small
    // must give false rather than a cut path.
    EXPECT_FALSE(TvpglModulePath(tiny, sizeof tiny));
    std::memcpy(gBaseDirectory, savedBase, sizeof savedBase);
}

}  // namespace
}  // namespace pmk
