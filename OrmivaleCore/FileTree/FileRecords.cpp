/*
 * Builds, edits and compacts a folder tree held as parallel columns. A folder's children are found
 * in three steps: `folderRows` maps a row id to an entry of `folders`, whose `firstChild` and
 * `childCount` select a stretch of `order`, whose values are the child ids. A build starts from
 * one root row, appends each folder's entries as a run and closes folders from the bottom up,
 * since a parent's totals are summed from its children's. Removing or replacing a row never
 * renumbers the others: it rewrites runs, adds the cut-off rows to `garbageCount` and carries the
 * differences up to the root. Compacting copies what is reachable into new records with new ids.
 */
#include "OrmivaleCore/FileTree/FileRecords.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"
#include "OrmivaleCore/Scanning/FolderListing.hpp"

#include <algorithm>
#include <array>

namespace ormivale {

namespace {

constexpr std::array<uint8_t, 5> cacheWord = {'c', 'a', 'c', 'h', 'e'};
constexpr uint64_t maximumRows = 0xFFFFFFFF; // ids stay below the "none" marker

// Saturates instead of wrapping: a count of 2 reduced by 3 becomes 0, not 4,294,967,295.
uint32_t clampedCount(int64_t value) {
    if (value < 0) return 0;
    if (value > int64_t{0xFFFFFFFF}) return 0xFFFFFFFF;
    return static_cast<uint32_t>(value);
}

} // namespace

// Scans backwards, so the last dot decides. For "a.tar.gz" stored at 10 to 18 the last dot is byte
// 15 and the result is 16 to 18, "gz". The offsets are positions in the whole name column, not
// within the name.
FileRecords::Names::Range FileRecords::Names::extensionRange(uint32_t id) const {
    const Range name = range(id);
    const Range none{name.upperBound, name.upperBound};
    for (size_t position = name.upperBound; position > name.lowerBound; --position) {
        if (nameBytes_[position - 1] != '.') continue;
        const size_t dot = position - 1;
        // A leading dot (".profile") or a trailing one ("name.") ends the search at once; an
        // earlier dot is not tried instead.
        if (dot == name.lowerBound || dot + 1 == name.upperBound) return none;
        return {dot + 1, name.upperBound};
    }
    return none;
}

FileRecords FileRecords::withRoot(std::string_view name, int64_t size, Kind kind, uint32_t creationTime,
                                  uint32_t modificationTime) {
    FileRecords records;
    records.nameBytes.assign(name.begin(), name.end());
    records.nameEnds = {static_cast<uint32_t>(name.size())};
    records.sizes = {size};
    records.parents = {none};
    records.order = {0};
    records.kinds = {kind};
    // A row that is not a file gets a folder row even while it is all zeros, so a later
    // `setFolder` overwrites it in place. `appendChildren`, `setFolders` and `appendCopiedRow`
    // keep the same rule.
    if (kind != Kind::file) {
        records.folderRows = {0};
        records.folders = {Folder{}};
    } else {
        records.folderRows = {none};
    }
    records.creationTimes = {creationTime};
    records.modificationTimes = {modificationTime};
    return records;
}

std::string FileRecords::name(uint32_t id) const { return decodeUTF8Replacing(nameBytesOf(id)); }

// Climbs from the row to the root collecting names, then joins them in reverse. The root's own
// name is left out because `rootURL` already stands for it: "b" inside "a" inside the root appends
// "a/b".
URL FileRecords::url(uint32_t id, const URL& rootURL) const {
    if (parents[id] == none) return rootURL;
    std::vector<std::string_view> components;
    for (uint32_t current = id; parents[current] != none; current = parents[current]) {
        components.push_back(nameBytesOf(current));
    }
    std::string path;
    for (auto component = components.rbegin(); component != components.rend(); ++component) {
        if (!path.empty()) path.push_back('/');
        path.append(*component);
    }
    return rootURL.appendingPath(path, kinds[id] != Kind::file);
}

bool FileRecords::nameContainsCache(uint32_t id) const {
    const std::string_view name = nameBytesOf(id);
    if (name.size() < cacheWord.size()) return false;
    for (size_t start = 0; start + cacheWord.size() <= name.size(); ++start) {
        size_t matched = 0;
        // Setting bit 0x20 turns an ASCII capital into its small letter, and no byte other than
        // the two cases of a letter can match one of these five. The size check above and the loop
        // bound keep `start + matched` inside the name.
        while (matched < cacheWord.size() &&
               (static_cast<uint8_t>(name[start + matched]) | 0x20) == cacheWord[matched]) {
            ++matched;
        }
        if (matched == cacheWord.size()) return true;
    }
    return false;
}

void FileRecords::setFolder(uint32_t id, Folder folder) {
    // Looks the row up through the const `operator[]`; the mutable one is used only where a folder
    // row is really added.
    const uint32_t row = std::as_const(folderRows)[id];
    if (row != none) {
        folders[row] = folder;
    } else if (!folder.isZero()) {
        folderRows[id] = static_cast<uint32_t>(folders.size());
        folders.push_back(folder);
    }
}

// Walks the subtree with an explicit stack, so a deep tree cannot exhaust the call stack. The
// stored `itemCount` cannot answer this, because it counts folders as well as files.
ptrdiff_t FileRecords::fileCount(uint32_t id) const {
    if (kinds[id] == Kind::file) return 1;
    ptrdiff_t files = 0;
    std::vector<uint32_t> pending = {id};
    while (!pending.empty()) {
        const uint32_t current = pending.back();
        pending.pop_back();
        for (const uint32_t child : children(current)) {
            if (kinds[child] == Kind::file) {
                ++files;
            } else {
                pending.push_back(child);
            }
        }
    }
    return files;
}

ptrdiff_t FileRecords::byteCount() const {
    ptrdiff_t bytes = 0;
    forEachColumn([&](std::string_view, const auto& column) {
        // `sizeof` does not evaluate its operand, so `column[0]` is fine even for an empty column.
        bytes += static_cast<ptrdiff_t>(column.capacity() * sizeof(column[0]));
    });
    return bytes;
}

std::vector<StoreColumnUsage> FileRecords::columnUsage() const {
    std::vector<StoreColumnUsage> usage;
    forEachColumn([&](std::string_view name, const auto& column) { usage.emplace_back(name, column); });
    return usage;
}

// Rounding is towards the past, not towards zero: 1.9 s gives 1 and -0.5 s gives -1, which is then
// clamped to 0. A date at or before the start of 1970 therefore cannot be told from no date.
uint32_t FileRecords::timestamp(std::optional<Date> date) {
    if (!date) return 0;
    const int64_t seconds = std::chrono::floor<std::chrono::seconds>(date->time_since_epoch()).count();
    if (seconds <= 0) return 0;
    if (seconds > int64_t{0xFFFFFFFF}) return 0xFFFFFFFF;
    return static_cast<uint32_t>(seconds);
}

std::optional<uint32_t> FileRecords::appendChildren(const FolderListing& listing, uint32_t folder,
                                                    uint64_t nameByteLimit) {
    const uint64_t oldNameCount = nameBytes.size();
    const uint64_t limit = std::min(nameByteLimit, maximumNameByteCount);
    // Both limits are checked before the first write, so a refusal leaves the records as they
    // were. They also make the 32-bit casts below lossless.
    if (oldNameCount + listing.nameBytes.size() > limit) return std::nullopt;
    if (count() + listing.items.size() > maximumRows) return std::nullopt;

    // Taken before the loop, because `count()` is the length of `sizes` and grows with each row.
    // An empty listing still returns this value, though no row has that id yet.
    const auto first = static_cast<uint32_t>(count());
    const size_t added = listing.items.size();
    nameBytes.append(listing.nameBytes.begin(), listing.nameBytes.end());

    for (size_t index = 0; index < added; ++index) {
        const FolderListing::Item& item = listing.items[index];
        // The listing's name ends count from its own first byte, so they are shifted by the bytes
        // already stored: with 100 bytes present, an end of 5 becomes 105.
        nameEnds.push_back(static_cast<uint32_t>(oldNameCount + item.nameEnd));
        sizes.push_back(item.allocatedSize);
        parents.push_back(folder);
        // A new row's position in `order` equals its id, so `first` serves both as the first
        // child's id and as the run's start. Later sorting moves ids only within their run, after
        // which `firstChild` is a position and not necessarily the id of a child.
        order.push_back(static_cast<uint32_t>(first + index));
        kinds.push_back(item.kind);
        if (item.kind != Kind::file) {
            folderRows.push_back(static_cast<uint32_t>(folders.size()));
            folders.push_back(Folder{});
        } else {
            folderRows.push_back(none);
        }
        creationTimes.push_back(item.creationTime);
        modificationTimes.push_back(item.modificationTime);
    }

    // Reads the folder first and changes only the run, so counts already stored for it survive.
    Folder parent = this->folder(folder);
    parent.firstChild = first;
    parent.childCount = static_cast<uint32_t>(added);
    setFolder(folder, parent);
    return first;
}

// Each child adds itself plus everything below it: two files and a folder holding 4 items give 1 +
// 1 + 5 = 7. An unreadable folder counts itself, so its parent needs to add only the child's
// stored number. A file keeps its own size.
void FileRecords::finish(uint32_t id) {
    int64_t size = 0;
    uint64_t items = 0;
    uint64_t unreadable = isUnreadable(id) ? 1 : 0;
    for (const uint32_t child : children(id)) {
        size += sizes[child];
        const Folder childFolder = folder(child);
        unreadable += childFolder.unreadableFolderCount;
        items += uint64_t{childFolder.itemCount} + 1;
    }
    if (kinds[id] != Kind::file) sizes[id] = size;
    Folder own = folder(id);
    own.itemCount = clampedCount(static_cast<int64_t>(items));
    own.unreadableFolderCount = clampedCount(static_cast<int64_t>(unreadable));
    setFolder(id, own);
    sortChildren(id);
}

// Needs the run to be in place already, since `firstChild` and `childCount` say where the given
// order is written. The run is not sorted here; the caller's order stands.
void FileRecords::finish(uint32_t id, const Totals& totals, std::span<const uint32_t> runOrder) {
    sizes[id] = totals.size;
    Folder own = folder(id);
    own.itemCount = totals.itemCount;
    own.unreadableFolderCount = totals.unreadableFolderCount;
    setFolder(id, own);
    // The caller hands exactly the run's own ids; a longer list must never write past the run.
    const size_t written = std::min<size_t>(runOrder.size(), own.childCount);
    std::copy_n(runOrder.begin(), written, order.writable(own.firstChild, written).begin());
}

bool FileRecords::setFolders(std::span<const uint32_t> firstChildren, std::span<const uint32_t> childCounts,
                             std::span<const uint32_t> itemCounts,
                             std::span<const uint32_t> unreadableFolderCounts) {
    const size_t rows = count();
    // All lengths are compared before anything is cleared, so a refused call keeps the old folder
    // table. `kinds` must be filled beforehand because it decides which rows get a folder row.
    if (firstChildren.size() != rows || childCounts.size() != rows || itemCounts.size() != rows ||
        unreadableFolderCounts.size() != rows || kinds.size() != rows) {
        return false;
    }
    folderRows.clear();
    folders.clear();
    if (rows == 0) return true;
    folderRows.reserve(rows);
    for (size_t row = 0; row < rows; ++row) {
        const Folder folder{firstChildren[row], childCounts[row], itemCounts[row], unreadableFolderCounts[row]};
        if (kinds[row] != Kind::file || !folder.isZero()) {
            folderRows.push_back(static_cast<uint32_t>(folders.size()));
            folders.push_back(folder);
        } else {
            folderRows.push_back(none);
        }
    }
    return true;
}

// The source's counts are copied, but its run is not: `firstChild` is a position in the source's
// `order` and means nothing here. The caller sets the run once the children have been appended.
void FileRecords::appendCopiedRow(uint32_t sourceID, const FileRecords& source, uint32_t parent) {
    const auto id = static_cast<uint32_t>(count());
    const std::string_view name = source.nameBytesOf(sourceID);
    nameBytes.append(name.begin(), name.end());
    nameEnds.push_back(static_cast<uint32_t>(nameBytes.size()));
    sizes.push_back(source.sizes[sourceID]);
    parents.push_back(parent);
    order.push_back(id);
    const Kind kind = source.kinds[sourceID];
    kinds.push_back(kind);
    const Folder sourceFolder = source.folder(sourceID);
    if (kind != Kind::file || sourceFolder.itemCount != 0 || sourceFolder.unreadableFolderCount != 0) {
        folderRows.push_back(static_cast<uint32_t>(folders.size()));
        folders.push_back(Folder{0, 0, sourceFolder.itemCount, sourceFolder.unreadableFolderCount});
    } else {
        folderRows.push_back(none);
    }
    creationTimes.push_back(source.creationTimes[sourceID]);
    modificationTimes.push_back(source.modificationTimes[sourceID]);
}

void FileRecords::appendCopies(std::span<const uint32_t> sourceIDs, const FileRecords& source, uint32_t folder,
                               const KeepingMap& keeping) {
    if (&source == this) {
        // Appending moves our own columns, so copying from ourselves reads a snapshot.
        const FileRecords snapshot = source;
        // The ids may be a view into our own `order`, which the appends would move, so they are
        // copied along with the records. Ids in the snapshot are the same as here, so `keeping`
        // still applies.
        const std::vector<uint32_t> ids(sourceIDs.begin(), sourceIDs.end());
        appendCopies(ids, snapshot, folder, keeping);
        return;
    }

    // Depth first without recursion: each folder's run is appended whole, then the subtrees of
    // its rows follow in run order. A frame walks one appended run.
    struct Frame {
        uint32_t first;
        uint32_t index;
        std::span<const uint32_t> sources;
    };
    std::vector<Frame> frames;
    const auto appendRun = [&](std::span<const uint32_t> run, uint32_t target) {
        const auto first = static_cast<uint32_t>(count());
        for (const uint32_t sourceID : run) appendCopiedRow(sourceID, source, target);
        Folder targetFolder = this->folder(target);
        targetFolder.firstChild = first;
        targetFolder.childCount = static_cast<uint32_t>(run.size());
        setFolder(target, targetFolder);
        frames.push_back(Frame{first, 0, run});
    };

    // With nothing to append, a row without a folder row is left alone; otherwise the non-zero
    // `firstChild` would give it one. A row that has a folder row goes on and ends up with an
    // empty run.
    if (sourceIDs.empty() && folderRows[folder] == none) return;
    appendRun(sourceIDs, folder);
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.index == frame.sources.size()) {
            frames.pop_back();
            continue;
        }
        // Everything needed from the frame is read before `appendRun`, which pushes onto `frames`
        // and may leave the `frame` reference dangling.
        const uint32_t position = frame.index++;
        // Holds because the run was appended in one piece and is not sorted during the copy:
        // position 2 of a run starting at id 40 is row 42.
        const uint32_t newID = frame.first + position;
        const uint32_t sourceID = frame.sources[position];
        if (const auto kept = keeping.find(sourceID); kept != keeping.end()) {
            // The kept subtree is attached as it stands, so its rows keep their ids and the
            // source's version of it is not copied.
            moveChildren(kept->second, newID);
        } else if (const auto run = source.children(sourceID); !run.empty()) {
            appendRun(run, newID);
        }
    }
}

void FileRecords::appendCopies(std::span<const SourceRow> sourceRows, uint32_t folder) {
    for (const SourceRow& row : sourceRows) {
        if (row.records == this) {
            // One snapshot serves every entry that points at these records. After the swap no
            // entry does, so the repeated call goes straight on to copying.
            const FileRecords snapshot = *this;
            std::vector<SourceRow> rows(sourceRows.begin(), sourceRows.end());
            for (SourceRow& each : rows) {
                if (each.records == this) each.records = &snapshot;
            }
            appendCopies(rows, folder);
            return;
        }
    }
    if (sourceRows.empty() && folderRows[folder] == none) return;
    const auto first = static_cast<uint32_t>(count());
    // All the rows are appended before any subtree, because a folder's children must lie side by
    // side in `order`. The run keeps the order of `sourceRows`; nothing is sorted here.
    for (const SourceRow& row : sourceRows) appendCopiedRow(row.id, *row.records, folder);
    Folder target = this->folder(folder);
    target.firstChild = first;
    target.childCount = static_cast<uint32_t>(sourceRows.size());
    setFolder(folder, target);
    for (size_t index = 0; index < sourceRows.size(); ++index) {
        const SourceRow& row = sourceRows[index];
        if (const auto run = row.records->children(row.id); !run.empty()) {
            appendCopies(run, *row.records, first + static_cast<uint32_t>(index));
        }
    }
}

// Hands over a run without touching `order`: `to` takes its position and length, and the
// children's `parents` are redirected. `from` is left with no children, so the run has a single
// owner. The item and unreadable counts of both rows stay as they were.
void FileRecords::moveChildren(uint32_t from, uint32_t to) {
    Folder source = folder(from);
    Folder target = folder(to);
    target.firstChild = source.firstChild;
    target.childCount = source.childCount;
    setFolder(to, target);
    for (const uint32_t child : children(to)) parents[child] = to;
    source.childCount = 0;
    setFolder(from, source);
}

void FileRecords::remove(uint32_t id) {
    if (id == 0 || id >= count()) return;
    const uint32_t parent = parents[id];
    // A row already removed keeps its `parents` entry but is missing from the run, so the search
    // below ends a second call before anything is counted twice.
    if (parent == none || folderRows[parent] == none) return;
    Folder parentFolder = folder(parent);
    const std::span<const uint32_t> run = children(parent);
    const auto found = std::find(run.begin(), run.end(), id);
    if (found == run.end()) return;
    const std::span<uint32_t> tail = order.writable(parentFolder.firstChild + static_cast<uint32_t>(found - run.begin()),
                                                    static_cast<size_t>(run.end() - found));
    // Closes the gap by shifting left: removing 7 from 5, 7, 9 leaves 5, 9, 9 with a length of 2.
    // The last slot still holds an id but lies outside the run.
    std::copy(tail.begin() + 1, tail.end(), tail.begin());
    parentFolder.childCount -= 1;
    setFolder(parent, parentFolder);

    const Folder removed = folder(id);
    garbageCount += static_cast<ptrdiff_t>(removed.itemCount) + 1;
    // The row's own `sizes`, `parents` and folder entries are still intact, and the walk up to the
    // root depends on them.
    resizeAncestors(id, -sizes[id], -static_cast<int64_t>(removed.unreadableFolderCount),
                    -(static_cast<int64_t>(removed.itemCount) + 1));
}

void FileRecords::replaceContents(uint32_t id, uint32_t sourceID, const FileRecords& source,
                                  const KeepingMap& keeping) {
    if (&source == this) {
        const FileRecords snapshot = source;
        replaceContents(id, sourceID, snapshot, keeping);
        return;
    }
    int64_t kept = 0;
    // Rows below a kept folder stay in use, but the kept row itself does not, as a fresh row
    // adopts its children. If 10 items lay below `id` and a kept folder holds 4 of them, 6 become
    // garbage.
    for (const auto& [sourceRow, keptRow] : keeping) kept += folder(keptRow).itemCount;

    // The old folder and size are saved before they are overwritten, because the ancestors are
    // adjusted by the difference. The row's name, parent and id do not change.
    const Folder old = folder(id);
    const int64_t oldSize = sizes[id];
    garbageCount += static_cast<ptrdiff_t>(static_cast<int64_t>(old.itemCount) - kept);

    kinds[id] = source.kinds[sourceID];
    sizes[id] = source.sizes[sourceID];
    creationTimes[id] = source.creationTimes[sourceID];
    modificationTimes[id] = source.modificationTimes[sourceID];
    const Folder replacement = source.folder(sourceID);
    setFolder(id, Folder{old.firstChild, old.childCount, replacement.itemCount, replacement.unreadableFolderCount});

    // Replaces the old run, which `setFolder` carried over above, even when the source has no
    // children. Copied rows follow the source's run order and get rising ids, so a sorted source
    // run stays sorted here.
    appendCopies(source.children(sourceID), source, id, keeping);

    resizeAncestors(id, sizes[id] - oldSize,
                    static_cast<int64_t>(replacement.unreadableFolderCount) - old.unreadableFolderCount,
                    static_cast<int64_t>(replacement.itemCount) - old.itemCount);
}

// Starts at the parent, so the caller must already have updated row `id` itself. Each ancestor's
// run is sorted again on the way up, because the child just passed has a new size.
void FileRecords::resizeAncestors(uint32_t id, int64_t bySize, int64_t unreadableFolders, int64_t items) {
    const FileRecords& self = *this;
    for (uint32_t ancestor = self.parents[id]; ancestor != none; ancestor = self.parents[ancestor]) {
        if (self.kinds[ancestor] != Kind::file) sizes[ancestor] += bySize;
        Folder folder = this->folder(ancestor);
        folder.unreadableFolderCount = clampedCount(int64_t{folder.unreadableFolderCount} + unreadableFolders);
        folder.itemCount = clampedCount(int64_t{folder.itemCount} + items);
        setFolder(ancestor, folder);
        sortChildren(ancestor);
    }
}

void FileRecords::sortChildren(uint32_t id) {
    const Folder folder = this->folder(id);
    if (folder.childCount < 2) return;
    const Column<int64_t>& sizesRead = sizes;
    const auto largestFirst = [&sizesRead](uint32_t a, uint32_t b) {
        // Breaking ties by id makes the order total, so equal sizes always end up in the same
        // sequence.
        return sizesRead[a] > sizesRead[b] || (sizesRead[a] == sizesRead[b] && a < b);
    };
    // After one child changed size the run is sorted but for that child: usually cheap to see.
    const std::span<const uint32_t> run = children(id);
    if (std::is_sorted(run.begin(), run.end(), largestFirst)) return;
    // Write access to `order` is asked for only once a change is certain.
    const std::span<uint32_t> writable = order.writable(folder.firstChild, folder.childCount);
    std::sort(writable.begin(), writable.end(), largestFirst);
}

FileRecords FileRecords::copySharingPages() const {
    // Large columns share their pages with this tree until the copy writes into them.
    return *this;
}

FileRecords FileRecords::compacted() const {
    if (count() == 0) return FileRecords{};
    FileRecords result = withRoot(nameBytesOf(0), sizes[0], kinds[0], creationTimes[0], modificationTimes[0]);
    const Folder root = folder(0);
    // The totals are taken over as stored, because `appendCopies` sets only the run.
    result.setFolder(0, Folder{0, 0, root.itemCount, root.unreadableFolderCount});

    // The root's items plus the root itself, capped at the rows that exist because the count is a
    // stored value. `nameBytes` and `folders` are not reserved, as this number says nothing about
    // their lengths.
    const size_t liveRows = std::min<size_t>(size_t{root.itemCount} + 1, count());
    result.nameEnds.reserve(liveRows);
    result.sizes.reserve(liveRows);
    result.parents.reserve(liveRows);
    result.order.reserve(liveRows);
    result.kinds.reserve(liveRows);
    result.folderRows.reserve(liveRows);
    result.creationTimes.reserve(liveRows);
    result.modificationTimes.reserve(liveRows);

    result.appendCopies(children(0), *this, 0);
    result.trimCapacity();
    return result;
}

void FileRecords::trimCapacity() {
    forEachColumn([](std::string_view, auto& column) {
        if (column.empty()) {
            // An empty column is replaced by a new one rather than shrunk, which drops whatever
            // capacity it had.
            column = std::remove_reference_t<decltype(column)>();
        } else if (column.capacity() != column.size()) {
            column.shrink_to_fit();
        }
    });
}

} // namespace ormivale
