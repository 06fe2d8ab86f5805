// The effect and transition object managers: built-in keywords, *.DCP and
// *.TCP modules, creation by name and release of refused objects.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "resources/DcpObjectManager.h"
#include "resources/EffectObject.h"
#include "resources/TcpObjectManager.h"
#include "resources/TransitionObject.h"
#include "tests/plugins/PluginFolderFixture.h"

namespace pmk {
namespace {

using testsupport::PluginFolderFixture;

// These globals carry results out of the factory and destructor, because a factory is a plain
// function that receives only an index. They are shared by the whole process, so SetUp resets the
// two numbers before each test.
int gBuiltInDestroyed = 0;
int gBuiltInIndex = -1;
// Reaches an object that the manager refused to hand back. The pointer is valid only until the
// last Release of that object; SetUp does not clear it.
EffectObject* gLastBuiltIn = nullptr;

// Accepts a block whose first word is non-zero; with 2 it first takes a
// further reference of its own.
class BuiltInEffect : public EffectObject {
public:
    ~BuiltInEffect() override { ++gBuiltInDestroyed; }
    int Update(uint32_t) override { return 1; }
    void Finish() override {}
    const char* GetName() const override { return "fx"; }
    uint8_t GetKind() const override { return 1; }
    int SetupV(pmk::TimerTaskList*, void*, const pmk::ArgWord*) override { return 1; }
    // Zero means accepted and non-zero refused, so a first word of 1 returns 0 and a first word of
    // 0 returns 1. With 2 the AddRef comes before the refusal, so the manager's single Release
    // cannot destroy the object.
    int Init(const ArgWord* args) override {
        if (ArgInt(args, 0) == 2) {
            AddRef();
            return 1;
        }
        return ArgInt(args, 0) == 0 ? 1 : 0;
    }
};

// Records the index it was called with, which lets a test tell this factory from a module's
// factory registered under the same name.
EffectObject* MakeBuiltInEffect(int32_t index) {
    gBuiltInIndex = index;
    gLastBuiltIn = new BuiltInEffect;
    return gLastBuiltIn;
}

// Stands for an entry that is found by name but yields no object.
EffectObject* FailingFactory(int32_t) { return nullptr; }

// Only the address of this function is compared; it is not called here.
int BuiltInAssist2(const ArgWord*) { return 99; }

// Copies the names into strings in entry order, so the whole list can be compared at once and
// order counts.
std::vector<std::string> Names(const DcpObjectManager& m) {
    std::vector<std::string> out;
    for (const auto& e : m.Entries()) {
        out.emplace_back(e->name);
    }
    return out;
}

class DcpObjectManagerTest : public PluginFolderFixture {
protected:
    // The base goes first because it creates the folder that Install copies into.
    void SetUp() override {
        PluginFolderFixture::SetUp();
        gBuiltInDestroyed = 0;
        gBuiltInIndex = -1;
    }
    // Call this only after the module has been loaded: RTLD_NOLOAD returns a handle just for a
    // library that is already mapped. The dlclose drops the one reference taken here, so the
    // manager's own reference still decides when the module goes.
    void Hook(const char* file) {
        void* h = dlopen((base_ / "plugin" / file).c_str(), RTLD_NOW | RTLD_NOLOAD);
        ASSERT_NE(h, nullptr);
        SetCounter(h, &moduleDestroyed_);
        dlclose(h);
    }

    // Declared before effects_ and therefore destroyed after it, so the address given to the
    // module stays valid while the manager is torn down.
    int moduleDestroyed_ = 0;
    DcpObjectManager effects_;
};

TEST_F(DcpObjectManagerTest, LoadPluginResultCodes) {
    // The field stays tells whether the module is still mapped right after LoadPlugin returns.
    struct Case {
        const char* file;
        int code;
        size_t entries;
        bool stays;
    };
    const Case cases[] = {
        {"GOOD.DCP", 0, 3, true},    {"NOASSIST.DCP", 0, 1, true},   // the assist exports are optional
        {"EMPTY.DCP", 0, 0, true},                                   // no objects: loaded until everything is unloaded
        {"NOTYPE.DCP", 3, 0, false}, {"NEGATIVE.DCP", 4, 0, false},  // a negative count is refused, not walked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // A fresh manager for each case keeps entries and modules of one file out of the counts of
        // the next.
        DcpObjectManager effects;
        EXPECT_EQ(effects.LoadPlugin(Install(c.file).c_str()), c.code);
        EXPECT_EQ(effects.Entries().size(), c.entries);
        EXPECT_EQ(IsLoaded(c.file), c.stays);
        effects.UnregisterByType(1);
        effects.UnregisterByType(2);
        // A module leaves with the last of its entries. GOOD.DCP has 3, all of type 1 or 2, so it
        // is gone here; EMPTY.DCP has none whose removal could trigger the unload, so it waits for
        // UnloadAll.
        EXPECT_EQ(IsLoaded(c.file), c.stays && c.entries == 0);
        effects.UnloadAll();
        EXPECT_FALSE(IsLoaded(c.file));
        EXPECT_EQ(effects.ModuleCount(), 0u);
    }
    // A file that is no loadable library gives 2, and a null path gives 1.
    EXPECT_EQ(effects_.LoadPlugin(WriteJunk("JUNK.DCP").c_str()), 2);
    EXPECT_EQ(effects_.LoadPlugin(nullptr), 1);
}

TEST_F(DcpObjectManagerTest, ModuleEntriesTakeTheLowTypeByteAndTheirIndex) {
    ASSERT_EQ(effects_.LoadPlugin(Install("GOOD.DCP").c_str()), 0);
    ASSERT_EQ(effects_.Entries().size(), 3u);
    const uint8_t types[] = {1, 1, 2};
    // The index is the object's position within its module, so fx_c, the third entry, is found
    // with index 2 below.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(effects_.Entries()[i]->type, types[i]);
        EXPECT_EQ(effects_.Entries()[i]->index, i);
    }
    int32_t index = -1;
    EXPECT_NE(effects_.FindObjectFactory("fx_c", &index), nullptr);
    EXPECT_EQ(index, 2);
    // Reset after the successful lookup, so that the 2 left from it cannot be mistaken for the
    // result of the failed one.
    index = -1;
    EXPECT_EQ(effects_.FindObjectFactory("fx_z", &index), nullptr);
    EXPECT_EQ(index, -1);
}

TEST_F(DcpObjectManagerTest, UnregisteringKeepsTheModuleWhileAnotherTypeUsesIt) {
    ASSERT_EQ(effects_.LoadPlugin(Install("GOOD.DCP").c_str()), 0);
    // Shares type 1 with two module entries, so one call has to remove entries of both origins.
    ASSERT_EQ(effects_.RegisterBuiltIn(MakeBuiltInEffect, "builtin", 1, nullptr, nullptr, 0), 0);

    effects_.UnregisterByType(1);  // both fx_a and fx_b, and the built-in
    EXPECT_EQ(Names(effects_), (std::vector<std::string>{"fx_c"}));
    EXPECT_TRUE(IsLoaded("GOOD.DCP"));
    EffectObject* c = effects_.CreateObject("fx_c");
    ASSERT_NE(c, nullptr);
    // The object's destructor is module code, so releasing it after the unload would jump into
    // unmapped memory.
    c->Release();  // before its module goes

    // fx_c was the last entry that used the module, so removing it also unloads the file.
    effects_.UnregisterByType(2);
    EXPECT_TRUE(effects_.Entries().empty());
    EXPECT_FALSE(IsLoaded("GOOD.DCP"));
    EXPECT_EQ(effects_.ModuleCount(), 0u);
}

TEST_F(DcpObjectManagerTest, FirstRegistrationOfANameWinsAndCaseCounts) {
    // Registered before the module so that it stands first in the list. Index 7 lies outside the 0
    // to 2 that GOOD.DCP's entries use, so it shows which factory ran.
    ASSERT_EQ(effects_.RegisterBuiltIn(MakeBuiltInEffect, "fx_a", 0, nullptr, BuiltInAssist2, 7), 0);
    ASSERT_EQ(effects_.LoadPlugin(Install("GOOD.DCP").c_str()), 0);
    Hook("GOOD.DCP");

    EffectObject* a = effects_.CreateObject("fx_a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(gBuiltInIndex, 7);
    a->Release();
    EXPECT_EQ(gBuiltInDestroyed, 1);

    EXPECT_EQ(effects_.CreateObject("FX_A"), nullptr);
    EXPECT_EQ(effects_.CreateObject(""), nullptr);
    EXPECT_EQ(effects_.CreateObject(nullptr), nullptr);
    // The assist lookup follows the same first-match rule as creation.
    EXPECT_EQ(effects_.FindAssistFunc2("fx_a"), &BuiltInAssist2);
}

TEST_F(DcpObjectManagerTest, RegisterBuiltInRejectsMissingFactoryOrName) {
    // Either missing argument gives 1 and leaves the list untouched.
    EXPECT_EQ(effects_.RegisterBuiltIn(nullptr, "x", 0, nullptr, nullptr, 0), 1);
    EXPECT_EQ(effects_.RegisterBuiltIn(MakeBuiltInEffect, nullptr, 0, nullptr, nullptr, 0), 1);
    EXPECT_TRUE(effects_.Entries().empty());
}

TEST_F(DcpObjectManagerTest, CreateWithArgumentsReleasesARefusedObject) {
    ASSERT_EQ(effects_.LoadPlugin(Install("GOOD.DCP").c_str()), 0);
    Hook("GOOD.DCP");
    ASSERT_EQ(effects_.RegisterBuiltIn(MakeBuiltInEffect, "builtin", 0, nullptr, nullptr, 0), 0);
    ASSERT_EQ(effects_.RegisterBuiltIn(FailingFactory, "nothing", 0, nullptr, nullptr, 0), 0);

    // The first word 0 makes the module's object refuse. The manager then releases it inside the
    // call, so the count is already 1 when null comes back.
    EXPECT_EQ(effects_.CreateObjectWith("fx_b", MakeArgWords(0, nullptr)), nullptr);
    EXPECT_EQ(moduleDestroyed_, 1);

    // A pointer word arrives whole, not cut to 32 bits.
    const std::string text = "payload";
    EffectObject* ok = effects_.CreateObjectWith("fx_b", MakeArgWords(1, text.c_str()));
    ASSERT_NE(ok, nullptr);
    // The function pointer stays usable after the dlclose because effects_ still keeps the module
    // loaded.
    void* h = dlopen((base_ / "plugin" / "GOOD.DCP").c_str(), RTLD_NOW | RTLD_NOLOAD);
    auto lastText = reinterpret_cast<const char* (*)()>(dlsym(h, "PmkTestLastText"));
    dlclose(h);
    ASSERT_NE(lastText, nullptr);
    // Compares the two addresses, not the characters, so a pointer cut short on its way would
    // show.
    EXPECT_EQ(lastText(), text.c_str());
    ok->Release();
    EXPECT_EQ(moduleDestroyed_, 2);

    // A refusing object that took a further reference only loses that one.
    const ArgWord keep[] = {2};
    // Init raises RefCount from 0 to 1 and refuses, then the manager's Release brings it back to
    // 0. The object survives that, since a count of 0 still stands for one owner.
    EXPECT_EQ(effects_.CreateObjectWithArgs("builtin", keep), nullptr);
    EXPECT_EQ(gBuiltInDestroyed, 0);
    ASSERT_EQ(gLastBuiltIn->RefCount(), 0);
    // Gives back the reference that Init took; this is the one that destroys the object.
    gLastBuiltIn->Release();
    EXPECT_EQ(gBuiltInDestroyed, 1);

    // The first name is found but its factory returns null, the second is not found at all. Both
    // must end in null without setting up a missing object.
    EXPECT_EQ(effects_.CreateObjectWith("nothing", MakeArgWords(1)), nullptr);
    EXPECT_EQ(effects_.CreateObjectWith("unknown", MakeArgWords(1)), nullptr);
}

TEST_F(DcpObjectManagerTest, AssistFunctionsComeFromTheModuleOrAreNull) {
    // The load order fixes the positions used below: GOOD.DCP fills entries 0 to 2 and
    // NOASSIST.DCP entry 3.
    ASSERT_EQ(effects_.LoadPlugin(Install("GOOD.DCP").c_str()), 0);
    ASSERT_EQ(effects_.LoadPlugin(Install("NOASSIST.DCP").c_str()), 0);
    ASSERT_EQ(effects_.RegisterBuiltIn(MakeBuiltInEffect, "plain", 0, nullptr, nullptr, 0), 0);

    PluginAssistFunc assist = effects_.FindAssistFunc("fx_b");
    PluginAssistFunc2 assist2 = effects_.FindAssistFunc2("fx_b");
    ASSERT_NE(assist, nullptr);
    ASSERT_NE(assist2, nullptr);
    // One form takes two separate words and the other a block of words; both add them, 4 + 5 = 9.
    // The temporary block lives until the end of the full expression, long enough for the call.
    EXPECT_EQ(assist(ArgWord{4}, ArgWord{5}), 9);
    EXPECT_EQ(assist2(MakeArgWords(4, 5).data()), 9);

    // NOASSIST.DCP's only object is also named fx_a, after GOOD.DCP's.
    EXPECT_EQ(effects_.Entries()[3]->assist2, nullptr);
    EXPECT_EQ(effects_.FindAssistFunc("plain"), nullptr);
    EXPECT_EQ(effects_.FindAssistFunc2("plain"), nullptr);
    EXPECT_EQ(effects_.FindAssistFunc2("missing"), nullptr);

    // The name is defined by a library the module depends on, not by the module.
    ASSERT_EQ(effects_.LoadPlugin(Install("NOASSIST_DEP.DCP").c_str()), 0);
    // dlsym on a module handle also searches the libraries that module depends on, so a plain
    // lookup would find the name there. The entry must still hold null.
    EXPECT_EQ(effects_.Entries().back()->assist2, nullptr);
}

TEST_F(DcpObjectManagerTest, FolderCountsTheModulesThatFail) {
    Install("GOOD.DCP");
    // The lower-case copy has to be picked up as well, while GOOD.TCP in the same folder is passed
    // over.
    Install("NOASSIST.DCP", "noassist.dcp");
    Install("NOTYPE.DCP");
    Install("GOOD.TCP");
    // NOTYPE.DCP is the one failure. The two modules that load bring 3 + 1 = 4 entries.
    EXPECT_EQ(effects_.LoadPluginsInFolder(PluginFolder().c_str()), 1);
    EXPECT_EQ(effects_.Entries().size(), 4u);
    EXPECT_EQ(effects_.ModuleCount(), 2u);
    // A folder that does not exist counts no failures, whereas a null path is an error of its own.
    EXPECT_EQ(effects_.LoadPluginsInFolder(MissingFolder().c_str()), 0);
    EXPECT_EQ(effects_.LoadPluginsInFolder(nullptr), -1);
}

// The callbacks take no arguments, so they can report only through globals.
int gInitialised = 0;
int gFinalised = 0;
int gTransitionsDestroyed = 0;

void CountInitialise() { ++gInitialised; }

void CountFinalise() { ++gFinalised; }

// Refuses a block whose first word (the duration) is 0.
class BuiltInTransition : public TransitionObject {
public:
    ~BuiltInTransition() override { ++gTransitionsDestroyed; }
    int GetKind() const override { return 0; }
    const char* GetName() const override { return "cross"; }
    int Update(uint32_t) override { return 0; }
    int IsDone() const override { return -1; }
    int Draw(const TransitionDrawArgs&) override { return 0; }
    // A non-zero result refuses: 500 gives 0 and 0 gives 1. The canvas is not touched, so tests
    // may pass null for it.
    int SetupV(Canvas*, const ArgWord* args) override { return ArgInt(args, 0) == 0 ? 1 : 0; }
};

TransitionObject* MakeBuiltInTransition(int32_t) { return new BuiltInTransition; }

class TcpObjectManagerTest : public PluginFolderFixture {
protected:
    void SetUp() override {
        PluginFolderFixture::SetUp();
        gInitialised = gFinalised = gTransitionsDestroyed = 0;
    }
    TcpObjectManager transitions_;
};

TEST_F(TcpObjectManagerTest, InitialiseRunsAtTheFirstLookupOnlyAndFinaliseAtRemoval) {
    ASSERT_EQ(transitions_.RegisterBuiltIn(MakeBuiltInTransition, "ripple", 0, 0, CountInitialise, CountFinalise), 0);
    ASSERT_EQ(transitions_.RegisterBuiltIn(MakeBuiltInTransition, "tone", 2, 0, nullptr, CountFinalise), 0);
    EXPECT_EQ(gInitialised, 0);  // not at registration

    int32_t index = -1;
    // Two lookups and one creation all go through the entry, yet the callback must run once in
    // total.
    EXPECT_NE(transitions_.FindObjectFactory("ripple", &index), nullptr);
    EXPECT_NE(transitions_.FindObjectFactory("ripple", &index), nullptr);
    TransitionObject* t = transitions_.CreateObject("ripple");
    ASSERT_NE(t, nullptr);
    t->Release();
    EXPECT_EQ(gInitialised, 1);

    // Only "tone" has type 2. It was never looked up, so this also shows that the finaliser does
    // not depend on an earlier initialise.
    transitions_.UnregisterByType(2);
    EXPECT_EQ(gFinalised, 1);
    // Removes "ripple" too, which brings the count to 2 and leaves its name unknown.
    transitions_.UnloadAll();
    EXPECT_EQ(gFinalised, 2);
    EXPECT_EQ(transitions_.CreateObject("ripple"), nullptr);
}

TEST_F(TcpObjectManagerTest, RegisterBuiltInRejectsMissingFactoryOrName) {
    EXPECT_EQ(transitions_.RegisterBuiltIn(nullptr, "x", 0, 0, nullptr, CountFinalise), 1);
    EXPECT_EQ(transitions_.RegisterBuiltIn(MakeBuiltInTransition, nullptr, 0, 0, nullptr, nullptr), 1);
    EXPECT_TRUE(transitions_.Entries().empty());
}

TEST_F(TcpObjectManagerTest, CreateWithArgumentsSetsUpForTheCanvasOrReleases) {
    ASSERT_EQ(transitions_.RegisterBuiltIn(MakeBuiltInTransition, "cross", 0, 0, nullptr, nullptr), 0);
    EXPECT_EQ(transitions_.CreateObjectWith(nullptr, "cross", MakeArgWords(0)), nullptr);
    EXPECT_EQ(gTransitionsDestroyed, 1);
    TransitionObject* t = transitions_.CreateObjectWith(nullptr, "cross", MakeArgWords(500));
    ASSERT_NE(t, nullptr);
    // A count of 0 is the state of a new object with one owner, so the single Release below
    // destroys it.
    EXPECT_EQ(t->RefCount(), 0);
    t->Release();
    EXPECT_EQ(gTransitionsDestroyed, 2);
    EXPECT_EQ(transitions_.CreateObjectWith(nullptr, "Cross", MakeArgWords(500)), nullptr);
}

TEST_F(TcpObjectManagerTest, ModuleTransitionsAreCreatedAndSetUp) {
    ASSERT_EQ(transitions_.LoadPlugin(Install("GOOD.TCP").c_str()), 0);
    // The module keeps the address of this local, so the objects made here must be released before
    // the test returns.
    int destroyed = 0;
    void* h = dlopen((base_ / "plugin" / "GOOD.TCP").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(h, nullptr);
    SetCounter(h, &destroyed);
    auto lastCanvas = reinterpret_cast<Canvas* (*)()>(dlsym(h, "PmkTestLastCanvas"));
    dlclose(h);

    auto* canvas = reinterpret_cast<Canvas*>(&destroyed);  // only passed through
    EXPECT_EQ(transitions_.CreateObjectWith(canvas, "tr_b", MakeArgWords(0)), nullptr);
    EXPECT_EQ(destroyed, 1);
    TransitionObject* t = transitions_.CreateObjectWith(canvas, "tr_b", MakeArgWords(300));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(lastCanvas(), canvas);
    t->Release();
    EXPECT_EQ(destroyed, 2);

    EXPECT_EQ(transitions_.LoadPluginsInFolder(PluginFolder().c_str()), 0);
    EXPECT_EQ(transitions_.ModuleCount(), 2u);  // the same file loaded twice counts twice
    // dlopen counts references per library, so the file is unmapped only when both module records
    // have been closed.
    transitions_.UnloadAll();
    EXPECT_FALSE(IsLoaded("GOOD.TCP"));
}

}  // namespace
}  // namespace pmk
