#pragma once

#include <string>
#include <string_view>

namespace ormivale {

// Whether a text contains a needle the way people expect a search field to work: letter case,
// accents and compatibility forms are ignored ("cafe" is found in "CAFÉ.txt", in composed and
// decomposed spelling alike). The needle is prepared once; texts are UTF-8, invalid sequences
// replaced. An empty needle is contained nowhere.
class LocalizedContainment {
public:
    explicit LocalizedContainment(std::string_view needle);

    bool isContained(std::string_view text) const;

    // The comparison key of a text: case-folded, compatibility-decomposed, combining marks removed,
    // as UTF-16.
    static std::u16string key(std::string_view text);

private:
    std::u16string needleKey_;
};

} // namespace ormivale
