// The settings records read from the application data and user settings files.
#include <cstddef>
#include <cstdint>

#include "framework/app/AppSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    pmk::WindowSettings window;
    window.Load(data, size);
    pmk::EngineSettings engine;
    size_t used = engine.Load(data, size);
    if (used > size) __builtin_trap();
    pmk::ScreenState screen;
    if (screen.Load(data + used, size - used) > size - used) __builtin_trap();
    return 0;
}
