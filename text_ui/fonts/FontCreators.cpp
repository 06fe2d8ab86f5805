#include "text_ui/fonts/FontCreators.h"

#include <memory>
#include <new>

#include "graphics/ImageSurface.h"
#include "text_ui/fonts/DDrawTextSurface.h"
#include "text_ui/fonts/GdiFont.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/SurfaceText.h"
#include "text_ui/fonts/TextTexture.h"

namespace pmk {
namespace {

// Makes T, runs its creation step and hands it over on 0.
template <typename T, typename Step>
int Make(T** out, int noMemory, Step step) {
    if (out == nullptr) return noMemory;
    *out = nullptr;
    std::unique_ptr<T> made(new (std::nothrow) T);
    if (!made) return noMemory;
    const int code = step(*made);
    if (code != 0) return code;
    *out = made.release();
    return 0;
}

}  // namespace

int CreateDDrawTextSurface(DDrawTextSurface** out, const char* text, FontBase* font) {
    return Make(out, 2, [&](DDrawTextSurface& s) { return s.SetText(text, font); });
}

int CreateTextTexture(TextTexture** out, uint32_t formatCode, const char* text, FontBase* font) {
    return Make(out, 2, [&](TextTexture& t) { return t.SetText(formatCode, text, font); });
}

int CreateTextImage(ImageSurface** out, const char* text, FontBase* font, int flags) {
    return Make(out, 6, [&](ImageSurface& s) { return CreateFromText(s, text, font, flags); });
}

int CreateGdiFont(GdiFont** out, const char* face, int32_t height) {
    return Make(out, 2, [&](GdiFont& f) { return f.SetFont(height, false, false, face); });
}

int CreateGlyphFont(GlyphFont** out, const char* face, int32_t height) {
    return Make(out, 2, [&](GlyphFont& f) { return f.SetFont(height, false, false, face); });
}

}  // namespace pmk
