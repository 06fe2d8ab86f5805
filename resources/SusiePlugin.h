#pragma once
// Loading Susie plug-ins ("*.SPI") as decoders of the image-loader manager or
// the file manager. The modules are ELF shared objects exporting the Susie C
// functions (SusiePluginApi.h); a Windows plug-in of the same name cannot load here.
#include <cstdint>
#include <string>

namespace pmk {

// 0 loaded and registered; 1 the path cannot be resolved; 2 the module does
// not load (a Windows module among them); 3 no GetPluginInfo; 4 an API version
// other than "00IN" and "00AM", or out of memory; 5 binding or registration
// failed; 6 any other exception; -1 a kind the flags do not allow. The module
// is freed on every result but 0.
int LoadSusiePlugin(const char* path, bool allowArchive, bool allowImage);
// -1 when the folder cannot be resolved, else how many "*.SPI" files failed.
int LoadSusiePluginsInFolder(const char* folder, bool allowArchive, bool allowImage);

// The first filter of a plug-in ("*.jpg;*.jpeg") as an extension list
// ("JPG\0JPEG\0" and the closing NUL, which the string's own terminator adds).
std::string SpiExtensionList(const char* filter);

}  // namespace pmk
