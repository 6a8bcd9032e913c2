#include "OrmivaleCore/Home/HomeFolder.hpp"

#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"
#include "OrmivaleCore/Foundation/UTF8.hpp"
#include "OrmivaleCore/Home/UserFolders.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>

namespace ormivale {

namespace {

std::string decomposed(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    if (U_FAILURE(status)) return std::string(text);
    const auto unicode = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), int32_t(text.size())));
    const auto normalized = nfd->normalize(unicode, status);
    if (U_FAILURE(status)) return std::string(text);
    std::string result;
    normalized.toUTF8String(result);
    return result;
}

std::string canonicallyDecomposed(std::string_view text) {
    return isASCII(text) ? std::string(text) : decomposed(text);
}

} // namespace

HomeFolder::HomeFolder(std::string_view path) : path_(canonical(path)) {}

std::string HomeFolder::canonical(std::string_view path) {
    std::string text(path);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

std::string HomeFolder::abbreviating(std::string_view path) const {
    const std::string c = canonical(path);
    // Canonically equivalent texts have one decomposed form, and "/" neither decomposes nor
    // combines with its neighbours, so the decomposed path is the decomposed components between
    // the same slashes: the home folder, decomposed, can only be a prefix of the decomposed path
    // that ends where it ends or at a slash. Each text is decomposed once, whatever its depth.
    const std::string decomposedPath = canonicallyDecomposed(c);
    const std::string decomposedHome = canonicallyDecomposed(path_);
    const size_t homeEnd = decomposedHome.size();
    if (decomposedPath.size() < homeEnd || decomposedPath.compare(0, homeEnd, decomposedHome) != 0) {
        return std::string(path);
    }
    if (homeEnd < decomposedPath.size() && decomposedPath[homeEnd] != '/') return std::string(path);
    // The same slash in the path as written.
    size_t end = c.size();
    if (homeEnd < decomposedPath.size()) {
        auto slashes = std::count(decomposedPath.begin(), decomposedPath.begin() + static_cast<ptrdiff_t>(homeEnd), '/');
        for (end = 0; end < c.size(); ++end) {
            if (c[end] == '/' && slashes-- == 0) break;
        }
    }
    std::string abbreviated(1, '~');
    abbreviated.append(c, end, std::string::npos);
    return abbreviated;
}

const HomeFolder& HomeFolder::current() {
    static const HomeFolder home(UserFolders::live().home);
    return home;
}

HomeFolder HomeFolder::testValue() {
    reportRuntimeIssue("A test read the home folder without overriding HomeFolder.");
    return current();
}

} // namespace ormivale
