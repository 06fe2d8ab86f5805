#include "effects/patterns/PatternFastPaths.h"

#include <algorithm>
#include <cstring>

#include "graphics/ImageSurface.h"

namespace pmk {

bool gPatternFastPaths = true;

bool DirectCopy::Begin(PatternDrawTarget& t) {
    if (!gPatternFastPaths || t.mode != PatternDrawCopy || !t.destination) return false;
    const auto* source = dynamic_cast<const DibSurface*>(t.source);
    ImageSurface* d = t.destination;
    if (!source || source->GetBitsPerPixel() != 32 || d->GetBitsPerPixel() != 32 || !source->GetBits() ||
        !d->GetBits() || source->GetColorKey() != kNoColorKey || d->GetActiveDirtyList() || source == d)
        return false;
    // Source pixels inside the source's clip rect whose place lies inside the destination's.
    const Rect& sc = *source->GetClipRectPtr();
    const Rect& dc = *d->GetClipRectPtr();
    const int64_t l = std::max<int64_t>({0, sc.left, dc.left - t.x});
    const int64_t r = std::min<int64_t>({t.width, sc.right, dc.right - t.x});
    const int64_t tp = std::max<int64_t>({0, sc.top, dc.top - t.y});
    const int64_t b = std::min<int64_t>({t.height, sc.bottom, dc.bottom - t.y});
    left = static_cast<int32_t>(l);
    right = static_cast<int32_t>(std::max(l, r));
    top = static_cast<int32_t>(tp);
    bottom = static_cast<int32_t>(std::max(tp, b));
    t_ = &t;
    drew_ = false;
    return true;
}

void DirectCopy::CopyRow(int32_t sy, const uint8_t* mask) {
    const auto* src = reinterpret_cast<const uint32_t*>(t_->source->GetRowPointer(sy));
    auto* dst = reinterpret_cast<uint32_t*>(t_->destination->GetRowPointer(static_cast<int32_t>(t_->y + sy)));
    const auto dx = static_cast<int32_t>(t_->x);
    for (int32_t x = left; x < right;) {
        if (!mask[x]) {
            ++x;
            continue;
        }
        int32_t end = x + 1;
        while (end < right && mask[end]) ++end;
        std::memcpy(dst + dx + x, src + x, static_cast<size_t>(end - x) * 4);
        drew_ = true;
        x = end;
    }
}

void DirectCopy::CopyRowMirrored(int32_t sy) {
    // Source column x lands at x + w - 1 - 2x; the clip windows hold for the landing column.
    const Rect& sc = *t_->source->GetClipRectPtr();
    const Rect& dc = *t_->destination->GetClipRectPtr();
    const int64_t last = t_->x + t_->width - 1;
    const int64_t from = std::max<int64_t>({0, sc.left, last - (dc.right - 1)});
    const int64_t to = std::min<int64_t>({t_->width, sc.right, last - dc.left + 1});
    if (from >= to) return;
    const auto* src = reinterpret_cast<const uint32_t*>(t_->source->GetRowPointer(sy));
    auto* dst = reinterpret_cast<uint32_t*>(t_->destination->GetRowPointer(static_cast<int32_t>(t_->y + sy)));
    for (int64_t x = from; x < to; ++x) dst[last - x] = src[x];
    drew_ = true;
}

void DirectCopy::End() {
    if (drew_) t_->destination->SetModified(true);
}

uint8_t* MaskBuffer(size_t n) {
    static std::vector<uint8_t> buffer;
    if (buffer.size() < n) buffer.resize(n);
    return buffer.data();
}

}  // namespace pmk
