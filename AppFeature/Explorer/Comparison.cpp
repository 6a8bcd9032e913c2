#include "AppFeature/Explorer/Comparison.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"

namespace ormivale {

std::string Comparison::olderScanTitle(const TextLocale& locale) const {
    if (const auto date = older.scanDate()) return locale.dateAndTime(*date);
    std::string name = url.lastPathComponent();
    const std::string extension = url.pathExtension();
    if (!extension.empty() && name.size() > extension.size() + 1) name.resize(name.size() - extension.size() - 1);
    return decodeUTF8Replacing(name);
}

bool Comparison::operator==(const Comparison& other) const {
    return url == other.url && older.hasSameItems(other.older) && changes == other.changes;
}

} // namespace ormivale
