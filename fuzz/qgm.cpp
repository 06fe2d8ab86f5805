// QGM image maps through both loaders: as scenery on a layer and as parts
// made by a factory. The map is served from memory; every picture load gives
// a 1 x 1 surface. A load must leave nothing behind unless it succeeded.
#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/core/FileSource.h"
#include "platform/files/GlobalMemory.h"
#include "resources/GmpImageMap.h"
#include "resources/GmpPartLayout.h"
#include "tests/support/FakePartFactory.h"
#include "tests/support/FakeScene.h"

namespace {

using namespace pmk;
using namespace pmk::testsupport;

constexpr char kMapPath[] = "Z:\\GAME\\SYS\\MAP.GMP";

// Serves the one map file, whatever name is asked for.
class MemoryFile : public FileSource {
public:
    std::vector<uint8_t> bytes;

    StreamBase* OpenFile(const char*, char*, int* error, bool) override {
        *error = 3;
        return nullptr;
    }
    int ReadWholeFile(const char*, AllocBlockFunc alloc, FreeBlockFunc, void* context, char* resolvedPath) override {
        void* block = alloc(static_cast<uint32_t>(bytes.size()), context, nullptr);
        if (!block) return 8;
        if (!bytes.empty()) std::memcpy(block, bytes.data(), bytes.size());
        if (resolvedPath) std::strcpy(resolvedPath, kMapPath);
        return 0;
    }
    int FindFile(char*, const char*, platform::WIN32_FIND_DATAA*) override { return 3; }
    int ExtractArchiveEntry(int, int, const char*, AllocBlockFunc, FreeBlockFunc, void*, char*) override { return 3; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file;
    gFileSource = &file;
    file.bytes.assign(data, data + size);

    for (bool overlay : {false, true}) {
        FakeImageDisplay display;
        FakeLayer layer(overlay);
        GmpImageMap map;
        if (map.Load(&display, &layer, kMapPath, 5, overlay, overlay) != 0 &&
            (!display.pictures.empty() || !display.sprites.empty() || layer.background)) {
            __builtin_trap();
        }
    }
    for (bool withDisplay : {true, false}) {
        FakeImageDisplay display;
        FakeLayer layer;
        FakePartFactory factory;
        factory.target = &layer;
        factory.failFrom = withDisplay ? -1 : 3;
        FakeUiContainer container;
        GmpPartLayout layout;
        if (layout.Load(&factory, &container, kMapPath, 0, 5, withDisplay, withDisplay ? &display : nullptr) != 0 &&
            (!factory.parts.empty() || !container.children.empty() || !display.pictures.empty() || layer.background)) {
            __builtin_trap();
        }
    }
    gFileSource = nullptr;
    return 0;
}
