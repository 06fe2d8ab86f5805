/*
 * Builds a scroll bar from a thumb sprite, an optional track sprite and up to two arrow buttons,
 * and converts between a content position and the thumb's pixel offset. Create draws the parts
 * from colours, CreateFromImages loads them; either must succeed before SetRange, which sizes
 * track and thumb and sets the scroll range. After that SetScrollPos, SetThumbOffset and Step each
 * update position_ and thumbOffset_, move the thumb, notify and refresh the arrows. A thumbOffset_
 * of -1 means there is nothing to scroll, and those three then change nothing.
 */
#include "text_ui/controls/ScrollBarControl.h"

#include <algorithm>
#include <new>

#include "display/scene/DrawList.h"
#include "graphics/Kernels.h"
#include "text_ui/controls/ColorKey.h"
#include "text_ui/controls/UiContainer.h"

namespace pmk {

namespace {

int Red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int Green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int Blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

// The text button's bevel around a frame.
void Bevel(ImageSurface& s, const Rect& f, uint32_t a, uint32_t b, uint32_t dark1) {
    // Right and bottom are exclusive, so each rect is a line one pixel thick. Together they take
    // one pixel at the top and left and two at the bottom and right, which the thumb's interior
    // and caps have to match.
    const Rect lines[6] = {
        {f.left, f.top, f.right - 1, f.top + 1},           {f.left, f.top + 1, f.left + 1, f.bottom - 1},
        {f.left, f.bottom - 1, f.right, f.bottom},         {f.right - 1, f.top, f.right, f.bottom - 1},
        {f.left + 1, f.bottom - 2, f.right - 1, f.bottom - 1}, {f.right - 2, f.top + 1, f.right - 1, f.bottom - 2},
    };
    const uint32_t colours[6] = {a, a, b, b, dark1, dark1};
    for (int i = 0; i < 6; ++i) s.FillArgbRect(colours[i], &lines[i]);
}

uint8_t OpacityOf(uint32_t argb) { return static_cast<uint8_t>(argb >> 24); }

}  // namespace

ScrollBarControl::~ScrollBarControl() {
    // Release takes the sprites off their draw list while they still exist; the bar then leaves
    // its container and its owner, so neither keeps a pointer to it.
    ReleaseCapture();
    Release();
    RemoveFromContainer();
    if (GetOwner()) GetOwner()->RemoveChild(this);
}

// Fills target with source drawn out to length: the start cap once, the middle part repeated, the
// end cap last. Source 10 with caps 3 and 3 and length 20 puts the middle (4 long) at 3, 7 and 11,
// a cut piece of 2 at 15 and the end cap at 17. Across the axis the size stays, so frames lying
// side by side are stretched together. Returns 1 for a missing target or source bits, 2 for a bad
// length or a failed Create.
int ScrollBarControl::Stretch(ImageSurface* target, const ImageSurface& source, int32_t startCap, int32_t endCap,
                              int32_t length, bool vertical) {
    if (!target || !source.GetBits()) return 1;
    const int32_t across = vertical ? source.GetWidth() : source.GetHeight();
    const int32_t sourceLength = vertical ? source.GetHeight() : source.GetWidth();
    // The start cap has precedence: the end cap only gets what is left, so the two never exceed
    // the source.
    startCap = std::clamp(startCap, 0, sourceLength);
    endCap = std::clamp(endCap, 0, sourceLength - startCap);
    // At least 1, because the loop below advances by middle and would not end if the caps took up
    // the whole source.
    const int32_t middle = std::max(1, sourceLength - startCap - endCap);
    if (length <= 0) return 2;
    if (vertical ? target->Create(across, length, 32, 0) : target->Create(length, across, 32, 0)) return 2;
    // Along-axis span [from, to) of the source copied to at.
    auto copy = [&](int32_t from, int32_t to, int32_t at) {
        if (to <= from) return;
        Rect r = vertical ? Rect{0, from, across, to} : Rect{from, 0, to, across};
        vertical ? target->Blt(&source, 0, at, &r, 0) : target->Blt(&source, at, 0, &r, 0);
    };
    copy(0, std::min(startCap, length), 0);
    const int32_t middleStart = std::min(startCap + middle, sourceLength);
    for (int32_t at = startCap; at < length - endCap; at += middle) {
        // The last repeat is cut where the end cap begins.
        copy(startCap, std::min(middleStart, startCap + (length - endCap - at)), at);
    }
    // Skipped when the target is shorter than the end cap, which would otherwise start at a
    // negative place.
    if (length - endCap >= 0) copy(middleStart, sourceLength, length - endCap);
    return 0;
}

// Draws the normal, hover and pressed thumb at the smallest length that Stretch can extend. The
// top byte of hover and pressed is the strength of the tint laid over the face colour. Returns 2
// on failure, else 0.
int ScrollBarControl::DrawThumbSource(int32_t d, uint32_t face, uint32_t hover, uint32_t pressed) {
    const uint32_t rgb = face & 0x00FFFFFF;
    const uint32_t light = ShadeColorFactor(rgb, 3);
    const uint32_t dark1 = ShadeColorShift(rgb, -1);
    const uint32_t dark2 = ShadeColorShift(rgb, -2);
    thumbSource_.reset(new (std::nothrow) ImageSurface);
    if (!thumbSource_) return 2;
    // Three frames side by side across the axis, each d across and 4 long.
    int r = vertical_ ? thumbSource_->Create(3 * d, 4, 32, 0) : thumbSource_->Create(4, 3 * d, 32, 0);
    if (r != 0) return 2;
    auto frame = [&](int32_t f) { return vertical_ ? Rect{f * d, 0, f * d + d, 4} : Rect{0, f * d, 4, f * d + d}; };
    Rect f0 = frame(0);
    // Excludes the bevel lines, so frame 0 can already have its bevel when the later frames copy
    // this area from it.
    Rect interior{f0.left + 1, f0.top + 1, f0.right - 2, f0.bottom - 2};
    thumbSource_->FillArgbRect(face, &interior);
    const uint32_t tints[3] = {0, hover, pressed};
    for (int32_t f = 0; f < 3; ++f) {
        Rect fr = frame(f);
        if (f > 0) {
            thumbSource_->Blt(thumbSource_.get(), fr.left + 1, fr.top + 1, &interior, 0);
            Rect tint{fr.left + 1, fr.top + 1, fr.right - 2, fr.bottom - 2};
            uint32_t c = tints[f];
            thumbSource_->FillBlendRect(Red(c), Green(c), Blue(c), OpacityOf(c), &tint);
        }
        Bevel(*thumbSource_, fr, light, dark2, dark1);
    }
    // These match the bevel: one line at the start, two at the end. Of the 4 pixels of length that
    // leaves exactly 1 for Stretch to repeat.
    thumbStartCap_ = 1;
    thumbEndCap_ = 2;
    return 0;
}

// Returns 0, or 1 for bad arguments, 2 for the thumb, 3 for the track, 4 or 5 for the first or
// second arrow. Each failure after the argument check goes through Release, so no half-built bar
// stays behind.
int ScrollBarControl::Create(DrawList* list, int32_t priority, int32_t x, int32_t y, bool vertical, int32_t size,
                             uint32_t faceColor, uint32_t trackColor, uint32_t hoverColor, uint32_t pressedColor,
                             uint32_t arrowColor, int32_t group) {
    // With drawList_ cleared, Release does not take the thumb sprite off the list when the bar is
    // rebuilt on the same one. The track sprite is removed regardless, since Release destroys it.
    if (list == drawList_) drawList_ = nullptr;
    Release();
    // Checked after Release, so even a refused call has already emptied the bar.
    if (!list || size < 8) return 1;
    drawList_ = list;
    vertical_ = vertical;
    const int32_t d = size;
    auto fail = [this](int code) {
        Release();
        return code;
    };
    if (DrawThumbSource(d, faceColor, hoverColor, pressedColor) != 0) return fail(2);
    Rect thumbFrame = vertical ? Rect{0, 0, d, 4} : Rect{0, 0, 4, d};
    if (thumbSprite_.SetImage(thumbSource_.get(), &thumbFrame, x, y) != 0) return fail(2);

    trackSource_.reset(new (std::nothrow) ImageSurface);
    trackSprite_.reset(new (std::nothrow) Sprite);
    if (!trackSource_ || !trackSprite_) return fail(3);
    // One pixel along the axis is enough: the track is a plain colour without caps, and SetRange
    // repeats that pixel to the needed length.
    if ((vertical ? trackSource_->Create(d, 1, 32, 0) : trackSource_->Create(1, d, 32, 0)) != 0) return fail(3);
    trackSource_->FillArgbRect(trackColor, nullptr);
    trackStartCap_ = 0;
    trackEndCap_ = 0;
    if (trackSprite_->SetImage(trackSource_.get(), nullptr, x, y) != 0) return fail(3);

    for (int n = 1; n <= 2; ++n) {
        // Gives 0 and 1 (up, down) on a vertical bar, 2 and 3 (left, right) on a horizontal one.
        uint8_t direction = static_cast<uint8_t>((vertical ? 0 : 2) + (n - 1));
        auto arrow = std::unique_ptr<ScrollArrowButton>(new (std::nothrow)
                                                            ScrollArrowButton(this, direction, arrowColor));
        if (!arrow) return fail(3 + n);
        arrow->SetFaceColor(faceColor);
        arrow->SetHighlightColor(hoverColor);
        if (arrow->CreateFromText(list, priority, nullptr, nullptr, 0, 0, d, d, true, group) != 0) return fail(3 + n);
        (n == 1 ? arrowButton1_ : arrowButton2_) = std::move(arrow);
    }
    arrow1_ = arrowButton1_.get();
    arrow2_ = arrowButton2_.get();

    thumbInset_ = 0;
    // Provisional size; SetRange replaces it with the real track length.
    width_ = d;
    height_ = d;
    thumbFrameThickness_ = d;
    trackFrameThickness_ = d;
    // Along the axis the thumb starts behind the first arrow, which is d long.
    thumbX_ = vertical ? 0 : d;
    thumbY_ = vertical ? d : 0;
    hasDisabledFrames_ = false;
    trackState_ = 0;
    uint8_t faceAlpha = OpacityOf(faceColor);
    // A top byte of 0 leaves the sprite's alpha alone just as 255 does, so a colour given as plain
    // 0x00RRGGBB does not make the thumb vanish.
    if (faceAlpha != 0 && faceAlpha != 255) thumbSprite_.SetAlpha(faceAlpha);
    uint8_t trackAlpha = OpacityOf(trackColor);
    if (trackAlpha != 0 && trackAlpha != 255) trackSprite_->SetAlpha(trackAlpha);
    priority_ = priority;
    SetGroupId(group);
    // Moves the arrows and the track only: thumbOffset_ is still -1 after Release, so MoveThumb
    // leaves the thumb where SetImage put it until SetRange gives it an offset.
    SetPosition(x, y);
    SetPriority(priority, group, true);
    return 0;
}

// Returns 0, or 1 without list or thumb file, -1 when an image or sprite cannot be allocated, 2
// for the thumb, 3 for the track, 4 or 5 for the first or second arrow. Track and arrows are
// optional; a null file name leaves that part out.
int ScrollBarControl::CreateFromImages(DrawList* list, int32_t priority, int32_t x, int32_t y, int32_t thumbX,
                                       int32_t thumbY, const char* thumbFile, int32_t thumbStartCap,
                                       int32_t thumbEndCap, const char* trackFile, int32_t trackStartCap,
                                       int32_t trackEndCap, const char* arrow1File, const char* arrow2File,
                                       bool hasDisabledFrames, bool vertical, int blendMode, int32_t alpha,
                                       int32_t keyX, int32_t keyY, int32_t group) {
    if (list == drawList_) drawList_ = nullptr;
    Release();
    if (!list || !thumbFile) return 1;
    drawList_ = list;
    vertical_ = vertical;
    const int32_t frames = hasDisabledFrames ? 4 : 3;
    auto fail = [this](int code) {
        Release();
        return code;
    };
    // Frames lie across the axis: side by side on a vertical bar, stacked on a horizontal one.
    auto firstFrame = [this, frames](const ImageSurface& image) {
        // A vertical bar's image of 48 by 20 with 3 frames gives a first frame of 16 by 20 and a
        // thickness of 16.
        return vertical_ ? Rect{0, 0, image.GetWidth() / frames, image.GetHeight()}
                         : Rect{0, 0, image.GetWidth(), image.GetHeight() / frames};
    };
    auto thickness = [this, frames](const ImageSurface& image) {
        return (vertical_ ? image.GetWidth() : image.GetHeight()) / frames;
    };

    // A thumb without caps is shown as loaded, straight from image_. One with caps is loaded into
    // thumbSource_, because SetRange writes the stretched result into image_ and needs the
    // untouched original each time.
    ImageSurface* thumb = &image_;
    if (thumbStartCap != 0 || thumbEndCap != 0) {
        thumbSource_.reset(new (std::nothrow) ImageSurface);
        if (!thumbSource_) return fail(-1);
        thumb = thumbSource_.get();
    }
    // The division gives 0 for an image with fewer pixels across than frames, which is refused
    // here.
    if (thumb->LoadImage(thumbFile, nullptr, 0, 0) != 0 || thickness(*thumb) <= 0) return fail(2);
    ApplyColorKey(*thumb, keyX, keyY);
    Rect thumbFrame = firstFrame(*thumb);
    if (thumbSprite_.SetImage(thumb, &thumbFrame, x, y) != 0) return fail(2);
    thumbSprite_.SetBlendMode(blendMode);
    thumbSprite_.SetAlpha(static_cast<uint8_t>(alpha));
    // The kept name also marks a bar made from files: SetRange honours its end inset only when
    // this is not empty.
    thumbImageName_ = thumbFile;
    thumbStartCap_ = thumbStartCap;
    thumbEndCap_ = thumbEndCap;
    thumbFrameThickness_ = thickness(*thumb);

    if (trackFile) {
        // Same split as for the thumb: a track with caps becomes the source for stretching, one
        // without caps is the shown image itself and keeps its own length.
        std::unique_ptr<ImageSurface>& holder = trackStartCap != 0 || trackEndCap != 0 ? trackSource_ : trackImage_;
        holder.reset(new (std::nothrow) ImageSurface);
        trackSprite_.reset(new (std::nothrow) Sprite);
        if (!holder || !trackSprite_) return fail(-1);
        if (holder->LoadImage(trackFile, nullptr, 0, 0) != 0 || thickness(*holder) <= 0) return fail(3);
        ApplyColorKey(*holder, keyX, keyY);
        Rect trackFrame = firstFrame(*holder);
        if (trackSprite_->SetImage(holder.get(), &trackFrame, x, y) != 0) return fail(3);
        trackSprite_->SetBlendMode(blendMode);
        trackSprite_->SetAlpha(static_cast<uint8_t>(alpha));
        trackImageName_ = trackFile;
        trackStartCap_ = trackStartCap;
        trackEndCap_ = trackEndCap;
        trackFrameThickness_ = thickness(*holder);
        width_ = trackFrame.Width();
        height_ = trackFrame.Height();
    }

    const char* files[2] = {arrow1File, arrow2File};
    for (int n = 1; n <= 2; ++n) {
        if (!files[n - 1]) continue;
        uint8_t direction = static_cast<uint8_t>((vertical ? 0 : 2) + (n - 1));
        auto arrow = std::unique_ptr<ScrollArrowButton>(new (std::nothrow) ScrollArrowButton(this, direction, 0));
        if (!arrow || arrow->CreateFromFile(list, priority, files[n - 1], hasDisabledFrames, true, 0, 0, blendMode,
                                            alpha, keyX, keyY, group) != 0) {
            return fail(3 + n);
        }
        (n == 1 ? arrowButton1_ : arrowButton2_) = std::move(arrow);
    }
    arrow1_ = arrowButton1_.get();
    arrow2_ = arrowButton2_.get();

    hasDisabledFrames_ = hasDisabledFrames;
    // Only the part of the offset along the axis shortens the thumb's travel.
    thumbInset_ = vertical ? thumbY : thumbX;
    // The thumb's place is kept relative to the bar's corner, so the first arrow's length is added
    // along the axis. On a vertical bar, thumbX 2, thumbY 3 and an arrow 16 long give 2 and 19.
    thumbX_ = thumbX + (vertical ? 0 : LengthOf(arrow1_));
    thumbY_ = thumbY + (vertical ? LengthOf(arrow1_) : 0);
    trackState_ = 0;
    priority_ = priority;
    SetGroupId(group);
    SetPosition(x, y);
    SetPriority(priority, group, true);
    return 0;
}

// Takes the bar back to its empty state. Both create methods call it first, so a listener set
// before them is gone afterwards.
void ScrollBarControl::Release() {
    listener_ = nullptr;
    // The sprites leave their lists before the images they show are destroyed below.
    if (drawList_ && thumbSprite_.GetOwnerList()) thumbSprite_.GetOwnerList()->Remove(&thumbSprite_);
    drawList_ = nullptr;
    thumbSprite_.Reset();
    image_.Destroy();
    thumbSource_.reset();
    trackImage_.reset();
    if (trackSprite_ && trackSprite_->GetOwnerList()) trackSprite_->GetOwnerList()->Remove(trackSprite_.get());
    trackSprite_.reset();
    trackSource_.reset();
    // These point at the buttons owned by arrowButton1_ and arrowButton2_, so they are cleared
    // before the owners free them.
    arrow1_ = nullptr;
    arrow2_ = nullptr;
    arrowButton1_.reset();
    arrowButton2_.reset();
    thumbImageName_.clear();
    trackImageName_.clear();
    // -1 in all three marks a bar without a range; the scrolling methods test thumbOffset_ and
    // thumbTravel_ before they divide.
    thumbOffset_ = -1;
    thumbTravel_ = -1;
    position_ = -1;
}

void ScrollBarControl::MoveThumb() {
    if (thumbOffset_ < 0) return;
    if (vertical_) {
        thumbSprite_.SetPosition(x_ + thumbX_, y_ + thumbY_ + thumbOffset_);
    } else {
        thumbSprite_.SetPosition(x_ + thumbX_ + thumbOffset_, y_ + thumbY_);
    }
}

// Lays first arrow, track and second arrow end to end. A vertical bar at y 100 with an arrow of 16
// and a height_ of 168 has its track at 116 and the second arrow at 284. width_ and height_ cover
// the track alone, so a change to them needs another call.
void ScrollBarControl::SetPosition(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
    const int32_t a1 = LengthOf(arrow1_);
    if (vertical_) {
        if (arrow1_) arrow1_->SetPosition(x, y);
        if (trackSprite_) trackSprite_->SetPosition(x, y + a1);
        if (arrow2_) arrow2_->SetPosition(x, y + a1 + height_);
    } else {
        if (arrow1_) arrow1_->SetPosition(x, y);
        if (trackSprite_) trackSprite_->SetPosition(x + a1, y);
        if (arrow2_) arrow2_->SetPosition(x + a1 + width_, y);
    }
    MoveThumb();
}

void ScrollBarControl::SetVisible(bool visible) {
    if (!visible) DropOwnerFocusAndHover();
    if (arrow1_) arrow1_->SetVisible(visible);
    if (arrow2_) arrow2_->SetVisible(visible);
    if (trackSprite_) trackSprite_->SetVisible(visible ? 1 : 0);
    // Showing the bar must not bring back a thumb that SetRange hid because the content fits.
    if (!visible || thumbOffset_ >= 0) thumbSprite_.SetVisible(visible ? 1 : 0);
}

int ScrollBarControl::SetPriority(int32_t priority, int32_t group, bool keepIfSame) {
    if (!drawList_) return 1;
    for (Sprite* s : {trackSprite_.get(), &thumbSprite_}) {
        if (!s) continue;
        // A sprite already on the list only changes priority; group and owner tag are applied just
        // when it is inserted.
        if (s->GetOwnerList() == drawList_) {
            drawList_->SetPriority(s, static_cast<uint32_t>(priority), keepIfSame);
        } else {
            drawList_->Insert(s, static_cast<uint32_t>(priority), group);
            s->SetOwnerTag(group);
            SetGroupId(group);
        }
    }
    if (arrow1_) arrow1_->SetPriority(priority, group, keepIfSame);
    if (arrow2_) arrow2_->SetPriority(priority, group, keepIfSame);
    priority_ = priority;
    return 0;
}

void ScrollBarControl::SetAlpha(int32_t alpha) {
    thumbSprite_.SetAlpha(static_cast<uint8_t>(alpha));
    if (trackSprite_) trackSprite_->SetAlpha(static_cast<uint8_t>(alpha));
    if (arrow1_) arrow1_->SetAlpha(alpha);
    if (arrow2_) arrow2_->SetAlpha(alpha);
}

// Moves all parts to another list with their stored priority and group. Returns 1, changing
// nothing, unless the bar is built and its thumb is on a list.
int ScrollBarControl::SetDrawList(DrawList* list) {
    if (!drawList_ || !list || !thumbSprite_.GetOwnerList()) return 1;
    for (Sprite* s : {trackSprite_.get(), &thumbSprite_}) {
        if (!s) continue;
        if (s->GetOwnerList()) s->GetOwnerList()->Remove(s);
        list->Insert(s, static_cast<uint32_t>(priority_), GetGroupId());
    }
    if (arrowButton1_) arrowButton1_->SetDrawList(list);
    if (arrowButton2_) arrowButton2_->SetDrawList(list);
    // Has to follow the sprites: SetPriority compares each sprite's list with drawList_ and would
    // insert it again if they differed.
    drawList_ = list;
    return 0;
}

// Picks a frame by shifting the source across the axis: frame 2 at thickness 16 starts at 32.
void ScrollBarControl::ShowFrame() {
    const int32_t f = FrameOf(trackState_);
    if (vertical_) {
        thumbSprite_.SetSourceOffset(f * thumbFrameThickness_, 0);
    } else {
        thumbSprite_.SetSourceOffset(0, f * thumbFrameThickness_);
    }
    // A track drawn by Create has one plain frame and no file name, so a shift would point outside
    // its image.
    if (trackSprite_ && !trackImageName_.empty()) {
        if (vertical_) {
            trackSprite_->SetSourceOffset(f * trackFrameThickness_, 0);
        } else {
            trackSprite_->SetSourceOffset(0, f * trackFrameThickness_);
        }
    }
}

// Part 0 is thumb and track together, 1 and 2 are the arrows. A missing arrow returns its own
// number; an unknown part is ignored with 0.
int ScrollBarControl::SetPartState(int32_t part, uint8_t state) {
    if (part == 1 || part == 2) {
        ScrollArrowButton* arrow = GetArrowButton(part);
        if (!arrow) return part;
        arrow->SetState(state);
        return 0;
    }
    if (part != 0 || state == trackState_) return 0;
    trackState_ = state;
    ShowFrame();
    return 0;
}

bool ScrollBarControl::TrackHitTest(int32_t x, int32_t y) {
    if (trackSprite_) return trackSprite_->HitTest(x, y, !rectangleTrackHit_);
    const int32_t a1 = LengthOf(arrow1_);
    const int32_t dx = x - x_ - (vertical_ ? 0 : a1);
    const int32_t dy = y - y_ - (vertical_ ? a1 : 0);
    // As unsigned, a negative distance becomes a huge number, so one comparison checks both edges.
    return static_cast<uint32_t>(dx) < static_cast<uint32_t>(width_) &&
           static_cast<uint32_t>(dy) < static_cast<uint32_t>(height_);
}

void ScrollBarControl::UpdateArrows() {
    bool first = true;
    bool second = true;
    // Both are tested because long content can round the offset to 0 away from the start: position
    // 5 of range 1000 with travel 100 gives offset 0, yet the first arrow must still work.
    if (thumbOffset_ <= 0 && position_ <= 0) {
        first = false;
    } else if (position_ >= range_) {
        second = false;
    }
    if (arrow1_) arrow1_->SetEnabled(first);
    if (arrow2_) arrow2_->SetEnabled(second);
}

// Fits track and thumb to a bar of barLength, arrows included, and places the thumb. Returns 0
// when there is something to scroll, -1 when the content fits, 1 without a list or total, 2 or 3
// when the track or thumb image fails. The listener is not told about the resulting position, even
// if it was clamped.
int ScrollBarControl::SetRange(int32_t barLength, int32_t total, int32_t visible, int32_t position,
                               int32_t endInset, int32_t minThumb) {
    if (!drawList_ || total == 0) return 1;
    if (thumbImageName_.empty()) endInset = 0;
    const int32_t a = barLength - LengthOf(arrow1_) - LengthOf(arrow2_);

    int32_t across;
    if (trackSource_) {
        if (!trackImage_) trackImage_.reset(new (std::nothrow) ImageSurface);
        if (!trackImage_ || a <= 0 ||
            Stretch(trackImage_.get(), *trackSource_, trackStartCap_, trackEndCap_, a, vertical_) != 0) {
            return 2;
        }
        // The stretched image still holds its frames next to each other, so the sprite is limited
        // to the first one.
        Rect shown = vertical_ ? Rect{0, 0, trackFrameThickness_, a} : Rect{0, 0, a, trackFrameThickness_};
        if (trackSprite_->ReplaceImage(trackImage_.get()) != 0 || trackSprite_->SetSourceRect(&shown) != 0) return 2;
        across = trackFrameThickness_;
    } else {
        // Without a stretchable track the thickness comes from an arrow, or with no arrows from
        // the thumb plus its margin on both sides.
        across = AcrossOf(arrow1_ ? arrow1_ : arrow2_);
        if (!arrow1_ && !arrow2_) {
            across = (vertical_ ? thumbSprite_.GetWidth() + 2 * thumbX_ : thumbSprite_.GetHeight() + 2 * thumbY_);
        }
    }
    width_ = vertical_ ? across : a;
    height_ = vertical_ ? a : across;

    SetPartState(0, 0);
    SetPriority(priority_, GetGroupId(), true);

    // The room for the thumb. A bar of 200 with arrows of 16 leaves a = 168, and without insets h
    // is 168 too.
    const int32_t h = a - endInset - thumbInset_;
    // The thumb takes the visible share of the room: 168 * 25 / 100 = 42. The product is 64-bit
    // because two large 32-bit values would overflow.
    int64_t l = h > 0 && visible > 0 ? int64_t{h} * visible / total : 0;
    // Both caps and at least one pixel of middle must fit; a drawn thumb is therefore never
    // shorter than 1 + 1 + 2 = 4.
    const int64_t least = int64_t{minThumb > 0 ? minThumb : 1} + thumbStartCap_ + thumbEndCap_;
    l = std::max(l, least);
    // For a positive total, l below h also means visible is below total, so range_ is above 0 when
    // it is divided by.
    if (l > 0 && l < h) {
        int32_t length;
        if (thumbSource_) {
            length = static_cast<int32_t>(l);
            if (Stretch(&image_, *thumbSource_, thumbStartCap_, thumbEndCap_, length, vertical_) != 0) return 3;
            Rect shown =
                vertical_ ? Rect{0, 0, thumbFrameThickness_, length} : Rect{0, 0, length, thumbFrameThickness_};
            if (thumbSprite_.ReplaceImage(&image_) != 0 || thumbSprite_.SetSourceRect(&shown) != 0) return 3;
            ShowFrame();
        } else {
            length = vertical_ ? thumbSprite_.GetHeight() : thumbSprite_.GetWidth();
        }
        // A thumb image longer than the track leaves no travel: the content counts as fitting.
        if (h - length > 0) {
            range_ = total - visible;
            thumbLength_ = length;
            thumbTravel_ = h - length;
            position_ = std::clamp(position, 0, range_);
            // With range 75 and travel 126, position 50 puts the thumb at 84.
            thumbOffset_ = static_cast<int32_t>(int64_t{position_} * thumbTravel_ / range_);
            SetEnabled(true);
            // Places the second arrow by the new track length and the thumb by its new offset, so
            // it runs after both are set.
            SetPosition(x_, y_);
            UpdateArrows();
            return 0;
        }
    }
    // Everything fits: the thumb is hidden and marked absent, but the parts are still laid out for
    // the new length.
    thumbSprite_.SetVisible(0);
    position_ = -1;
    thumbOffset_ = -1;
    SetEnabled(false);
    SetPosition(x_, y_);
    return -1;
}

// Moves to a content position, clamped to the range. Returns 0 when it changed, -1 when it was
// already there, 1 when there is nothing to scroll.
int ScrollBarControl::SetScrollPos(int32_t position) {
    if (thumbOffset_ < 0 || thumbTravel_ <= 0 || range_ <= 0) return 1;
    position = std::clamp(position, 0, range_);
    if (position == position_) return -1;
    position_ = position;
    thumbOffset_ = static_cast<int32_t>(int64_t{position} * thumbTravel_ / range_);
    MoveThumb();
    // Called once position and thumb agree, so a listener that reads the bar sees the new state.
    Notify(position_);
    UpdateArrows();
    return 0;
}

// The reverse of SetScrollPos: the pixel offset is given and the position follows from it, with
// the same return values.
int ScrollBarControl::SetThumbOffset(int32_t offset) {
    if (thumbOffset_ < 0 || thumbTravel_ <= 0 || range_ <= 0) return 1;
    offset = std::clamp(offset, 0, thumbTravel_);
    if (offset == thumbOffset_) return -1;
    // The offset is kept as given and not recomputed from the position. With travel 126 and range
    // 75, offsets 84 and 85 both mean position 50, and the thumb stays on the pixel asked for. The
    // listener is then notified again with the same position.
    thumbOffset_ = offset;
    position_ = static_cast<int32_t>(int64_t{offset} * range_ / thumbTravel_);
    MoveThumb();
    Notify(position_);
    UpdateArrows();
    return 0;
}

// Moves by one unit of content. A forward step that cannot go on, at the end or with nothing to
// scroll, calls NotifyLimit; a backward step at 0 does so silently. Returns -1 with nothing to
// scroll, otherwise 0 even if the position stayed.
int ScrollBarControl::Step(bool forward) {
    if (thumbOffset_ < 0 || thumbTravel_ <= 0 || range_ <= 0) {
        if (forward) NotifyLimit();
        return -1;
    }
    int32_t position = position_;
    if (forward) {
        if (position + 1 > range_) {
            NotifyLimit();
        } else {
            ++position;
        }
    } else if (position > 0) {
        --position;
    }
    if (position != position_) {
        position_ = position;
        int32_t offset = static_cast<int32_t>(int64_t{position} * thumbTravel_ / range_);
        // On long content several steps share a pixel: range 1000 over travel 100 moves the thumb
        // on every tenth step, while the listener hears of each one.
        if (offset != thumbOffset_) {
            thumbOffset_ = offset;
            MoveThumb();
        }
        Notify(position_);
    }
    UpdateArrows();
    return 0;
}

}  // namespace pmk
