/*
 * Connects the map loaders to the live scene and hands the loaded tables back to scripts. Adapters
 * wrap the display, layer, part factory and container in the interfaces the loaders call, and are
 * built for one load and dropped when it returns. A UI part's view outlives the load, because the
 * layout's table keeps pointing at it. The getters read the two global tables, turn an entry's
 * objects into handles and write the results through two shared templates, one for a single entry
 * and one for a range.
 */
#include "script/natives/ImageMapNatives.h"

#include <cstring>
#include <memory>
#include <vector>

#include "display/device/Canvas.h"
#include "display/device/Display.h"
#include "display/scene/DrawList.h"
#include "display/scene/Drawable.h"
#include "display/scene/Layer.h"
#include "display/scene/Sprite.h"
#include "effects/base/CanvasLookup.h"
#include "script/natives/ScriptGlobals.h"
#include "script/natives/ScriptWrites.h"
#include "text_ui/PartFactory.h"
#include "text_ui/controls/ToggleButtonBase.h"
#include "text_ui/controls/UiContainer.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

GmpImageMap gScriptImageMap;
// Its entries point at PartView objects owned by gLayoutViews, so empty it through
// ClearScriptPartLayout, which drops the views as well.
GmpPartLayout gScriptPartLayout;

namespace {

// The map loader's view of the display, a layer and its lists: the scene's
// own objects behind them.
class DrawListView : public DrawListInterface {
public:
    explicit DrawListView(DrawList* list) : list_(list) {}
    // The list orders by an unsigned priority, so a negative one is reinterpreted: -1 goes in as
    // 4294967295. A drawable that is not one of the scene's own is left out without an error.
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
    // The overlay view is always constructed, even around a null list, so the layer is asked here
    // and the loader gets null instead of a view with nothing behind it.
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
        // A Sprite** cannot stand in for a DrawableInterface**, so the sprite is received in a
        // local and converted afterwards; on failure the caller's pointer becomes null.
        Sprite* sprite = nullptr;
        const int r = display_->CreateSprite(&sprite, image, source, x, y);
        *out = r == 0 ? sprite : nullptr;
        return r;
    }
    // The caller's pointer is cleared only when the display reports 0. A null or foreign drawable
    // fails the cast and nothing happens.
    void DestroyDrawableRef(DrawableInterface** drawable) override {
        Drawable* d = dynamic_cast<Drawable*>(*drawable);
        if (d && display_->DestroyDrawableRef(&d) == 0) *drawable = nullptr;
    }
    void DestroyObjectRef(ImageBase** object) override { display_->DestroyObjectRef(object); }

private:
    // Shared by both load calls, which differ only in eightBit. The caller gets an image only with
    // code 0; any other code comes back unchanged with a null image.
    int Load(ImageBase** out, const char* name, const void* data, uint32_t size, int flags, bool eightBit) {
        ImageSurface* image = nullptr;
        const int r = eightBit ? display_->LoadImage8(&image, name, data, size, flags)
                               : display_->LoadImage(&image, name, data, size, flags);
        *out = r == 0 ? image : nullptr;
        return r;
    }
    Display* display_;
};

// A part as the layout loader sees it. It holds the part by handle, so an
// entry whose part was deleted since reads as none.
class PartView : public UiElementInterface {
public:
    explicit PartView(UiElement* part) : handle_(ScriptHandles().HandleOf<UiElement>(part)) {}
    void SetVisible(uint8_t visible) override {
        if (UiElement* p = Part()) p->SetVisible(visible != 0);
    }
    void SetUserWord(int32_t word) override {
        if (UiElement* p = Part()) p->SetUserWord(word);
    }
    UiElement* Part() const { return ScriptHandles().Resolve<UiElement>(handle_); }
    int32_t Handle() const { return Part() ? handle_ : 0; }

private:
    int32_t handle_;
};

// The views of the layout's parts; they go with the layout's table.
std::vector<std::unique_ptr<PartView>> gLayoutViews;

// Gives the live part behind a view. Null comes back for a null view, for a view that is not a
// PartView, and for one whose handle no longer resolves, so callers need just one test.
UiElement* PartOf(UiElementInterface* view) {
    auto* v = dynamic_cast<PartView*>(view);
    return v ? v->Part() : nullptr;
}

class FactoryView : public PartFactoryInterface {
public:
    // Keeps references to both arguments: the vector receives a view for each part made and must
    // outlive whatever table stores those views.
    FactoryView(PartFactory& factory, std::vector<std::unique_ptr<PartView>>& views)
        : factory_(factory), views_(views) {
        // Without a target layer no view is made, and GetTarget then answers null.
        if (factory.GetTarget()) layer_ = std::make_unique<LayerView>(factory.GetTarget());
    }
    LayerInterface* GetTarget() override { return layer_.get(); }
    int CreateImageButtonFromFile(UiElementInterface** out, int32_t x, int32_t y, const char* path, bool selector,
                                  int32_t variant, int32_t keyMode, uint8_t attribute, int32_t keyColor, int32_t unused,
                                  int32_t priority) override {
        UiElement* part = nullptr;
        const int r = factory_.CreateImageButtonFromFile(&part, x, y, path, selector, variant != 0, keyMode, attribute,
                                                         keyColor, unused, priority);
        return Wrap(out, r, part);
    }
    int CreateCheckButtonFromFile(UiElementInterface** out, int32_t x, int32_t y, const char* path, int32_t mode,
                                  bool selector, UiElementInterface* leader, int32_t keyMode, uint8_t attribute,
                                  int32_t keyColor, int32_t unused, int32_t priority) override {
        UiElement* part = nullptr;
        UiElement* first = PartOf(leader);
        // The kind is checked before the static_cast, which checks nothing itself. A leader that
        // is missing, deleted or of another kind becomes null, and the button is made without one.
        auto* toggle =
            first && first->GetKind() == kUiKindToggleButton ? static_cast<ToggleButtonBase*>(first) : nullptr;
        const int r = factory_.CreateCheckButtonFromFile(&part, x, y, path, static_cast<uint8_t>(mode), selector,
                                                         toggle, keyMode, attribute, keyColor, unused, priority);
        return Wrap(out, r, part);
    }
    // Returns 1 when the part is already gone. The view itself stays in the vector until its owner
    // clears it, so pointers to it remain usable.
    int DeletePart(UiElementInterface* part) override {
        UiElement* p = PartOf(part);
        return p ? factory_.DeletePart(p) : 1;
    }

private:
    // Turns the factory's result into the loader's. A view is added only on success; each is
    // allocated separately, so its address holds when the vector grows and moves its elements.
    int Wrap(UiElementInterface** out, int code, UiElement* part) {
        *out = nullptr;
        if (code != 0) return code;
        views_.push_back(std::make_unique<PartView>(part));
        *out = views_.back().get();
        return 0;
    }
    PartFactory& factory_;
    std::vector<std::unique_ptr<PartView>>& views_;
    std::unique_ptr<LayerView> layer_;
};

class ContainerView : public UiContainerInterface {
public:
    explicit ContainerView(UiContainer& container) : container_(container) {}
    void AddChild(UiElementInterface* element, int32_t position) override {
        if (UiElement* p = PartOf(element)) container_.AddChild(p, position);
    }

private:
    UiContainer& container_;
};

int32_t ImageHandle(ImageBase* image) { return image ? ScriptHandles().HandleOf<ImageBase>(image) : 0; }
int32_t SpriteHandle(DrawableInterface* sprite) {
    auto* drawable = dynamic_cast<Drawable*>(sprite);
    return drawable ? ScriptHandles().HandleOf<Drawable>(drawable) : 0;
}
int32_t PartHandle(UiElementInterface* part) {
    auto* view = dynamic_cast<PartView*>(part);
    return view ? view->Handle() : 0;
}

// The values of one entry, in the order of the natives' array and reference slots.
template <class Map>
using EntryValues = void (*)(const Map& map, int32_t index, int32_t* out);

// Writes exactly five values, so it must be paired with N = 5 in GetOne and GetRange; a new value
// here needs N raised in both callers.
void MapValues(const GmpImageMap& map, int32_t i, int32_t* out) {
    const GmpEntryRecord& r = map.GetRecord(i);
    out[0] = ImageHandle(map.GetPicture(i));
    out[1] = SpriteHandle(map.GetSprite(i));
    out[2] = r.width;
    out[3] = r.height;
    out[4] = r.state;
}

// Writes four values, to be paired with N = 4. The part's handle reads 0 once the part is deleted,
// while the sizes and state still come from the record.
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
    // The references are read before the index is judged, so a bad one faults the call even when
    // the index is out of range.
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
    // A negative first starts at entry 0 without shortening count: first -2 with count 4 gives
    // entries 0 to 3.
    int32_t first = args.i32(0);
    const int32_t count = args.i32(1);
    uint32_t arrays[N];
    for (int k = 0; k < N; ++k) arrays[k] = args.u32(2 + k);
    if (args.Faulted()) return 0;
    const int32_t total = map.GetEntryCount();
    if (first < 0) first = 0;
    // An empty table ends here too, since first is at least 0 and total is 0. Each caller chooses
    // its own answer for this case.
    if (first >= total) return emptyResult;
    // A count of zero or less means all the rest, and a larger one is cut to what remains. With 10
    // entries, first 7 and count 5, n is 3 and each array needs 12 bytes.
    int64_t n = total - first;
    if (count > 0 && count < n) n = count;
    uint8_t* out[N];
    // All arrays are checked in a pass of their own, ahead of the first write, so a bad last array
    // cannot leave earlier ones half filled.
    for (int k = 0; k < N; ++k) {
        out[k] = WritableSpan(args, arrays[k], static_cast<uint64_t>(n) * 4);
        if (args.Faulted()) return 0;
    }
    for (int32_t i = 0; i < n; ++i) {
        int32_t v[N];
        values(map, first + i, v);
        // Copying bytes with memcpy lets the script's array sit at an address that is not a
        // multiple of 4.
        for (int k = 0; k < N; ++k)
            if (out[k]) std::memcpy(out[k] + 4 * i, &v[k], 4);
    }
    return 1;
}

}  // namespace

// The layer is reached from the image handle through its canvas. Returns 1 for faulted arguments
// or no display, -2 when the image leads to no layer, and otherwise the loader's code.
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

// The table goes first because its entries point at the views; the other way round it would
// briefly hold dangling pointers.
void ClearScriptPartLayout() {
    gScriptPartLayout.Clear();
    gLayoutViews.clear();
}

int32_t Native_LoadPartLayout(NativeArgs& args) {
    const char* name = args.str(0);
    const int32_t firstWord = args.i32(1), priority = args.i32(2), keyed = args.i32(3);
    if (args.Faulted()) return 1;
    // The old layout is dropped only after the arguments have proved readable, so a faulted call
    // leaves it in place.
    ClearScriptPartLayout();
    FactoryView factory(gPartFactory, gLayoutViews);
    ContainerView container(gScriptUiContainer);
    // A missing display does not stop this load, unlike the image map's; the loader is given null
    // instead.
    std::unique_ptr<DisplayView> display = gDisplay ? std::make_unique<DisplayView>(gDisplay) : nullptr;
    const int r = gScriptPartLayout.Load(&factory, &container, name, firstWord, priority, keyed != 0, display.get());
    if (r != 0) gLayoutViews.clear();
    return r;
}

// The result vector is emptied at the start, so it holds nothing after a failed load. The loader's
// nonzero code is returned as it is.
int LoadPartsFromMap(PartFactory& factory, UiContainer& container, const char* name, int32_t priority,
                     std::vector<UiElement*>* parts, int32_t firstUserWord) {
    parts->clear();
    // Declared before the layout so that it is destroyed after it, keeping the entries' pointers
    // valid for the layout's whole life.
    std::vector<std::unique_ptr<PartView>> views;
    GmpPartLayout layout;
    FactoryView factoryView(factory, views);
    ContainerView containerView(container);
    std::unique_ptr<DisplayView> display = gDisplay ? std::make_unique<DisplayView>(gDisplay) : nullptr;
    const int r = layout.Load(&factoryView, &containerView, name, firstUserWord, priority, false, display.get());
    if (r != 0) return r;
    for (int32_t i = 0; i < layout.GetEntryCount(); ++i) {
        // Entries without a live part are skipped, so the vector can be shorter than the table and
        // its positions need not match entry indices.
        if (UiElement* part = PartOf(layout.GetPart(i))) parts->push_back(part);
    }
    return 0;
}

int32_t Native_ClearPartLayout(NativeArgs&) {
    ClearScriptPartLayout();
    return 0;
}

int32_t Native_GetPartLayoutCount(NativeArgs&) { return gScriptPartLayout.GetEntryCount(); }

int32_t Native_GetPartLayoutPart(NativeArgs& args) {
    return GetOne<GmpPartLayout, 4>(args, gScriptPartLayout, &LayoutValues);
}

// A start past the end answers 0 here, whereas the image map's range getter answers 1.
int32_t Native_GetPartLayoutParts(NativeArgs& args) {
    return GetRange<GmpPartLayout, 4>(args, gScriptPartLayout, &LayoutValues, 0);
}

}  // namespace pmk
