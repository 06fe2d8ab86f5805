/*
 * Lists the emulated Direct3D devices and carries out the calls made on one of them. State,
 * texture and viewport calls pass through Record, which logs them or refuses them. Apart from the
 * log, only the magnification filter, the bound texture and the viewport are kept, and
 * DrawPrimitive takes its settings from those three. It turns one checked rectangle into a
 * resample from the bound texture into the target surface. The device holds counted references to
 * both surfaces until it goes.
 */
#include "platform/ddraw/Direct3D.h"

#include <cmath>

#include "platform/ddraw/StripResample.h"
#include "platform/ddraw/SurfaceState.h"

namespace platform {

Direct3D::Direct3D(std::vector<Direct3DDeviceInfo> devices) : devices_(std::move(devices)) {}

uint32_t Direct3D::AddRef() { return ++refs_; }

uint32_t Direct3D::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

const Direct3DDeviceInfo* Direct3D::Find(const GUID& guid) const {
    for (const Direct3DDeviceInfo& d : devices_) {
        if (d.desc.deviceGUID == guid) return &d;
    }
    return nullptr;
}

HRESULT Direct3D::EnumDevices(LPD3DENUMDEVICESCALLBACK7 callback, void* context) {
    if (callback == nullptr) return DDERR_INVALIDPARAMS;
    for (const Direct3DDeviceInfo& d : devices_) {
        // The callback is handed a copy through a non-const pointer, so whatever it writes there
        // cannot alter the list.
        D3DDEVICEDESC7 desc = d.desc;
        if (callback(d.description.c_str(), d.name.c_str(), &desc, context) == D3DENUMRET_CANCEL) break;
    }
    return DD_OK;
}

HRESULT Direct3D::CreateDevice(const GUID& guid, DirectDrawSurface* target, Direct3DDevice** out) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
    // An unknown kind, a null target and a device marked createFails all end in the same error,
    // with the caller's pointer already nulled. The new device copies the info, so it does not
    // depend on this object staying alive.
    const Direct3DDeviceInfo* info = Find(guid);
    if (target == nullptr || info == nullptr || info->createFails) return D3DERR_INVALIDCALL;
    *out = new Direct3DDevice(*info, target);
    return DD_OK;
}

HRESULT Direct3D::EnumZBufferFormats(const GUID& guid, LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
    const Direct3DDeviceInfo* info = Find(guid);
    if (callback == nullptr || info == nullptr) return D3DERR_INVALIDCALL;
    for (DDPIXELFORMAT pf : info->zBufferFormats) {
        if (callback(&pf, context) == D3DENUMRET_CANCEL) break;
    }
    return DD_OK;
}

Direct3DDevice::Direct3DDevice(const Direct3DDeviceInfo& info, DirectDrawSurface* target)
    : info_(info), target_(target) {
    target_->AddRef();
}

Direct3DDevice::~Direct3DDevice() {
    if (bound_ != nullptr) bound_->Release();
    target_->Release();
}

uint32_t Direct3DDevice::AddRef() { return ++refs_; }

uint32_t Direct3DDevice::Release() {
    uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
}

HRESULT Direct3DDevice::GetCaps(D3DDEVICEDESC7* desc) const {
    if (desc == nullptr) return DDERR_INVALIDPARAMS;
    *desc = info_.desc;
    return DD_OK;
}

HRESULT Direct3DDevice::EnumTextureFormats(LPD3DENUMPIXELFORMATSCALLBACK callback, void* context) {
    if (callback == nullptr) return DDERR_INVALIDPARAMS;
    for (DDPIXELFORMAT pf : info_.textureFormats) {
        if (callback(&pf, context) == D3DENUMRET_CANCEL) break;
    }
    return DD_OK;
}

// Everything the log holds comes through here. The 8193rd call finds 8192 entries, drops the first
// 4096 and leaves 4097 after its own is added. The erase moves entries, so references into Calls()
// do not survive it.
HRESULT Direct3DDevice::Record(const Call& call) {
    if (callsFail_) return D3DERR_INVALIDCALL;
    // The oldest half goes at once, so a call costs the same on average however long the game runs.
    if (calls_.size() >= 2 * kKeptCalls) calls_.erase(calls_.begin(), calls_.begin() + kKeptCalls);
    calls_.push_back(call);
    return DD_OK;
}

HRESULT Direct3DDevice::SetRenderState(uint32_t state, uint32_t value) {
    return Record({CallKind::RenderState, 0, state, value});
}

HRESULT Direct3DDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    HRESULT hr = Record({CallKind::StageState, stage, type, value});
    // Only the magnification filter of stage 0 changes what DrawPrimitive does; the other stage
    // states are just logged.
    if (SUCCEEDED(hr) && stage == 0 && type == D3DTSS_MAGFILTER) magFilter_ = value;
    return hr;
}

HRESULT Direct3DDevice::SetTexture(uint32_t stage, DirectDrawSurface* texture) {
    HRESULT hr = Record({CallKind::Texture, stage, 0, 0, texture});
    if (FAILED(hr)) return hr;
    // The new texture is counted before the old one is released, so binding the same texture again
    // cannot drop its last reference in between. One binding is kept, whichever stage was named.
    if (texture != nullptr) texture->AddRef();
    if (bound_ != nullptr) bound_->Release();
    bound_ = texture;
    return DD_OK;
}

HRESULT Direct3DDevice::SetViewport(const D3DVIEWPORT7* viewport) {
    if (viewport == nullptr) return DDERR_INVALIDPARAMS;
    HRESULT hr = Record({CallKind::Viewport, 0, 0, 0, nullptr, *viewport});
    if (SUCCEEDED(hr)) {
        hasViewport_ = true;
        viewport_ = *viewport;
    }
    return hr;
}

HRESULT Direct3DDevice::BeginScene() {
    if (inScene_ || beginSceneFails_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    ++scenes_;
    return DD_OK;
}

HRESULT Direct3DDevice::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return DD_OK;
}

HRESULT Direct3DDevice::DrawPrimitive(uint32_t type, uint32_t vertexType, const void* vertices, uint32_t count,
                                      uint32_t) {
    if (type != D3DPT_TRIANGLESTRIP || vertexType != (D3DFVF_XYZRHW | D3DFVF_TEX1) || count != 4 ||
        vertices == nullptr) {
        return DDERR_UNSUPPORTED;
    }
    const auto* v = static_cast<const D3DTLVERTEXTEX1*>(vertices);
    // Top-left, top-right, bottom-left, bottom-right of one upright rectangle, from (-0.5, -0.5).
    if (v[0].x != -0.5f || v[0].y != -0.5f || v[1].y != v[0].y || v[2].x != v[0].x || v[3].x != v[1].x ||
        v[3].y != v[2].y || v[0].u != 0.0f || v[0].v != 0.0f || v[1].u != v[3].u || v[2].v != v[3].v ||
        v[1].v != 0.0f || v[2].u != 0.0f) {
        return DDERR_UNSUPPORTED;
    }
    if (drawFault_ != DD_OK) return drawFault_;
    if (bound_ == nullptr) return D3DERR_INVALIDCALL;
    // State settles copies still owed on the texture, so its pixel memory can be read directly
    // below.
    SurfaceState& tex = bound_->State();
    SurfaceState& out = target_->OwnState();
    if (tex.Lost() || out.Lost()) return DDERR_SURFACELOST;
    if (tex.locks > 0 || tex.dc != nullptr || out.locks > 0 || out.dc != nullptr) return DDERR_SURFACEBUSY;
    if (BytesPerPixel(tex.format) != 4 || BytesPerPixel(out.format) != 4) return DDERR_UNSUPPORTED;
    // The rectangle starts at -0.5, so adding half a pixel to its far edge gives its size: an edge
    // at 639.5 gives 640.
    const auto picW = static_cast<int32_t>(std::lround(v[1].x + 0.5f));
    const auto picH = static_cast<int32_t>(std::lround(v[2].y + 0.5f));
    // The texture coordinates are fractions of the full texture: u = 0.625 on a texture 1024 wide
    // names its first 640 columns.
    const auto srcW = static_cast<int32_t>(std::lround(double(v[1].u) * tex.width));
    const auto srcH = static_cast<int32_t>(std::lround(double(v[2].v) * tex.height));
    if (picW <= 0 || picH <= 0 || picW > out.width || picH > out.height || srcW <= 0 || srcH <= 0 || srcW > tex.width ||
        srcH > tex.height) {
        return DDERR_INVALIDRECT;
    }
    // The clip is worked out in 64 bits because viewport offset plus size can pass the 32-bit
    // range.
    int64_t left = 0, top = 0, right = picW, bottom = picH;
    if (hasViewport_) {
        left = std::max<int64_t>(left, viewport_.dwX);
        top = std::max<int64_t>(top, viewport_.dwY);
        right = std::min<int64_t>(right, int64_t{viewport_.dwX} + viewport_.dwWidth);
        bottom = std::min<int64_t>(bottom, int64_t{viewport_.dwY} + viewport_.dwHeight);
    }
    // A viewport that misses the rectangle is a success that writes nothing, and the target keeps
    // its write stamp.
    if (left >= right || top >= bottom) return DD_OK;
    // When each target pixel is about to be replaced, its old contents need not be copied in
    // first. A partial draw must settle, because the pixels around it have to be right.
    if (left == 0 && top == 0 && right == out.width && bottom == out.height) {
        out.HandOver();
    } else {
        out.Settle();
    }
    out.Written();
    // The full picture size goes in along with the clipped window, while the output pointer starts
    // at the window's first pixel: left 10 and top 2 give two pitches plus 40 bytes.
    ResampleStrip(
        ResampleBlock{tex.pixels.data(), tex.pitch, srcW, srcH}, picW, picH,
        ResampleWindow{out.pixels.data() + static_cast<size_t>(top) * out.pitch + static_cast<size_t>(left) * 4,
                       out.pitch, static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                       static_cast<int32_t>(bottom)},
        magFilter_ == 2 ? 2 : 1);
    return DD_OK;
}

}  // namespace platform
