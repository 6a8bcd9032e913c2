#include "OrmivaleCore/FileKinds/PackageKinds.hpp"

#include "OrmivaleCore/FileKinds/ExtensionKey.hpp"
#include "OrmivaleCore/FileKinds/KindLookup.hpp"

#include <mutex>
#include <string>
#include <unordered_map>

namespace ormivale {
namespace {

std::mutex cacheMutex;

// Lowered extensions and their package kinds; an entry holding no kind records that folders
// with that extension are plain folders.
std::unordered_map<std::string, std::optional<FileKind>>& cache() {
    static std::unordered_map<std::string, std::optional<FileKind>> instance;
    return instance;
}

} // namespace

std::optional<FileKind> PackageKinds::kindOfExtension(std::string_view extensionBytes) {
    if (const auto key = ExtensionKey::make(extensionBytes)) {
        // A short ASCII extension lowers byte by byte, so the package table itself answers, with
        // no lock: scans ask for every folder from many threads at once.
        static const auto byKey = [] {
            std::unordered_map<ExtensionKey, FileKind> table;
            for (const auto& [extension, kind] : packageKindsByExtension()) table.emplace(*ExtensionKey::make(extension), kind);
            return table;
        }();
        const auto found = byKey.find(*key);
        return found == byKey.end() ? std::nullopt : std::optional<FileKind>(found->second);
    }
    // Other text lowers by Unicode's rules, which may end in ASCII: each is resolved once, under
    // the lock.
    std::string lowered = lowercasedExtension(extensionBytes);
    const std::lock_guard lock(cacheMutex);
    std::unordered_map<std::string, std::optional<FileKind>>& byText = cache();
    if (const auto found = byText.find(lowered); found != byText.end()) return found->second;
    const std::optional<FileKind> kind = fileKindFromExtension(lowered, true);
    byText.emplace(std::move(lowered), kind);
    return kind;
}

std::optional<FileKind> PackageKinds::kindOfName(std::string_view nameBytes) {
    return kindOfExtension(nameExtension(nameBytes));
}

} // namespace ormivale
