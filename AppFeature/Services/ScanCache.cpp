#include "AppFeature/Services/ScanCache.hpp"

#include "Architecture/Dependencies/Unimplemented.hpp"

#include <QCryptographicHash>

#include <cstdlib>

namespace ormivale {

URL ScanCache::defaultFolder(const char* xdgCacheHome, const std::string& home) {
    const std::string base = xdgCacheHome && xdgCacheHome[0] == '/' ? std::string(xdgCacheHome) : home + "/.cache";
    return URL::fileURL(base, true).appendingPath("ormivale/Scans", true);
}

URL ScanCache::defaultFolder() {
    const char* home = std::getenv("HOME");
    return defaultFolder(std::getenv("XDG_CACHE_HOME"), home && home[0] == '/' ? std::string(home) : std::string("/"));
}

URL ScanCache::file(const URL& folder, const URL& cacheFolder) {
    const URL standardized = folder.standardized();
    std::string path = standardized.path();
    if (standardized.hasDirectoryPath() && path != "/") path += '/';
    const QByteArray digest =
        QCryptographicHash::hash(QByteArrayView(path.data(), qsizetype(path.size())), QCryptographicHash::Sha256);
    const QByteArray name = digest.left(16).toHex();
    return cacheFolder.appendingPathComponent(name.toStdString() + "." + std::string(SavedScan::fileExtension), false);
}

std::vector<URL> ScanCache::entriesToPrune(const std::vector<Entry>&) { return {}; }

void ScanCache::prune(const URL&) {}

ScanCache ScanCache::inFolder(const URL&) { return testValue(); }

ScanCache ScanCache::liveValue() { return inFolder(defaultFolder()); }

ScanCache ScanCache::testValue() {
    return ScanCache{
        unimplementedFunction<std::optional<SavedScan>(const URL&)>("ScanCache", "load"),
        unimplementedFunction<void(const SavedScan&)>("ScanCache", "save"),
        unimplementedFunction<Expected<Done, ServiceError>()>(
            "ScanCache", "clear", Expected<Done, ServiceError>(Unexpected{ServiceError::unimplemented("ScanCache", "clear")})),
    };
}

} // namespace ormivale
