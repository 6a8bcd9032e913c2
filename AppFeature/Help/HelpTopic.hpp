#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace ormivale {

// The pages of Help, in the order every list of them shows.
enum class HelpTopic {
    gettingStarted,
    readingTheMap,
    selecting,
    focus,
    zoom,
    search,
    largestFiles,
    actions,
    stayingCurrent,
    disks,
    savedScans,
    assistants,
    missingFolders,
    questions,
    shortcuts,
};

inline constexpr std::array<HelpTopic, 15> allHelpTopics = {
    HelpTopic::gettingStarted, HelpTopic::readingTheMap,  HelpTopic::selecting, HelpTopic::focus,
    HelpTopic::zoom,           HelpTopic::search,         HelpTopic::largestFiles, HelpTopic::actions,
    HelpTopic::stayingCurrent, HelpTopic::disks,          HelpTopic::savedScans, HelpTopic::assistants,
    HelpTopic::missingFolders, HelpTopic::questions,      HelpTopic::shortcuts,
};

// The case name, which is also how a topic is kept in memory and named in the Help menu.
std::string_view rawValue(HelpTopic topic);
// Exactly the fifteen raw values, case-sensitive.
std::optional<HelpTopic> helpTopicNamed(std::string_view rawValue);

// UTF-8 texts.
std::string_view helpTopicTitle(HelpTopic topic);
// A freedesktop icon name for the sidebar.
std::string_view helpTopicIconName(HelpTopic topic);

// The paragraphs as stored: inline Markdown in which "{name}" stands for the keys of a shortcut
// (HelpShortcuts resolves them), so no page names a key the menus do not use. Empty for the
// questions and the shortcut table.
std::span<const std::string_view> helpTopicParagraphSources(HelpTopic topic);

// The topics offered: all of them, but the assistants page only when the assistant server
// is installed beside the application.
std::vector<HelpTopic> shownHelpTopics(bool hasAssistantServer);

} // namespace ormivale
