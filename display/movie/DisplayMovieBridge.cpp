#include "display/movie/DisplayMovieBridge.h"

#include "display/device/ComResourceHolder.h"
#include "display/device/Display.h"

namespace pmk {

bool DisplayMovieBridge::IsExclusiveFullscreen() const { return display_.ExclusiveFullScreen(); }
const platform::GUID* DisplayMovieBridge::AdapterGuid() const { return display_.AdapterGuid(); }
platform::GUID DisplayMovieBridge::PrimaryAdapterGuid() const { return gPrimaryAdapterGuid; }
platform::DirectDraw* DisplayMovieBridge::GetDirectDraw() const { return display_.GetDirectDraw(); }
platform::DirectDrawSurface* DisplayMovieBridge::GetPrimarySurface() const { return display_.GetPrimarySurface(); }

int DisplayMovieBridge::CreateComResource(ComResourceHolder** out) { return display_.CreateComResource(out); }

void DisplayMovieBridge::DestroyObjectRef(ComResourceHolder** ref) {
    if (ref == nullptr || *ref == nullptr) return;
    ImageBase* object = *ref;
    // A holder the display did not make is not the display's to delete; the caller's pointer still goes.
    display_.DestroyObject(object);
    *ref = nullptr;
}

}  // namespace pmk
