#pragma once

#include <span>
#include <string_view>

namespace ormivale {

// One entry of the "Common questions" page: the question as plain text, the answer as inline
// Markdown like the paragraphs (shortcut names in braces included).
struct HelpQuestion {
    std::string_view question;
    std::string_view answer;

    static std::span<const HelpQuestion> all();
};

} // namespace ormivale
