/*
 * Reads the changed places of a kept tree from disk again and returns a tree with the results put
 * in. A refresh first reads whole the subtrees the tree already knows, then lists the remaining
 * folders on top of that result. Both stages run the same pass: pick places, read them in
 * parallel, graft once. The readers never touch the tree; each fills its own slot, and the edit
 * happens after all of them have ended. A failure that ends a pass ends the refresh, with no
 * partly refreshed tree returned.
 */
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/Foundation/SystemMemory.hpp"
#include "OrmivaleCore/Scanning/FileScanner.hpp"
#include "OrmivaleCore/Scanning/FolderTreeReading.hpp"
#include "OrmivaleCore/Scanning/RefreshPlaces.hpp"
#include "OrmivaleCore/Scanning/RefreshTimes.hpp"

#include <atomic>
#include <mutex>
#include <variant>

#include <tbb/task_group.h>

namespace ormivale {
namespace {

using Clock = std::chrono::steady_clock;

// The result of reading one place again: an edit of the tree, or the URL of a folder that has
// become a file (its parent is listed again instead).
struct NowFile {
    URL url;
};
using RefreshOutcome = std::variant<FileNode::Graft, NowFile>;

// One folder to read again: its URL as picked, its position in the tree of the current pass, and
// the node that stands there now. An empty path means the root.
struct Place {
    URL folder;
    IndexPath path;
    FileNode old;
};

// A folder that still exists but cannot be read: an empty unreadable folder with missing dates.
FileNode unreadableFolder(const URL& url) {
    FileNode::Description description;
    description.name = url.lastPathComponent();
    description.url = url.withDirectoryFlag(true);
    description.isDirectory = true;
    description.isUnreadable = true;
    return FileNode(description);
}

// Reads one place and turns what happened into an edit. Unless the whole subtree is wanted, it
// tries a rescan limited to the changed folders, which can keep parts of the old node. Failures
// are values here, so the code after the reading decides which of them become edits and which end
// the pass.
Expected<RefreshOutcome, ScanFailure> refreshingPlace(const FileScanner& scanner, const Place& place,
                                                      const std::vector<URL>& changed, bool whole, std::stop_token stop) {
    const URL url = place.old.url();
    std::optional<Expected<FileNode::Graft, ScanFailure>> read;
    if (!whole) {
        auto rescanned = scanner.rescan(place.old, changed, stop);
        if (!rescanned) read = Unexpected(rescanned.error());
        else if (rescanned.value()) {
            read = FileNode::Graft::contents(place.old.id(), rescanned.value()->scan, std::move(rescanned.value()->kept));
        }
    }
    // Still empty when the whole place was asked for or the rescan succeeded without a result. A
    // rescan that failed has already set an error, so it is not followed by a full measurement.
    if (!read) {
        auto measured = scanner.measure(url, stop);
        if (!measured) read = Unexpected(measured.error());
        else read = FileNode::Graft::contents(place.old.id(), measured.value());
    }
    if (read->hasValue()) return RefreshOutcome(std::move(read->value()));
    const ScanFailure& failure = read->error();
    // A place below the root that can no longer be read is looked at once more; everything
    // else ends the refresh.
    if (failure.isCancellation() || failure.error->kind == ScanError::Case::tooManyNames || place.path.empty()) {
        return Unexpected(failure);
    }
    const auto isDirectory = scanner.isDirectory(url.path());
    // No answer means there is nothing to keep at this path, "false" that a file has taken the
    // folder's place, and "true" that the folder is there but could not be read.
    if (!isDirectory) return RefreshOutcome(FileNode::Graft::removal(place.old.id()));
    if (!*isDirectory) return RefreshOutcome(NowFile{url});
    return RefreshOutcome(FileNode::Graft::contents(place.old.id(), unreadableFolder(url)));
}

// One pass: finds the outermost places holding the folders, reads them in parallel and grafts
// the results in one edit; repeats one level higher for folders that became files.
Expected<FileNode, ScanFailure> refreshing(const FileScanner& scanner, FileNode node, std::vector<URL> folders,
                                           bool whole, std::stop_token stop) {
    // Each further pass works on parents of the places before it, so it moves towards the root.
    // The root itself never yields a NowFile, since its failures are returned as they are, and so
    // the loop ends.
    while (true) {
        RefreshTimes* times = RefreshTimes::current();
        const auto passStart = Clock::now();
        // Made anew in each pass, because grafting replaces the node that the positions and ids
        // refer to.
        FileNode::Lookup lookup(node);
        std::vector<Place> places;
        for (const URL& url : outermostFolders(node, folders)) {
            const auto entry = lookup.resolve(url);
            if (!entry) continue;
            // A fresh measurement of the root replaces the entire tree, so there is nothing left
            // to graft onto.
            if (entry->path.empty() && whole) return scanner.measure(node.url(), stop);
            places.push_back(Place{url, entry->path, entry->node});
        }
        std::vector<std::vector<URL>> changed(places.size());
        if (!whole) {
            std::vector<URL> placeURLs;
            for (const Place& place : places) placeURLs.push_back(place.folder);
            auto groups = groupingFolders(folders, placeURLs);
            for (size_t i = 0; i < places.size(); ++i) {
                // The groups are keyed by standardised path, so the lookup needs the same form.
                // The places have distinct paths, which lets each group be moved out.
                auto found = groups.find(places[i].folder.standardized().path());
                if (found != groups.end()) changed[i] = std::move(found->second);
            }
        }
        const auto picked = Clock::now();
        if (times) times->addPicking(picked - passStart);

        std::vector<std::optional<RefreshOutcome>> outcomes(places.size());
        std::stop_source readStop;
        // The readers watch a stop source of their own: it passes on the caller's request, and a
        // failing reader can also stop the others through it without cancelling anything of the
        // caller's.
        std::stop_callback forward(stop, [&readStop] { readStop.request_stop(); });
        std::mutex failureMutex;
        std::optional<ScanFailure> failure;
        std::atomic<size_t> nextPlace{0};
        // With 3 places and a limit of 8, 3 tasks start. With no places none starts, nothing is
        // grafted and the node comes back unchanged.
        const size_t readers = std::min(places.size(), maxSubfolderTasks());
        tbb::task_group group;
        for (size_t reader = 0; reader < readers; ++reader) {
            group.run([&] {
                // The shared counter gives each index to exactly one reader, so the slots need no
                // lock, and a slow place holds up only the reader that took it.
                for (size_t i = nextPlace.fetch_add(1); i < places.size(); i = nextPlace.fetch_add(1)) {
                    if (readStop.stop_requested()) return;
                    auto outcome = refreshingPlace(scanner, places[i], changed[i], whole, readStop.get_token());
                    if (!outcome) {
                        {
                            const std::lock_guard lock(failureMutex);
                            // Only the first failure is kept; those after it may be mere
                            // cancellations caused by the stop request below.
                            if (!failure) failure = outcome.error();
                        }
                        readStop.request_stop();
                        return;
                    }
                    outcomes[i] = std::move(outcome.value());
                }
            });
        }
        group.wait();
        if (failure) return Unexpected(*failure);
        // Readers that saw the request left their slots empty, so grafting now would pass off an
        // incomplete refresh as a complete one.
        if (stop.stop_requested()) return Unexpected(ScanFailure::cancelled());
        const auto read = Clock::now();
        if (times) times->addReading(read - picked);

        std::vector<FileNode::Graft> grafts;
        std::vector<URL> parents;
        for (auto& outcome : outcomes) {
            if (!outcome) continue;
            if (auto* graft = std::get_if<FileNode::Graft>(&*outcome)) grafts.push_back(std::move(*graft));
            else parents.push_back(std::get<NowFile>(*outcome).url.deletingLastPathComponent());
        }
        if (!grafts.empty()) node = node.grafting(grafts);
        if (times) times->addGrafting(Clock::now() - read);
        if (parents.empty()) return node;
        folders = std::move(parents);
        // The parents only need listing again to see the file: if "/a/b" became a file, "/a" is
        // rescanned with itself as the changed folder, not measured whole from the start.
        whole = false;
    }
}

} // namespace

Expected<FileNode, ScanFailure> FileScanner::refresh(const FileNode& node, const std::vector<URL>& folders,
                                                     const std::vector<URL>& subtrees, std::stop_token stop) const {
    // Runs on every way out. Being declared first, it is destroyed last, after the lists and the
    // lookup below have freed their memory.
    struct Trim {
        ~Trim() { returnFreedMemoryToSystem(); }
    } trim;
    std::vector<URL> listed = folders;
    std::vector<URL> whole;
    FileNode::Lookup lookup(node);
    for (const URL& subtree : subtrees) {
        const auto entry = lookup.resolve(subtree);
        // Only a place the tree holds as something other than a file can be replaced whole. A new
        // "/a/new" is not in the tree yet, so it joins the listed folders, and the pass climbs to
        // its nearest recorded folder, such as "/a".
        if (entry && entry->node.recordKind() != FileRecordKind::file) whole.push_back(subtree);
        else listed.push_back(subtree);
    }
    if (whole.empty()) return refreshing(*this, node, std::move(listed), false, stop);

    const std::vector<URL> outer = outermostFolders(node, whole);
    auto first = refreshing(*this, node, outer, true, stop);
    if (!first) return first;
    std::vector<URL> rest;
    for (const URL& folder : listed) {
        const std::string path = folder.standardized().path();
        bool inside = false;
        // The first stage has just read everything inside these places, so listing such a folder
        // again would be wasted work.
        for (const URL& place : outer) inside = inside || isPathInside(path, place.standardized().path());
        if (!inside) rest.push_back(folder);
    }
    return refreshing(*this, first.value(), std::move(rest), false, stop);
}

} // namespace ormivale
