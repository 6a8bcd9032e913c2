#include "AppFeature/Explorer/Comparison.hpp"

#include "OrmivaleCore/Text/DisplayName.hpp"

namespace ormivale {

std::string Comparison::olderScanTitle(const TextLocale& locale) const {
    if (const auto date = older.scanDate()) return locale.dateAndTime(*date);
    std::string name = url.lastPathComponent();
    const std::string extension = url.pathExtension();
    if (!extension.empty() && name.size() > extension.size() + 1) name.resize(name.size() - extension.size() - 1);
    // A file name is outside text: the title reaches legends, lists and the status bar.
    return displayName(name);
}

bool Comparison::operator==(const Comparison& other) const {
    return url == other.url && older.hasSameItems(other.older) && changes == other.changes;
}

} // namespace ormivale
