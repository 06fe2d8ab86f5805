/*
 * Each creator builds one object, runs its set-up call and gives it to the caller only when that
 * call returned 0. The free functions do this for concrete types through Make. The service's
 * methods take the display's interface pointers, so the image makers first check that a font
 * belongs to this library. Hand and HandFont then call the matching free function with a typed
 * local pointer and convert the result to the interface type. Until a creator succeeds, the
 * caller's pointer stays null.
 */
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
    // A missing out pointer shares the out-of-memory code, so the two cannot be told apart by the
    // result.
    if (out == nullptr) return noMemory;
    *out = nullptr;
    // The unique_ptr owns the object until release(), so a failing step deletes it on return
    // without further code.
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

namespace {

// A null font stays null (the text objects take the default font then); another library's is refused.
bool TextFont(DisplayFont* font, FontBase** out) {
    *out = font == nullptr ? nullptr : dynamic_cast<FontBase*>(font);
    // *out is null both for no font and for a failed cast, so the input pointer is tested again to
    // tell the two apart.
    return font == nullptr || *out != nullptr;
}

template <typename T, typename Create>
int Hand(ImageBase** out, Create create) {
    if (out == nullptr) return 1;
    *out = nullptr;
    // A T** does not convert to an ImageBase**, so the object arrives in a local of its own type
    // and is converted here, where T is complete.
    T* made = nullptr;
    const int r = create(&made);
    if (r == 0) *out = made;
    return r;
}

template <typename T, typename Create>
int HandFont(DisplayFont** out, Create create) {
    if (out == nullptr) return 1;
    *out = nullptr;
    T* made = nullptr;
    const int r = create(&made);
    if (r == 0) *out = made;
    return r;
}

}  // namespace

int FontCreatorService::CreateDDrawTextSurface(ImageBase** out, const char* text, DisplayFont* font) {
    FontBase* f = nullptr;
    // Hand is not reached for a refused font, so *out has to be nulled here. The comma expression
    // then yields 1.
    if (!TextFont(font, &f)) return out ? (*out = nullptr, 1) : 1;
    // The pmk:: prefix is needed: inside the class the plain name finds this method, not the free
    // function.
    return Hand<DDrawTextSurface>(out, [&](DDrawTextSurface** s) { return pmk::CreateDDrawTextSurface(s, text, f); });
}

int FontCreatorService::CreateTextTexture(ImageBase** out, uint32_t formatCode, const char* text, DisplayFont* font) {
    FontBase* f = nullptr;
    if (!TextFont(font, &f)) return out ? (*out = nullptr, 1) : 1;
    return Hand<TextTexture>(out, [&](TextTexture** t) { return pmk::CreateTextTexture(t, formatCode, text, f); });
}

int FontCreatorService::CreateTextImage(ImageBase** out, const char* text, DisplayFont* font, int flags) {
    FontBase* f = nullptr;
    if (!TextFont(font, &f)) return out ? (*out = nullptr, 1) : 1;
    return Hand<ImageSurface>(out, [&](ImageSurface** s) { return pmk::CreateTextImage(s, text, f, flags); });
}

int FontCreatorService::CreateGdiFont(DisplayFont** out, const char* face, int32_t height) {
    return HandFont<GdiFont>(out, [&](GdiFont** f) { return pmk::CreateGdiFont(f, face, height); });
}

int FontCreatorService::CreateGlyphFont(DisplayFont** out, const char* face, int32_t height) {
    return HandFont<GlyphFont>(out, [&](GlyphFont** f) { return pmk::CreateGlyphFont(f, face, height); });
}

FontCreatorService& TextCreators() {
    // Built on the first call, so it can be used during start-up too.
    static FontCreatorService service;
    return service;
}

}  // namespace pmk
