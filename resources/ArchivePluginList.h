#pragma once
// The archive-decoder family of the plug-in list (*.ADL modules), as the file
// manager holds it. Archive decoder objects are deleted when their entry goes.
#include "resources/PluginList.h"

namespace pmk {

class ArchiveDecoder;

struct ArchivePluginTraits {
    using Object = ArchiveDecoder;
    using GetObjectFunc = GetAdlDecodeObjectFunc;
    static constexpr const char* kPattern = "*.ADL";
    static constexpr PluginExportNames kExports = kAdlExports;
    template <class T>
    static void Release(T* object) {
        delete object;
    }
};

using ArchivePluginList = PluginList<ArchivePluginTraits>;

}  // namespace pmk
