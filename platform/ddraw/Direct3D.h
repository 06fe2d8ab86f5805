#pragma once
// The Direct3D 7 calls the engine makes, without a rasteriser: an adapter's
// Direct3D object lists its devices and z-buffer formats; a device made on a
// surface reports its caps and texture formats, records every state, texture
// and viewport it is given and counts its scenes. The one thing it draws is
// the display's scaling strip (StripResample.h); other primitives are refused.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/ComTypes.h"
#include "platform/ddraw/DirectDraw.h"

namespace platform {

// Device kinds; the values are this layer's own.
inline constexpr GUID IID_IDirect3DRGBDevice{0x504D4B30, 0xD3D7, 0x0001, {0x8A, 0x31, 0, 0, 0, 0, 0, 1}};
inline constexpr GUID IID_IDirect3DRefDevice{0x504D4B30, 0xD3D7, 0x0002, {0x8A, 0x31, 0, 0, 0, 0, 0, 2}};
inline constexpr GUID IID_IDirect3DHALDevice{0x504D4B30, 0xD3D7, 0x0003, {0x8A, 0x31, 0, 0, 0, 0, 0, 3}};
inline constexpr GUID IID_IDirect3DTnLHalDevice{0x504D4B30, 0xD3D7, 0x0004, {0x8A, 0x31, 0, 0, 0, 0, 0, 4}};

inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i) {
        if (a.Data4[i] != b.Data4[i]) return false;
    }
    return true;
}

constexpr HRESULT D3DERR_INVALIDCALL = static_cast<HRESULT>(0x887602BCu);

constexpr uint32_t DDBD_32 = 0x100;
constexpr uint32_t DDBD_24 = 0x200;
constexpr uint32_t DDBD_16 = 0x400;
constexpr uint32_t DDBD_8 = 0x800;

constexpr uint32_t D3DDEVCAPS_DRAWPRIMTLVERTEX = 0x400;
constexpr uint32_t D3DDEVCAPS_HWRASTERIZATION = 0x00080000;
constexpr uint32_t D3DPSHADECAPS_ALPHAGOURAUDBLEND = 0x4000;
constexpr uint32_t D3DPRASTERCAPS_ZBUFFERLESSHSR = 0x8000;
constexpr uint32_t D3DPCMPCAPS_NEVER = 0x01;
constexpr uint32_t D3DPCMPCAPS_ALWAYS = 0x80;

constexpr uint32_t DDPF_ZBUFFER = 0x400;

constexpr uint32_t D3DRENDERSTATE_ANTIALIAS = 2;
constexpr uint32_t D3DRENDERSTATE_SHADEMODE = 9;
constexpr uint32_t D3DRENDERSTATE_ALPHATESTENABLE = 15;
constexpr uint32_t D3DRENDERSTATE_SRCBLEND = 19;
constexpr uint32_t D3DRENDERSTATE_DESTBLEND = 20;
constexpr uint32_t D3DRENDERSTATE_CULLMODE = 22;
constexpr uint32_t D3DRENDERSTATE_ALPHAREF = 24;
constexpr uint32_t D3DRENDERSTATE_ALPHAFUNC = 25;
constexpr uint32_t D3DRENDERSTATE_ALPHABLENDENABLE = 27;
constexpr uint32_t D3DRENDERSTATE_COLORKEYENABLE = 41;
constexpr uint32_t D3DRENDERSTATE_TEXTUREFACTOR = 60;

constexpr uint32_t D3DTSS_COLOROP = 1;
constexpr uint32_t D3DTSS_COLORARG1 = 2;
constexpr uint32_t D3DTSS_COLORARG2 = 3;
constexpr uint32_t D3DTSS_ALPHAOP = 4;
constexpr uint32_t D3DTSS_ALPHAARG1 = 5;
constexpr uint32_t D3DTSS_ALPHAARG2 = 6;
constexpr uint32_t D3DTSS_ADDRESS = 12;
constexpr uint32_t D3DTSS_ADDRESSU = 13;
constexpr uint32_t D3DTSS_ADDRESSV = 14;
constexpr uint32_t D3DTADDRESS_CLAMP = 3;
constexpr uint32_t D3DTSS_MAGFILTER = 16;
constexpr uint32_t D3DTSS_MINFILTER = 17;
constexpr uint32_t D3DTSS_MIPFILTER = 18;
constexpr uint32_t D3DRENDERSTATE_LIGHTING = 137;
constexpr uint32_t D3DCULL_NONE = 1;
constexpr uint32_t D3DPT_TRIANGLESTRIP = 5;
constexpr uint32_t D3DFVF_XYZRHW = 0x004;
constexpr uint32_t D3DFVF_TEX1 = 0x100;
constexpr uint32_t D3DDP_WAIT = 0x1;
constexpr uint32_t D3DPTEXTURECAPS_POW2 = 0x2;
constexpr uint32_t D3DPTEXTURECAPS_SQUAREONLY = 0x20;

// One vertex of the XYZRHW | TEX1 format.
struct D3DTLVERTEXTEX1 {
    float x, y, z, rhw, u, v;
};

constexpr HRESULT D3DENUMRET_CANCEL = 0;
constexpr HRESULT D3DENUMRET_OK = 1;

struct D3DPRIMCAPS {
    uint32_t dwSize = 56;
    uint32_t dwMiscCaps = 0;
    uint32_t dwRasterCaps = 0;
    uint32_t dwZCmpCaps = 0;
    uint32_t dwSrcBlendCaps = 0;
    uint32_t dwDestBlendCaps = 0;
    uint32_t dwAlphaCmpCaps = 0;
    uint32_t dwShadeCaps = 0;
    uint32_t dwTextureCaps = 0;
    uint32_t dwTextureFilterCaps = 0;
    uint32_t dwTextureBlendCaps = 0;
    uint32_t dwTextureAddressCaps = 0;
    uint32_t dwStippleWidth = 0;
    uint32_t dwStippleHeight = 0;
};

struct D3DDEVICEDESC7 {
    uint32_t dwDevCaps = 0;
    D3DPRIMCAPS dpcLineCaps{};
    D3DPRIMCAPS dpcTriCaps{};
    uint32_t dwDeviceRenderBitDepth = 0;  // DDBD_*
    uint32_t dwDeviceZBufferBitDepth = 0;
    uint32_t dwMinTextureWidth = 0;
    uint32_t dwMinTextureHeight = 0;
    uint32_t dwMaxTextureWidth = 0;
    uint32_t dwMaxTextureHeight = 0;
    uint32_t dwTextureOpCaps = 0;
    uint16_t wMaxTextureBlendStages = 0;
    uint16_t wMaxSimultaneousTextures = 0;
    GUID deviceGUID{};
};

struct D3DVIEWPORT7 {
    uint32_t dwX = 0;
    uint32_t dwY = 0;
    uint32_t dwWidth = 0;
    uint32_t dwHeight = 0;
    float dvMinZ = 0.0f;
    float dvMaxZ = 0.0f;
    bool operator==(const D3DVIEWPORT7&) const = default;
};

// One device an adapter offers, with what it can do.
struct Direct3DDeviceInfo {
    std::string description;
    std::string name;
    D3DDEVICEDESC7 desc;
    std::vector<DDPIXELFORMAT> textureFormats;
    std::vector<DDPIXELFORMAT> zBufferFormats;
    bool createFails = false;  // CreateDevice refuses it
};

class Direct3DDevice;

using LPD3DENUMDEVICESCALLBACK7 = HRESULT (*)(const char* description, const char* name, D3DDEVICEDESC7* desc,
                                              void* context);
using LPD3DENUMPIXELFORMATSCALLBACK = HRESULT (*)(DDPIXELFORMAT* format, void* context);

// An adapter's Direct3D object (IDirect3D7).
class Direct3D {
public:
    explicit Direct3D(std::vector<Direct3DDeviceInfo> devices);
    uint32_t AddRef();
    uint32_t Release();

    // Each device in order until the callback answers D3DENUMRET_CANCEL.
    HRESULT EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context);
    // A device of that kind rendering to the surface; D3DERR_INVALIDCALL for a kind not offered.
    HRESULT CreateDevice(const GUID& guid, DirectDrawSurface* target, Direct3DDevice** out);
    // The device kind's z-buffer formats until the callback answers D3DENUMRET_CANCEL.
    HRESULT EnumZBufferFormats(const GUID& guid, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);

private:
    ~Direct3D() = default;
    const Direct3DDeviceInfo* Find(const GUID& guid) const;
    std::atomic<uint32_t> refs_{1};
    std::vector<Direct3DDeviceInfo> devices_;
};

// A device (IDirect3DDevice7): caps and formats as its info says; states recorded.
class Direct3DDevice {
public:
    enum class CallKind { RenderState, StageState, Texture, Viewport };
    struct Call {
        CallKind kind;
        uint32_t stage = 0;  // stage states and textures
        uint32_t state = 0;  // the render or stage state
        uint32_t value = 0;
        DirectDrawSurface* texture = nullptr;  // compared only, never touched
        D3DVIEWPORT7 viewport{};
        bool operator==(const Call&) const = default;
    };

    uint32_t AddRef();
    uint32_t Release();

    HRESULT GetCaps(D3DDEVICEDESC7* desc) const;
    HRESULT EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context);
    HRESULT SetRenderState(uint32_t state, uint32_t value);
    HRESULT SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    // Binds the texture (counted) or, with null, unbinds.
    HRESULT SetTexture(uint32_t stage, DirectDrawSurface* texture);
    HRESULT SetViewport(const D3DVIEWPORT7* viewport);
    // D3DERR_INVALIDCALL inside a scene, or for EndScene outside one.
    HRESULT BeginScene();
    HRESULT EndScene();
    // Only a 4-vertex XYZRHW | TEX1 triangle strip forming an axis-aligned rectangle at
    // -0.5 is drawn: the bound 32-bit texture's top-left part that the u, v span names is
    // resampled into the target's rectangle, bilinear with MAGFILTER 2, else nearest.
    // Anything else is refused with DDERR_UNSUPPORTED. Only the pixels inside the viewport, once
    // one was set, are written, each as the whole rectangle's resample gives it.
    HRESULT DrawPrimitive(uint32_t type, uint32_t vertexType, const void* vertices, uint32_t count, uint32_t flags);

    int Scenes() const { return scenes_; }
    bool InScene() const { return inScene_; }
    // While set, BeginScene fails.
    void SetBeginSceneFails(bool fail) { beginSceneFails_ = fail; }
    // While set, DrawPrimitive answers this code (DD_OK: draws).
    void SetDrawFault(HRESULT code) { drawFault_ = code; }

    // The state, texture and viewport calls that succeeded, in order (the layer's tests and fakes):
    // the latest kKeptCalls at least, as a game presents for hours.
    static constexpr size_t kKeptCalls = 4096;
    const std::vector<Call>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    // While set, state, texture and viewport calls fail with D3DERR_INVALIDCALL and are not recorded.
    void SetCallsFail(bool fail) { callsFail_ = fail; }
    DirectDrawSurface* Target() const { return target_; }

private:
    friend class Direct3D;
    Direct3DDevice(const Direct3DDeviceInfo& info, DirectDrawSurface* target);
    ~Direct3DDevice();
    HRESULT Record(const Call& call);
    std::atomic<uint32_t> refs_{1};
    Direct3DDeviceInfo info_;
    DirectDrawSurface* target_;           // counted
    DirectDrawSurface* bound_ = nullptr;  // counted
    std::vector<Call> calls_;
    bool callsFail_ = false;
    uint32_t magFilter_ = 1;
    bool hasViewport_ = false;
    D3DVIEWPORT7 viewport_{};
    int scenes_ = 0;
    bool inScene_ = false;
    bool beginSceneFails_ = false;
    HRESULT drawFault_ = DD_OK;
};

}  // namespace platform
