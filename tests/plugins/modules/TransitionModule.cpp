// A transition object module: tr_a (type 0) and tr_b (type 1). SetupV
// refuses a missing block or a zero duration (the first word) with 1.
#include "resources/PluginModuleApi.h"
#include "resources/TransitionObject.h"

namespace {

// Offers two named transitions that share one class, since GetObject ignores the index it is
// given. A successful SetupV records its canvas for PmkTestLastCanvas, and destroyed objects are
// counted through PmkTestSetCounter.
int* gDestroyed = nullptr;
pmk::Canvas* gLastCanvas = nullptr;

const char* const kNames[] = {"tr_a", "tr_b"};

class TestTransition : public pmk::TransitionObject {
public:
    ~TestTransition() override {
        if (gDestroyed != nullptr) {
            ++*gDestroyed;
        }
    }
    int GetKind() const override { return 0; }
    const char* GetName() const override { return "tr"; }
    int Update(uint32_t) override { return 0; }
    int IsDone() const override { return -1; }
    int Draw(const pmk::TransitionDrawArgs&) override { return 0; }
    int SetupV(pmk::Canvas* canvas, const pmk::ArgWord* args) override {
        if (args == nullptr || pmk::ArgInt(args, 0) == 0) {
            return 1;
        }
        // Reached only once the block is accepted, so a refused setup leaves the earlier canvas in
        // place. The pointer is borrowed and never released here.
        gLastCanvas = canvas;
        return 0;
    }
};

}  // namespace

PMK_PLUGIN_EXPORT void PmkTestSetCounter(int* counter) { gDestroyed = counter; }

PMK_PLUGIN_EXPORT pmk::Canvas* PmkTestLastCanvas() { return gLastCanvas; }

PMK_PLUGIN_EXPORT int32_t GetObjectNum() { return 2; }

// The index must be below GetObjectNum's count, so 0 or 1.
PMK_PLUGIN_EXPORT const char* GetObjectName(int32_t i) { return kNames[i]; }

// The index doubles as the type: tr_b, at index 1, has type 1.
PMK_PLUGIN_EXPORT int32_t GetObjectType(int32_t i) { return i; }

PMK_PLUGIN_EXPORT pmk::TransitionObject* GetObject(int32_t) { return new TestTransition; }
