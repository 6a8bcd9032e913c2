#include "OrmivaleCore/Home/HomeFolder.hpp"

#include "OrmivaleCore/Foundation/RuntimeIssue.hpp"

#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace ormivale {

namespace {

bool isASCII(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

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

// Whether `text` and `other` are the same characters, canonically equivalent forms included.
bool isEquivalent(std::string_view text, std::string_view other) {
    if (text == other) return true;
    if (isASCII(text) && isASCII(other)) return false;
    return decomposed(text) == decomposed(other);
}

std::optional<std::string> passwordDatabaseHome() {
    std::vector<char> buffer(16384);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return std::nullopt;
    if (!found->pw_dir || found->pw_dir[0] == '\0') return std::nullopt;
    return std::string(found->pw_dir);
}

} // namespace

HomeFolder::HomeFolder(std::string_view path) : path_(canonical(path)) {}

std::string HomeFolder::canonical(std::string_view path) {
    std::string text(path);
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    for (const std::string_view root : {"/tmp", "/var", "/etc"}) {
        const std::string prefixed = "/private" + std::string(root);
        if (text == prefixed || text.starts_with(prefixed + "/")) {
            text.erase(0, 8);
            break;
        }
    }
    return text;
}

std::string HomeFolder::abbreviating(std::string_view path) const {
    const std::string c = canonical(path);
    // The home folder's end in `c` can only be where `c` ends or at one of its slashes.
    for (size_t end = 0; end <= c.size(); ++end) {
        if (end < c.size() && c[end] != '/') continue;
        if (isEquivalent(std::string_view(c).substr(0, end), path_)) {
            std::string abbreviated(1, '~');
            abbreviated.append(c, end, std::string::npos);
            return abbreviated;
        }
    }
    return std::string(path);
}

HomeFolder HomeFolder::deciding(const char* fixedHome, const std::optional<std::string>& passwordHome,
                                const char* home) {
    if (fixedHome) return HomeFolder(fixedHome);
    if (passwordHome) return HomeFolder(*passwordHome);
    if (home && home[0] != '\0') return HomeFolder(home);
    return HomeFolder("/");
}

const HomeFolder& HomeFolder::current() {
    static const HomeFolder home =
        deciding(std::getenv("CFFIXED_USER_HOME"), passwordDatabaseHome(), std::getenv("HOME"));
    return home;
}

HomeFolder HomeFolder::testValue() {
    reportRuntimeIssue("A test read the home folder without overriding HomeFolder.");
    return current();
}

} // namespace ormivale
