#include "OrmivaleCore/Scanning/FolderTreeReading.hpp"

#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/FileTree/FileTreeBuilder.hpp"
#include "OrmivaleCore/Foundation/SystemMemory.hpp"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <numeric>
#include <thread>
#include <unordered_map>

#include <tbb/task_group.h>

namespace ormivale {
namespace {

using Totals = FileTreeBuilder::Totals;

// Names the system shows at the top of "/" that lead back into the same volume.
const std::set<std::string>& volumeAliases() {
    static const std::set<std::string> names{".nofollow", ".resolve"};
    return names;
}

// A subfolder that a task will list.
struct SubfolderRead {
    size_t index = 0; // in the parent's listing
    uint32_t id = 0;
    std::string relative; // below the scanned folder, ending in "/"
    std::optional<int> trie;
    std::optional<FileNode> old;
};

// One listed folder while its subfolders are read. Subfolder reads finish in any order: each
// writes its own entry of `sizes`, and the read that brings `remaining` to zero finishes the
// folder and hands its totals upward, so no task ever waits for another and nothing recurses
// on the depth of the tree.
struct Folder {
    Folder* parent = nullptr;
    size_t readInParent = 0;
    uint32_t id = 0;
    uint32_t firstChild = 0;
    // The scanned folder's entry this folder lies in; none for the scanned folder itself.
    std::optional<size_t> topLevelIndex;
    std::vector<int64_t> sizes;
    std::atomic<uint32_t> unreadableFolderCount{0};
    std::atomic<uint32_t> itemCount{0};
    std::vector<SubfolderRead> reads;
    std::atomic<size_t> nextRead{0};
    std::atomic<size_t> remaining{0};
};

struct Scan {
    Scan(FileTreeBuilder& builder, const FolderSource& source, const ProtectedLocations& locations,
         ScanProgressReporter& progress, std::string displayRoot, std::string sourceRoot, std::stop_token stop)
        : builder(builder), source(source), locations(locations), progress(progress),
          displayRoot(std::move(displayRoot)), sourceRoot(std::move(sourceRoot)), stop(std::move(stop)),
          maxTasks(maxSubfolderTasks()) {}

    FileTreeBuilder& builder;
    const FolderSource& source;
    const ProtectedLocations& locations;
    ScanProgressReporter& progress;
    std::optional<std::set<std::string>> relisted; // present when an older tree is reused
    std::string displayRoot;                        // the scanned folder's path as given, with "/"
    std::string sourceRoot;                         // the path the source reads it under, with "/"
    std::stop_token stop;
    size_t maxTasks = 1;
    tbb::task_group group;
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    std::optional<ScanError> error;
    Totals rootTotals;

    bool stopping() const { return failed.load(std::memory_order_relaxed) || stop.stop_requested(); }
    void fail(ScanError scanError) {
        {
            const std::lock_guard lock(errorMutex);
            if (!error) error = std::move(scanError);
        }
        failed.store(true);
    }
};

void readSubfolder(Scan& scan, Folder* parent, size_t read);

// Every task start and end goes through this counter, before a task reads what it was given:
// the pool's own hand-offs happen inside a library that thread checkers cannot see.
std::atomic<uint64_t> taskHandoffs{0};

void start(Scan& scan, Folder* parent, size_t read) {
    taskHandoffs.fetch_add(1, std::memory_order_release);
    scan.group.run([&scan, parent, read] {
        taskHandoffs.fetch_add(1, std::memory_order_acq_rel);
        readSubfolder(scan, parent, read);
        taskHandoffs.fetch_add(1, std::memory_order_release);
    });
}

// Folds one finished subfolder into its parent and starts the parent's next subfolder; true
// when it was the parent's last. Once the scan is stopping, the subfolders not started yet are
// counted as finished without being read.
bool fold(Scan& scan, Folder* parent, size_t read, const Totals& totals) {
    const size_t index = parent->reads[read].index;
    parent->sizes[index] = totals.size;
    parent->unreadableFolderCount.fetch_add(totals.unreadableFolderCount, std::memory_order_relaxed);
    parent->itemCount.fetch_add(totals.itemCount, std::memory_order_relaxed);
    if (!parent->parent) scan.progress.topLevelItemFinished(index);
    size_t finished = 1;
    if (scan.stopping()) {
        const size_t claimed = parent->nextRead.exchange(parent->reads.size());
        if (claimed < parent->reads.size()) finished += parent->reads.size() - claimed;
    } else {
        const size_t next = parent->nextRead.fetch_add(1);
        if (next < parent->reads.size()) start(scan, parent, next);
    }
    return parent->remaining.fetch_sub(finished, std::memory_order_acq_rel) == finished;
}

Totals finishFolder(Scan& scan, Folder& folder) {
    const size_t count = folder.sizes.size();
    std::vector<uint32_t> order(count);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return folder.sizes[a] != folder.sizes[b] ? folder.sizes[a] > folder.sizes[b] : a < b;
    });
    for (uint32_t& position : order) position += folder.firstChild;
    const Totals totals{std::accumulate(folder.sizes.begin(), folder.sizes.end(), int64_t{0}),
                        folder.unreadableFolderCount.load(std::memory_order_relaxed),
                        folder.itemCount.load(std::memory_order_relaxed)};
    if (!scan.stopping()) scan.builder.withRecords([&](FileRecords& records) { records.finish(folder.id, totals, order); });
    return totals;
}

// Finishes a folder whose subfolders are all read, then every ancestor it was the last for.
void finishUpward(Scan& scan, Folder* folder) {
    while (true) {
        const Totals totals = finishFolder(scan, *folder);
        Folder* parent = folder->parent;
        if (!parent) {
            scan.rootTotals = totals;
            return;
        }
        const size_t read = folder->readInParent;
        delete folder;
        if (!fold(scan, parent, read, totals)) return;
        folder = parent;
    }
}

// Grows a column by half its size instead of doubling it: a large scan's columns then hold at
// most a third of spare room, which bounds the scan's peak memory.
template <typename Column>
void makeRoom(Column& column, size_t added) {
    const size_t needed = column.size() + added;
    if (needed > column.capacity()) column.reserve(std::max(needed, column.capacity() + column.capacity() / 2));
}

void makeRoom(FileRecords& records, const FolderListing& listing) {
    const size_t added = listing.items.size();
    makeRoom(records.nameBytes, listing.nameBytes.size());
    makeRoom(records.nameEnds, added);
    makeRoom(records.sizes, added);
    makeRoom(records.parents, added);
    makeRoom(records.order, added);
    makeRoom(records.kinds, added);
    makeRoom(records.folderRows, added);
    makeRoom(records.creationTimes, added);
    makeRoom(records.modificationTimes, added);
}

enum class SetUp { failed, reading, nothingToRead };

bool isSameFolder(const FileNode& old, const FolderListing::Item& item) {
    const FileRecords& records = old.tree()->records();
    return records.kinds[old.id()] == FileRecordKind::folder && item.creationTime != 0 &&
           records.creationTimes[old.id()] == item.creationTime;
}

// Appends a listed folder's entries, marks protected subfolders, takes over unchanged ones and
// starts reading the others. After `reading` the folder may already be finished and gone.
SetUp setUp(Scan& scan, Folder* folder, const FolderListing& listing, std::optional<int> trie,
            const std::optional<FileNode>& old, const std::string& relative) {
    const auto first = scan.builder.withRecords([&](FileRecords& records) {
        makeRoom(records, listing);
        return records.appendChildren(listing, folder->id);
    });
    if (!first) {
        scan.fail(ScanError::tooManyNames(scan.builder.rootURL()));
        return SetUp::failed;
    }
    folder->firstChild = *first;
    folder->sizes.resize(listing.items.size());
    for (size_t i = 0; i < listing.items.size(); ++i) folder->sizes[i] = listing.items[i].allocatedSize;
    folder->itemCount.store(static_cast<uint32_t>(listing.items.size()), std::memory_order_relaxed);

    std::unordered_map<std::string_view, FileNode> oldFolders;
    if (old) {
        const FileRecords& records = old->tree()->records();
        for (const uint32_t child : records.children(old->id())) {
            if (records.kinds[child] == FileRecordKind::file) continue;
            oldFolders.try_emplace(records.nameBytesOf(child), FileNode(old->tree(), child));
        }
    }
    const bool checksProtection = trie.has_value() || !scan.locations.nameSuffixes.empty();
    const bool isScannedFolder = folder->parent == nullptr;
    uint32_t unreadable = 0;
    uint32_t keptItems = 0;

    for (size_t index = 0; index < listing.items.size(); ++index) {
        const FolderListing::Item& item = listing.items[index];
        if (item.kind != FileRecordKind::folder) continue;
        const uint32_t id = *first + static_cast<uint32_t>(index);
        const std::string_view name = listing.nameBytesOf(index);
        std::optional<int> childTrie;
        if (checksProtection) {
            const auto step = scan.locations.descend(trie, listing.name(index));
            if (step.isProtected) {
                scan.builder.withRecords([&](FileRecords& records) { records.kinds[id] = FileRecordKind::protectedFolder; });
                scan.builder.withRecords([&](FileRecords& records) { records.finish(id); });
                folder->sizes[index] = 0;
                ++unreadable;
                if (isScannedFolder) scan.progress.topLevelItemFinished(index);
                continue;
            }
            childTrie = step.node;
        }
        std::string childRelative;
        childRelative.reserve(relative.size() + name.size() + 1);
        childRelative.append(relative).append(name).push_back('/');

        std::optional<FileNode> childOld;
        if (scan.relisted) {
            const auto found = oldFolders.find(name);
            if (found != oldFolders.end()) {
                const FileNode& older = found->second;
                const FileRecords& records = older.tree()->records();
                if (!isSameFolder(older, item)) {
                    // A folder made again under the same name is read afresh.
                } else if (scan.relisted->count(standardizePath(scan.displayRoot + childRelative)) != 0 ||
                           records.modificationTimes[older.id()] != item.modificationTime) {
                    childOld = older;
                } else if (scan.source.canList(scan.sourceRoot + childRelative)) {
                    const Totals totals = scan.builder.keep(older, id);
                    folder->sizes[index] = totals.size;
                    unreadable += totals.unreadableFolderCount;
                    keptItems += totals.itemCount;
                    if (isScannedFolder) scan.progress.topLevelItemFinished(index);
                    continue;
                }
            }
        }
        folder->reads.push_back(SubfolderRead{index, id, std::move(childRelative), childTrie, std::move(childOld)});
    }
    folder->unreadableFolderCount.fetch_add(unreadable, std::memory_order_relaxed);
    folder->itemCount.fetch_add(keptItems, std::memory_order_relaxed);

    const size_t reads = folder->reads.size();
    if (reads == 0) return SetUp::nothingToRead;
    const size_t started = std::min(reads, scan.maxTasks);
    folder->remaining.store(reads, std::memory_order_relaxed);
    folder->nextRead.store(started, std::memory_order_relaxed);
    for (size_t read = 0; read < started; ++read) start(scan, folder, read);
    return SetUp::reading;
}

void readSubfolder(Scan& scan, Folder* parent, size_t read) {
    const SubfolderRead& subfolder = parent->reads[read];
    if (scan.stopping()) {
        if (fold(scan, parent, read, Totals{})) finishUpward(scan, parent);
        return;
    }
    const auto listing = scan.source.list(scan.sourceRoot + subfolder.relative);
    if (!listing) {
        const uint32_t id = subfolder.id;
        scan.builder.withRecords([&](FileRecords& records) { records.kinds[id] = FileRecordKind::unreadableFolder; });
        scan.builder.withRecords([&](FileRecords& records) { records.finish(id); });
        if (fold(scan, parent, read, Totals{0, 1, 0})) finishUpward(scan, parent);
        return;
    }
    const std::optional<size_t> topLevelIndex = parent->parent ? parent->topLevelIndex : subfolder.index;
    scan.progress.folderListed(scan.displayRoot + subfolder.relative, *listing, topLevelIndex);

    auto* folder = new Folder;
    folder->parent = parent;
    folder->readInParent = read;
    folder->id = subfolder.id;
    folder->topLevelIndex = topLevelIndex;
    switch (setUp(scan, folder, *listing, subfolder.trie, subfolder.old, subfolder.relative)) {
    case SetUp::failed:
        delete folder;
        if (fold(scan, parent, read, Totals{})) finishUpward(scan, parent);
        return;
    case SetUp::nothingToRead:
        finishUpward(scan, folder);
        return;
    case SetUp::reading:
        return;
    }
}

// While full reads run, large blocks go back to the system as soon as they are freed: the
// allocator would otherwise raise its mmap threshold as the growing columns free their outgrown
// buffers and keep them all in the heap until the read ends. Between reads the threshold stays
// high, so tree edits reuse the heap instead of faulting in fresh pages for every copy.
class FullReadMemory {
public:
    FullReadMemory() {
        if (running.fetch_add(1) == 0) setMemoryMapThreshold(1 << 20);
    }
    ~FullReadMemory() {
        if (running.fetch_sub(1) == 1) setMemoryMapThreshold(32 << 20);
    }
    FullReadMemory(const FullReadMemory&) = delete;
    FullReadMemory& operator=(const FullReadMemory&) = delete;

private:
    static inline std::atomic<int> running{0};
};

std::string withSlash(std::string path) {
    if (path.empty() || path.back() != '/') path.push_back('/');
    return path;
}

} // namespace

size_t maxSubfolderTasks() {
    static const size_t count = std::max(1u, std::thread::hardware_concurrency());
    return count;
}

std::set<std::string> relistedFolders(const std::vector<URL>& changed, const URL& scannedFolder) {
    const std::string prefix = withSlash(scannedFolder.standardized().path());
    std::set<std::string> relisted;
    for (const URL& url : changed) {
        std::string path = url.standardized().path();
        while (path.size() >= prefix.size() && path.compare(0, prefix.size(), prefix) == 0) {
            if (!relisted.insert(path).second) break;
            path = URL::fileURL(path, true).deletingLastPathComponent().standardized().path();
        }
    }
    return relisted;
}

Expected<RescannedFolder, ScanFailure> rescanFolder(const URL& folder, const FolderSource& source,
                                                    const ProtectedLocations& skipping,
                                                    ScanProgressReporter& progress,
                                                    const std::optional<FileNode>& reusing,
                                                    const std::vector<URL>& changed, std::stop_token stop) {
    if (stop.stop_requested()) return Unexpected(ScanFailure::cancelled());
    const std::optional<FullReadMemory> memory = reusing ? std::nullopt : std::optional<FullReadMemory>(std::in_place);
    const std::string displayPath = folder.path();
    const std::string sourcePath = source.readingPath ? source.readingPath(displayPath) : displayPath;
    // Taken before anything is listed: changes made while the tree is read lie after it.
    std::optional<ChangeHistoryMark> mark;
    if (!reusing) mark = source.changeHistoryMark(sourcePath);

    auto listed = source.list(sourcePath);
    if (!listed) return Unexpected(ScanFailure::failed(ScanError::fromUnderlying(folder, listed.error())));
    FolderListing listing = std::move(listed.value());
    if (displayPath == "/") listing = listing.removing(volumeAliases());
    progress.rootRead(folder, listing);

    const ItemTimes times = source.times(sourcePath);
    FileTreeBuilder builder(folder.withDirectoryFlag(true), times.creation, times.modification, mark);
    Scan scan(builder, source, skipping, progress, withSlash(displayPath), withSlash(sourcePath), stop);
    if (reusing) scan.relisted = relistedFolders(changed, folder);

    auto root = std::make_unique<Folder>();
    switch (setUp(scan, root.get(), listing, skipping.position(folder), reusing, std::string())) {
    case SetUp::failed:
        break;
    case SetUp::nothingToRead:
        finishUpward(scan, root.get());
        break;
    case SetUp::reading:
        scan.group.wait();
        taskHandoffs.fetch_add(1, std::memory_order_acquire);
        break;
    }
    if (scan.failed.load()) {
        const std::lock_guard lock(scan.errorMutex);
        return Unexpected(ScanFailure::failed(*scan.error));
    }
    if (stop.stop_requested()) return Unexpected(ScanFailure::cancelled());

    FileNode scanned = builder.build();
    // A full read frees many transient buffers at once: hand them back to the system.
    if (!reusing) returnFreedMemoryToSystem();
    return RescannedFolder(std::move(scanned), builder.keptFolders());
}

} // namespace ormivale
