#include "script/natives/ImageMapNatives.h"

#include <cstring>

#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "display/scene/DrawList.h"
#include "display/scene/Drawable.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "effects/base/CanvasLookup.h"
#include "script/natives/ScriptWrites.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

GmpImageMap gScriptImageMap;
GmpPartLayout gScriptPartLayout;

namespace {

// The map loader's view of the display, a layer and its lists: the scene's
// own objects behind them.
class DrawListView : public DrawListInterface {
public:
    explicit DrawListView(DrawList* list) : list_(list) {}
    void InsertAfterEquals(DrawableInterface* drawable, int32_t priority, int32_t value) override {
        if (auto* d = dynamic_cast<Drawable*>(drawable))
            list_->InsertAfterEquals(d, static_cast<uint32_t>(priority), value);
    }

private:
    DrawList* list_;
};

class LayerView : public LayerInterface {
public:
    explicit LayerView(Layer* layer) : layer_(layer), list_(layer->GetDrawList()), overlay_(layer->GetOverlayList()) {}
    void SetBackgroundImage(ImageBase* image, int32_t x, int32_t y, bool redrawNow) override {
        layer_->SetBackgroundImage(image, x, y, redrawNow);
    }
    DrawListInterface* GetDrawList() override { return &list_; }
    DrawListInterface* GetOverlayDrawList() override { return layer_->GetOverlayList() ? &overlay_ : nullptr; }

private:
    Layer* layer_;
    DrawListView list_;
    DrawListView overlay_;
};

class DisplayView : public ImageDisplayInterface {
public:
    explicit DisplayView(Display* display) : display_(display) {}
    int LoadImage(ImageBase** out, const char* name, const void* data, uint32_t size, int flags) override {
        return Load(out, name, data, size, flags, false);
    }
    int LoadImage8(ImageBase** out, const char* name, const void* data, uint32_t size, int flags) override {
        return Load(out, name, data, size, flags, true);
    }
    int CreateSprite(DrawableInterface** out, ImageBase* image, const Rect* source, int32_t x, int32_t y) override {
        Sprite* sprite = nullptr;
        const int r = display_->CreateSprite(&sprite, image, source, x, y);
        *out = r == 0 ? sprite : nullptr;
        return r;
    }
    void DestroyDrawableRef(DrawableInterface** drawable) override {
        Drawable* d = dynamic_cast<Drawable*>(*drawable);
        if (d && display_->DestroyDrawableRef(&d) == 0) *drawable = nullptr;
    }
    void DestroyObjectRef(ImageBase** object) override { display_->DestroyObjectRef(object); }

private:
    int Load(ImageBase** out, const char* name, const void* data, uint32_t size, int flags, bool eightBit) {
        ImageSurface* image = nullptr;
        const int r = eightBit ? display_->LoadImage8(&image, name, data, size, flags)
                               : display_->LoadImage(&image, name, data, size, flags);
        *out = r == 0 ? image : nullptr;
        return r;
    }
    Display* display_;
};

int32_t ImageHandle(ImageBase* image) { return image ? ScriptHandles().HandleOf<ImageBase>(image) : 0; }
int32_t SpriteHandle(DrawableInterface* sprite) {
    auto* drawable = dynamic_cast<Drawable*>(sprite);
    return drawable ? ScriptHandles().HandleOf<Drawable>(drawable) : 0;
}
int32_t PartHandle(UiElementInterface* part) {
    auto* element = dynamic_cast<UiElement*>(part);
    return element ? ScriptHandles().HandleOf<UiElement>(element) : 0;
}

// The values of one entry, in the order of the natives' array and reference slots.
template <class Map>
using EntryValues = void (*)(const Map& map, int32_t index, int32_t* out);

void MapValues(const GmpImageMap& map, int32_t i, int32_t* out) {
    const GmpEntryRecord& r = map.GetRecord(i);
    out[0] = ImageHandle(map.GetPicture(i));
    out[1] = SpriteHandle(map.GetSprite(i));
    out[2] = r.width;
    out[3] = r.height;
    out[4] = r.state;
}

void LayoutValues(const GmpPartLayout& layout, int32_t i, int32_t* out) {
    const GmpEntryRecord& r = layout.GetRecord(i);
    out[0] = PartHandle(layout.GetPart(i));
    out[1] = r.width;
    out[2] = r.height;
    out[3] = r.state;
}

// index, then one reference per value (0 skipped): 1, or 0 past the end.
template <class Map, int N>
int32_t GetOne(NativeArgs& args, const Map& map, EntryValues<Map> values) {
    const int32_t index = args.i32(0);
    ScriptRef refs[N];
    for (int k = 0; k < N; ++k) refs[k] = args.ref(1 + k);
    if (args.Faulted() || index < 0 || index >= map.GetEntryCount()) return 0;
    int32_t v[N];
    values(map, index, v);
    for (int k = 0; k < N; ++k)
        if (refs[k]) refs[k].Set(v[k]);
    return 1;
}

// first, count, then one array per value (0 skipped). Every array must hold
// the whole range inside its block; otherwise the call faults, writing nothing.
template <class Map, int N>
int32_t GetRange(NativeArgs& args, const Map& map, EntryValues<Map> values, int32_t emptyResult) {
    int32_t first = args.i32(0);
    const int32_t count = args.i32(1);
    uint32_t arrays[N];
    for (int k = 0; k < N; ++k) arrays[k] = args.u32(2 + k);
    if (args.Faulted()) return 0;
    const int32_t total = map.GetEntryCount();
    if (first < 0) first = 0;
    if (first >= total) return emptyResult;
    int64_t n = total - first;
    if (count > 0 && count < n) n = count;
    uint8_t* out[N];
    for (int k = 0; k < N; ++k) {
        out[k] = WritableSpan(args, arrays[k], static_cast<uint64_t>(n) * 4);
        if (args.Faulted()) return 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        int32_t v[N];
        values(map, first + i, v);
        for (int k = 0; k < N; ++k)
            if (out[k]) std::memcpy(out[k] + 4 * i, &v[k], 4);
    }
    return 1;
}

}  // namespace

int32_t Native_LoadImageMap(NativeArgs& args) {
    Canvas* canvas = GetImageCanvas(ScriptHandles().Resolve<ImageBase>(args.i32(0)));
    const char* name = args.str(1);
    const int32_t priority = args.i32(2), overlay = args.i32(3), want8Bit = args.i32(4);
    if (args.Faulted()) return 1;
    Layer* layer = canvas ? canvas->GetLayer() : nullptr;
    if (!layer) return -2;
    if (!gDisplay) return 1;
    DisplayView display(gDisplay);
    LayerView view(layer);
    return gScriptImageMap.Load(&display, &view, name, priority, overlay != 0, want8Bit != 0);
}

int32_t Native_ClearImageMap(NativeArgs&) {
    gScriptImageMap.Clear();
    return 0;
}

int32_t Native_GetImageMapCount(NativeArgs&) { return gScriptImageMap.GetEntryCount(); }

int32_t Native_GetImageMapPart(NativeArgs& args) { return GetOne<GmpImageMap, 5>(args, gScriptImageMap, &MapValues); }

int32_t Native_GetImageMapParts(NativeArgs& args) {
    return GetRange<GmpImageMap, 5>(args, gScriptImageMap, &MapValues, 1);
}

int32_t Native_ClearPartLayout(NativeArgs&) {
    gScriptPartLayout.Clear();
    return 0;
}

int32_t Native_GetPartLayoutCount(NativeArgs&) { return gScriptPartLayout.GetEntryCount(); }

int32_t Native_GetPartLayoutPart(NativeArgs& args) {
    return GetOne<GmpPartLayout, 4>(args, gScriptPartLayout, &LayoutValues);
}

int32_t Native_GetPartLayoutParts(NativeArgs& args) {
    return GetRange<GmpPartLayout, 4>(args, gScriptPartLayout, &LayoutValues, 0);
}

}  // namespace pmk
