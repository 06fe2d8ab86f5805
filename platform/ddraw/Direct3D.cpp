#include "platform/ddraw/Direct3D.h"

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
        D3DDEVICEDESC7 desc = d.desc;
        if (callback(d.description.c_str(), d.name.c_str(), &desc, context) == D3DENUMRET_CANCEL) break;
    }
    return DD_OK;
}

HRESULT Direct3D::CreateDevice(const GUID& guid, DirectDrawSurface* target, Direct3DDevice** out) {
    if (out == nullptr) return DDERR_INVALIDPARAMS;
    *out = nullptr;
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

HRESULT Direct3DDevice::Record(const Call& call) {
    if (callsFail_) return D3DERR_INVALIDCALL;
    calls_.push_back(call);
    return DD_OK;
}

HRESULT Direct3DDevice::SetRenderState(uint32_t state, uint32_t value) {
    return Record({CallKind::RenderState, 0, state, value});
}

HRESULT Direct3DDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    return Record({CallKind::StageState, stage, type, value});
}

HRESULT Direct3DDevice::SetTexture(uint32_t stage, DirectDrawSurface* texture) {
    HRESULT hr = Record({CallKind::Texture, stage, 0, 0, texture});
    if (FAILED(hr)) return hr;
    if (texture != nullptr) texture->AddRef();
    if (bound_ != nullptr) bound_->Release();
    bound_ = texture;
    return DD_OK;
}

HRESULT Direct3DDevice::SetViewport(const D3DVIEWPORT7* viewport) {
    if (viewport == nullptr) return DDERR_INVALIDPARAMS;
    return Record({CallKind::Viewport, 0, 0, 0, nullptr, *viewport});
}

HRESULT Direct3DDevice::DrawPrimitive(uint32_t, uint32_t, const void*, uint32_t, uint32_t) { return DDERR_UNSUPPORTED; }

}  // namespace platform
