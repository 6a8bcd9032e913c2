#pragma once

#include "AppFeature/Help/HelpTopic.hpp"
#include "Architecture/Shared/Shared.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ormivale {

// The Help window's topic and search text. They live in memory for the run, so closing and
// reopening the window shows the same page and search, and the Help menu sets them before it
// opens the window.
class HelpSharedValues {
public:
    explicit HelpSharedValues(const std::shared_ptr<SharedStorage>& memory)
        : topic_(memory, "helpTopic", std::string(rawValue(HelpTopic::gettingStarted))),
          search_(memory, "helpSearch", std::string()) {}

    // None when the user cleared the selection.
    std::optional<HelpTopic> topic() const { return helpTopicNamed(topic_.get()); }
    // A topic is kept by its raw value, "no topic" as the empty text, so that it does not fall
    // back to the first page.
    void setTopic(std::optional<HelpTopic> topic) { topic_.set(topic ? std::string(rawValue(*topic)) : std::string()); }

    std::string search() const { return search_.get(); }
    void setSearch(std::string search) { search_.set(std::move(search)); }

    Subscription observeTopic(std::function<void()> changed) const {
        return topic_.observe([changed = std::move(changed)](const std::string&) { changed(); });
    }
    Subscription observeSearch(std::function<void()> changed) const {
        return search_.observe([changed = std::move(changed)](const std::string&) { changed(); });
    }

private:
    Shared<std::string> topic_;
    Shared<std::string> search_;
};

} // namespace ormivale
