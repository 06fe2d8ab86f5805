#pragma once
// A game folder for image tests: the base folder in a fresh temp folder, a
// published file manager that mounts QVK archives, and a published image
// loader with the built-in OZG and BMP decoders (cache off until a test sets
// a budget). Restores the globals afterwards.
#include <cstdint>
#include <string>
#include <vector>

#include "framework/core/PathHelpers.h"
#include "resources/FileManager.h"
#include "resources/ImageLoaderManager.h"
#include "tests/support/TempFolder.h"

namespace pmk::testsupport {

class ImageFolder {
public:
    // registerBuiltIns false leaves the decoder list empty.
    explicit ImageFolder(bool registerBuiltIns = true);
    ~ImageFolder();
    ImageFolder(const ImageFolder&) = delete;
    ImageFolder& operator=(const ImageFolder&) = delete;

    // Writes a loose file below the base folder ('/' separated) and returns its engine path.
    std::string Write(const std::string& relative, const std::vector<uint8_t>& bytes) const;
    // Writes a QVK archive of the entries (lower-case names with backslashes) and mounts it.
    void MountArchive(const std::string& archiveName,
                      const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries);

    TempFolder dir;
    FileManager files;
    ImageLoaderManager images;

private:
    char savedBase_[kMaxPath];
    FileManager* savedFiles_;
    ImageLoaderManager* savedImages_;
};

}  // namespace pmk::testsupport
