/*
 * Chooses between an installed font service and a lazily built host one, and maps Windows Japanese
 * face names to IPA families.
 */
#include "platform/gdi/FontService.h"

namespace platform {

namespace {

FontService* gInstalled = nullptr;
uint64_t gGeneration = 1;

}  // namespace

const std::vector<FaceAlias>& WindowsFaceAliases() {
    static const std::vector<FaceAlias> aliases = {
        {"ＭＳ ゴシック", "IPAGothic"},    {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"ＭＳ ＵＩ Gothic", "IPAPGothic"},
        {"ＭＳ 明朝", "IPAMincho"},        {"ＭＳ Ｐ明朝", "IPAPMincho"},     {"MS Gothic", "IPAGothic"},
        {"MS PGothic", "IPAPGothic"},     {"MS UI Gothic", "IPAPGothic"},  {"MS Mincho", "IPAMincho"},
        {"MS PMincho", "IPAPMincho"},
    };
    return aliases;
}

// The match is byte for byte: "MS Gothic" gives "IPAGothic", but "ms gothic" comes back unchanged.
std::string ResolveFaceAlias(const std::string& face) {
    for (const FaceAlias& a : WindowsFaceAliases()) {
        if (face == a.windowsName) return a.family;
    }
    return face;
}

std::mutex& FontLock() {
    static std::mutex lock;
    return lock;
}

// Takes no lock itself, as the caller already holds the non-recursive FontLock().
FontService& CurrentFontService() {
    if (gInstalled != nullptr) return *gInstalled;
    static std::unique_ptr<FontService> host = CreateHostFontService();
    return *host;
}

void SetFontService(FontService* service) {
    // Deadlocks if the caller already holds FontLock().
    std::lock_guard<std::mutex> lock(FontLock());
    gInstalled = service;
    // Counts even when the same pointer is installed again.
    ++gGeneration;
}

uint64_t FontServiceGeneration() { return gGeneration; }

}  // namespace platform
