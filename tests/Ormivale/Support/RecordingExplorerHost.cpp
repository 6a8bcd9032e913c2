/*
 * Gives GoogleTest a readable text for a ShellAction, such as "urlsDropped" followed by each URL
 * after a space, so a failed comparison shows what was sent.
 */
#include "Ormivale/Support/RecordingExplorerHost.hpp"

#include <ostream>

namespace ormivale {

void PrintTo(const ShellAction& action, std::ostream* stream) {
    const auto paths = [stream](const std::vector<URL>& urls) {
        for (const URL& url : urls) *stream << " " << url.absoluteString();
    };
    // The alternatives exclude one another, so at most one of these branches writes; the order of
    // the checks does not matter.
    if (std::holds_alternative<ShellAction::AppLaunched>(action.value)) *stream << "appLaunched";
    if (const auto* chosen = std::get_if<ShellAction::FolderChosen>(&action.value)) {
        *stream << "folderChosen " << chosen->folder.absoluteString();
    }
    if (const auto* file = std::get_if<ShellAction::SavedScanFileChosen>(&action.value)) {
        *stream << "savedScanFileChosen " << file->file.absoluteString();
    }
    if (const auto* dropped = std::get_if<ShellAction::URLsDropped>(&action.value)) {
        *stream << "urlsDropped";
        paths(dropped->urls);
    }
    if (const auto* refused = std::get_if<ShellAction::ItemRefused>(&action.value)) {
        *stream << "itemRefused " << refused->refusal.description();
    }
}

} // namespace ormivale
