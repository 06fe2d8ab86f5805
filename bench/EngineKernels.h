#pragma once
// The kernels and the pixel-operation library as the game's start-up leaves
// them: the processor identified (so the SIMD rows are chosen), the blend
// tables built and the module loaded from beside the executable. A bench
// that skips this measures the plain rows no player runs.
#include <memory>

#include "framework/core/CpuInfo.h"
#include "framework/core/PathHelpers.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/TvpglLibrary.h"

namespace pmk::bench {

class EngineKernels {
public:
    EngineKernels() {
        InitBlendTables();
        IdentifyCpu();
        ChooseActiveBlitTable();
        char path[kMaxPath];
        if (TvpglModulePath(path, sizeof path)) library_ = std::make_unique<TvpglLibrary>(path, &gCpuInfo);
        SetTvpglLibrary(library_.get());
    }
    ~EngineKernels() { SetTvpglLibrary(nullptr); }
    EngineKernels(const EngineKernels&) = delete;
    EngineKernels& operator=(const EngineKernels&) = delete;

    bool Installed() const { return gTvpglLibrary != nullptr; }

private:
    std::unique_ptr<TvpglLibrary> library_;
};

}  // namespace pmk::bench
