#pragma once
// The display side of the primitive movie: holders bound to a real headless
// display (opened windowed on a 640 x 480 desktop), with the creations and
// destructions counted and a creation that can be made to fail.
#include <memory>
#include <vector>

#include "display/device/ComResourceHolder.h"
#include "display/device/Display.h"
#include "display/movie/MovieResourceDisplay.h"
#include "tests/support/DesktopFixtures.h"

namespace pmk::testsupport {

class FakeMovieResourceDisplay : public MovieResourceDisplay {
public:
    FakeMovieResourceDisplay() {
        desktop.SetMonitors({Monitor(0, 640, 480, "Card", {{640, 480, 32, 60}})});
        opened = display.DirectDrawDevice::Open(false, false, nullptr, nullptr, 0, 0, 640, 480, false, false, false) == 0;
    }
    int CreateComResource(ComResourceHolder** out) override {
        ++creates;
        if (failCreate == creates) return 1;
        *out = new ComResourceHolder(&display);
        live.push_back(*out);
        return 0;
    }
    void DestroyObjectRef(ComResourceHolder** ref) override {
        ++destroys;
        std::erase(live, *ref);
        delete *ref;
        *ref = nullptr;
    }

    DesktopScope desktop;
    Display display;
    bool opened = false;
    int creates = 0;
    int destroys = 0;
    int failCreate = 0;  // the creation (counted from 1) that fails; 0 none
    std::vector<ComResourceHolder*> live;
};

}  // namespace pmk::testsupport
