// Key lists of the path actions on any bytes: "(x,y,alpha)" groups for the
// move (straight and spline) and size actions, "(angle,zoom,alpha)" for the
// rotate-zoom action, each started on a sprite and run for a few ticks and
// killed. The first byte picks the action.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "effects/motion/PathActions.h"
#include "framework/core/TimerTaskList.h"
#include "graphics/BlendTables.h"
#include "graphics/TrigTables.h"
#include "tests/support/MotionFixtures.h"
#include "tests/support/RecordingTvpgl.h"

namespace {

// A 4 x 4 sprite, so that the work images the keys ask for stay small.
struct World {
    World() {
        pmk::InitBlendTables();
        pmk::gTrigTables = &tables;
        picture = pmk::testsupport::MakeCoordinateImage(4, 4);
        sprite.SetImage(picture.get(), nullptr, 0, 0);
        scene.layer()->GetDrawList()->Insert(&sprite, 1, 0);
    }
    ~World() { sprite.RemoveFromList(); }
    platform::ManualClock clock{0};
    platform::ScopedClock scoped{&clock};
    pmk::testsupport::RecordingTvpgl library;
    pmk::TrigTables tables;
    pmk::testsupport::MotionScene scene;
    std::unique_ptr<pmk::ImageSurface> picture;
    pmk::Sprite sprite;
};

// Sizes and zooms of four digits and more, in hexadecimal or with exponents, only measure
// how much memory a work image may take.
bool SmallNumbers(const std::string& text) {
    size_t run = 0;
    for (char c : text) {
        if (c == 'e' || c == 'E' || c == 'x' || c == 'X') return false;
        run = (c >= '0' && c <= '9') ? run + 1 : 0;
        if (run > 3) return false;
    }
    return true;
}

// A rotate-zoom key draws the sprite at its zoom every tick: zooms past this only measure how
// long a huge work image takes to fill.
constexpr double kMaxZoom = 8.0;

class ZoomBoundedAction : public pmk::PathRotateZoomAction {
public:
    using PathRotateZoomAction::PathRotateZoomAction;
    bool Accepted() const {
        for (const Key& k : keys_)
            if (!(std::fabs(k.b) <= kMaxZoom)) return false;
        return true;
    }
};

template <class Action>
void Run(pmk::TimerTaskList& list, Action* action, const std::string& text, pmk::Drawable* target,
         bool (*accept)(const Action&) = nullptr) {
    if (action->SetKeysFromText(text.c_str()) != 0 || action->KeyCount() > 64 || (accept && !accept(*action)) ||
        action->StartOnSprite(&list, target) != 0) {
        delete action;
        return;
    }
    for (uint32_t t = 0; t < 200; t += 7) list.RunDue(t);
    list.Clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static World world;
    if (size == 0) return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!SmallNumbers(text)) return 0;
    // The library records every call; a campaign's worth would only grow.
    world.library.calls.clear();
    pmk::TimerTaskList list;
    pmk::Sprite& sprite = world.sprite;
    // Keys may scroll, stretch or turn the sprite anywhere: start each input afresh.
    sprite.SetPosition(0, 0);
    sprite.SetSourceOffset(0, 0);
    sprite.SetStretchSize(0, 0);
    sprite.SetRotation(0, 1.0);
    const double easing = (data[0] >> 2) % 5 - 2.0;
    switch (data[0] % 4) {
    case 0:
        Run(list, new pmk::PathMoveAction(50, 0, true, easing, data[0] % 3, false, false, true), text, &sprite);
        break;
    case 1: Run(list, new pmk::PathMoveAction(50, 0, false, easing, 1, true, true, true), text, &sprite); break;
    case 2:
        Run(list, new pmk::PathSizeAction(50, 5, false, easing, 1, 2, data[0] & 8, true, false, true), text, &sprite);
        break;
    default:
        Run(list, new ZoomBoundedAction(50, 0, false, easing, true, true, false, true), text, &sprite,
            +[](const ZoomBoundedAction& a) { return a.Accepted(); });
        break;
    }
    return 0;
}
