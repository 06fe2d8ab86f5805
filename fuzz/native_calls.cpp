// Every native, with slots made of fuzzed integers, live, stale and foreign
// handles, script strings, wild addresses and the omitted-group marker; over
// a headless game script host whose files stay in memory. Natives that start
// processes or change the desktop are left out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/core/ByteReader.h"
#include "framework/core/File.h"
#include "framework/core/PathHelpers.h"
#include "framework/core/TaskBase.h"
#include "fuzz/ScriptFuzzCommon.h"
#include "graphics/DibSurface.h"
#include "platform/files/PathModel.h"
#include "script/host/GameScriptHost.h"
#include "script/host/NativeTable.h"
#include "script/natives/MemoryNatives.h"
#include "script/natives/ScriptGlobals.h"
#include "script/natives/ScriptHandleTable.h"

namespace {

class IdleTask : public pmk::TaskBase {
public:
    int Update(uint32_t) override { return 0; }
    void Finish() override {}
};

bool Excluded(const char* name) {
    for (const char* word :
         {"Process", "Document", "Explorer", "Wallpaper", "ScreenSaver", "Clipboard", "Special", "Extract",
          "CurrentDirectory", "ListDirectory"}) {
        if (std::strstr(name, word)) return true;
    }
    return false;
}

// A block the size of a picture is room enough; larger ones only measure how
// much memory the arena can commit.
constexpr int32_t kMaxScriptBlock = 16 << 20;

bool OversizedAllocation(uint32_t number, const std::vector<int32_t>& slots) {
    const pmk::NativeFn fn = pmk::NativeFunction(number);
    if (fn != &pmk::Native_Alloc && fn != &pmk::Native_AllocZeroed) return false;
    return !slots.empty() && slots[0] > kMaxScriptBlock;
}

// Blocks the script allocated and did not free would pile up over a campaign.
void FreeScriptBlocks(pmk::ScriptArena& arena) {
    for (uint32_t block : pmk::gScriptMemoryBlocks) arena.Free(block);
    pmk::gScriptMemoryBlocks.clear();
}

struct World {
    pmk::fuzz::MemoryScriptFiles files{true};
    std::unique_ptr<pmk::GameScriptHost> host;
    pmk::DibSurface image;
    IdleTask task;
    pmk::File file;
    int32_t live[3] = {};
    int32_t stale = 0;
    uint32_t text = 0;
    uint32_t buffer = 0;
    std::string folder;

    ~World() {
        host.reset();
        if (!folder.empty()) std::filesystem::remove_all(folder);
    }

    World() {
        // Natives that touch files see a fresh temporary folder as the game's.
        char path[] = "/tmp/pmk_native_calls_XXXXXX";
        std::string engine;
        if (mkdtemp(path)) {
            folder = path;
            if (platform::HostToEnginePath(path, &engine)) pmk::SetBaseDirectory(engine.c_str());
        }
        host = std::make_unique<pmk::GameScriptHost>();
        host->SetFileAccess(&files);
        host->SetSaveFolder("Z:\\FUZZ\\");
        image.Create(8, 4, 32, 0);
        live[0] = pmk::ScriptHandles().HandleOf<pmk::ImageBase>(&image);
        live[1] = pmk::ScriptHandles().HandleOf<pmk::TaskBase>(&task);
        live[2] = pmk::ScriptHandles().HandleOf<pmk::File>(&file);
        auto gone = std::make_unique<pmk::DibSurface>();
        stale = pmk::ScriptHandles().HandleOf<pmk::ImageBase>(gone.get());
        text = host->Arena().CopyString("SCRIPT\\NAME.DAT");
        buffer = host->Arena().Allocate(256);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    pmk::ByteReader r(data, size);
    const uint32_t number = r.U16() % pmk::kNativeCount;
    if (Excluded(pmk::NativeEntry(number).name)) return 0;
    std::vector<int32_t> slots;
    while (r.Remaining() >= 5 && slots.size() < 16) {
        const uint8_t tag = r.U8();
        const int32_t value = r.I32();
        const uint32_t u = static_cast<uint32_t>(value);
        switch (tag % 8) {
        case 0: slots.push_back(value); break;
        case 1: slots.push_back(world.live[u % 3]); break;
        case 2: slots.push_back(world.stale); break;
        case 3: slots.push_back(static_cast<int32_t>(world.text)); break;
        case 4: slots.push_back(static_cast<int32_t>(world.buffer + u % 256)); break;
        case 5: slots.push_back(0xFFFF); break;
        case 6: slots.push_back(static_cast<int32_t>(0x40000000u | (u & 0x3FFFFFFF))); break;  // forged handle
        default: slots.push_back(static_cast<int32_t>(u % world.host->Arena().Top())); break;  // wild address
        }
    }
    if (OversizedAllocation(number, slots)) return 0;
    pmk::ScriptArena& arena = world.host->Arena();
    const uint32_t block = arena.Allocate(static_cast<uint32_t>(4 * slots.size() + 4));
    if (!block) return 0;
    if (!slots.empty()) std::memcpy(arena.Ptr(block), slots.data(), 4 * slots.size());
    pmk::NativeArgs args(arena, block, world.host.get(), number);
    pmk::NativeFunction(number)(args);
    arena.Free(block);
    FreeScriptBlocks(arena);
    return 0;
}
