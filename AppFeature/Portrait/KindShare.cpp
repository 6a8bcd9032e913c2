/*
 * Turns byte totals per file kind into whole-percent shares for the portrait's list and words each
 * kind's change since an earlier scan. shares() gives a kind with bytes its floor, hands out the
 * left-over points by remainder, then attaches the result of changeOf() and sorts. The text
 * functions work from the stored percent alone, so the short mark and the spoken sentence switch
 * from percent to multiples at the same point.
 */
#include "AppFeature/Portrait/KindShare.hpp"

#include <algorithm>
#include <cmath>

namespace ormivale {

namespace {

// A kind missing from the map counts as 0 bytes, so changeOf() treats missing and empty alike.
int64_t bytesOf(const std::map<FileKind, int64_t>& totals, FileKind kind) {
    const auto found = totals.find(kind);
    return found == totals.end() ? 0 : found->second;
}

// Going from 200 to 250 bytes gives grew(25). From 1000 to 1004 the 0.4 percent rounds to 0 and
// yields no change, which the list marks as "same".
std::optional<KindShare::Change> changeOf(int64_t before, int64_t now) {
    if (before <= 0) return now > 0 ? std::optional(KindShare::Change::added()) : std::nullopt;
    // std::round rounds halves away from zero.
    const double exact = (static_cast<double>(now) - static_cast<double>(before)) / static_cast<double>(before) * 100.0;
    const double rounded = std::round(exact);
    // The cap keeps a huge growth, such as 1 byte to a gigabyte, within int range before the cast.
    if (rounded > 0) return KindShare::Change::grew(static_cast<int>(std::min(rounded, 2e9)));
    if (rounded < 0) return KindShare::Change::shrank(static_cast<int>(-rounded));
    return std::nullopt;
}

// How many times its earlier size a kind that grew by `percent` now is.
int64_t growthFactor(int percent) { return static_cast<int64_t>(std::round(percent / 100.0 + 1.0)); }

} // namespace

std::vector<KindShare> KindShare::shares(const std::map<FileKind, int64_t>& totals,
                                         const std::optional<std::map<FileKind, int64_t>>& earlier) {
    // Summed in 128 bits: a damaged saved scan may carry totals whose sum overflows.
    __int128 sum = 0;
    for (const auto& entry : totals) sum += entry.second;
    if (sum <= 0) return {};
    const double total = static_cast<double>(sum);

    struct Candidate {
        FileKind kind;
        int percent;
        double remainder;
    };
    std::vector<Candidate> candidates;
    for (const FileKind kind : allFileKinds) {
        const int64_t bytes = bytesOf(totals, kind);
        // A kind that had bytes earlier but has none now is left out here, so no share reports it
        // as gone.
        if (bytes <= 0) continue;
        const double exact = static_cast<double>(bytes) / total * 100.0;
        const double floor = std::floor(exact);
        candidates.push_back({kind, static_cast<int>(floor), exact - floor});
    }

    int floors = 0;
    for (const Candidate& candidate : candidates) floors += candidate.percent;
    // Rounding in the divisions can leave the floors a point off either way; the left-over
    // points stay between 0 and the number of candidates so the sum is exactly 100.
    const int leftOver = std::clamp(100 - floors, 0, static_cast<int>(candidates.size()));
    // Ranks indices so that the candidates stay in the order of allFileKinds. Three equal kinds
    // get floors of 33 and leave one point; the stable sort gives it to the first, making 34, 33
    // and 33.
    std::vector<size_t> ranking(candidates.size());
    for (size_t i = 0; i < ranking.size(); ++i) ranking[i] = i;
    std::stable_sort(ranking.begin(), ranking.end(),
                     [&](size_t a, size_t b) { return candidates[a].remainder > candidates[b].remainder; });
    for (int i = 0; i < leftOver; ++i) ++candidates[ranking[static_cast<size_t>(i)]].percent;

    std::vector<KindShare> result;
    for (const Candidate& candidate : candidates) {
        // Dropping the zeros only now leaves the sum unchanged, since they hold no points.
        if (candidate.percent <= 0) continue;
        KindShare share{candidate.kind, candidate.percent, std::nullopt};
        if (earlier) share.change = changeOf(bytesOf(*earlier, candidate.kind), bytesOf(totals, candidate.kind));
        result.push_back(share);
    }
    std::stable_sort(result.begin(), result.end(), [](const KindShare& a, const KindShare& b) { return a.percent > b.percent; });
    return result;
}

std::optional<std::string> KindShare::Change::amount(const TextLocale& locale) const {
    switch (kind) {
    case Case::grew:
        // Growth of 1000 percent means 11 times the earlier size, so multiples begin at 11.
        if (percent >= 1000) return locale.integer(growthFactor(percent)) + "\u00D7";
        return std::to_string(percent) + "%";
    case Case::shrank: return std::to_string(percent) + "%";
    case Case::added: return std::nullopt;
    }
    return std::nullopt;
}

std::string KindShare::Change::words(const TextLocale& locale) const {
    switch (kind) {
    case Case::grew: return "grew " + amount(locale).value_or("");
    case Case::shrank: return "shrank " + amount(locale).value_or("");
    case Case::added: return "new";
    }
    return {};
}

std::string KindShare::Change::spokenWords(const TextLocale& locale) const {
    switch (kind) {
    case Case::grew:
        if (percent >= 1000) return "grew to " + locale.integer(growthFactor(percent)) + " times its size since the last scan";
        return "grew " + std::to_string(percent) + " percent since the last scan";
    case Case::shrank: return "shrank " + std::to_string(percent) + " percent since the last scan";
    case Case::added: return "new since the last scan";
    }
    return {};
}

} // namespace ormivale
