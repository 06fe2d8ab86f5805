/*
 * Runs the picture parts of a table as one timed effect. SetupV loads the parts, gives each one
 * with two or more records a path worker and joins the task list; Update then steps workers and
 * strips until none runs, and CommandV changes looping and visibility in between. parts_, workers_
 * and states_ share one index, and the state decides what a tick or command touches. With
 * background copy the sprites sit in private layers, which are painted into the real layer's
 * background picture after the parts have moved.
 */
#include "effects/sprite/SpPartsEffect.h"

#include <new>

#include "display/device/Canvas.h"
#include "display/scene/DrawList.h"
#include "display/scene/Layer.h"
#include "effects/base/EffectArgs.h"
#include "framework/core/Saturate.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/DirtyRectList.h"
#include "graphics/TrigTables.h"

namespace pmk {

namespace {

// Compares opacity and bounding rectangle only; Update uses it to skip copying the state of a part
// that did not change.
bool SameState(const Sprite& a, const Sprite& b) {
    Rect ra, rb;
    a.GetBounds(&ra);
    b.GetBounds(&rb);
    return a.GetAlpha() == b.GetAlpha() && ra.left == rb.left && ra.top == rb.top && ra.right == rb.right &&
           ra.bottom == rb.bottom;
}

}  // namespace

EffectObject* SpPartsEffect::Create(int32_t) { return new (std::nothrow) SpPartsEffect; }

SpPartsEffect::SpPartsEffect() = default;

SpPartsEffect::~SpPartsEffect() {
    // The parts' sprites leave the private layers before those go.
    ReleaseParts();
    privateA_.reset();
    privateB_.reset();
}

void SpPartsEffect::ReleaseParts() {
    // The workers go first because they refer to sprites stored inside parts_.
    workers_.reset();
    states_.clear();
    parts_.clear();
}

int SpPartsEffect::SetupV(TimerTaskList* list, void* target, const ArgWord* args) {
    if (list == nullptr || target == nullptr || args == nullptr) return 1;
    const char* table = ArgText(args, 0);
    if (table == nullptr) return 1;
    canvas_ = static_cast<Canvas*>(target);
    Layer* layerA = canvas_->GetLayer();
    Layer* layerB = nullptr;
    secondCanvas_ = nullptr;
    if (ArgInt(args, 9) != 0) {
        secondCanvas_ = canvas_->GetNextScene();
        layerB = secondCanvas_ ? secondCanvas_->GetLayer() : nullptr;
        if (layerB == nullptr) return 2;
        visibleA_ = ArgInt(args, 10) != 0;
        visibleB_ = ArgInt(args, 11) != 0;
    } else {
        visibleA_ = visibleB_ = true;
    }

    // The old sprites may still be listed in the old private layers, so the parts are released
    // before those layers are.
    ReleaseParts();
    privateA_.reset();
    privateB_.reset();
    realA_ = realB_ = nullptr;
    if (ArgInt(args, 8) != 0) {
        const ImageSurface* screen = canvas_->GetImage();
        fullRect_ = Rect{0, 0, screen->GetWidth(), screen->GetHeight()};
        const auto makePrivate = [](Layer** layer, std::unique_ptr<Layer>* own, Layer** real) {
            if (*layer == nullptr) return;
            own->reset(new (std::nothrow) Layer);
            // When the allocation fails the pointer pair is left alone, and the parts go straight
            // into the scene layer.
            if (!*own) return;
            (*own)->hideBackground = 1;
            *real = *layer;
            *layer = own->get();
        };
        // From here layerA and layerB name the private layers, so LoadParts inserts the sprites
        // there, while realA_ and realB_ keep the scene's own layers.
        makePrivate(&layerA, &privateA_, &realA_);
        makePrivate(&layerB, &privateB_, &realB_);
    }

    // The double fills words 5 and 6, which is why the next argument, the boost, is word 7.
    const double scale = ArgDouble(args, 5);
    const bool looping = ArgInt(args, 4) != 0;
    const int32_t base = ArgInt(args, 3);
    // LoadParts reads visibleA_ and visibleB_, so both have to be set by now.
    if (LoadParts(table, layerA, ArgInt(args, 1), ArgInt(args, 2), static_cast<uint32_t>(base), looping, scale, layerB,
                  nullptr) != 0)
        return 3;

    const auto count = static_cast<int32_t>(parts_.size());
    workers_.reset(new (std::nothrow) SpPartMotionEffect[parts_.size()]);
    if (!workers_) {
        ReleaseParts();
        return 3;
    }
    states_.assign(parts_.size(), kAnimating);
    // The loader gives the parts descending priorities from base. With base 100 and three parts
    // they get 100, 99 and 98, the back priority is 100 and the front priority 97. The workers
    // copy both values in SetupFromKeys, so they are set before the loop.
    gPathBackPriority = base;
    gPathFrontPriority = base - count;
    for (int32_t i = 0; i < count; ++i) {
        SpPartRecord& part = *parts_[static_cast<size_t>(i)];
        if (part.recordCount >= 2) {
            SpPartMotionEffect& worker = workers_[static_cast<size_t>(i)];
            worker.SetTransformUse(part.zoomUsed, part.rotationUsed, part.largestZoom);
            // The key array moves to the worker here; part.keys is empty afterwards.
            if (worker.SetupFromKeys(&part.spriteA, 1000, looping, std::move(part.keys), part.recordCount,
                                     part.positionKeys, part.spline) != 0) {
                ReleaseParts();
                return 4;
            }
        } else {
            // The loader leaves 0 for a part with a single key and -1 for a strip, so this yields
            // 2 (kPlaced) or 3 (kStrip).
            states_[static_cast<size_t>(i)] = static_cast<uint8_t>(2 - part.recordCount);
        }
    }
    if (gTrigTables) gTrigTables->BuildCosineTableDouble();
    if (list->Add(this, 0, 0, 0) != 0) {
        ReleaseParts();
        return 5;
    }
    if (ArgInt(args, 7) != 0) RaisePriority();
    return 0;
}

int SpPartsEffect::Update(uint32_t now) {
    if (parts_.empty()) return 1;
    bool running = false;
    for (size_t i = 0; i < parts_.size(); ++i) {
        SpPartRecord& part = *parts_[i];
        if (states_[i] == kAnimating) {
            // A worker that reports its end is not stepped again: both sprites are hidden and the
            // state becomes kEnded.
            if (workers_[i].Update(now) != 0) {
                part.spriteA.SetVisible(0);
                if (secondCanvas_) part.spriteB.SetVisible(0);
                states_[i] = kEnded;
                continue;
            }
            running = true;
            // A part hidden by command 2 has sync off, so its second sprite is neither updated nor
            // shown again here.
            if (secondCanvas_ && part.sync) {
                if (visibleB_) {
                    if (!SameState(part.spriteA, part.spriteB)) part.spriteB.ShareStateFrom(&part.spriteA);
                    part.spriteB.SetVisible(1);
                } else {
                    part.spriteB.SetVisible(0);
                }
            }
            continue;
        }
        // Placed and ended parts hold no strips and fall through without counting as running, so a
        // table of placed parts alone ends at the first tick. A finished strip is deleted while
        // the state stays kStrip, hence the null checks wherever strips are used.
        for (std::unique_ptr<SpLoopEffect>* strip : {&part.stripA, &part.stripB}) {
            if (!*strip) continue;
            if ((*strip)->Update(now) != 0) {
                strip->reset();
            } else {
                running = true;
            }
        }
    }
    if (!running) return 1;
    if (privateA_ && visibleA_) CopyToBackground(privateA_.get(), realA_);
    if (privateB_ && visibleB_) CopyToBackground(privateB_.get(), realB_);
    return 0;
}

void SpPartsEffect::CopyToBackground(Layer* privateLayer, Layer* realLayer) {
    ImageBase* background = nullptr;
    int32_t bx = 0, by = 0;
    realLayer->GetBackground(&background, &bx, &by, nullptr, nullptr, nullptr);
    // A missing background, or one that is not an ImageSurface, gives null and nothing is painted.
    auto* image = dynamic_cast<ImageSurface*>(background);
    if (image == nullptr) return;
    if (privateLayer->GetTarget() != image) {
        // A new picture gets every part painted, not only what moves.
        privateLayer->SetTarget(image, false);
        privateLayer->InvalidateAll();
    }
    DirtyRectList changed;
    // The position is negated in 64 bits, so even the smallest int32 has a valid negative to
    // saturate. A background at (-40, 0) passes 40 and 0.
    privateLayer->Redraw(&changed, &fullRect_, SaturateToInt32(-int64_t{bx}), SaturateToInt32(-int64_t{by}));
    // The real layer has to repaint the same areas, since its background picture changed beneath
    // it.
    for (const Rect& r : changed.Rects()) realLayer->AddDirtyRect(r);
}

// Needs at least one part. A private layer is reported as the real layer it stands for, so the
// result can be compared with a canvas's layer.
Layer* SpPartsEffect::LayerOfFirstPart() const {
    const SpPartRecord& part = *parts_.front();
    const Drawable* a = part.stripA ? static_cast<const Drawable*>(&part.stripA->SpriteAt(0)) : &part.spriteA;
    const DrawList* list = a->GetOwnerList();
    Layer* layer = list ? list->GetOwnerLayer() : nullptr;
    return layer != nullptr && layer == privateA_.get() ? realA_ : layer;
}

int SpPartsEffect::CommandV(const ArgWord* args) {
    if (args == nullptr) return 1;
    switch (ArgInt(args, 0)) {
    case 0:
        for (size_t i = 0; i < parts_.size(); ++i) {
            if (states_[i] == kAnimating) workers_[i].Command({0});
            for (SpLoopEffect* strip : {parts_[i]->stripA.get(), parts_[i]->stripB.get()})
                if (strip) strip->Command({0});
        }
        return 0;
    case 1: {
        if (secondCanvas_ == nullptr) return 2;
        if (parts_.empty()) return 1;
        const bool onTarget = ArgInt(args, 1) != 0, onOther = ArgInt(args, 2) != 0;
        // Side A is whichever layer holds the first part. If that is no longer the target canvas's
        // layer, the flags swap: on target 1 and on other 0 then give visibleA_ false and
        // visibleB_ true.
        const bool firstOnTarget = LayerOfFirstPart() == canvas_->GetLayer();
        visibleA_ = firstOnTarget ? onTarget : onOther;
        visibleB_ = firstOnTarget ? onOther : onTarget;
        for (size_t i = 0; i < parts_.size(); ++i) {
            SpPartRecord& part = *parts_[i];
            if (states_[i] == kEnded || !part.sync) continue;
            if (states_[i] == kStrip) {
                if (part.stripA) part.stripA->Command({1, visibleA_ ? 1 : 0});
                if (part.stripB) part.stripB->Command({1, visibleB_ ? 1 : 0});
            } else {
                part.spriteA.SetVisible(visibleA_ ? 1 : 0);
                part.spriteB.SetVisible(visibleB_ ? 1 : 0);
            }
        }
        // Paints a visible private layer at once and in full, without waiting for the next Update.
        const auto repaint = [this](Layer* own, Layer* real, bool visible) {
            if (!own || !visible || !real) return;
            own->InvalidateAll();
            real->InvalidateAll();
            CopyToBackground(own, real);
        };
        repaint(privateA_.get(), realA_, visibleA_);
        repaint(privateB_.get(), realB_, visibleB_);
        return 0;
    }
    case 2: {
        const int32_t index = ArgInt(args, 1);
        if (index < 0 || index >= static_cast<int32_t>(parts_.size())) return 1;
        const auto i = static_cast<size_t>(index);
        // The index is valid but there is nothing left to show, so this counts as success.
        if (states_[i] == kEnded) return 0;
        SpPartRecord& part = *parts_[i];
        const bool show = ArgInt(args, 2) != 0;
        // Remembered so that later ticks and command 1 leave a hidden part hidden.
        part.sync = show;
        const bool a = secondCanvas_ ? visibleA_ && show : show;
        const bool b = secondCanvas_ && visibleB_ && show;
        if (states_[i] == kStrip) {
            if (part.stripA) part.stripA->Command({1, a ? 1 : 0});
            if (part.stripB) part.stripB->Command({1, b ? 1 : 0});
        } else {
            part.spriteA.SetVisible(a ? 1 : 0);
            if (secondCanvas_) part.spriteB.SetVisible(b ? 1 : 0);
        }
        return 0;
    }
    default: return 1;
    }
}

}  // namespace pmk
