/*
 * Builds a Direct3D device on a render surface, records what it can do, and filters later state
 * changes through a cache. CreateDevice needs the DirectDraw object that the base class opens; it
 * drops the previous device, creates the new one, then reads caps, texture formats and, on
 * request, makes a z-buffer. The state setters go through SetState, which compares with cache_,
 * while SetTexture tracks its binding in bound_. ReleaseDevice keeps cache_ but forgets bound_, so
 * after a new CreateDevice the caller needs ReapplyRenderStates to send the remembered states and
 * has to bind its texture again.
 */
#include "display/device/Direct3DDevice.h"

#include <bit>

#include "display/device/DirectDrawAdapters.h"
#include "graphics/DevicePixelFormat.h"

namespace pmk {

using namespace platform;

namespace {

// One row per Slot, in the enum's order, because SetState indexes the table with the slot. The
// empty value marks a slot with nothing remembered; a setter given that same value on an empty
// slot returns 0 without calling the device. Alpha reference uses 0 as its marker, since 255 is an
// ordinary reference value.
struct StateInfo {
    bool renderState;  // else a stage-0 texture-stage state
    uint32_t state;
    uint32_t empty;
};

// Indexed by the cache slot.
constexpr StateInfo kStates[] = {
    {true, D3DRENDERSTATE_CULLMODE, 255},
    {true, D3DRENDERSTATE_SHADEMODE, 255},
    {true, D3DRENDERSTATE_COLORKEYENABLE, 255},
    {true, D3DRENDERSTATE_ALPHABLENDENABLE, 255},
    {true, D3DRENDERSTATE_SRCBLEND, 255},
    {true, D3DRENDERSTATE_DESTBLEND, 255},
    {true, D3DRENDERSTATE_ALPHATESTENABLE, 255},
    {false, D3DTSS_COLOROP, 255},
    {false, D3DTSS_COLORARG1, 255},
    {false, D3DTSS_COLORARG2, 255},
    {false, D3DTSS_ALPHAOP, 255},
    {false, D3DTSS_ALPHAARG1, 255},
    {false, D3DTSS_ALPHAARG2, 255},
    {true, D3DRENDERSTATE_ALPHAREF, 0},
    {true, D3DRENDERSTATE_ALPHAFUNC, 255},
    {true, D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFFu},
};

struct ZSearch {
    uint32_t depth;
    DDPIXELFORMAT found;
    bool ok = false;
};

// The flags must equal DDPF_ZBUFFER exactly, so a format that also has stencil bits is passed
// over. The bit count works for depth formats because it shares a union with the z-buffer depth in
// DDPIXELFORMAT. The first match ends the enumeration.
HRESULT ZBufferFormatEnumCallback(DDPIXELFORMAT* format, void* context) {
    auto* search = static_cast<ZSearch*>(context);
    if (format->dwFlags != DDPF_ZBUFFER || format->dwRGBBitCount != search->depth) return D3DENUMRET_OK;
    search->found = *format;
    search->ok = true;
    return D3DENUMRET_CANCEL;
}

}  // namespace

// The zeros that cache_ starts with would count as values already sent, so a first
// SetAlphaBlendEnable(0) would not reach the device; the empty markers prevent this.
Direct3DDevice::Direct3DDevice() { EmptyCache(); }

Direct3DDevice::~Direct3DDevice() { ReleaseDevice(); }

void Direct3DDevice::EmptyCache() {
    for (int i = 0; i < kSlots; ++i) cache_[i] = kStates[i].empty;
    bound_ = nullptr;
}

// Unbinds the texture while the device still exists, then releases children before their parent.
// The pointers end up null, so a repeated call does nothing, and pointers handed out by
// GetTextureFormat die here.
void Direct3DDevice::ReleaseDevice() {
    if (bound_ != nullptr && device_ != nullptr) device_->SetTexture(0, nullptr);
    bound_ = nullptr;
    if (zBuffer_ != nullptr) zBuffer_->Release();
    if (device_ != nullptr) device_->Release();
    if (d3d_ != nullptr) d3d_->Release();
    zBuffer_ = nullptr;
    device_ = nullptr;
    d3d_ = nullptr;
    for (auto& f : textureFormats_) f.reset();
}

int Direct3DDevice::CreateDevice(DirectDrawSurface* target, const RECT* screen, bool withZBuffer) {
    if (dd_ == nullptr || target == nullptr) return 1;
    ReleaseDevice();
    if (FAILED(dd_->QueryDirect3D(&d3d_))) {
        d3d_ = nullptr;
        return 2;
    }
    GUID wanted = deviceGuidPtr_ != nullptr ? *deviceGuidPtr_ : GUID{};
    if (FAILED(d3d_->CreateDevice(wanted, target, &device_)) && !CreateChosenDevice(target)) {
        ReleaseDevice();
        return 3;
    }
    D3DDEVICEDESC7 desc;
    if (FAILED(device_->GetCaps(&desc))) {
        ReleaseDevice();
        return 4;
    }
    ReadCaps(desc);
    // The callback only adds bits, so those of an earlier device have to go first.
    supportedTextureFormats_ = 0;
    device_->EnumTextureFormats(TextureFormatEnumCallback, this);
    device_->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    device_->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);
    int result = 0;
    if (withZBuffer && screen != nullptr) {
        D3DVIEWPORT7 vp;
        vp.dwX = static_cast<uint32_t>(screen->left);
        vp.dwY = static_cast<uint32_t>(screen->top);
        vp.dwWidth = static_cast<uint32_t>(screen->right);
        vp.dwHeight = static_cast<uint32_t>(screen->bottom);
        vp.dvMinZ = 0.0f;
        vp.dvMaxZ = 1.0f;
        if (FAILED(device_->SetViewport(&vp))) {
            ReleaseDevice();
            return 5;
        }
        if (CreateZBuffer(target, 0) != 0) result = -1;
    }
    device_->SetRenderState(D3DRENDERSTATE_ANTIALIAS, 0);
    return result;
}

// The remembered device may not be offered any more: choose again, and take the choice when it
// lies on this adapter.
bool Direct3DDevice::CreateChosenDevice(DirectDrawSurface* target) {
    // Only a list built here is freed again; one that was already there stays for its other
    // readers.
    bool listed = !gDirectDrawAdapters.empty();
    if (!listed) EnumerateDirectDrawAdapters(false, false);
    GUID adapter{}, device{};
    uint32_t depths = 0;
    uint8_t cls = 0, windowed = 0;
    bool chosen = ChooseDirect3DDevice(&adapter, &device, &depths, &cls, &windowed, false) != 0;
    if (!listed) FreeDirectDrawAdapters();
    // No adapter pointer means the default driver, whose record has an all-zero GUID, so the empty
    // GUID compares equal to it.
    GUID current = adapterGuidPtr_ != nullptr ? *adapterGuidPtr_ : GUID{};
    if (!chosen || !(adapter == current)) return false;
    deviceGuid_ = device;
    deviceGuidPtr_ = &deviceGuid_;
    if (FAILED(d3d_->CreateDevice(deviceGuid_, target, &device_))) {
        device_ = nullptr;
        return false;
    }
    return true;
}

void Direct3DDevice::ReadCaps(const D3DDEVICEDESC7& desc) {
    const D3DPRIMCAPS& tri = desc.dpcTriCaps;
    tlVertex_ = (desc.dwDevCaps & D3DDEVCAPS_DRAWPRIMTLVERTEX) != 0;
    alphaGouraud_ = (tri.dwShadeCaps & D3DPSHADECAPS_ALPHAGOURAUDBLEND) != 0;
    // The test is for equality, not for a bit: ALWAYS alone or NEVER alone cannot tell pixels
    // apart, while ALWAYS together with GREATEREQUAL counts as able.
    alphaTest_ = tri.dwAlphaCmpCaps != D3DPCMPCAPS_ALWAYS && tri.dwAlphaCmpCaps != D3DPCMPCAPS_NEVER;
    zBufferless_ = (tri.dwRasterCaps & D3DPRASTERCAPS_ZBUFFERLESSHSR) != 0;
    triTextureCaps_ = tri.dwTextureCaps;
    srcBlendCaps_ = tri.dwSrcBlendCaps;
    destBlendCaps_ = tri.dwDestBlendCaps;
    minTextureWidth_ = desc.dwMinTextureWidth;
    minTextureHeight_ = desc.dwMinTextureHeight;
    maxTextureWidth_ = desc.dwMaxTextureWidth;
    maxTextureHeight_ = desc.dwMaxTextureHeight;
    textureOpCaps_ = desc.dwTextureOpCaps;
    maxBlendStages_ = desc.wMaxTextureBlendStages;
}

HRESULT Direct3DDevice::TextureFormatEnumCallback(DDPIXELFORMAT* format, void* context) {
    auto* self = static_cast<Direct3DDevice*>(context);
    uint32_t code = GetPixelFormatCode(nullptr, nullptr, format);
    if (code <= 3) return D3DENUMRET_OK;
    // This relies on a single-bit code from 4 to 256, which gives slots from 2 - 2 = 0 to 8 - 2 =
    // 6. The first format offered for a code is kept and later ones only set the same bit again.
    int slot = std::countr_zero(code) - 2;
    if (self->textureFormats_[slot] == nullptr) self->textureFormats_[slot] = std::make_unique<DDPIXELFORMAT>(*format);
    self->supportedTextureFormats_ |= code;
    return D3DENUMRET_OK;
}

int Direct3DDevice::CreateZBuffer(DirectDrawSurface* target, int depth) {
    if (zBufferless_) return 0;
    if (d3d_ == nullptr || target == nullptr) return 1;
    if (zBuffer_ != nullptr) {
        zBuffer_->Release();
        zBuffer_ = nullptr;
    }
    DDSURFACEDESC2 surface;
    target->GetSurfaceDesc(&surface);
    DDSURFACEDESC2 desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PIXELFORMAT;
    desc.dwWidth = surface.dwWidth;
    desc.dwHeight = surface.dwHeight;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | (deviceClass_ == 0 ? DDSCAPS_SYSTEMMEMORY : 0);
    ZSearch search{depth != 0 ? static_cast<uint32_t>(depth) : surface.ddpfPixelFormat.dwRGBBitCount, {}};
    GUID device = deviceGuidPtr_ != nullptr ? *deviceGuidPtr_ : GUID{};
    d3d_->EnumZBufferFormats(device, ZBufferFormatEnumCallback, &search);
    // A 32-bit request falls back to 24 bits once. search.depth is changed as well, so the
    // callback compares with 24 and zBufferDepth_ later records 24.
    if (!search.ok && search.depth == 32) {
        search.depth = 24;
        d3d_->EnumZBufferFormats(device, ZBufferFormatEnumCallback, &search);
    }
    if (!search.ok) return 2;
    desc.ddpfPixelFormat = search.found;
    // The software layer has no GetDDInterface: the surface is this display's, made on its object.
    if (dd_ == nullptr) return 3;
    if (FAILED(dd_->CreateSurface(&desc, &zBuffer_, nullptr))) {
        zBuffer_ = nullptr;
        return 4;
    }
    zBufferDepth_ = static_cast<uint8_t>(search.depth);
    return 0;
}

const DDPIXELFORMAT* Direct3DDevice::GetTextureFormat(uint32_t code) const {
    // These checks keep the index within the seven slots: 64 gives 6 - 2 = 4, while 5 has two bits
    // set and is refused.
    if (code < 4 || code > 256 || !std::has_single_bit(code)) return nullptr;
    return textureFormats_[std::countr_zero(code) - 2].get();
}

int Direct3DDevice::SetState(Slot slot, uint32_t value) {
    if (device_ == nullptr) return 1;
    if (cache_[slot] == value) return 0;
    const StateInfo& s = kStates[slot];
    HRESULT hr =
        s.renderState ? device_->SetRenderState(s.state, value) : device_->SetTextureStageState(0, s.state, value);
    if (FAILED(hr)) return 2;
    cache_[slot] = value;
    return 0;
}

int Direct3DDevice::SetCullMode(uint8_t v) { return SetState(kCull, v); }
int Direct3DDevice::SetShadeMode(uint8_t v) { return SetState(kShade, v); }
int Direct3DDevice::SetColorKeyEnable(uint8_t v) { return SetState(kColorKey, v); }
int Direct3DDevice::SetAlphaBlendEnable(uint8_t v) { return SetState(kAlphaBlend, v); }
int Direct3DDevice::SetSrcBlend(uint8_t v) { return SetState(kSrcBlend, v); }
int Direct3DDevice::SetDestBlend(uint8_t v) { return SetState(kDestBlend, v); }
int Direct3DDevice::SetAlphaTestEnable(uint8_t v) { return SetState(kAlphaTest, v); }
// The cast keeps the bit pattern of a packed colour whose top bit makes it negative; -1 becomes
// 0xFFFFFFFF, the slot's empty marker.
int Direct3DDevice::SetTextureFactor(int32_t v) { return SetState(kTextureFactor, static_cast<uint32_t>(v)); }
int Direct3DDevice::SetColorOp(uint8_t v) { return SetState(kColorOp, v); }
int Direct3DDevice::SetColorArg1(uint8_t v) { return SetState(kColorArg1, v); }
int Direct3DDevice::SetColorArg2(uint8_t v) { return SetState(kColorArg2, v); }
int Direct3DDevice::SetAlphaOp(uint8_t v) { return SetState(kAlphaOp, v); }
int Direct3DDevice::SetAlphaArg1(uint8_t v) { return SetState(kAlphaArg1, v); }
int Direct3DDevice::SetAlphaArg2(uint8_t v) { return SetState(kAlphaArg2, v); }
int Direct3DDevice::SetAlphaRef(uint8_t v) { return SetState(kAlphaRef, v); }
int Direct3DDevice::SetAlphaFunc(uint8_t v) { return SetState(kAlphaFunc, v); }

int Direct3DDevice::SetTexture(const TextureSurfaceSource* texture) {
    if (device_ == nullptr) return 1;
    DirectDrawSurface* surface = nullptr;
    if (texture != nullptr) {
        surface = texture->GetDirectDrawSurface();
        if (surface == nullptr) return 1;
    }
    // Compares surfaces, not sources, so two sources that share one surface need no new binding,
    // and bound_ stays the earlier source. It calls into bound_, which is not owned: a source must
    // be unbound with SetTexture(nullptr) before it is destroyed.
    if (bound_ != nullptr && texture != nullptr && bound_->GetDirectDrawSurface() == surface) return 0;
    if (bound_ != nullptr) {
        device_->SetTexture(0, nullptr);
        bound_ = nullptr;
    }
    if (texture != nullptr) {
        if (FAILED(device_->SetTexture(0, surface))) return 2;
        bound_ = texture;
    }
    return 0;
}

int Direct3DDevice::ReapplyRenderStates() {
    static constexpr Slot kOrder[] = {kCull,      kShade,         kColorKey, kAlphaBlend, kSrcBlend,  kDestBlend,
                                      kAlphaTest, kTextureFactor, kColorOp,  kColorArg1,  kColorArg2, kAlphaOp,
                                      kAlphaArg1, kAlphaArg2,     kAlphaRef, kAlphaFunc};
    int last = 0;
    for (Slot slot : kOrder) {
        if (cache_[slot] == kStates[slot].empty) continue;
        uint32_t value = cache_[slot];
        // Without this SetState would find the value equal to the cache and skip it. If the device
        // refuses, the slot stays empty and the value is forgotten.
        cache_[slot] = kStates[slot].empty;
        if (int r = SetState(slot, value); r != 0) last = r;
    }
    // The binding is cleared for the same reason, as the texture would otherwise match its own
    // surface. A failure here is returned in place of one from the states.
    if (bound_ != nullptr) {
        const TextureSurfaceSource* texture = bound_;
        bound_ = nullptr;
        if (int r = SetTexture(texture); r != 0) return r;
    }
    return last;
}

}  // namespace pmk
