/*
 * Puts a space-back measurement into English sentences, with the sizes formatted for the given
 * locale. trashSummary opens with the text from freedDescription and stops there when nearly the
 * whole map size comes back. Otherwise it names the map size too and lists the reasons whose
 * amounts are above zero.
 */
#include "AppFeature/DiskSpace/SpaceBackTexts.hpp"

#include "OrmivaleCore/Text/FileSizeFormatStyle.hpp"

#include <cstdint>
#include <vector>

namespace ormivale {

std::string freedDescription(const SpaceBack& spaceBack, const TextLocale& locale) {
    const std::string freed = FileSizeFormatStyle{false, locale.locale}.format(spaceBack.freedSize);
    return spaceBack.isPartial() ? "at least " + freed : freed;
}

std::string trashSummary(const SpaceBack& spaceBack, int64_t size, const TextLocale& locale) {
    const FileSizeFormatStyle sizeStyle{false, locale.locale};
    // A damaged measurement must not overflow the subtraction: it saturates instead.
    int64_t difference = 0;
    // Overflow needs operands of opposite sign, so the sign of freedSize alone tells which limit
    // to take: a size of 5 and a freedSize of INT64_MIN give INT64_MAX.
    if (__builtin_sub_overflow(size, spaceBack.freedSize, &difference))
        difference = spaceBack.freedSize > 0 ? INT64_MIN : INT64_MAX;
    const std::string opening = "Emptying the Trash afterward gives back " + freedDescription(spaceBack, locale);
    // Both bounds must be passed. For a size of 1,000,000,000 the gap must exceed 10,000,000, so
    // 5,000,000 less still ends here, as does a negative gap.
    if (!(difference > 999'999 && difference > size / 100)) return opening + ".";

    std::string text = opening + ", not " + sizeStyle.format(size) + ".";
    std::vector<std::string> reasons;
    if (spaceBack.countedAgainSize > 0) reasons.emplace_back("copies the map counts more than once");
    if (spaceBack.sharedWithClonesSize > 0) reasons.emplace_back("data shared with other files or a snapshot");
    if (spaceBack.keptBySnapshotsSize > 0) reasons.emplace_back("data a snapshot keeps");
    if (spaceBack.keptByHardLinksSize > 0) reasons.emplace_back("files with hard links elsewhere");
    if (!reasons.empty()) text += " The rest is " + locale.orList(reasons) + ".";
    if (spaceBack.sharedInsideSize > 0)
        text += " Up to " + sizeStyle.format(spaceBack.sharedInsideSize) +
                " more comes back unless a backup snapshot also keeps it.";
    return text;
}

} // namespace ormivale
