/*
 * Settles a kind for the rows of a file tree, one byte per row, and keeps bytes per kind for large
 * folders and for the whole tree. The name pass writes what the extension says; the visit then
 * reads those bytes, so it must come second, and lets enclosing cache or package folders override
 * or fill them in. Later, readingContents can replace the kind of big files that stayed `other`.
 * Edits work on a copy: they express a change as a difference per kind and pass it to
 * addToFolders, which carries it up to the root. Folders below `storedTotalsMinimum` items get no
 * entry in `folderTotals`; their sums are rebuilt from the file bytes when needed.
 */
#include "OrmivaleCore/FileTree/FileKindColumn.hpp"

#include "OrmivaleCore/FileKinds/PackageKinds.hpp"

#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <unordered_set>

namespace ormivale {

namespace {

using Kind = FileRecordKind;
// As a parent id this ends a walk at the root; as a folder row it marks a record without folder
// data.
constexpr uint32_t none = FileRecords::none;

// The entries are signed, so the same addition also applies differences that take bytes away.
void add(KindTotals& into, const KindTotals& totals) {
    for (size_t kind = 0; kind < fileKindCount; ++kind) into[kind] += totals[kind];
}

// Drops the candidates that lie in one of `items` (walking up through `records` while the ids
// are below `rowLimit`). Each folder's answer is remembered, so candidates that share ancestors
// cost one step each instead of a walk to the root.
void dropCandidatesInside(std::vector<uint32_t>& candidates, const std::unordered_set<uint32_t>& items,
                          const FileRecords& records, uint32_t rowLimit) {
    if (candidates.empty() || items.empty()) return;
    // `unknown` comes first and is therefore zero, the state in which the rows start.
    enum : uint8_t { unknown, inside, outside };
    std::vector<uint8_t> answers(rowLimit, unknown);
    std::vector<uint32_t> walked;
    std::erase_if(candidates, [&](uint32_t candidate) {
        walked.clear();
        uint8_t answer = outside;
        // Reaching the root or a row at or above `rowLimit` leaves the answer at `outside`, so
        // such a candidate is kept.
        for (uint32_t id = candidate; id != none && id < rowLimit; id = records.parents[id]) {
            if (answers[id] != unknown) {
                answer = answers[id];
                break;
            }
            if (items.count(id) != 0) {
                answer = inside;
                break;
            }
            walked.push_back(id);
        }
        // What holds for the last id reached holds for the whole path below it, so the next
        // candidate under one of these folders stops at its first remembered ancestor.
        for (const uint32_t id : walked) answers[id] = answer;
        return answer == inside;
    });
}

// The row test comes first because a file has no folder record to read an item count from. The
// count is cast to signed so that it compares correctly with the signed minimum.
bool hasStoredTotalsSize(const FileRecords& records, uint32_t folder, ptrdiff_t minimum) {
    return records.folderRows[folder] != none && static_cast<ptrdiff_t>(records.folder(folder).itemCount) >= minimum;
}

} // namespace

// The comparison is strict, so on a tie the kind that comes earlier in `allFileKinds` wins, and a
// folder whose files are all empty stays `other`. With 300 bytes of one kind and 300 of a later
// one, the first is returned.
FileKind FileKindColumn::largestKind(const KindTotals& totals) {
    FileKind best = FileKind::other;
    int64_t bestBytes = 0;
    for (const FileKind kind : allFileKinds) {
        if (totals[rawValue(kind)] > bestBytes) {
            best = kind;
            bestBytes = totals[rawValue(kind)];
        }
    }
    return best;
}

// Fills in the kinds that names alone give, for the rows from `firstRow` to the end; rows before
// it keep their bytes. Folders are skipped, as their byte comes from their contents once the visit
// has summed them.
void FileKindColumn::writeNameKinds(const FileRecords& records, Column<uint8_t>& column, uint32_t firstRow,
                                    size_t partSize) {
    const size_t rows = records.count() - firstRow;
    if (rows == 0) return;
    // hardware_concurrency may return 0 when the number is not known; at least one part has to
    // remain, since the ranges below divide by `parts`.
    const size_t processors = std::max(1u, std::thread::hardware_concurrency());
    const size_t parts = std::min(rows / std::max<size_t>(partSize, 1) + 1, processors);
    const FileRecords::Names names = records.names();
    // Made writable here, once: each part then owns a disjoint range of `values` and its own
    // lookup; only the package cache behind its lock is shared.
    uint8_t* const values = column.writable(firstRow, rows).data() - firstRow;
    tbb::parallel_for(size_t{0}, parts, [&](size_t part) {
        KindLookup lookup;
        // Both bounds use the same formula, so neighbouring parts meet without gap or overlap. Ten
        // rows from row 0 in three parts give 0 to 3, 3 to 6 and 6 to 10, with the end excluded.
        const size_t begin = firstRow + rows * part / parts;
        const size_t end = firstRow + rows * (part + 1) / parts;
        for (size_t row = begin; row < end; ++row) {
            const auto id = static_cast<uint32_t>(row);
            if (records.kinds[id] != Kind::file) continue;
            values[id] = rawValue(lookup.fileKindOfExtension(names.bytes(names.extensionRange(id))));
        }
    });
}

// Tells which location applies to the children of `folder`, given the one that applies to the
// folder itself. Caches win and stick: once inside a cache folder, a package further down changes
// nothing. Outside caches the innermost package decides, and a plain folder passes on what it was
// given.
FileKindColumn::Location FileKindColumn::childLocation(Location location, uint32_t folder, const FileRecords& records) {
    if (location == FileKind::caches) return FileKind::caches;
    if (records.nameContainsCache(folder)) return FileKind::caches;
    const FileRecords::Names names = records.names();
    if (const auto package = PackageKinds::kindOfExtension(names.bytes(names.extensionRange(folder)))) return package;
    return location;
}

// Rebuilds the location for children of `inside` by applying childLocation from the root down,
// just as a full visit would. The order matters because a cache folder higher up must be seen
// before the packages below it. With no folder given there is no location.
FileKindColumn::Location FileKindColumn::location(uint32_t inside, const FileRecords& records) {
    if (inside == none) return std::nullopt;
    std::vector<uint32_t> chain;
    for (uint32_t id = inside; id != none; id = records.parents[id]) chain.push_back(id);
    Location location;
    for (auto id = chain.rbegin(); id != chain.rend(); ++id) location = childLocation(location, *id, records);
    return location;
}

// The minimum is raised to at least 1, whatever the caller passes. The name pass precedes the
// visit, which reads its bytes, and an empty tree stops before row 0 is used as the root.
FileKindColumn::FileKindColumn(const FileRecords& records, ptrdiff_t storingTotalsFrom, size_t nameKindPartSize)
    : values(records.count(), freshByte), storedTotalsMinimum(std::max<ptrdiff_t>(storingTotalsFrom, 1)) {
    writeNameKinds(records, values, 0, nameKindPartSize);
    if (records.count() == 0) return;
    KindTotals rootTotals{};
    visitInParallel(0, std::nullopt, records, rootTotals, {contentCandidates, folderTotals, itemsRead});
    totals = rootTotals;
}

// Adds one part's results to a shared output. Candidates go to the end, so the order of the calls
// sets their order. `merge` would leave behind a folder already present in the target, but the
// parts cover separate subtrees, so no id occurs twice.
void FileKindColumn::VisitPart::appendTo(VisitOutput into) {
    into.candidates.insert(into.candidates.end(), candidates.begin(), candidates.end());
    into.stored.merge(stored);
    into.read += read;
}

// Splits the visit at large child folders and gives each of them a task, which may split again
// while `levels` lasts. If the folder is small, has no large child or the levels are used up, the
// serial visit does the whole subtree. Both ways yield the same bytes, totals and candidate order.
void FileKindColumn::visitInParallel(uint32_t folder, Location location, const FileRecords& records,
                                     KindTotals& parentTotals, VisitOutput output, int levels) {
    const auto isLarge = [&](uint32_t id) {
        return records.kinds[id] != Kind::file && records.folder(id).itemCount >= parallelVisitItemCount;
    };
    const auto run = records.children(folder);
    std::vector<size_t> large;
    if (levels > 0 && isLarge(folder)) {
        for (size_t position = 0; position < run.size(); ++position) {
            if (isLarge(run[position])) large.push_back(position);
        }
    }
    if (large.empty()) {
        KindLookup lookup;
        visit(folder, location, records, parentTotals, {}, lookup, output);
        return;
    }
    // The children between two large ones are visited here, each stretch into a part of its own;
    // the large ones meanwhile by tasks.
    output.read += 1;
    const Location inside = childLocation(location, folder, records);
    // One stretch more than large children, as there can be children before the first and after
    // the last. With large ones at positions 2 and 5 of 7, the stretches hold 0 and 1, then 3 and
    // 4, then 6. All these vectors have their final size before a task starts, so the references
    // that tasks hold into them stay valid.
    std::vector<VisitPart> stretches(large.size() + 1);
    std::vector<VisitPart> largeParts(large.size());
    std::vector<KindTotals> largeTotals(large.size(), KindTotals{});
    KindTotals below{};
    tbb::task_group group;
    for (size_t index = 0; index < large.size(); ++index) {
        // `index` is captured by value because the loop moves on while the task may not have
        // started yet. A task writes its own part and totals plus the bytes of its own subtree, so
        // no lock is needed.
        group.run([&, index] {
            visitInParallel(run[large[index]], inside, records, largeTotals[index], largeParts[index].output(),
                            levels - 1);
        });
    }
    KindLookup lookup;
    size_t stretch = 0;
    for (size_t position = 0; position < run.size(); ++position) {
        // A large child belongs to a task; passing it closes the current stretch and opens the
        // next.
        if (stretch < large.size() && position == large[stretch]) {
            ++stretch;
            continue;
        }
        visit(run[position], inside, records, below, {}, lookup, stretches[stretch].output());
    }
    // Nothing of the tasks may be read before this point. The folder's byte and totals depend on
    // all its children, so they follow the wait.
    group.wait();
    // Stretches and large parts are joined alternately, which restores the children's order in the
    // candidates no matter which task finished first.
    for (size_t index = 0; index < large.size(); ++index) {
        stretches[index].appendTo(output);
        largeParts[index].appendTo(output);
        add(below, largeTotals[index]);
    }
    stretches.back().appendTo(output);
    values[folder] = rawValue(largestKind(below)) | contentsFlag;
    add(parentTotals, below);
    if (hasStoredTotalsSize(records, folder, storedTotalsMinimum)) output.stored[folder] = below;
}

// Sends the results straight into the column's own members, for callers that run on one thread.
void FileKindColumn::visit(uint32_t item, Location location, const FileRecords& records, KindTotals& parentTotals,
                           const ReusedFolders& reused, KindLookup& lookup) {
    visit(item, location, records, parentTotals, reused, lookup, {contentCandidates, folderTotals, itemsRead});
}

// Sets the bytes of `item` and what lies below it, and adds its bytes per kind to `parentTotals`.
// File bytes must hold plain name kinds beforehand, except below folders listed in `reused`, which
// are taken over without descending. A folder gets its byte and its stored entry when its last
// child is done, thus after all folders inside it.
void FileKindColumn::visit(uint32_t item, Location location, const FileRecords& records, KindTotals& parentTotals,
                           const ReusedFolders& reused, KindLookup& lookup, VisitOutput output) {
    // Depth first without recursion: a frame is a folder whose children are being visited.
    struct Frame {
        uint32_t id;
        Location childLocation;
        // Kept on the heap because the `parent` pointers of inner frames point at it; the object
        // stays in place when `frames` grows and moves its elements.
        std::unique_ptr<KindTotals> totals;
        KindTotals* parent;
        std::span<const uint32_t> run;
        size_t next = 0;
    };
    std::vector<Frame> frames;

    const auto enter = [&](uint32_t id, Location where, KindTotals& parent) {
        output.read += 1;
        if (records.kinds[id] == Kind::file) {
            const FileKind nameKind = kind(id);
            FileKind counted = nameKind;
            // A name that says nothing takes the kind of its location. If there is none either,
            // the file stays `other` and, when big enough, is noted so that its contents can be
            // read later.
            if (nameKind == FileKind::other) {
                if (where) {
                    values[id] = rawValue(*where) | locationFlag;
                    counted = *where;
                } else {
                    values[id] = rawValue(FileKind::other);
                    if (records.sizes[id] >= contentCandidateMinimumSize) output.candidates.push_back(id);
                }
            } else if (where == FileKind::caches) {
                values[id] = rawValue(FileKind::caches) | locationFlag;
                counted = FileKind::caches;
            } else {
                values[id] = rawValue(nameKind);
            }
            parent[rawValue(counted)] += records.sizes[id];
            return;
        }
        if (const auto reuse = reused.find(id); reuse != reused.end()) {
            // A folder taken over unchanged: its old byte and totals, its children not visited.
            const uint32_t oldID = reuse->second;
            values[id] = values[oldID];
            KindTotals folderTotal;
            if (const auto stored = folderTotals.find(oldID); stored != folderTotals.end()) {
                folderTotal = stored->second;
                // The folder has a new id now, so the entry under the old one is taken out here
                // and stored again below under `id` if the folder is large enough.
                folderTotals.erase(stored);
            } else {
                // Works with the new id because the folder's children hang below it in `records`
                // and still have their finished bytes.
                folderTotal = memoizedTotals(id, records);
            }
            add(parent, folderTotal);
            if (hasStoredTotalsSize(records, id, storedTotalsMinimum)) output.stored[id] = folderTotal;
            return;
        }
        frames.push_back(Frame{id, childLocation(where, id, records), lookup.takeTotals(), &parent,
                               records.children(id)});
    };

    // If `item` is a file or a reused folder, no frame is pushed and the loop ends at once.
    enter(item, location, parentTotals);
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next < frame.run.size()) {
            const uint32_t child = frame.run[frame.next++];
            enter(child, frame.childLocation, *frame.totals); // may move `frame`
            continue;
        }
        // Moved out before the pop, which would otherwise destroy the totals still needed here.
        // `done.parent` stays valid, as it points into the enclosing frame's heap object or at
        // `parentTotals`.
        Frame done = std::move(frames.back());
        frames.pop_back();
        values[done.id] = rawValue(largestKind(*done.totals)) | contentsFlag;
        add(*done.parent, *done.totals);
        if (hasStoredTotalsSize(records, done.id, storedTotalsMinimum)) output.stored[done.id] = *done.totals;
        lookup.giveBackTotals(std::move(done.totals));
    }
}

// Sums a subtree from its file bytes alone, without looking at stored entries. Folder bytes are
// not used, since they name just the largest kind. `read` grows by one per record touched, folders
// included.
void FileKindColumn::addFileTotals(uint32_t item, const FileRecords& records, KindTotals& into, ptrdiff_t& read) const {
    std::vector<uint32_t> pending = {item};
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        read += 1;
        if (records.kinds[id] == Kind::file) {
            into[values[id] & kindMask] += records.sizes[id];
        } else {
            for (const uint32_t child : records.children(id)) pending.push_back(child);
        }
    }
}

// Sums a subtree while reading as little as possible and changing nothing in the column. A stored
// entry stands for its whole folder; a large folder without one is opened, as folders inside it
// may have entries; anything smaller is read file by file. Returns the number of records read,
// which excludes those covered by an entry.
ptrdiff_t FileKindColumn::addTotals(uint32_t item, const FileRecords& records, KindTotals& into) const {
    ptrdiff_t read = 0;
    std::vector<uint32_t> pending = {item};
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        if (const auto stored = folderTotals.find(id); stored != folderTotals.end()) {
            add(into, stored->second);
        } else if (records.kinds[id] != Kind::file && hasStoredTotalsSize(records, id, storedTotalsMinimum)) {
            read += 1;
            for (const uint32_t child : records.children(id)) pending.push_back(child);
        } else {
            addFileTotals(id, records, into, read);
        }
    }
    return read;
}

// Like addTotals, but it also stores the sums it had to build for large folders, so the next
// request finds them. Small folders are summed and returned without an entry.
KindTotals FileKindColumn::memoizedTotals(uint32_t folder, const FileRecords& records) {
    if (const auto stored = folderTotals.find(folder); stored != folderTotals.end()) return stored->second;
    if (!hasStoredTotalsSize(records, folder, storedTotalsMinimum)) {
        KindTotals result{};
        addFileTotals(folder, records, result, itemsRead);
        return result;
    }
    // Large folders without an entry are summed from their children and stored, deepest first.
    struct Frame {
        uint32_t id;
        KindTotals totals;
        std::span<const uint32_t> run;
        size_t next = 0;
    };
    std::vector<Frame> frames;
    frames.push_back(Frame{folder, {}, records.children(folder)});
    KindTotals result{};
    while (!frames.empty()) {
        Frame& frame = frames.back();
        if (frame.next < frame.run.size()) {
            const uint32_t child = frame.run[frame.next++];
            if (records.kinds[child] == Kind::file) {
                frame.totals[values[child] & kindMask] += records.sizes[child];
                itemsRead += 1;
            } else if (const auto stored = folderTotals.find(child); stored != folderTotals.end()) {
                add(frame.totals, stored->second);
            } else if (!hasStoredTotalsSize(records, child, storedTotalsMinimum)) {
                addFileTotals(child, records, frame.totals, itemsRead);
            } else {
                frames.push_back(Frame{child, {}, records.children(child)}); // may move `frame`
            }
            continue;
        }
        Frame done = std::move(frames.back());
        frames.pop_back();
        // Stored before the sum goes to the frame above, so inner folders have their entries
        // first. The last frame to finish is the requested folder, whose sum is the result.
        folderTotals[done.id] = done.totals;
        if (frames.empty()) {
            result = done.totals;
        } else {
            add(frames.back().totals, done.totals);
        }
    }
    return result;
}

// Carries differences up to the root and refreshes the bytes of the folders on the way. Changes
// that share ancestors are gathered first, so a shared folder is updated once with the sum of its
// differences. A change with no folder is skipped, which leaves a change to the root item itself
// to the caller.
void FileKindColumn::addToFolders(std::span<const FolderChange> changes, const FileRecords& records) {
    struct Touched {
        KindTotals difference{};
        size_t depth = 0;
    };
    std::vector<uint32_t> touchedOrder;
    std::unordered_map<uint32_t, Touched> touched;
    for (const FolderChange& change : changes) {
        if (change.folder == none) continue;
        std::vector<uint32_t> chain;
        for (uint32_t id = change.folder; id != none; id = records.parents[id]) chain.push_back(id);
        for (size_t index = 0; index < chain.size(); ++index) {
            const auto [entry, inserted] = touched.try_emplace(chain[index]);
            if (inserted) touchedOrder.push_back(chain[index]);
            add(entry->second.difference, change.difference);
            // The depth counts from the root, which gets 1: in a chain of three the starting
            // folder gets 3 and its parent 2. A folder reached through several chains gets the
            // same depth each time.
            entry->second.depth = chain.size() - index;
        }
    }
    // Deepest first, because a folder without an entry is summed from its children's entries, and
    // those must already include their differences.
    std::stable_sort(touchedOrder.begin(), touchedOrder.end(),
                     [&](uint32_t a, uint32_t b) { return touched[a].depth > touched[b].depth; });
    for (const uint32_t folder : touchedOrder) {
        itemsRead += 1;
        KindTotals folderTotal;
        if (const auto stored = folderTotals.find(folder); stored != folderTotals.end()) {
            add(stored->second, touched[folder].difference);
            folderTotal = stored->second;
        } else {
            // The difference is not added here: the sum is built anew from the current bytes and
            // the entries below, and adding it would count the change twice.
            folderTotal = memoizedTotals(folder, records);
        }
        // Rewrites bytes that come from contents alone; a byte that also carries the location flag
        // is left as it is.
        if ((values[folder] & (contentsFlag | locationFlag)) == contentsFlag) {
            values[folder] = rawValue(largestKind(folderTotal)) | contentsFlag;
        }
        if (records.parents[folder] == none) totals = folderTotal;
    }
}

// Asks `contentKind` about the noted files and returns an updated copy, or nothing if cancelled or
// if no file got an answer. This column is unchanged either way. `isCancelled` may be empty;
// otherwise it is asked before the first candidate and then after every 256.
std::optional<FileKindColumn> FileKindColumn::readingContents(
    const FileRecords& records, const std::function<bool()>& isCancelled,
    const std::function<std::optional<FileKind>(uint32_t)>& contentKind) const {
    FileKindColumn copy = *this;
    std::vector<FolderChange> changes;
    for (size_t position = 0; position < contentCandidates.size(); ++position) {
        if (position % 256 == 0 && isCancelled && isCancelled()) return std::nullopt;
        const uint32_t candidate = contentCandidates[position];
        const auto found = contentKind(candidate);
        if (!found) continue;
        KindTotals difference{};
        // The bytes move from the old kind to the new one: a file of 5000 bytes gives -5000 and
        // +5000, so folder sizes stay the same. The old kind must be read before the byte is
        // overwritten below. If both kinds are equal, the two cancel out.
        difference[copy.values[candidate] & kindMask] -= records.sizes[candidate];
        difference[rawValue(*found)] += records.sizes[candidate];
        copy.values[candidate] = rawValue(*found);
        const uint32_t parent = records.parents[candidate];
        if (parent == none) add(copy.totals, difference); // a tree whose root is the file itself
        changes.push_back(FolderChange{parent, difference});
    }
    if (changes.empty()) return std::nullopt;
    copy.addToFolders(changes, records);
    // Files without an answer are dropped as well, so the copy does not ask for them again.
    copy.contentCandidates.clear();
    return copy;
}

FileKindColumn FileKindColumn::removing(uint32_t item, const FileRecords& from) const {
    FileKindColumn copy = *this;
    KindTotals removed{};
    // Asks this column for what the item holds; the sum is negated further down to become the
    // parent's difference.
    copy.itemsRead += addTotals(item, from, removed);
    dropCandidatesInside(copy.contentCandidates, {item}, from, static_cast<uint32_t>(from.count()));
    for (int64_t& bytes : removed) bytes = -bytes;
    const FolderChange change{from.parents[item], removed};
    copy.addToFolders(std::span(&change, 1), from);
    return copy;
}

// Brings the column from `from` to `to` by visiting just the grafted items and adding the
// differences to their ancestors. Old rows keep their ids and new ones follow after them, so the
// existing bytes can stay in place.
FileKindColumn FileKindColumn::grafting(std::span<const FileNode::Graft> grafts, const FileRecords& from,
                                        const FileRecords& to) const {
    FileKindColumn copy = *this;
    const auto oldRows = static_cast<uint32_t>(from.count());
    copy.values.resize(to.count(), freshByte);
    // The new rows need their name kinds before the visits below read them.
    if (to.count() > oldRows) writeNameKinds(to, copy.values, oldRows, defaultNameKindPartSize);

    std::vector<KindTotals> removed(grafts.size(), KindTotals{});
    std::unordered_set<uint32_t> graftedItems;
    for (size_t index = 0; index < grafts.size(); ++index) {
        const auto& graft = grafts[index];
        const bool contents = graft.type == FileNode::Graft::Type::contents;
        // Measured on this column, before the copy's bytes and entries change. For a contents
        // graft the old tree is walked, as `to` already shows the item with its new children.
        copy.itemsRead += addTotals(graft.item, contents ? from : to, removed[index]);
        graftedItems.insert(graft.item);
    }
    // Must come before the visits, which add new candidates below the same items. The limit spares
    // files in kept folders: with 100 old rows, a candidate whose parent in `to` is row 120 stops
    // there and stays.
    dropCandidatesInside(copy.contentCandidates, graftedItems, to, oldRows);

    std::vector<FolderChange> changes;
    for (size_t index = 0; index < grafts.size(); ++index) {
        const auto& graft = grafts[index];
        const uint32_t parent = to.parents[graft.item];
        if (graft.type == FileNode::Graft::Type::removal) {
            KindTotals negated = removed[index];
            for (int64_t& bytes : negated) bytes = -bytes;
            changes.push_back(FolderChange{parent, negated});
            continue;
        }
        ReusedFolders reused;
        for (const auto& [sourceID, oldID] : graft.keeping) {
            if (oldID >= oldRows || from.folderRows[oldID] == none) continue;
            const auto oldFolder = from.folder(oldID);
            if (oldFolder.childCount == 0) continue;
            // Finds a kept folder's new id through its first child, which keeps its own id and has
            // the new folder as parent in `to`. That is why folders without children are skipped
            // above; visiting them anew costs one step.
            reused[to.parents[from.order[oldFolder.firstChild]]] = oldID;
        }
        KindLookup lookup;
        if (to.kinds[graft.item] == Kind::file) {
            // A folder that is now a file: its row is old, so the name pass did not reach it.
            const FileRecords::Names names = to.names();
            copy.values[graft.item] = rawValue(lookup.fileKindOfExtension(names.bytes(names.extensionRange(graft.item))));
        }
        KindTotals fresh{};
        // The location comes from the item's ancestors, so a graft inside a cache folder or
        // package gets the same kinds as in a full visit.
        copy.visit(graft.item, location(parent, to), to, fresh, reused, lookup);
        // The visit stores an entry just for a large enough folder, so one left from when the item
        // was larger would otherwise remain.
        if (!hasStoredTotalsSize(to, graft.item, storedTotalsMinimum)) copy.folderTotals.erase(graft.item);
        // Without a parent there is no folder for addToFolders to update, so the overall totals
        // are set here.
        if (parent == none) copy.totals = fresh;
        KindTotals difference = fresh;
        // New minus old: a kind that had 700 bytes and now has 1000 passes 300 on to the
        // ancestors.
        for (size_t kind = 0; kind < fileKindCount; ++kind) difference[kind] -= removed[index][kind];
        changes.push_back(FolderChange{parent, difference});
    }
    copy.addToFolders(changes, to);
    return copy;
}

// Moves bytes and stored entries to the new ids by walking both trees in step from row 0. Children
// are paired by position, so both trees must list them in the same order. Rows of `from` that are
// no longer reachable from its root are not carried over. The totals are copied, since renumbering
// changes no sizes.
FileKindColumn FileKindColumn::compacted(const FileRecords& from, const FileRecords& to) const {
    FileKindColumn result;
    result.values.assign(to.count(), 0);
    result.totals = totals;
    result.storedTotalsMinimum = storedTotalsMinimum;
    result.itemsRead = itemsRead;
    if (from.count() == 0 || to.count() == 0) return result;
    std::vector<std::pair<uint32_t, uint32_t>> pending = {{0, 0}};
    while (!pending.empty()) {
        const auto [oldID, newID] = pending.back();
        pending.pop_back();
        result.values[newID] = values[oldID];
        if (hasStoredTotalsSize(from, oldID, storedTotalsMinimum)) {
            if (const auto stored = folderTotals.find(oldID); stored != folderTotals.end()) {
                result.folderTotals[newID] = stored->second;
            }
        }
        const auto oldChildren = from.children(oldID);
        const auto newChildren = to.children(newID);
        for (size_t index = 0; index < std::min(oldChildren.size(), newChildren.size()); ++index) {
            pending.emplace_back(oldChildren[index], newChildren[index]);
        }
    }
    return result;
}

// Rebuilds a column from saved data and treats the two parts differently. Bytes of the wrong
// length or with a kind out of range reject the whole column, because later code uses the kind as
// an index. Folder totals can be recomputed, so a flaw there just leaves them out.
std::optional<FileKindColumn> FileKindColumn::fromSaved(std::vector<uint8_t> savedValues, const FileRecords& records,
                                                        std::span<const uint32_t> folders,
                                                        std::span<const int64_t> savedTotals,
                                                        ptrdiff_t storingTotalsFrom) {
    if (savedValues.size() != records.count()) return std::nullopt;
    for (const uint8_t byte : savedValues) {
        if ((byte & kindMask) >= fileKindCount) return std::nullopt;
    }
    FileKindColumn column;
    column.values = std::move(savedValues);
    column.storedTotalsMinimum = std::max<ptrdiff_t>(storingTotalsFrom, 1);

    if (savedTotals.size() == folders.size() * fileKindCount) {
        std::unordered_map<uint32_t, KindTotals> entries;
        bool valid = true;
        for (size_t index = 0; index < folders.size() && valid; ++index) {
            const uint32_t id = folders[index];
            if (id >= records.count() || records.kinds[id] == Kind::file) {
                valid = false;
                break;
            }
            KindTotals entry{};
            int64_t sum = 0;
            for (size_t kind = 0; kind < fileKindCount; ++kind) {
                const int64_t bytes = savedTotals[index * fileKindCount + kind];
                // Negative parts are refused and the sum is checked for overflow, so a wrapped sum
                // cannot happen to match the folder's size below.
                if (bytes < 0 || __builtin_add_overflow(sum, bytes, &sum)) {
                    valid = false;
                    break;
                }
                entry[kind] = bytes;
            }
            // The parts must add up to the folder's recorded size: 100 and 200 fit a folder of 300
            // bytes, but not one of 350. One mismatch discards all entries, since they are taken
            // over together or not at all.
            if (!valid || sum != records.sizes[id]) {
                valid = false;
                break;
            }
            entries[id] = entry;
        }
        if (valid) column.folderTotals = std::move(entries);
    }

    if (const auto root = column.folderTotals.find(0); root != column.folderTotals.end()) {
        column.totals = root->second;
    } else {
        // Without an entry for the root, one pass over all files gives the overall totals.
        for (size_t row = 0; row < records.count(); ++row) {
            if (records.kinds[row] == Kind::file) column.totals[column.values[row] & kindMask] += records.sizes[row];
        }
    }
    return column;
}

// Writes the entries as two flat lists: the totals of the folder at position `index` start at
// `index * fileKindCount`, the layout that fromSaved reads. Sorting the ids makes the output
// independent of the map's iteration order.
FileKindColumn::SavedFolderTotals FileKindColumn::savedFolderTotals() const {
    SavedFolderTotals saved;
    saved.folders.reserve(folderTotals.size());
    for (const auto& [id, entry] : folderTotals) saved.folders.push_back(id);
    std::sort(saved.folders.begin(), saved.folders.end());
    saved.totals.reserve(saved.folders.size() * fileKindCount);
    for (const uint32_t id : saved.folders) {
        const KindTotals& entry = folderTotals.at(id);
        saved.totals.insert(saved.totals.end(), entry.begin(), entry.end());
    }
    return saved;
}

} // namespace ormivale
