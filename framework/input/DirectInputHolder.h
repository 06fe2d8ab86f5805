#pragma once
// Owns the DirectInput interface the input manager creates its devices with,
// and the thread's COM initialisation it needs.
#include <cstdint>
#include <memory>

#include "platform/input/DirectInput.h"

namespace pmk {

class DirectInputHolder {
public:
    DirectInputHolder();
    virtual ~DirectInputHolder();
    DirectInputHolder(const DirectInputHolder&) = delete;
    DirectInputHolder& operator=(const DirectInputHolder&) = delete;

    // 0 success, 1 COM not ready, 2 the module or its entry point missing,
    // 3 creation or initialisation failed. Tries version 5, then 3.
    int Create(platform::HINSTANCE instance);
    void Release();

    bool IsComReady() const { return comReady_; }
    platform::IDirectInputA* Get() const { return directInput_.get(); }
    int32_t GetVersion() const { return version_; }
    bool UsesModule() const { return moduleLoaded_; }

private:
    bool comReady_ = false;
    std::unique_ptr<platform::IDirectInputA> directInput_;
    bool moduleLoaded_ = false;
    int32_t version_ = 0;
};

}  // namespace pmk
