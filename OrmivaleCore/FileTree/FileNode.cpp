/*
 * Reads, compares and edits items of a file tree, where an item is a shared tree pointer plus a
 * row id into the tree's columns. A walk downwards goes from a folder's row to its run in the
 * `order` column, and from there to the ids of its children. Edits change a copy of the records,
 * derive the kind column from the changed copy, and only then move both into a new tree; the tree
 * being edited stays as it was. Index paths count positions in that run, so they depend on the
 * size order that hand-made trees set up by sorting. The lookup helper resolves many paths in one
 * tree and shares resolved prefixes and name tables between calls.
 */
#include "OrmivaleCore/FileTree/FileNode.hpp"

#include "OrmivaleCore/FileKinds/KindLookup.hpp"
#include "OrmivaleCore/FileKinds/PackageKinds.hpp"
#include "OrmivaleCore/FileTree/FileTree.hpp"
#include "OrmivaleCore/FileTree/NameMatching.hpp"

#include <algorithm>
#include <ostream>

namespace ormivale {

namespace {

using Kind = FileRecordKind;

// A stored 0 means "no date", so the epoch second itself cannot be told apart from a missing time.
std::optional<FileNode::Date> dateFromTimestamp(uint32_t seconds) {
    if (seconds == 0) return std::nullopt;
    return FileNode::Date{} + std::chrono::seconds(seconds);
}

// Components of `target` below `base`: none when outside, empty for `base` itself.
std::optional<std::vector<std::string_view>> componentsBelow(std::string_view target, std::string_view base,
                                                            std::string_view prefix) {
    // `prefix` ends in a slash, so the base path itself would fail the prefix test below and needs
    // its own case.
    if (target == base) return std::vector<std::string_view>{};
    // The slash at the end of `prefix` keeps siblings out: with base "/a/b", the path "/a/bc" does
    // not start with "/a/b/".
    if (!target.starts_with(prefix)) return std::nullopt;
    std::vector<std::string_view> components;
    std::string_view rest = target.substr(prefix.size());
    // Empty parts are skipped, so "x//y/" gives "x" and "y". The parts are views into `target`,
    // whose text must outlive the result.
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (!part.empty()) components.push_back(part);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    return components;
}

// A base of "/" must stay as it is, because "//" would match no standardised path below the root.
std::string prefixOf(const std::string& base) { return base.ends_with('/') ? base : base + "/"; }

// The first child (in size order) named `name`: exact bytes first, then canonically equal text.
std::optional<int> childNamed(const FileRecords& records, std::span<const uint32_t> run, std::string_view name) {
    // The exact pass covers the whole run before the second pass starts, so an exact match at
    // position 5 wins over a canonically equivalent name at position 2.
    for (size_t position = 0; position < run.size(); ++position) {
        if (records.nameBytesOf(run[position]) == name) return static_cast<int>(position);
    }
    for (size_t position = 0; position < run.size(); ++position) {
        if (namesAreCanonicallyEquivalent(records.nameBytesOf(run[position]), name)) return static_cast<int>(position);
    }
    return std::nullopt;
}

// The first flag that holds decides, so protected wins over unreadable, and unreadable over mount
// point. The folder flag is asked last: a mount point gets its own kind even when `isDirectory` is
// false.
Kind recordKindFor(bool isDirectory, bool isUnreadable, bool isProtected, bool isMountPoint) {
    if (isProtected) return Kind::protectedFolder;
    if (isUnreadable) return Kind::unreadableFolder;
    if (isMountPoint) return Kind::mountPoint;
    if (isDirectory) return Kind::folder;
    return Kind::file;
}

} // namespace

// --- Hand-made trees ---

FileNode::FileNode(std::string_view name, const URL& url, bool isDirectory, int64_t size, bool isUnreadable,
                   bool isProtected, bool isMountPoint, std::optional<Date> creationDate,
                   std::optional<Date> contentModificationDate, const std::vector<FileNode>& children) {
    FileRecords records = FileRecords::withRoot(name, size, recordKindFor(isDirectory, isUnreadable, isProtected, isMountPoint),
                                                FileRecords::timestamp(creationDate),
                                                FileRecords::timestamp(contentModificationDate));
    // Children must be in size order before their rows are copied, since index paths count in that
    // order. The stable sort keeps equal sizes as given: sizes 7, 9, 7 become 9, the first 7, the
    // second 7.
    std::vector<FileNode> sorted = children;
    std::stable_sort(sorted.begin(), sorted.end(), [](const FileNode& a, const FileNode& b) { return a.size() > b.size(); });
    std::vector<FileRecords::SourceRow> rows;
    rows.reserve(sorted.size());
    // Each source row points into the records of the child's own tree. The nodes in `sorted` keep
    // those trees alive until the copy is done.
    for (const FileNode& child : sorted) rows.push_back({&child.tree_->records(), child.id_});
    records.appendCopies(rows, 0);
    records.finish(0);
    tree_ = FileTree::make(std::move(records), url, std::nullopt, std::nullopt);
    id_ = 0;
}

FileNode::FileNode(const Description& d)
    : FileNode(d.name, d.url, d.isDirectory, d.size, d.isUnreadable, d.isProtected, d.isMountPoint, d.creationDate,
               d.contentModificationDate, d.children) {}

// --- Reads ---

std::string FileNode::name() const { return tree_->records().name(id_); }
// The view does not own its bytes, so some node or pointer must keep the tree alive while it is
// used.
std::string_view FileNode::nameBytes() const { return tree_->records().nameBytesOf(id_); }
URL FileNode::url() const { return tree_->records().url(id_, tree_->rootURL()); }
int64_t FileNode::size() const { return tree_->records().sizes[id_]; }
FileKind FileNode::kind() const { return tree_->kinds().kind(id_); }
// The location flag is tested before the contents flag, so a folder byte of 0xCA reports location,
// while 0x8A reports contents.
FileKindSource FileNode::kindSource() const { return FileKindColumn::source(tree_->kinds().values[id_]); }
FileRecordKind FileNode::recordKind() const { return tree_->records().kinds[id_]; }
// Every record kind other than a plain file counts as a directory, so this also holds for mount
// points and for unreadable and protected folders.
bool FileNode::isDirectory() const { return recordKind() != Kind::file; }
bool FileNode::isUnreadable() const { return isUnreadableKind(recordKind()); }
bool FileNode::isProtected() const { return recordKind() == Kind::protectedFolder; }
bool FileNode::isMountPoint() const { return recordKind() == Kind::mountPoint; }

// A file gives none even when its extension is one that packages use, because the record kind is
// checked before the name.
std::optional<FileKind> FileNode::packageKind() const {
    if (!isDirectory()) return std::nullopt;
    const auto names = tree_->records().names();
    return PackageKinds::kindOfExtension(names.bytes(names.extensionRange(id_)));
}

std::string FileNode::fileExtension() const {
    const auto names = tree_->records().names();
    const auto range = names.extensionRange(id_);
    if (range.isEmpty()) return "";
    return lowercasedExtension(names.bytes(range));
}

ptrdiff_t FileNode::itemCount() const { return tree_->records().folder(id_).itemCount; }
ptrdiff_t FileNode::unreadableFolderCount() const { return tree_->records().folder(id_).unreadableFolderCount; }
std::optional<FileNode::Date> FileNode::creationDate() const {
    return dateFromTimestamp(tree_->records().creationTimes[id_]);
}
std::optional<FileNode::Date> FileNode::contentModificationDate() const {
    return dateFromTimestamp(tree_->records().modificationTimes[id_]);
}
std::optional<FileNode::Date> FileNode::scanDate() const { return tree_->scanDate(); }
const std::optional<ChangeHistoryMark>& FileNode::changesSince() const { return tree_->changesSince(); }

std::map<FileKind, int64_t> FileNode::kindTotals() const {
    // Each kind gets an entry, also when its total is 0, so callers can read any kind without a
    // presence check.
    const KindTotals totals = tree_->kindTotals(id_);
    std::map<FileKind, int64_t> result;
    for (const FileKind kind : allFileKinds) result[kind] = totals[rawValue(kind)];
    return result;
}

// `firstChild` is a slot in the `order` column, not an item id. The range stores only the slot and
// the count, and looks ids up when asked.
FileNode::Children FileNode::children() const {
    const auto folder = tree_->records().folder(id_);
    return Children(tree_, folder.firstChild, folder.childCount);
}

ptrdiff_t FileNode::treeByteCount() const { return tree_->records().byteCount(); }
std::vector<StoreColumnUsage> FileNode::treeColumnUsage() const { return tree_->records().columnUsage(); }
ptrdiff_t FileNode::treeGarbageCount() const { return tree_->records().garbageCount; }

// With a first slot of 10, position 2 reads slot 12. The position is not checked against the
// count, so the caller must keep it in range.
uint32_t FileNode::Children::idAt(int position) const {
    return tree_->records().order[firstSlot_ + static_cast<size_t>(position)];
}
FileNode FileNode::Children::operator[](int position) const { return FileNode(tree_, idAt(position)); }

// The offset is relative to the iterator: at position 3, offset 2 reads the sixth child. The node
// is returned by value and holds its own reference to the tree.
FileNode FileNode::Children::Iterator::operator[](difference_type offset) const {
    return FileNode(tree_, tree_->records().order[firstSlot_ + static_cast<size_t>(position_ + offset)]);
}

// --- Navigation ---

std::vector<FileNode> FileNode::nodesAlong(std::span<const int> indexPath) const {
    // One bad step discards the nodes gathered so far, so a result is either complete or empty. An
    // empty path gives this node alone.
    const FileRecords& records = tree_->records();
    std::vector<FileNode> nodes;
    nodes.reserve(indexPath.size() + 1);
    nodes.push_back(*this);
    uint32_t current = id_;
    for (const int step : indexPath) {
        // An item without a folder row has no children to step into, and this is checked before
        // the folder row is read.
        if (records.folderRows[current] == FileRecords::none) return {};
        const auto folder = records.folder(current);
        if (step < 0 || static_cast<uint32_t>(step) >= folder.childCount) return {};
        current = records.order[folder.firstChild + static_cast<uint32_t>(step)];
        nodes.emplace_back(tree_, current);
    }
    return nodes;
}

// The same walk as `nodesAlong`, but it tracks only the id and builds one node at the end. An
// empty path gives this node, which `replacingContents` relies on to replace the node's own
// contents.
std::optional<FileNode> FileNode::nodeAt(std::span<const int> indexPath) const {
    const FileRecords& records = tree_->records();
    uint32_t current = id_;
    for (const int step : indexPath) {
        if (records.folderRows[current] == FileRecords::none) return std::nullopt;
        const auto folder = records.folder(current);
        if (step < 0 || static_cast<uint32_t>(step) >= folder.childCount) return std::nullopt;
        current = records.order[folder.firstChild + static_cast<uint32_t>(step)];
    }
    return FileNode(tree_, current);
}

std::optional<IndexPath> FileNode::pathTo(const URL& target) const {
    // Both paths are standardised before they are compared, so that they are split from the same
    // form.
    const std::string base = url().standardized().path();
    const std::string targetPath = target.standardized().path(); // the components point into it
    const auto components = componentsBelow(targetPath, base, prefixOf(base));
    if (!components) return std::nullopt;
    const FileRecords& records = tree_->records();
    IndexPath path;
    path.reserve(components->size());
    uint32_t current = id_;
    for (const std::string_view component : *components) {
        const auto run = records.children(current);
        // Components remain but there is nothing below this item, as with a path that continues
        // past a file.
        if (run.empty()) return std::nullopt;
        const auto position = childNamed(records, run, component);
        if (!position) return std::nullopt;
        path.push_back(*position);
        current = run[static_cast<size_t>(*position)];
    }
    return path;
}

// Walks with an explicit stack, so the depth of the tree does not use up the call stack.
std::vector<URL> FileNode::unreadableFolderURLs() const {
    const FileRecords& records = tree_->records();
    std::vector<URL> urls;
    std::vector<uint32_t> pending = {id_};
    while (!pending.empty()) {
        const uint32_t id = pending.back();
        pending.pop_back();
        // A count of 0 prunes the whole subtree. The count has to include the folder itself, or an
        // unreadable folder with nothing unreadable below it would be dropped here.
        if (records.folderRows[id] == FileRecords::none || records.folder(id).unreadableFolderCount == 0) continue;
        if (records.isUnreadable(id)) urls.push_back(records.url(id, tree_->rootURL()));
        const auto run = records.children(id);
        // Pushing in reverse makes the largest child come off the stack first. For children A and
        // B, B is pushed, then A, and all of A's subtree is visited before B.
        for (auto child = run.rbegin(); child != run.rend(); ++child) pending.push_back(*child);
    }
    return urls;
}

// --- Comparison ---

bool FileNode::operator==(const FileNode& other) const {
    if (isIdentical(other)) return true;
    // URLs are compared at the top only; below that, equal names in equal positions imply them.
    // The scan date and the change history mark play no part.
    if (url() != other.url()) return false;
    return hasSameContents(other);
}

// `restamped` hands its tree's generation on, so a node and its restamped copy pass this test
// although their tree objects differ.
bool FileNode::hasSameItems(const FileNode& other) const {
    return id_ == other.id_ && tree_->generation() == other.tree_->generation();
}

bool FileNode::hasSameContents(const FileNode& other) const {
    const FileRecords& a = tree_->records();
    const FileRecords& b = other.tree_->records();
    const FileKindColumn& aKinds = tree_->kinds();
    const FileKindColumn& bKinds = other.tree_->kinds();
    // Holds pairs of ids still to compare, one from each tree. The ids may differ, since rows can
    // be numbered differently in trees with equal contents.
    std::vector<std::pair<uint32_t, uint32_t>> pending = {{id_, other.id_}};
    while (!pending.empty()) {
        const auto [x, y] = pending.back();
        pending.pop_back();
        if (a.kinds[x] != b.kinds[y]) return false;
        // Compares the kind without its flag bits, so the same kind found from a different source
        // still counts as equal.
        if (aKinds.kind(x) != bKinds.kind(y)) return false;
        if (a.sizes[x] != b.sizes[y] || a.creationTimes[x] != b.creationTimes[y] ||
            a.modificationTimes[x] != b.modificationTimes[y]) {
            return false;
        }
        if (a.nameBytesOf(x) != b.nameBytesOf(y)) return false;
        const auto aChildren = a.children(x);
        const auto bChildren = b.children(y);
        if (aChildren.size() != bChildren.size()) return false;
        // Children are paired by position, so two equally large children in swapped order make the
        // folders unequal.
        for (size_t index = 0; index < aChildren.size(); ++index) pending.emplace_back(aChildren[index], bChildren[index]);
    }
    return true;
}

// --- Edits ---

FileNode FileNode::restamped(std::optional<Date> scanDate, std::optional<ChangeHistoryMark> changesSince) const {
    // Records and kinds are passed as shared objects and no column is edited, so the item ids and
    // the generation carry over.
    return FileNode(FileTree::make(tree_->sharedRecords(), tree_->sharedKinds(), tree_->rootURL(), scanDate,
                                   std::move(changesSince), tree_->generation()),
                    id_);
}

std::optional<FileNode> FileNode::readingContentKinds(std::stop_token stopToken) const {
    const auto tree = tree_->readingContentKinds([](const URL& url) { return fileKindFromContents(url); }, stopToken);
    if (!tree) return std::nullopt;
    return FileNode(tree, id_);
}

std::optional<FileNode> FileNode::removing(std::span<const int> indexPath) const {
    // The empty path names this node itself, and removing it would leave no node to return.
    if (indexPath.empty()) return std::nullopt;
    const auto target = nodeAt(indexPath);
    if (!target) return *this;
    FileRecords working = tree_->records().copySharingPages();
    working.remove(target->id_);
    // The kind column needs the records as they are after the removal, and must be derived before
    // `working` is moved into the new tree.
    FileKindColumn kinds = tree_->kinds().removing(target->id_, working);
    return FileNode(FileTree::make(std::move(working), tree_->rootURL(), tree_->scanDate(), tree_->changesSince(),
                                   std::move(kinds)),
                    id_);
}

FileNode FileNode::replacingContents(std::span<const int> indexPath, const FileNode& node) const {
    const auto target = nodeAt(indexPath);
    if (!target) return *this;
    // No kept subfolders are named here, so the graft carries an empty id map. The span points at
    // this local, which lives until `grafting` returns.
    const Graft graft = Graft::contents(target->id_, node);
    return grafting(std::span(&graft, 1));
}

FileNode FileNode::grafting(std::span<const Graft> grafts) const {
    if (grafts.empty()) return *this;
    const FileRecords& records = tree_->records();
    FileRecords working = records.copySharingPages();
    // All grafts are applied in order to one working copy. Their item ids come from the tree
    // before the edit and stay usable because existing rows keep their ids.
    for (const Graft& graft : grafts) {
        if (graft.type == Graft::Type::removal) {
            working.remove(graft.item);
        } else if (graft.with) {
            working.replaceContents(graft.item, graft.with->id_, graft.with->tree_->records(), graft.keeping);
        }
    }
    const auto rows = static_cast<ptrdiff_t>(working.count());
    // With 100 rows, 60 of them dead, 40 < 60 holds and the tree is due for compaction; at exactly
    // 50 dead it is not.
    const bool deadRowsOutnumberLive = rows - working.garbageCount < working.garbageCount;
    const bool namesNearTheLimit = working.nameBytes.size() >= (size_t{1} << 31);
    // Compaction renumbers rows, so `id_` would no longer fit the new tree unless it is the root,
    // which is 0 in every tree. For any other node the edit goes on without compacting.
    if (id_ == 0 && (deadRowsOutnumberLive || namesNearTheLimit)) {
        return FileTree::make(working.compacted(), tree_->rootURL(), tree_->scanDate(), tree_->changesSince())->root();
    }
    // Takes the records from before and after the edit, so this has to run while `working` still
    // holds its rows.
    FileKindColumn kinds = tree_->kinds().grafting(grafts, records, working);
    return FileNode(FileTree::make(std::move(working), tree_->rootURL(), tree_->scanDate(), tree_->changesSince(),
                                   std::move(kinds)),
                    id_);
}

// --- Lookup ---

FileNode::Lookup::Lookup(const FileNode& root)
    : root(root), base(root.url().standardized().path()), prefix(prefixOf(base)) {
    // The empty key stands for the root and has to stay in the map: `nodeAt` falls back to it and
    // uses the result without a check.
    found.emplace("", Entry{{}, root});
}

std::optional<FileNode::Lookup::Entry> FileNode::Lookup::nodeAt(std::span<const std::string_view> components) {
    // Resolved prefixes are remembered, and a walk starts at the longest one known. Keys and index
    // paths grow with depth, so only the prefixes within `rememberedLevels` of the end are kept:
    // remembering all of a path 100,000 folders deep would take memory quadratic in its depth,
    // while the next lookups of a pass (siblings and nearby folders) start close to the end.
    constexpr size_t rememberedLevels = 64;
    // The key joins all components with slashes, and `prefixEnds[n]` is the length of the first n
    // of them. For "a" and "bc" the key is "a/bc" and the ends are 0, 1 and 4, so the
    // one-component prefix is "a".
    std::string key;
    std::vector<size_t> prefixEnds = {0};
    for (size_t index = 0; index < components.size(); ++index) {
        if (index > 0) key.push_back('/');
        key.append(components[index]);
        prefixEnds.push_back(key.size());
    }
    const size_t count = components.size();
    // A path of 100 components gives 36, so prefixes of 36 components and more are searched and
    // stored. Up to 64 components it is 0, and the search can go down to the root's empty key.
    const size_t shallowest = count > rememberedLevels ? count - rememberedLevels : 0;
    size_t known = count;
    auto entry = found.find(key);
    while (entry == found.end() && known > shallowest) {
        --known;
        entry = found.find(key.substr(0, prefixEnds[known]));
    }
    // Reached only for deep paths with no remembered prefix near the end; the walk then resolves
    // each component from the root.
    if (entry == found.end()) {
        known = 0;
        entry = found.find(std::string());
    }
    // A copy, since the walk below extends the path and replaces the node, which must not alter
    // the remembered entry.
    Entry current = entry->second;
    for (size_t index = known; index < count; ++index) {
        const auto position = childIndex(components[index], current.node);
        // The missing name itself is not remembered, but prefixes stored earlier in this walk stay
        // and serve later lookups.
        if (!position) return std::nullopt;
        current.path.push_back(*position);
        current.node = current.node.children()[*position];
        // Uses the same bound as the search above, so no prefix is stored that a lookup of this
        // same path would not reach.
        if (index + 1 >= shallowest) found.insert_or_assign(key.substr(0, prefixEnds[index + 1]), current);
    }
    return current;
}

std::optional<FileNode::Lookup::Entry> FileNode::Lookup::resolve(const URL& url) {
    const std::string path = url.standardized().path(); // the components point into it
    const auto components = componentsBelow(path, base, prefix);
    if (!components) return std::nullopt;
    return nodeAt(*components);
}

std::optional<int> FileNode::Lookup::childIndex(std::string_view name, const FileNode& folder) {
    const FileRecords& records = folder.tree_->records();
    const auto run = records.children(folder.id_);
    if (run.empty()) return std::nullopt;
    // Short runs are scanned directly. For longer ones the table costs one pass over the run, and
    // later exact lookups in the same folder are then single hash finds.
    if (run.size() <= 32) return childNamed(records, run, name);
    // Tables are keyed by folder id alone, which is enough only because one lookup serves one
    // tree.
    auto table = childIndexes.find(folder.id_);
    if (table == childIndexes.end()) {
        std::unordered_map<std::string, int> positions;
        positions.reserve(run.size());
        for (size_t position = 0; position < run.size(); ++position) {
            // `try_emplace` keeps the first position when a name occurs twice, which is the child
            // `childNamed` would pick.
            positions.try_emplace(std::string(records.nameBytesOf(run[position])), static_cast<int>(position));
        }
        table = childIndexes.emplace(folder.id_, std::move(positions)).first;
    }
    if (const auto exact = table->second.find(std::string(name)); exact != table->second.end()) return exact->second;
    // The table knows exact bytes only, so a name it lacks still needs a scan for canonically
    // equivalent text. This keeps the results the same as for short runs.
    for (size_t position = 0; position < run.size(); ++position) {
        if (namesAreCanonicallyEquivalent(records.nameBytesOf(run[position]), name)) return static_cast<int>(position);
    }
    return std::nullopt;
}

// --- Debug printing ---

std::ostream& operator<<(std::ostream& stream, const FileNode& node) {
    constexpr int printedItems = 64;
    // Prints whole seconds since the clock's epoch, or "nil" for a missing date.
    const auto date = [](const std::optional<FileNode::Date>& value) {
        return value ? std::to_string(std::chrono::duration_cast<std::chrono::seconds>(value->time_since_epoch()).count())
                     : std::string("nil");
    };
    std::vector<std::pair<FileNode, int>> pending = {{node, 0}};
    int printed = 0;
    while (!pending.empty()) {
        const auto [item, depth] = pending.back();
        pending.pop_back();
        const std::string indent(static_cast<size_t>(depth) * 2, ' ');
        // The counter is compared before it is raised, so 64 items are printed and a 65th becomes
        // the ellipsis, at its own indent. A subtree of exactly 64 items ends without one.
        if (printed++ == printedItems) {
            stream << indent << "…\n";
            break;
        }
        stream << indent << "FileNode(name: \"" << item.name() << "\", url: " << item.url().displayPath()
               << ", isDirectory: " << item.isDirectory() << ", isUnreadable: " << item.isUnreadable()
               << ", isMountPoint: " << item.isMountPoint() << ", size: " << item.size()
               << ", creationDate: " << date(item.creationDate())
               << ", contentModificationDate: " << date(item.contentModificationDate())
               << ", unreadableFolderCount: " << item.unreadableFolderCount() << ", itemCount: " << item.itemCount()
               << ", children: " << item.children().size() << ")\n";
        const auto children = item.children();
        // Pushed last to first so that the largest child is printed next. The signed counter
        // starts at -1 for an item without children, and the loop does not run.
        for (int position = children.size() - 1; position >= 0; --position) pending.emplace_back(children[position], depth + 1);
    }
    return stream;
}

} // namespace ormivale
