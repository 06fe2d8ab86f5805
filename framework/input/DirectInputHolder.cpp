/*
 * Obtains a DirectInput interface from COM, asking for version 5 and then 3, and turns to the
 * separately loaded module only when COM cannot create the object.
 */
#include "framework/input/DirectInputHolder.h"

#include "framework/core/ComThread.h"

namespace pmk {

DirectInputHolder::DirectInputHolder() : comReady_(AcquireComForThread() == 0) {}

DirectInputHolder::~DirectInputHolder() {
    // The interface may come from COM, so it goes before this thread's COM reference does.
    Release();
    if (comReady_) ReleaseComForThread();
}

int DirectInputHolder::Create(platform::HINSTANCE instance) {
    using namespace platform;
    if (!comReady_) return 1;
    Release();
    if (CoCreateDirectInput(&directInput_) == DI_OK) {
        if (!directInput_) return 1;
        if (directInput_->Initialize(instance, 0x0500) == DI_OK) {
            version_ = 5;
            return 0;
        }
        if (directInput_->Initialize(instance, 0x0300) == DI_OK) {
            version_ = 3;
            return 0;
        }
        // An object that refuses both versions ends the attempt with 3; the module is not tried
        // then.
        directInput_.reset();
        return 3;
    }
    if (!LoadDirectInputModule()) return 2;
    moduleLoaded_ = true;
    if (DirectInputCreateA(instance, 0x0300, &directInput_) != DI_OK) {
        directInput_.reset();
        return 3;
    }
    version_ = 3;
    return 0;
}

void DirectInputHolder::Release() {
    directInput_.reset();
    moduleLoaded_ = false;
    version_ = 0;
}

}  // namespace pmk
