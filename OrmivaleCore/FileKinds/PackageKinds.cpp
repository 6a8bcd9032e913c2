#include "OrmivaleCore/FileKinds/PackageKinds.hpp"

#include "OrmivaleCore/FileKinds/ExtensionKey.hpp"
#include "OrmivaleCore/FileKinds/KindLookup.hpp"

#include <mutex>
#include <string>
#include <unordered_map>

namespace ormivale {
namespace {

struct Cache {
    // An entry holding no kind records that folders with that extension are plain folders.
    std::unordered_map<ExtensionKey, std::optional<FileKind>> byKey;
    std::unordered_map<std::string, std::optional<FileKind>> byText;
};

std::mutex cacheMutex;

Cache& cache() {
    static Cache instance;
    return instance;
}

} // namespace

std::optional<FileKind> PackageKinds::kindOfExtension(std::string_view extensionBytes) {
    const auto key = ExtensionKey::make(extensionBytes);
    // The computation runs under the lock too, so that each extension is resolved once.
    const std::lock_guard lock(cacheMutex);
    Cache& entries = cache();
    if (key) {
        if (const auto found = entries.byKey.find(*key); found != entries.byKey.end()) return found->second;
    }
    std::string lowered = lowercasedExtension(extensionBytes);
    if (!key) {
        if (const auto found = entries.byText.find(lowered); found != entries.byText.end()) return found->second;
    }
    const std::optional<FileKind> kind = fileKindFromExtension(lowered, true);
    if (key) {
        entries.byKey.emplace(*key, kind);
    } else {
        entries.byText.emplace(std::move(lowered), kind);
    }
    return kind;
}

std::optional<FileKind> PackageKinds::kindOfName(std::string_view nameBytes) {
    return kindOfExtension(nameExtension(nameBytes));
}

} // namespace ormivale
