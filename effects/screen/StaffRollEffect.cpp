/*
 * Reads a staff roll script into sprites and scrolls them upwards over a set time or the length of
 * the music. SetupV has LoadLayout feed the script line by line to ReadLine, which inserts text,
 * pictures and timed picture groups into the layer's draw list. The first Update starts the music
 * and fixes the scroll speed. Later ones move the items and run the groups, then pass through a
 * hold and a fade to End. Groups start and end by scroll position, but their fades run by time.
 */
#include "effects/screen/StaffRollEffect.h"

#include <cstring>
#include <new>

#include "display/device/Canvas.h"
#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/ArgCursor.h"
#include "framework/core/File.h"
#include "framework/core/Saturate.h"
#include "framework/core/TimerTaskList.h"
#include "media/SoundFadeTasks.h"
#include "media/SoundManager.h"
#include "text_ui/fonts/GlyphFont.h"
#include "text_ui/fonts/SurfaceText.h"

namespace pmk {

// May be null only for a script without music: SetupV refuses one that names a piece when there is
// no manager.
SoundManager* gStaffRollSoundManager = nullptr;

namespace {

constexpr char kDefaultFace[] = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
// Lines are laid out against an 800-pixel-wide page, as the scripts were written.
constexpr int32_t kPageWidth = 800;
constexpr uint32_t kLineBuffer = 512;

// The argument places of one layout line. An empty place (a comma at once)
// and a value that is no number keep the default.
class LineArgs {
public:
    // Works on the caller's cursor, so each read starts where the last one stopped and the places
    // must be read in script order.
    explicit LineArgs(ArgCursor& c) : c_(c) {}
    // True when a number was read.
    bool Int(int32_t* value) {
        if (EmptyPlace()) return false;
        int32_t v = 0;
        // Reads into a local first, so a failed read leaves the caller's default untouched.
        if (c_.ReadInteger(&v) != 0) return false;
        *value = v;
        SkipComma();
        return true;
    }
    // 0 read; 1 the place is empty or the line ended; 2 not a proper quoted text.
    int Text(char* buffer, size_t size) {
        if (EmptyPlace()) return 1;
        if (c_.ReadQuotedString(buffer, size, false) != 0) return 2;
        SkipComma();
        return 0;
    }

private:
    bool EmptyPlace() {
        c_.SkipBlanks();
        // An empty place uses up its comma, so in ",5" the first read keeps its default and the
        // second gets 5. The end of the line is not passed, so the places after it are empty too.
        const char ch = *c_.Position();
        if (ch == ',') {
            c_.SetText(c_.Position() + 1);
            return true;
        }
        return ch == '\0';
    }
    void SkipComma() {
        c_.SkipBlanks();
        if (*c_.Position() == ',') c_.SetText(c_.Position() + 1);
    }
    ArgCursor& c_;
};

int32_t AlignedX(int32_t lineX, int32_t layoutX, int32_t alignment, int32_t width) {
    const int64_t x = int64_t{lineX} + layoutX;
    switch (alignment) {
        case 0: return SaturateToInt32(x);
        // Centres within the part of the page to the right of layoutX: with layoutX 100, line x 0
        // and width 200 the result is 100 + (800 - 200 - 100) / 2 = 350.
        case 1: return SaturateToInt32(x + ((int64_t{kPageWidth} - width - layoutX) >> 1));
        case 2: return SaturateToInt32(x - width);
        // Any other alignment ignores the layout and takes the line's own x.
        default: return lineX;
    }
}

}  // namespace

EffectObject* StaffRollEffect::Create(int32_t) { return new (std::nothrow) StaffRollEffect; }

StaffRollEffect::StaffRollEffect() = default;

StaffRollEffect::~StaffRollEffect() { Clear(); }

void StaffRollEffect::Clear() {
    items_.clear();
    groups_.clear();
}

int StaffRollEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    if (list == nullptr || target == nullptr || args == nullptr) return 1;
    Layer* layer = static_cast<Canvas*>(target)->GetLayer();
    if (layer == nullptr) return 2;
    const char* file = ArgText(args, 0);
    // Whatever code the loader gives, the caller sees 2.
    if (file == nullptr || LoadLayout(file, layer) != 0) return 2;
    // Groups alone do not make a roll: at least one text or gtext line is needed.
    if (items_.empty()) {
        Clear();
        return 3;
    }
    if (!bgm_.empty() && gStaffRollSoundManager == nullptr) return 4;
    // Without a time and without music there is nothing to scroll over.
    if (duration_ == 0 && bgm_.empty()) return 2;
    list_ = list;
    started_ = false;
    // State 1 is running, 2 is ended with the last picture left standing. It goes back to 0 if the
    // list refuses.
    state_ = 1;
    if (list->Add(this, 0, 0, 0) != 0) {
        state_ = 0;
        return 5;
    }
    RaisePriority();
    return 0;
}

int StaffRollEffect::CommandV(const ArgWord* args) {
    if (args == nullptr || ArgInt(args, 0) != 0) return -1;
    const int32_t v = ArgInt(args, 1);
    // A whole multiple of normal speed, at least 1. The first Update sets it to 1, so a change
    // counts only from then on.
    speed_ = v < 1 ? 1 : v;
    return 0;
}

int StaffRollEffect::LoadLayout(const char* fileName, Layer* layer) {
    if (layer == nullptr) return 1;
    Clear();
    total_ = 0;
    duration_ = hold_ = fade_ = 0;
    // Without an "end" line the effect ends by itself, with no hold and no fade.
    endFlag_ = true;
    bgm_.clear();
    try {
        layout_ = std::make_unique<Layout>();
        layout_->font = std::make_unique<GlyphFont>();
    } catch (...) {
        return -1;
    }
    layout_->face = kDefaultFace;
    // Text before the first "font" line gets the default font, set up now.
    layout_->font->SetFont(layout_->size, false, false, layout_->face.c_str());
    layout_->font->textColor = Rgb{255, 255, 255};

    File file;
    if (file.OpenRead(fileName) != 0) {
        layout_.reset();
        return 2;
    }
    char line[kLineBuffer];
    int code = 0;
    for (;;) {
        if (file.ReadLine(line, sizeof line) == 0) {
            // Nothing read: the end, or a line longer than any the reader takes.
            if (file.ReadLine(nullptr, 0) > 1) code = -1;
            break;
        }
        code = ReadLine(line, layer);
        if (code != 0) break;
    }
    if (code == 0) {
        // The scroll distance takes the last item just past the top: cursor 1000 and height 24
        // give 1024, which leaves that item at y -24. The extra from the "end" line scrolls
        // further.
        total_ = SaturateToInt32(int64_t{layout_->cursor} + layout_->lastHeight + layout_->extra);
        // Only the last group can still lack its length, since each "grp" line settles the one
        // before it. A group left open lasts to the end of the roll.
        if (!groups_.empty()) {
            StaffRollGroup& last = *groups_.back();
            if (last.end == -1) last.end = total_;
            last.length = SaturateToInt32(int64_t{last.end} - last.start);
        }
    } else {
        // A bad line gives up the whole layout, including the sprites already inserted.
        Clear();
    }
    layout_.reset();
    return code;
}

int StaffRollEffect::ReadLine(char* line, Layer* layer) {
    Layout& l = *layout_;
    ArgCursor c(line);
    c.SkipBlanksAndCommas();
    const char* p = c.Position();
    if (*p == '\0') return 0;
    const bool opens = p[0] == '/' && p[1] == '*';
    // Comments nest, but a mark counts only at the start of a line and the rest of that line is
    // ignored. A closing mark therefore needs to begin its own line.
    if (l.commentDepth > 0) {
        if (opens) {
            ++l.commentDepth;
        } else if (p[0] == '*' && p[1] == '/') {
            --l.commentDepth;
        }
        return 0;
    }
    if (opens) {
        l.commentDepth = 1;
        return 0;
    }
    if (p[0] == '/' && p[1] == '/') return 0;

    char text[kLineBuffer];
    if (c.MatchKeyword("init")) {
        LineArgs a(c);
        int32_t duration = static_cast<int32_t>(duration_);
        if (a.Int(&duration)) duration_ = static_cast<uint32_t>(duration);
        // A missing or badly quoted name is no error here: the roll then has no music from this
        // line.
        if (a.Text(text, sizeof text) == 0) bgm_ = text;
        return 0;
    }
    if (c.MatchKeyword("font")) {
        LineArgs a(c);
        bool set = false;
        const int face = a.Text(text, 32);
        if (face == 2) return 4;
        if (face == 0) {
            l.face = text;
            set = true;
        }
        // The plain |= matters: a short-circuiting test would skip the read once set is true, and
        // the later places would shift.
        set |= a.Int(&l.size);
        int32_t colour = static_cast<int32_t>(l.colour);
        if (a.Int(&colour)) l.colour = static_cast<uint32_t>(colour);
        set |= a.Int(&l.bold);
        set |= a.Int(&l.italic);
        if (set) l.font->SetFont(l.size, l.bold != 0, l.italic != 0, l.face.c_str());
        // The colour is 0xRRGGBB, so 0xFF8000 gives 255, 128, 0. It needs no new SetFont, which is
        // why it leaves set alone.
        l.font->textColor = Rgb{static_cast<uint8_t>(l.colour >> 16), static_cast<uint8_t>(l.colour >> 8),
                                static_cast<uint8_t>(l.colour)};
        return 0;
    }
    if (c.MatchKeyword("layout")) {
        LineArgs a(c);
        // Omitted places go back to x 0 and centred, unlike "font", where they keep their last
        // values.
        l.x = 0;
        l.alignment = 1;
        a.Int(&l.x);
        a.Int(&l.alignment);
        return 0;
    }
    const bool isText = c.MatchKeyword("text");
    if (isText || c.MatchKeyword("gtext")) {
        LineArgs a(c);
        int32_t x = 0, y = 0;
        a.Int(&x);
        a.Int(&y);
        if (a.Text(text, sizeof text) != 0) return isText ? 5 : 7;
        auto item = std::make_unique<StaffRollItem>();
        if (isText) {
            if (CreateFromText(item->image, text, l.font.get(), 0) != 0) return 6;
        } else if (item->image.LoadImage(text, nullptr, 0, 0) != 0) {
            return 8;
        }
        if (item->sprite.SetImage(&item->image, nullptr, 0, 0) != 0) return isText ? 6 : 8;
        // y counts from the top of the previous item, as the cursor moves to each item's own y and
        // not past its height. Three lines with y 0, 30 and 30 land at 0, 30 and 60.
        item->baseY = SaturateToInt32(int64_t{l.cursor} + y);
        item->sprite.SetPosition(AlignedX(x, l.x, l.alignment, item->image.GetWidth()), item->baseY);
        if (isText) item->sprite.SetBlendMode(2);
        item->sprite.SetAlpha(255);
        item->sprite.SetVisible(1);
        if (layer->GetDrawList()->Insert(&item->sprite, 0, 0) != 0) return -1;
        l.cursor = item->baseY;
        l.lastHeight = item->image.GetHeight();
        items_.push_back(std::move(item));
        return 0;
    }
    if (c.MatchKeyword("laygrp")) {
        LineArgs a(c);
        // These values apply to every later "grp" line until the next "laygrp", which starts again
        // from the defaults. An end of -1 leaves the group open until the next one starts.
        l.groupOffset = 0;
        l.groupEnd = -1;
        l.groupFadeIn = l.groupFadeOut = 800;
        l.groupPriority = 1000;
        a.Int(&l.groupOffset);
        a.Int(&l.groupEnd);
        a.Int(&l.groupFadeIn);
        a.Int(&l.groupFadeOut);
        a.Int(&l.groupPriority);
        return 0;
    }
    if (c.MatchKeyword("grp")) {
        LineArgs a(c);
        auto group = std::make_unique<StaffRollGroup>();
        a.Int(&group->x0);
        a.Int(&group->y0);
        // A group without a picture has nothing to show: refused like a bad name.
        if (a.Text(text, sizeof text) != 0) return 9;
        // Without a target the picture stays where it starts.
        group->x1 = group->x0;
        group->y1 = group->y0;
        a.Int(&group->x1);
        a.Int(&group->y1);
        int32_t alpha = 255;
        a.Int(&alpha);
        group->alpha = static_cast<uint8_t>(alpha);
        if (group->image.LoadImage(text, nullptr, 0, 0) != 0) return 10;
        if (group->sprite.SetImage(&group->image, nullptr, group->x0, group->y0) != 0) return 10;
        // Hidden and fully transparent until UpdateGroups finds that the scroll has reached its
        // start.
        group->sprite.SetVisible(0);
        group->sprite.SetAlpha(0);
        // Start and end are scroll positions, not times. With the cursor at 1200, an offset of
        // -100 and an end of 400, the group runs from 1100 to 1500.
        group->start = SaturateToInt32(int64_t{l.cursor} + l.groupOffset);
        group->end = l.groupEnd >= 0 ? SaturateToInt32(int64_t{group->start} + l.groupEnd) : -1;
        group->fadeIn = static_cast<uint32_t>(l.groupFadeIn);
        group->fadeOut = static_cast<uint32_t>(l.groupFadeOut);
        if (!groups_.empty()) {
            StaffRollGroup& previous = *groups_.back();
            // A new group closes an open one. The length waits until now because an "egrp" line in
            // between may have changed the end.
            if (previous.end == -1) previous.end = group->start;
            previous.length = SaturateToInt32(int64_t{previous.end} - previous.start);
        }
        if (layer->GetDrawList()->Insert(&group->sprite, static_cast<uint32_t>(l.groupPriority), 0) != 0) return -1;
        groups_.push_back(std::move(group));
        return 0;
    }
    if (c.MatchKeyword("egrp")) {
        LineArgs a(c);
        int32_t offset = 0;
        a.Int(&offset);
        // Replaces the end of the latest group, even one set by "laygrp". Without a group the line
        // does nothing.
        if (!groups_.empty()) groups_.back()->end = SaturateToInt32(int64_t{l.cursor} + offset + l.groupOffset);
        return 0;
    }
    if (c.MatchKeyword("end")) {
        LineArgs a(c);
        // Only stores values: reading goes on, and lines after this one still count.
        int32_t extra = 0, hold = 0, fade = 0, flag = 1;
        a.Int(&extra);
        a.Int(&hold);
        a.Int(&fade);
        a.Int(&flag);
        l.extra = extra;
        hold_ = static_cast<uint32_t>(hold);
        fade_ = static_cast<uint32_t>(fade);
        endFlag_ = flag != 0;
        return 0;
    }
    // An unknown keyword is an error, so LoadLayout drops the whole roll.
    return 11;
}

int StaffRollEffect::End() {
    // Stops the music only if this effect started it.
    if (bgmStarted_ && gStaffRollSoundManager) gStaffRollSoundManager->StopBgm();
    bgmStarted_ = false;
    if (endFlag_) return -1;
    // The sprites stay as they are, and Update returns at once from now on.
    state_ = 2;
    return 0;
}

int StaffRollEffect::Update(uint32_t now) {
    if (state_ == 2) return 0;
    if (!started_) {
        started_ = true;
        if (!bgm_.empty() && gStaffRollSoundManager) {
            gStaffRollSoundManager->PlayBgm(bgm_.c_str(), nullptr, false);
            // The length is asked for after PlayBgm, when the piece is the current one. A duration
            // from the script goes first.
            if (duration_ == 0) duration_ = gStaffRollSoundManager->CurrentBgm().GetLengthMs();
            bgmStarted_ = true;
        }
        // Music without a length leaves nothing to scroll over.
        if (duration_ == 0) return End();
        pixelsPerMs_ = static_cast<double>(total_) / duration_;
        // The movement goes on during the fade-out, so its distance is added: 800 ms at 0.5 pixels
        // per ms makes the length 400 longer, and the picture reaches its target as it vanishes.
        for (auto& g : groups_) g->length = SaturateToInt32(g->length + g->fadeOut * pixelsPerMs_);
        endPhase_ = false;
        startTick_ = previousTick_ = now;
        bgmFadeStarted_ = false;
        speed_ = 1;
    }
    uint32_t elapsed = now - startTick_;
    // Speeds up by moving the start back: at speed 3 a 20 ms step moves it 40 ms, so 60 ms have
    // gone by for the next Update.
    if (speed_ > 1) startTick_ -= static_cast<uint32_t>(speed_ - 1) * (now - previousTick_);
    previousTick_ = now;

    if (!endPhase_) {
        // Held at the duration so that the last offset is exactly total_, however late the step
        // comes.
        const uint32_t e = elapsed < duration_ ? elapsed : duration_;
        const auto offset = static_cast<int32_t>(static_cast<double>(e) / duration_ * total_);
        // Worked out from baseY each time, so rounding never adds up.
        for (auto& item : items_) item->sprite.SetPosition(item->sprite.GetX(), SaturateToInt32(int64_t{item->baseY} - offset));
        UpdateGroups(offset, elapsed);
        if (e < duration_) return 0;
        endPhase_ = true;
        if (hold_ == 0 && fade_ == 0) return End();
    }
    const uint32_t t = elapsed - duration_;
    // The position runs on past total_ at the same speed, so that groups still open can reach
    // their end and fade during the hold.
    UpdateGroups(SaturateToInt32(t * pixelsPerMs_ + total_), elapsed);
    if (t < hold_) return 0;
    // Runs once, at the start of the fade, and gives the music the same fade time as the picture.
    if (!bgmFadeStarted_) {
        bgmFadeStarted_ = true;
        SoundManager* sound = gStaffRollSoundManager;
        if (!bgm_.empty() && sound && fade_ != 0 && sound->CurrentBgm().IsPlaying(nullptr, nullptr)) {
            std::unique_ptr<BgmFadeOutTask> task(new (std::nothrow) BgmFadeOutTask(fade_));
            // Let go only once Start has succeeded; a refused task is deleted here.
            if (task && task->Start(list_, sound, &sound->CurrentBgm()) == 0) task.release();
        }
    }
    // A fade of 0 ms is over at once.
    const uint32_t u = fade_ == 0 ? 0 : (t - hold_ < fade_ ? t - hold_ : fade_);
    // 250 ms into a fade of 1000 the alpha is 255 - 63 = 192. Only the items take it, as groups
    // have fades of their own.
    const auto alpha = fade_ == 0 ? 0 : static_cast<uint8_t>(255 - uint64_t{u} * 255 / fade_);
    for (auto& item : items_) item->sprite.SetAlpha(alpha);
    if (u < fade_) return 0;
    return End();
}

void StaffRollEffect::UpdateGroups(int32_t position, uint32_t elapsed) {
    for (auto& gp : groups_) {
        StaffRollGroup& g = *gp;
        // Noted before the state changes, so a group that ends in this step is still placed once
        // more, and is left alone afterwards.
        const bool wasDone = g.state == 4;
        // States go from 0 waiting through 1 fading in, 2 shown and 3 fading out to 4 done. The
        // tests follow one another without else, so a large step can pass through several at once.
        if (g.state == 0 && position >= g.start) {
            g.state = 1;
            g.fadeInTick = elapsed;
            g.sprite.SetVisible(1);
        }
        if (g.state == 1) {
            if (elapsed >= g.fadeInTick + g.fadeIn) {
                g.sprite.SetAlpha(g.alpha);
                g.state = 2;
            } else {
                // A quarter of the way into the fade, an alpha of 255 gives 63. The test above
                // keeps a fade time of 0 away from this division.
                g.sprite.SetAlpha(static_cast<uint8_t>(static_cast<double>(elapsed - g.fadeInTick) / g.fadeIn * g.alpha));
            }
        }
        // Tested only in state 2, so a group whose end has already passed still completes its
        // fade-in first.
        if (g.state == 2 && position >= g.end) {
            g.state = 3;
            g.fadeOutTick = elapsed;
        }
        if (g.state == 3) {
            if (elapsed >= g.fadeOutTick + g.fadeOut) {
                g.state = 4;
                g.sprite.SetVisible(0);
            } else {
                g.sprite.SetAlpha(static_cast<uint8_t>(static_cast<double>(g.fadeOutTick + g.fadeOut - elapsed) /
                                                       g.fadeOut * g.alpha));
            }
        }
        // The place follows the scroll, not the clock: start 1100, length 800 and position 1500
        // put the picture halfway to its target. A length of 0 would divide by zero, so such a
        // group stays put.
        if (!wasDone && g.state != 0 && g.length != 0) {
            const double s = (static_cast<double>(position) - g.start) / g.length;
            g.sprite.SetPosition(SaturateToInt32(g.x0 + s * (static_cast<double>(g.x1) - g.x0)),
                                 SaturateToInt32(g.y0 + s * (static_cast<double>(g.y1) - g.y0)));
        }
    }
}

}  // namespace pmk
