/*
 * Resolves an engine path to an existing host path before asking the backend; a null path counts
 * as no root.
 */
#include "platform/core/DriveType.h"

#include <string>

#include "platform/backend/Backend.h"
#include "platform/files/PathModel.h"

namespace platform {

uint32_t GetDriveTypeA(const char* path) {
    if (!path) return DRIVE_NO_ROOT_DIR;
    std::string host;
    if (ResolveHostPath(path, PathLookup::Existing, &host) != 0) return DRIVE_NO_ROOT_DIR;
    return GetBackend().DriveType(host);
}

}  // namespace platform
