#include "OrmivaleCore/Scanning/FolderTreeReading.hpp"

#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/FileTree/FileTreeInvariants.hpp"
#include "OrmivaleCore/Foundation/SystemMemory.hpp"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <numeric>
#include <thread>
#include <climits>
#include <sys/mman.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

#include <tbb/parallel_for.h>
#include <tbb/parallel_for_each.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_group.h>

namespace ormivale {
namespace {

using Totals = FileTreeTotals;
using Kind = FileRecordKind;

// Names the system shows at the top of "/" that lead back into the same volume.
const std::set<std::string>& volumeAliases() {
    static const std::set<std::string> names{".nofollow", ".resolve"};
    return names;
}

struct Block;

// A row while the tree is read: the block that holds it, its place there and the run (one
// folder's entries) it belongs to. Ids are given only once every run's size is known.
struct Row {
    Block* block = nullptr;
    uint32_t index = 0;
    uint32_t run = 0;
    bool operator==(const Row&) const = default;
};
constexpr Row noRow{nullptr, 0, 0};

// An array in pages of its own, mapped when made and unmapped when released: only the pages
// written are ever resident, and a released array goes back to the system at once instead of
// staying in the allocator's heap.
template <typename T>
class PageArray {
public:
    PageArray() = default;
    explicit PageArray(size_t count) : bytes_(std::max<size_t>(count * sizeof(T), 1)) {
        void* mapped = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<T*>(mapped);
    }
    PageArray(PageArray&& other) noexcept : data_(std::exchange(other.data_, nullptr)), bytes_(other.bytes_) {}
    PageArray& operator=(PageArray&& other) noexcept {
        release();
        data_ = std::exchange(other.data_, nullptr);
        bytes_ = other.bytes_;
        return *this;
    }
    ~PageArray() { release(); }
    void release() {
        if (data_) munmap(data_, bytes_);
        data_ = nullptr;
    }
    // Gives the pages back at once but keeps the range until the array is released: unmapping
    // holds up every other thread's page faults while it runs, discarding does not.
    void discard() {
        if (data_) madvise(data_, bytes_, MADV_DONTNEED);
    }
    T& operator[](size_t index) { return data_[index]; }
    const T& operator[](size_t index) const { return data_[index]; }
    T* data() { return data_; }

private:
    T* data_ = nullptr;
    size_t bytes_ = 0;
};

// Rows appended by one thread: each listed folder's entries are one run, so that they get
// consecutive ids. A thread appends only to its own blocks, so no lock is taken per folder; the
// arrays never move, so a folder finished on another thread can write its run's order in place.
struct Block {
    struct Run {
        uint32_t first = 0;
        uint32_t count = 0;
        Row parent = noRow;
        uint32_t folderCount = 0; // rows that are not files
        // Given when the blocks are joined.
        uint32_t firstID = FileRecords::none;
        uint32_t firstNameByte = 0;
        uint32_t firstFolder = 0;
    };

    explicit Block(uint32_t capacity, size_t longestName = NAME_MAX)
        : capacity(capacity), nameCapacity(size_t{capacity} * longestName), names(nameCapacity), nameEnds(capacity),
          sizes(capacity), kinds(capacity), creationTimes(capacity), modificationTimes(capacity), order(capacity) {}

    uint32_t capacity;
    size_t nameCapacity; // no name is longer than NAME_MAX bytes
    uint32_t count = 0;
    uint32_t nameByteCount = 0;
    uint32_t folderCount = 0; // rows that are not files: each gets a folder entry
    PageArray<uint8_t> names;
    PageArray<uint32_t> nameEnds; // in `names`
    PageArray<int64_t> sizes;
    PageArray<Kind> kinds;
    PageArray<uint32_t> creationTimes;
    PageArray<uint32_t> modificationTimes;
    PageArray<uint32_t> order; // rows of this block, written when the run's folder is finished
    std::vector<Run> runs;

    // Where run `run`'s names start in `names`.
    uint32_t nameStart(const Run& run) const { return run.first == 0 ? 0 : nameEnds[run.first - 1]; }
    uint32_t nameEnd(const Run& run) const { return nameEnds[run.first + run.count - 1]; }
};

// Room for this many rows in a new block, unless one folder needs more.
constexpr uint32_t blockRows = 1 << 16;

// What a finished folder (or a subfolder that was not listed) says of its own row.
struct FolderFacts {
    Row row;
    Row firstChild = noRow;
    uint32_t childCount = 0;
    Totals totals;
    Kind kind = Kind::folder;
};

// Everything one thread writes during a read.
struct Worker {
    Block* block = nullptr;
    std::vector<FolderFacts> facts;
    std::vector<std::pair<Row, uint32_t>> kept; // new row → the older tree's id
};

// Folders of the older tree a re-read lists again although their times are unchanged, as a
// trie of names below the scanned folder.
struct RelistedNames {
    struct Node {
        std::map<std::string, int, std::less<>> children;
    };
    std::vector<Node> nodes{Node{}};

    RelistedNames(const std::set<std::string>& paths, const std::string& prefix) {
        for (const std::string& path : paths) {
            int node = 0;
            size_t start = prefix.size();
            while (start < path.size()) {
                size_t end = path.find('/', start);
                if (end == std::string::npos) end = path.size();
                const std::string name = path.substr(start, end - start);
                const auto found = nodes[static_cast<size_t>(node)].children.find(name);
                if (found != nodes[static_cast<size_t>(node)].children.end()) {
                    node = found->second;
                } else {
                    const int added = static_cast<int>(nodes.size());
                    nodes[static_cast<size_t>(node)].children.emplace(name, added);
                    nodes.emplace_back();
                    node = added;
                }
                start = end + 1;
            }
        }
    }

    // The child's node, or -1 when nothing below the folder was changed there.
    int child(int node, std::string_view name) const {
        if (node < 0) return -1;
        const auto& children = nodes[static_cast<size_t>(node)].children;
        const auto found = children.find(name);
        return found == children.end() ? -1 : found->second;
    }
};

// A subfolder that a task will list.
struct SubfolderRead {
    size_t index = 0; // in the parent's listing
    Row row;
    std::string name;
    std::optional<int> trie;
    int relisted = -1;
    std::optional<FileNode> old;
};

// One listed folder while its subfolders are read. Subfolder reads finish in any order: each
// writes its own entry of `sizes`, and the read that brings `remaining` to zero finishes the
// folder and hands its totals upward, so no task ever waits for another and nothing recurses
// on the depth of the tree. A folder knows only its own name: paths are formed on demand, and
// with descriptors not at all.
struct Folder {
    Folder* parent = nullptr;
    size_t readInParent = 0;
    Row row;
    Row firstChild = noRow;
    std::string name;
    // The scanned folder's entry this folder lies in; none for the scanned folder itself.
    std::optional<size_t> topLevelIndex;
    std::vector<int64_t> sizes;
    std::atomic<uint32_t> unreadableFolderCount{0};
    std::atomic<uint32_t> itemCount{0};
    std::vector<SubfolderRead> reads;
    std::atomic<size_t> nextRead{0};
    std::atomic<size_t> remaining{0};
    // Open while subfolders are still to be opened below it.
    int descriptor = -1;
    std::atomic<size_t> unopened{0};
};

// Numbers scans so that a thread's cached worker is never taken for one of a later scan.
std::atomic<uint64_t> nextScanNumber{1};

struct Scan {
    Scan(const FolderSource& source, const ProtectedLocations& locations, ScanProgressReporter& progress,
         URL rootURL, std::string displayRoot, std::string sourceRoot, std::stop_token stop)
        : source(source), descriptors(source.descriptors ? &*source.descriptors : nullptr), locations(locations),
          progress(progress), rootURL(std::move(rootURL)), displayRoot(std::move(displayRoot)),
          sourceRoot(std::move(sourceRoot)), stop(std::move(stop)), maxTasks(maxSubfolderTasks()) {}

    const FolderSource& source;
    const FolderSource::Descriptors* descriptors;
    const ProtectedLocations& locations;
    ScanProgressReporter& progress;
    std::optional<RelistedNames> relisted; // present when an older tree is reused
    URL rootURL;
    std::string displayRoot; // the scanned folder's path as given, with "/"
    std::string sourceRoot;  // the path the source reads it under, with "/"
    std::stop_token stop;
    size_t maxTasks = 1;
    // The scanned folder's mount, read once: every folder listed below it lies on the same
    // mount, as an entry on another one is a mount point and never listed.
    uint64_t mount = 0;
    tbb::task_group group;
    // One worker per thread that takes part, made on the thread's first write. Each thread
    // finds its own again through a per-thread cache keyed by the scan's number, so the lock is
    // taken once per thread and scan (or when a thread alternates between two scans).
    const uint64_t number = nextScanNumber.fetch_add(1, std::memory_order_relaxed);
    std::mutex workersMutex;
    std::deque<Worker> workers;
    std::unordered_map<std::thread::id, Worker*> workerOfThread;
    Worker& localWorker() {
        thread_local uint64_t cachedScan = 0;
        thread_local Worker* cachedWorker = nullptr;
        if (cachedScan != number) {
            const std::lock_guard lock(workersMutex);
            Worker*& worker = workerOfThread[std::this_thread::get_id()];
            if (!worker) worker = &workers.emplace_back();
            cachedWorker = worker;
            cachedScan = number;
        }
        return *cachedWorker;
    }
    std::mutex blocksMutex; // taken only when a thread starts a new block
    std::vector<std::unique_ptr<Block>> blocks;
    std::atomic<uint64_t> rowCount{1};
    std::atomic<uint64_t> nameByteCount{0};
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

// The folder's path below the scanned folder, ending in "/" (empty for the scanned folder).
std::string relativePath(const Folder* folder) {
    std::vector<const Folder*> chain;
    for (; folder && folder->parent; folder = folder->parent) chain.push_back(folder);
    std::string path;
    for (auto at = chain.rbegin(); at != chain.rend(); ++at) path.append((*at)->name).push_back('/');
    return path;
}

// A thread's block with room for `rows` more rows, started anew when the current one is full.
Block& blockWithRoom(Scan& scan, Worker& worker, size_t rows, size_t nameBytes) {
    if (!worker.block || worker.block->capacity - worker.block->count < rows ||
        worker.block->nameCapacity - worker.block->nameByteCount < nameBytes) {
        auto block = std::make_unique<Block>(std::max<uint32_t>(blockRows, static_cast<uint32_t>(rows)));
        worker.block = block.get();
        const std::lock_guard lock(scan.blocksMutex);
        scan.blocks.push_back(std::move(block));
    }
    return *worker.block;
}

// Appends a listing's entries as one run of the calling thread's block; none when the tree
// could not take them (ids and name offsets are 32-bit).
std::optional<Row> appendEntries(Scan& scan, const FolderListing& listing, Row parent) {
    const size_t rows = listing.items.size();
    const uint64_t rowsBefore = scan.rowCount.fetch_add(rows, std::memory_order_relaxed);
    const uint64_t namesBefore = scan.nameByteCount.fetch_add(listing.nameBytes.size(), std::memory_order_relaxed);
    if (rowsBefore + rows >= FileRecords::none || namesBefore + listing.nameBytes.size() > FileRecords::maximumNameByteCount) {
        return std::nullopt;
    }
    if (rows == 0) return noRow;
    Block& block = blockWithRoom(scan, scan.localWorker(), rows, listing.nameBytes.size());
    const Row first{&block, block.count, static_cast<uint32_t>(block.runs.size())};
    const uint32_t nameBase = block.nameByteCount;
    std::copy(listing.nameBytes.begin(), listing.nameBytes.end(), block.names.data() + nameBase);
    block.nameByteCount += static_cast<uint32_t>(listing.nameBytes.size());
    uint32_t folders = 0;
    for (size_t index = 0; index < rows; ++index) {
        const FolderListing::Item& item = listing.items[index];
        const size_t row = first.index + index;
        block.nameEnds[row] = nameBase + static_cast<uint32_t>(item.nameEnd);
        block.sizes[row] = item.allocatedSize;
        block.kinds[row] = item.kind;
        block.creationTimes[row] = item.creationTime;
        block.modificationTimes[row] = item.modificationTime;
        block.order[row] = static_cast<uint32_t>(row);
        if (item.kind != Kind::file) ++folders;
    }
    block.count += static_cast<uint32_t>(rows);
    block.folderCount += folders;
    block.runs.push_back(Block::Run{first.index, static_cast<uint32_t>(rows), parent, folders});
    return first;
}

Row entryRow(Row first, size_t index) { return Row{first.block, first.index + static_cast<uint32_t>(index), first.run}; }

// A subfolder that will not be listed: protected, unreadable or taken over.
void recordUnlisted(Scan& scan, Row row, Kind kind, Totals totals) {
    scan.localWorker().facts.push_back(FolderFacts{row, noRow, 0, totals, kind});
}

// Closes a folder's descriptor once the last of its subfolders has been opened (or given up).
void opened(Folder* folder, size_t count) {
    if (count == 0) return;
    if (folder->unopened.fetch_sub(count, std::memory_order_acq_rel) == count && folder->descriptor >= 0) {
        close(folder->descriptor);
        folder->descriptor = -1;
    }
}

void readSubfolder(Scan& scan, Folder* parent, size_t read);

void start(Scan& scan, Folder* parent, size_t read) {
    scan.group.run([&scan, parent, read] { readSubfolder(scan, parent, read); });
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
        if (claimed < parent->reads.size()) {
            finished += parent->reads.size() - claimed;
            opened(parent, parent->reads.size() - claimed);
        }
    } else {
        const size_t next = parent->nextRead.fetch_add(1);
        if (next < parent->reads.size()) start(scan, parent, next);
    }
    return parent->remaining.fetch_sub(finished, std::memory_order_acq_rel) == finished;
}

Totals finishFolder(Scan& scan, Folder& folder) {
    const size_t count = folder.sizes.size();
    const Totals totals{std::accumulate(folder.sizes.begin(), folder.sizes.end(), int64_t{0}),
                        folder.unreadableFolderCount.load(std::memory_order_relaxed),
                        folder.itemCount.load(std::memory_order_relaxed)};
    if (scan.stopping()) return totals;
    if (count > 0) {
        std::vector<uint32_t> order(count);
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
            return folder.sizes[a] != folder.sizes[b] ? folder.sizes[a] > folder.sizes[b] : a < b;
        });
        Block& block = *folder.firstChild.block;
        for (size_t position = 0; position < count; ++position) {
            block.order[folder.firstChild.index + position] = folder.firstChild.index + order[position];
        }
    }
    scan.localWorker().facts.push_back(
        FolderFacts{folder.row, folder.firstChild, static_cast<uint32_t>(count), totals, Kind::folder});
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

enum class SetUp { failed, reading, nothingToRead };

bool isSameFolder(const FileNode& old, const FolderListing::Item& item) {
    const FileRecords& records = old.tree()->records();
    return records.kinds[old.id()] == FileRecordKind::folder && item.creationTime != 0 &&
           records.creationTimes[old.id()] == item.creationTime;
}

bool canList(const Scan& scan, const Folder* folder, const std::string& name) {
    if (scan.descriptors && folder->descriptor >= 0) return scan.descriptors->canListBelow(folder->descriptor, name.c_str());
    return scan.source.canList(scan.sourceRoot + relativePath(folder) + name + "/");
}

// Appends a listed folder's entries, marks protected subfolders, takes over unchanged ones and
// starts reading the others, all but one in tasks of their own: after `reading`, the caller
// reads subfolder `readHere` itself, which spares a chain of single folders a task hand-off per
// level.
SetUp setUp(Scan& scan, Folder* folder, const FolderListing& listing, std::optional<int> trie, int relisted,
            const std::optional<FileNode>& old, size_t& readHere) {
    const auto first = appendEntries(scan, listing, folder->row);
    if (!first) {
        scan.fail(ScanError::tooManyNames(scan.rootURL));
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
        const Row row = entryRow(*first, index);
        const std::string_view name = listing.nameBytesOf(index);
        std::optional<int> childTrie;
        if (checksProtection) {
            const auto step = scan.locations.descend(trie, listing.name(index));
            if (step.isProtected) {
                recordUnlisted(scan, row, Kind::protectedFolder, Totals{0, 1, 0});
                folder->sizes[index] = 0;
                ++unreadable;
                if (isScannedFolder) scan.progress.topLevelItemFinished(index);
                continue;
            }
            childTrie = step.node;
        }
        std::optional<FileNode> childOld;
        int childRelisted = -1;
        if (scan.relisted) {
            const auto found = oldFolders.find(name);
            if (found != oldFolders.end()) {
                const FileNode& older = found->second;
                const FileRecords& records = older.tree()->records();
                childRelisted = scan.relisted->child(relisted, name);
                if (!isSameFolder(older, item)) {
                    // A folder made again under the same name is read afresh.
                } else if (childRelisted >= 0 || records.modificationTimes[older.id()] != item.modificationTime) {
                    childOld = older;
                } else if (canList(scan, folder, std::string(name))) {
                    const FileRecords::Folder oldFolder = records.folder(older.id());
                    const Totals totals{records.sizes[older.id()], oldFolder.unreadableFolderCount, oldFolder.itemCount};
                    // Taken over: the older totals and, until the tree is grafted, no entries.
                    recordUnlisted(scan, row, Kind::folder, totals);
                    scan.localWorker().kept.emplace_back(row, older.id());
                    folder->sizes[index] = totals.size;
                    unreadable += totals.unreadableFolderCount;
                    keptItems += totals.itemCount;
                    if (isScannedFolder) scan.progress.topLevelItemFinished(index);
                    continue;
                }
            }
        }
        folder->reads.push_back(SubfolderRead{index, row, std::string(name), childTrie, childRelisted, std::move(childOld)});
    }
    folder->unreadableFolderCount.fetch_add(unreadable, std::memory_order_relaxed);
    folder->itemCount.fetch_add(keptItems, std::memory_order_relaxed);

    const size_t reads = folder->reads.size();
    if (reads == 0) {
        if (folder->descriptor >= 0) close(folder->descriptor);
        folder->descriptor = -1;
        return SetUp::nothingToRead;
    }
    const size_t started = std::min(reads, scan.maxTasks);
    folder->remaining.store(reads, std::memory_order_relaxed);
    folder->unopened.store(reads, std::memory_order_relaxed);
    folder->nextRead.store(started, std::memory_order_relaxed);
    for (size_t read = 0; read + 1 < started; ++read) start(scan, folder, read);
    readHere = started - 1;
    return SetUp::reading;
}

struct OpenedListing {
    Expected<FolderListing, POSIXError> listing;
    int descriptor = -1;
};

// Lists a subfolder: below its parent's descriptor when the source reads that way, else by path.
OpenedListing listSubfolder(Scan& scan, Folder* parent, const SubfolderRead& subfolder) {
    if (!scan.descriptors || parent->descriptor < 0) {
        OpenedListing result{scan.source.list(scan.sourceRoot + relativePath(parent) + subfolder.name + "/"), -1};
        opened(parent, 1);
        return result;
    }
    auto descriptor = scan.descriptors->openBelow(parent->descriptor, subfolder.name.c_str());
    opened(parent, 1);
    if (!descriptor) return OpenedListing{Unexpected(descriptor.error()), -1};
    auto listing = scan.descriptors->list(descriptor.value(), scan.mount);
    if (!listing) {
        close(descriptor.value());
        return OpenedListing{Unexpected(listing.error()), -1};
    }
    return OpenedListing{std::move(listing.value()), descriptor.value()};
}

// Reads a subfolder, then, without returning, the subfolder of it that its set-up left to this
// task, and so on down: a loop, never a recursion, however deep the tree.
void readSubfolder(Scan& scan, Folder* parent, size_t read) {
    while (true) {
        const SubfolderRead& subfolder = parent->reads[read];
        if (scan.stopping()) {
            opened(parent, 1);
            if (fold(scan, parent, read, Totals{})) finishUpward(scan, parent);
            return;
        }
        auto [listing, descriptor] = listSubfolder(scan, parent, subfolder);
        if (!listing) {
            recordUnlisted(scan, subfolder.row, Kind::unreadableFolder, Totals{0, 1, 0});
            if (fold(scan, parent, read, Totals{0, 1, 0})) finishUpward(scan, parent);
            return;
        }
        const std::optional<size_t> topLevelIndex = parent->parent ? parent->topLevelIndex : subfolder.index;

        auto* folder = new Folder;
        folder->parent = parent;
        folder->readInParent = read;
        folder->row = subfolder.row;
        folder->name = subfolder.name;
        folder->topLevelIndex = topLevelIndex;
        folder->descriptor = descriptor;
        if (scan.progress.wantsFolderPath()) {
            scan.progress.folderListed(scan.displayRoot + relativePath(folder), *listing, topLevelIndex);
        } else {
            scan.progress.folderListed(*listing, topLevelIndex);
        }
        size_t readHere = 0;
        switch (setUp(scan, folder, *listing, subfolder.trie, subfolder.relisted, subfolder.old, readHere)) {
        case SetUp::failed:
            if (folder->descriptor >= 0) close(folder->descriptor);
            delete folder;
            if (fold(scan, parent, read, Totals{})) finishUpward(scan, parent);
            return;
        case SetUp::nothingToRead:
            finishUpward(scan, folder);
            return;
        case SetUp::reading:
            parent = folder;
            read = readHere;
            break;
        }
    }
}

// Gives every run its ids, its place in the name column and its first folder row. A run comes
// after the run that holds its parent row, as the file format and every edit of the tree expect
// (a parent's id below its children's). Threads append to blocks of their own, so a folder's
// entries can lie in a block made before the block that holds the folder's own row: runs are
// taken block by block as they lie, and a run whose parent has no id yet waits until it has
// one, so that most blocks keep one range of ids.
struct JoinedSizes {
    uint64_t rows = 0;
    uint64_t nameBytes = 0;
    uint64_t folders = 0;
};

JoinedSizes placeRuns(const std::vector<Block*>& blocks) {
    constexpr uint32_t none = FileRecords::none;
    struct PlacedRun {
        Block* block;
        Block::Run* run;
    };
    std::unordered_map<const Block*, uint32_t> firstRunOfBlock;
    firstRunOfBlock.reserve(blocks.size());
    std::vector<PlacedRun> runs;
    for (Block* block : blocks) {
        firstRunOfBlock.emplace(block, static_cast<uint32_t>(runs.size()));
        for (Block::Run& run : block->runs) runs.push_back(PlacedRun{block, &run});
    }
    // Runs waiting for their parent's run, as lists threaded through `nextWaiting`.
    std::vector<uint32_t> firstWaiting(runs.size(), none);
    std::vector<uint32_t> nextWaiting(runs.size(), none);
    std::vector<uint32_t> ready;
    JoinedSizes sizes;
    for (uint32_t index = 0; index < runs.size(); ++index) {
        const Row parent = runs[index].run->parent;
        if (parent != noRow && parent.block->runs[parent.run].firstID == none) {
            const uint32_t parentIndex = firstRunOfBlock.at(parent.block) + parent.run;
            nextWaiting[index] = std::exchange(firstWaiting[parentIndex], index);
            continue;
        }
        ready.push_back(index);
        while (!ready.empty()) {
            const uint32_t placed = ready.back();
            ready.pop_back();
            const auto [block, run] = runs[placed];
            run->firstID = static_cast<uint32_t>(sizes.rows);
            run->firstNameByte = static_cast<uint32_t>(sizes.nameBytes);
            run->firstFolder = static_cast<uint32_t>(sizes.folders);
            sizes.rows += run->count;
            sizes.nameBytes += block->nameEnd(*run) - block->nameStart(*run);
            sizes.folders += run->folderCount;
            for (uint32_t waiting = firstWaiting[placed]; waiting != none; waiting = nextWaiting[waiting]) {
                ready.push_back(waiting);
            }
        }
    }
    return sizes;
}

uint32_t idOf(Row row) {
    const Block::Run& run = row.block->runs[row.run];
    return run.firstID + (row.index - run.first);
}

// Joins the blocks into the tree's columns: every run gets its ids (`placeRuns`) and every
// finished folder's facts land on its row. Consecutive runs of a block with consecutive ids
// are copied as one segment, so a block is mostly one copy per column.
FileRecords joinedRecords(Scan& scan, Block& rootBlock, std::unordered_map<uint32_t, uint32_t>& kept) {
    std::vector<Block*> blocks;
    blocks.reserve(scan.blocks.size() + 1);
    blocks.push_back(&rootBlock);
    for (const auto& block : scan.blocks) blocks.push_back(block.get());
    const JoinedSizes joined = placeRuns(blocks);

    // Blocks are copied in parallel, each straight into the columns' pages, so that no page is
    // written twice. A segment's part of a column has its pages made in one call just before it
    // is copied, and a block's own pages are given back once copied, so the read never holds
    // two full copies of a column.
    FileRecords records;
    const auto nameBytesOut = records.nameBytes.extend(joined.nameBytes);
    const auto nameEndsOut = records.nameEnds.extend(joined.rows);
    const auto orderOut = records.order.extend(joined.rows);
    const auto parentsOut = records.parents.extend(joined.rows);
    const auto folderRowsOut = records.folderRows.extend(joined.rows);
    const auto sizesOut = records.sizes.extend(joined.rows);
    const auto creationTimesOut = records.creationTimes.extend(joined.rows);
    const auto modificationTimesOut = records.modificationTimes.extend(joined.rows);
    const auto kindsOut = records.kinds.extend(joined.rows);
    const auto copySegment = [&](Block& block, const Block::Run* begin, const Block::Run* end) {
        const Block::Run& head = *begin;
        const uint32_t first = head.first; // in the block
        const uint32_t count = end[-1].first + end[-1].count - first;
        const uint32_t id = head.firstID;
        const uint32_t nameStart = block.nameStart(head);
        const uint32_t nameByteCount = block.nameEnd(end[-1]) - nameStart;

        records.nameBytes.populate(head.firstNameByte, nameByteCount);
        std::copy_n(block.names.data() + nameStart, nameByteCount, nameBytesOut.begin() + head.firstNameByte);

        records.nameEnds.populate(id, count);
        for (uint32_t row = 0; row < count; ++row) {
            nameEndsOut[id + row] = head.firstNameByte + (block.nameEnds[first + row] - nameStart);
        }

        // A run's order holds rows of the same run, so the segment's shift applies to both sides.
        records.order.populate(id, count);
        for (uint32_t row = 0; row < count; ++row) orderOut[id + row] = id + (block.order[first + row] - first);

        records.parents.populate(id, count);
        auto parent = parentsOut.begin() + static_cast<ptrdiff_t>(id);
        for (const Block::Run* run = begin; run != end; ++run) {
            parent = std::fill_n(parent, run->count, run->parent == noRow ? FileRecords::none : idOf(run->parent));
        }

        records.folderRows.populate(id, count);
        uint32_t folder = head.firstFolder;
        for (uint32_t row = 0; row < count; ++row) {
            folderRowsOut[id + row] = block.kinds[first + row] == Kind::file ? FileRecords::none : folder++;
        }

        const auto copyPart = [&](auto& column, auto out, auto& part) {
            column.populate(id, count);
            std::copy_n(part.data() + first, count, out.begin() + static_cast<ptrdiff_t>(id));
        };
        copyPart(records.sizes, sizesOut, block.sizes);
        copyPart(records.creationTimes, creationTimesOut, block.creationTimes);
        copyPart(records.modificationTimes, modificationTimesOut, block.modificationTimes);
        copyPart(records.kinds, kindsOut, block.kinds);
    };
    const auto copyBlock = [&](Block& block) {
        const Block::Run* runs = block.runs.data();
        const size_t runCount = block.runs.size();
        for (size_t begin = 0; begin < runCount;) {
            size_t end = begin + 1;
            while (end < runCount && runs[end].firstID == runs[end - 1].firstID + runs[end - 1].count) ++end;
            copySegment(block, runs + begin, runs + end);
            begin = end;
        }
        block.names.discard();
        block.nameEnds.discard();
        block.order.discard();
        block.sizes.discard();
        block.creationTimes.discard();
        block.modificationTimes.discard();
        block.kinds.discard();
    };
    tbb::parallel_invoke([&] { tbb::parallel_for_each(blocks.begin(), blocks.end(), [&](Block* block) { copyBlock(*block); }); },
                         [&] { records.folders.resize(joined.folders); });

    // Every folder's facts land on its own row, so the workers' lists are written in parallel.
    const auto sizes = records.sizes.writable(0, records.sizes.size());
    const auto kinds = records.kinds.writable(0, records.kinds.size());
    const auto folderTable = records.folders.writable(0, records.folders.size());
    const auto& folderRows = std::as_const(records.folderRows);
    tbb::parallel_for_each(scan.workers.begin(), scan.workers.end(), [&](const Worker& worker) {
        for (const FolderFacts& facts : worker.facts) {
            const uint32_t id = idOf(facts.row);
            sizes[id] = facts.totals.size;
            kinds[id] = facts.kind;
            const uint32_t firstChild = facts.firstChild == noRow ? 0 : idOf(facts.firstChild);
            folderTable[folderRows[id]] =
                FileRecords::Folder{firstChild, facts.childCount, facts.totals.itemCount, facts.totals.unreadableFolderCount};
        }
    });
    for (Worker& worker : scan.workers) {
        for (const auto& [row, oldID] : worker.kept) kept.emplace(idOf(row), oldID);
        std::vector<FolderFacts>().swap(worker.facts);
    }
    return records;
}

// While full reads run, large blocks go back to the system as soon as they are freed: the
// allocator would otherwise raise its mmap threshold as blocks are freed and keep them all in
// the heap until the read ends. Between reads the threshold stays high, so tree edits reuse the
// heap instead of faulting in fresh pages for every copy.
// The small blocks of each folder's listing are freed one folder after another; were the free
// top of a thread's arena handed back each time it passed the default threshold, every hand-back
// would stop all the read's threads to flush their address translations. The read's end hands
// all of it back at once instead, however it ends: a cancelled or failed read frees as much as a
// finished one, and would otherwise leave up to the raised threshold in every thread's arena.
// Made before anything of the read, it is the last thing to go, once all the rest is freed.
class FullReadMemory {
public:
    FullReadMemory() {
        if (running.fetch_add(1) == 0) {
            setMemoryMapThreshold(1 << 20);
            setTrimThreshold(64 << 20);
        }
    }
    ~FullReadMemory() {
        returnFreedMemoryToSystem();
        if (running.fetch_sub(1) == 1) {
            setMemoryMapThreshold(32 << 20);
            setTrimThreshold(128 << 10);
        }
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

    int descriptor = -1;
    uint64_t mount = 0;
    Expected<FolderListing, POSIXError> listed = Unexpected(POSIXError{EIO});
    if (source.descriptors) {
        const auto opened = source.descriptors->openFolder(sourcePath);
        if (!opened) return Unexpected(ScanFailure::failed(ScanError::fromUnderlying(folder, opened.error())));
        descriptor = opened.value();
        mount = source.descriptors->mount(descriptor);
        listed = source.descriptors->list(descriptor, mount);
        if (!listed) close(descriptor);
    } else {
        listed = source.list(sourcePath);
    }
    if (!listed) return Unexpected(ScanFailure::failed(ScanError::fromUnderlying(folder, listed.error())));
    FolderListing listing = std::move(listed.value());
    if (displayPath == "/") listing = listing.removing(volumeAliases());
    progress.rootRead(folder, listing);

    const ItemTimes times = source.times(sourcePath);
    const URL rootURL = folder.withDirectoryFlag(true);
    Scan scan(source, skipping, progress, rootURL, withSlash(displayPath), withSlash(sourcePath), stop);
    scan.mount = mount;
    if (reusing) scan.relisted.emplace(relistedFolders(changed, folder), withSlash(folder.standardized().path()));

    // The scanned folder's own row, id 0, in a block of its own.
    const std::string rootName = rootURL.lastPathComponent();
    Block rootBlock(1, rootName.size());
    std::copy(rootName.begin(), rootName.end(), rootBlock.names.data());
    rootBlock.nameByteCount = static_cast<uint32_t>(rootName.size());
    rootBlock.nameEnds[0] = static_cast<uint32_t>(rootName.size());
    rootBlock.sizes[0] = 0;
    rootBlock.kinds[0] = Kind::folder;
    rootBlock.creationTimes[0] = times.creation;
    rootBlock.modificationTimes[0] = times.modification;
    rootBlock.order[0] = 0;
    rootBlock.count = 1;
    rootBlock.folderCount = 1;
    rootBlock.runs.push_back(Block::Run{0, 1, noRow, 1});
    scan.nameByteCount.store(rootName.size());

    auto root = std::make_unique<Folder>();
    root->row = Row{&rootBlock, 0, 0};
    root->descriptor = descriptor;
    size_t readHere = 0;
    switch (setUp(scan, root.get(), listing, skipping.position(folder), reusing ? 0 : -1, reusing, readHere)) {
    case SetUp::failed:
        if (root->descriptor >= 0) close(root->descriptor);
        break;
    case SetUp::nothingToRead:
        finishUpward(scan, root.get());
        break;
    case SetUp::reading:
        readSubfolder(scan, root.get(), readHere);
        scan.group.wait();
        break;
    }
    if (scan.failed.load()) {
        const std::lock_guard lock(scan.errorMutex);
        return Unexpected(ScanFailure::failed(*scan.error));
    }
    if (stop.stop_requested()) return Unexpected(ScanFailure::cancelled());

    std::unordered_map<uint32_t, uint32_t> kept;
    FileRecords records = joinedRecords(scan, rootBlock, kept);
    scan.blocks.clear();
    std::optional<UncheckedTrees> partial;
    if (!kept.empty()) partial.emplace(); // taken-over folders stand without entries until grafted
    FileNode scanned = FileTree::make(std::move(records), rootURL, std::chrono::system_clock::now(), mark)->root();
    partial.reset();
    return RescannedFolder(std::move(scanned), std::move(kept));
}

} // namespace ormivale
