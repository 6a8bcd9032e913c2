#pragma once

#include <string>

namespace ormivale {

class URL;

// Why an item opened from outside the window (on the command line, by the desktop or by a later
// start) is neither scanned nor opened: the window's alert names it and says why, instead of
// showing nothing.
struct ItemRefusal {
    enum class Reason {
        missing,      // nothing is there (or a folder on its way is a file)
        notAFolder,   // a file that is not a saved scan
        noPermission, // a folder on its way may not be entered
        unreadable,   // the system could not look it up; `systemMessage` says why
        notLocal,     // a URL of another place than this computer's files
    };
    Reason reason = Reason::missing;
    // The item as the alert names it: a path's last component, a URL of elsewhere whole.
    std::string name;
    std::string systemMessage;

    static ItemRefusal of(const URL& item, Reason reason, std::string systemMessage = {});
    static ItemRefusal ofElsewhere(std::string url) { return {Reason::notLocal, std::move(url), {}}; }

    std::string description() const;
    bool operator==(const ItemRefusal&) const = default;
};

// Why the item on disk (links followed) is not a folder to scan.
ItemRefusal refusalOnDisk(const URL& item);

} // namespace ormivale
