#include "script/natives/ImageMapNatives.h"

#include <cstring>

#include "display/scene/Drawable.h"
#include "script/natives/ScriptWrites.h"
#include "text_ui/controls/UiElement.h"

namespace pmk {

GmpImageMap gScriptImageMap;
GmpPartLayout gScriptPartLayout;

namespace {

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
