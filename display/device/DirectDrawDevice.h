#pragma once
// The lowest layer of the display: one DirectDraw object on a chosen adapter,
// the colour depths and refresh rates that adapter offers, and the switch
// between exclusive full screen and normal (windowed) cooperation.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/ddraw/DirectDraw.h"
#include "platform/win/Window.h"

namespace pmk {

// Depth bits of the supported-depths byte: 32 bits = bit 0, 24 = 1, 16 = 2, 8 = 3.
inline uint8_t DepthBit(int bitsPerPixel) {
    int shift = 4 - bitsPerPixel / 8;
    return shift >= 0 && shift <= 3 && bitsPerPixel % 8 == 0 ? static_cast<uint8_t>(1u << shift) : 0;
}

class DirectDrawDevice {
public:
    DirectDrawDevice();
    virtual ~DirectDrawDevice();
    DirectDrawDevice(const DirectDrawDevice&) = delete;
    DirectDrawDevice& operator=(const DirectDrawDevice&) = delete;

    // 0 ok, 1 COM not acquired, 2 no suitable Direct3D device, 3 the DirectDraw object cannot be
    // made, 4 it cannot be initialised.
    int Open(bool emulationOnly, bool withDirect3D, const platform::GUID* adapterGuid, const platform::GUID* deviceGuid,
             uint32_t renderDepths, uint8_t windowedCapable, int32_t scanWidth, int32_t scanHeight, bool enumerateModes,
             bool useGiven, bool preferSecondary);
    void Close();
    // 0 ok (also when that very mode is already set), 1 no DirectDraw object, 2 depth not
    // supported, 3 the cooperative level was refused, 4 the mode was refused.
    int SetFullscreenMode(platform::HWND hwnd, int32_t width, int32_t height, int32_t bpp, bool prefer60Hz);
    // 0 ok, 1 no DirectDraw object, 2 asked only-if-capable and the device cannot render windowed.
    int RestoreWindowedMode(bool onlyIfWindowedCapable);
    // The cached free video memory, re-read (with the total) when refresh is set.
    uint32_t GetFreeVideoMemory(bool refresh);

    platform::DirectDraw* GetDirectDraw() const { return dd_; }
    uint8_t DeviceClass() const { return deviceClass_; }
    uint8_t WindowedCapable() const { return windowedCapable_; }
    uint8_t SupportedDepths() const { return supportedDepths_; }
    uint8_t Has60Hz() const { return has60Hz_; }
    uint8_t ModeState() const { return modeState_; }
    uint8_t CurrentDepth() const { return currentDepth_; }
    uint8_t CurrentRefresh() const { return currentRefresh_; }
    uint8_t CooperativeState() const { return cooperativeState_; }
    bool Direct3DRequested() const { return direct3DRequested_ != 0; }
    const platform::GUID* AdapterGuid() const { return adapterGuidPtr_; }
    const platform::GUID* DeviceGuid() const { return deviceGuidPtr_; }
    const std::string& Description() const { return description_; }
    const std::string& DriverName() const { return driverName_; }
    uint32_t CapsFlags() const { return capsFlags_; }
    uint32_t TotalVideoMemory() const { return vidMemTotal_; }

protected:
    void SetSupportedDepths(uint8_t depths, uint8_t has60Hz) {
        supportedDepths_ = depths;
        has60Hz_ = has60Hz;
    }

    uint8_t comAcquired_ = 0;
    platform::DirectDraw* dd_ = nullptr;
    platform::GUID adapterGuid_{};
    const platform::GUID* adapterGuidPtr_ = nullptr;
    platform::GUID deviceGuid_{};
    const platform::GUID* deviceGuidPtr_ = nullptr;
    uint32_t renderDepths_ = 0;
    uint8_t deviceClass_ = 0;  // 2 T&L hardware, 1 other hardware, 0 software
    uint8_t windowedCapable_ = 0;
    uint8_t direct3DRequested_ = 0;
    uint8_t supportedDepths_ = 0;
    uint8_t has60Hz_ = 0;
    std::string description_;
    std::string driverName_;
    uint32_t driverVersionLow_ = 0;
    uint32_t driverVersionHigh_ = 0;
    uint32_t capsFlags_ = 0;
    uint32_t vidMemTotal_ = 0;
    uint32_t vidMemFree_ = 0;
    uint8_t modeState_ = 0;  // 0 nothing set, 1 a full-screen mode set, 2 windowed
    uint8_t currentDepth_ = 0;
    uint8_t currentRefresh_ = 0;  // 60, or 0 for the default rate
    int32_t currentWidth_ = 0;    // of the full-screen mode set
    int32_t currentHeight_ = 0;
    // 0 none, 1 exclusive full screen, 2 normal. The window thread's activation changes it under the
    // display lock; the game thread asks it between frames, outside that lock.
    std::atomic<uint8_t> cooperativeState_{0};

private:
    // Chooses adapter and device by enumeration; false when nothing suits.
    bool ChooseByEnumeration(bool emulationOnly, bool withModes, bool useGiven, bool preferSecondary);
    void ScanDepths(int32_t width, int32_t height, bool withDirect3D);
    void ReleaseObject();
};

}  // namespace pmk
