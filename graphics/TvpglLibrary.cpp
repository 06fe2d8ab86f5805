/*
 * Loads an optional module of pixel routines, gives it three of the engine's row kernels and takes
 * back a record whose words are copied into the object. Loading does not put them to use:
 * SetTvpglLibrary publishes the words in gTvpglHooks, and the destructor withdraws them if this
 * library is the one installed.
 */
#include "graphics/TvpglLibrary.h"

#include <tuple>

#include "framework/core/PathHelpers.h"
#include "graphics/BlendTables.h"
#include "graphics/BlitTable.h"
#include "graphics/ImageSurface.h"
#include "graphics/PixelBuffer.h"
#include "graphics/QuadMapper.h"
#include "platform/files/PathModel.h"

namespace pmk {

TvpglLibrary* gTvpglLibrary = nullptr;
TvpglHooks gTvpglHooks{};

namespace {

// The module resolves what it calls from the executable when it loads. An
// executable links only what it uses itself, so the engine entries the
// module calls are named here to keep them in every program that can load it.
[[gnu::used]] const auto kModuleEntries =
    std::make_tuple(&KernelFillArgb32, &KernelCopy32, &BuildRuleRamp, &ChooseActiveBlitTable, &gMulTable,
                    &ImageSurface::ClipBlit, &ImageSurface::BltStretchSmooth, &ImageSurface::Create,
                    &PixelBuffer::GetPixel, &MapRectToParallelogram, &MapRectByMatrix, &KernelMix32Mmx,
                    &KernelMixRule32, &KernelMixRule32Mmx);

template <class F>
F Export(platform::HMODULE module, const char* name) {
    return reinterpret_cast<F>(platform::GetProcAddress(module, name));
}

}  // namespace

TvpglLibrary::TvpglLibrary(const char* fileName, const CpuInfo* cpu) {
    char path[kMaxPath];
    if (!fileName || JoinPath(path, sizeof path, fileName, nullptr) == 0) return;
    module_ = platform::LoadLibraryA(path);
    if (!module_) return;
    const auto config = Export<TvpglConfigFunc>(module_, "tvpglConfig");
    const auto getLibrary = Export<TvpglGetLibraryFunc>(module_, "GetLibrary");
    if (config && getLibrary) {
        const bool mmx = cpu && cpu->mmx;
        // The rows go in before the record is requested. If either export is missing, both calls
        // are skipped, record_ stays null and the branch below frees the module.
        config(0, mmx ? KernelCopy32Mmx : KernelCopy32, mmx ? KernelRgbOnly32Mmx : KernelRgbOnly32,
               mmx ? KernelAlphaOnly32Mmx : KernelAlphaOnly32);
        record_ = getLibrary(cpu);
    }
    if (!record_) {
        platform::FreeLibrary(module_);
        module_ = nullptr;
        return;
    }
    words_ = record_->words;
}

TvpglLibrary::~TvpglLibrary() {
    // The order matters: hooks are cleared first so that none points into unloaded code, and
    // Destroy needs the module still loaded, so the module is freed last.
    if (gTvpglLibrary == this) SetTvpglLibrary(nullptr);
    if (record_) record_->Destroy(1);
    record_ = nullptr;
    if (module_) platform::FreeLibrary(module_);
    module_ = nullptr;
}

void SetTvpglLibrary(TvpglLibrary* library) {
    // A library that failed to load has no module and counts as none, so installing it clears the
    // hooks.
    gTvpglLibrary = library && library->module() ? library : nullptr;
    gTvpglHooks = gTvpglLibrary ? gTvpglLibrary->words() : TvpglHooks{};
}

bool TvpglModulePath(char* out, size_t size) {
    char exe[kMaxPath];
    if (!out || platform::GetModuleFileNameA(nullptr, exe, sizeof exe) == 0) return false;
    char name[kMaxPath];
    // Takes the name off exe, leaving the folder that JoinPath then uses as its base.
    if (!SplitOffFileName(exe, name, sizeof name)) return false;
    return JoinPath(out, size, "tvpgl.dll", exe) != 0;
}

}  // namespace pmk
