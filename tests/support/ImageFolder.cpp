/*
 * Swaps the global base folder, file manager and image loader for its own while the object lives.
 * The constructor keeps the old values, then points the base folder at the temp folder and
 * publishes both managers; the destructor puts the old ones back. Loose files and archives are
 * written to disk through dir, and an archive is then mounted in files.
 */
#include "tests/support/ImageFolder.h"

#include <cstring>

#include "resources/BmpDecoder.h"
#include "resources/OzgDecoder.h"
#include "resources/QvkArchive.h"
#include "tests/support/QvkWriter.h"

namespace pmk::testsupport {

ImageFolder::ImageFolder(bool registerBuiltIns) : savedFiles_(gFileManager), savedImages_(gImageLoaderManager) {
    std::memcpy(savedBase_, gBaseDirectory, sizeof savedBase_);
    SetBaseDirectory(dir.Engine().c_str());
    files.RegisterBuiltInArchivePlugin(new QvkDecoder, "QVK\0", "QVK format", 1, nullptr, &QvkAssistFunc2, nullptr);
    PublishFileManager(&files);
    if (registerBuiltIns) {
        images.RegisterBuiltIn(new OzgDecoder, "OZG\0", "OZG format", 2, nullptr, nullptr, nullptr);
        images.RegisterBuiltIn(new BmpDecoder, "BMP\0", "Bitmap format", 1, nullptr, nullptr, nullptr);
    }
    gImageLoaderManager = &images;
}

ImageFolder::~ImageFolder() {
    // Runs before the members are destroyed, so the globals let go of images and files while both
    // still exist.
    gImageLoaderManager = savedImages_;
    PublishFileManager(savedFiles_);
    std::memcpy(gBaseDirectory, savedBase_, sizeof savedBase_);
}

std::string ImageFolder::Write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    dir.WriteHostFile(relative, bytes);
    std::string engine = relative;
    // The host write keeps '/'; only the copy is changed, so a/b.bmp goes to EnginePath as
    // a\b.bmp.
    for (char& c : engine)
        if (c == '/') c = '\\';
    return dir.EnginePath(engine);
}

void ImageFolder::MountArchive(const std::string& archiveName,
                               const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    QvkOptions o;
    o.archiveName = archiveName;
    std::vector<QvkEntrySpec> requests;
    for (const auto& [name, data] : entries) requests.push_back({name, data, false, false});
    dir.WriteHostFile(archiveName, BuildQvk(o, requests).bytes);
    files.MountArchive(archiveName.c_str(), 1, 0, true, nullptr);
}

}  // namespace pmk::testsupport
