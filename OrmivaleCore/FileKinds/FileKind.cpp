/*
 * Sorts files and folders into kinds, either by name extension or by the first bytes of the
 * contents. For a file's extension a fixed table has the first say; otherwise its MIME type and
 * that type's ancestors are tried against an ordered list of patterns, and the first step that
 * matches decides. Folders are looked up only in a table of package extensions. The contents route
 * opens the file, reads at most 16 bytes and compares them with known signatures, using neither
 * the tables nor the MIME database. The two routes do not call each other, so combining them is up
 * to the caller.
 */
#include "OrmivaleCore/FileKinds/FileKind.hpp"

#include "OrmivaleCore/FileKinds/MimeDatabase.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <algorithm>
#include <fcntl.h>
#include <initializer_list>
#include <sys/stat.h>
#include <unistd.h>

namespace ormivale {
namespace {

using Table = std::unordered_map<std::string_view, FileKind>;

// The keys are views, not copies, so the extensions passed in must outlive the table; string
// literals do. If an extension is listed twice, `emplace` keeps the first kind.
Table makeTable(std::initializer_list<std::pair<FileKind, std::initializer_list<std::string_view>>> groups) {
    Table table;
    for (const auto& [kind, extensions] : groups) {
        for (const std::string_view extension : extensions) table.emplace(extension, kind);
    }
    return table;
}

// A system type of the conformance order, described in the MIME database's terms. A MIME type
// belongs to it when the type or one of its ancestors matches one of the patterns: "audio/*"
// names a whole media type, "icon:name" a generic icon of the database, anything else one type.
// Types with no Linux counterpart (bundles, frameworks, preference panes) have no patterns.
using SystemType = std::initializer_list<std::string_view>;

// One step of the order: a type that belongs to any of `systemTypes` gets `kind`. A kind may
// appear in several steps, as documents do, to be tried both before and after code.
struct ConformanceStep {
    FileKind kind;
    std::initializer_list<SystemType> systemTypes;
};

// clang-format off
const SystemType application = {"application/vnd.appimage", "application/x-iso9660-appimage",
                                "application/vnd.flatpak", "application/vnd.snap"};
const SystemType applicationBundle = {};
// The icon pattern also catches audio formats that are registered outside "audio/".
const SystemType audio = {"audio/*", "icon:audio-x-generic"};
const SystemType movie = {"video/*", "icon:video-x-generic"};
const SystemType video = {"video/*"};
const SystemType audiovisualContent = {"video/*"};
const SystemType image = {"image/*", "icon:image-x-generic"};
const SystemType pdf = {"application/pdf"};
const SystemType presentation = {"icon:x-office-presentation"};
const SystemType spreadsheet = {"icon:x-office-spreadsheet"};
const SystemType epub = {"application/epub+zip"};
const SystemType rtfd = {};
const SystemType compositeContent = {"icon:x-office-document"};
const SystemType diskImage = {"application/x-apple-diskimage", "application/x-raw-disk-image",
                              "application/x-cd-image", "application/x-discjuggler-cd-image",
                              "application/x-qemu-disk", "application/x-qed-disk", "application/x-vdi-disk",
                              "application/x-vhd-disk", "application/x-vhdx-disk", "application/x-vmdk-disk",
                              "application/x-raw-floppy-disk-image"};
const SystemType archive = {"icon:package-x-generic", "application/x-archive"};
const SystemType propertyList = {"application/x-plist", "application/x-bplist"};
const SystemType logFile = {"text/x-log"};
const SystemType font = {"font/*", "icon:font-x-generic"};
const SystemType systemPreferencesPane = {};
const SystemType sourceCode = {
    "text/x-csrc", "text/x-chdr", "text/x-c++src", "text/x-c++hdr", "text/x-objcsrc", "text/x-objc++src",
    "text/x-java", "text/x-go", "text/rust", "text/x-csharp", "text/x-kotlin", "text/x-scala", "text/x-dart",
    "text/x-swift", "text/x-haskell", "text/x-literate-haskell", "text/x-ocaml", "text/x-erlang",
    "text/x-elixir", "text/x-lua", "text/x-pascal", "text/x-fortran", "text/x-adasrc", "text/x-cobol",
    "text/x-dsrc", "text/x-eiffel", "text/x-vala", "text/x-genie", "text/x-common-lisp", "text/x-emacs-lisp",
    "text/x-scheme", "text/x-crystal", "text/x-matlab", "text/x-verilog", "text/x-vhdl", "text/x-svsrc",
    "text/x-svhdr", "text/x-opencl-src", "text/x-idl", "text/x-modelica", "text/x-ooc", "text/x-makefile",
    "text/x-cmake", "text/x-meson", "text/x-qml", "text/x-groovy", "text/x-gradle", "text/x-scons",
    "text/x-sass", "text/x-scss", "text/css", "text/x-moc", "text/x-uil", "text/x-python", "text/x-python3",
    "text/tcl", "text/x-tcl"};
const SystemType script = {"icon:text-x-script", "application/x-shellscript", "application/javascript"};
const SystemType json = {"application/json"};
const SystemType xml = {"application/xml"};
const SystemType yaml = {"application/x-yaml"};
const SystemType framework = {};
const SystemType pluginBundle = {};
const SystemType bundle = {};
const SystemType unixExecutable = {"application/x-executable", "application/x-pie-executable",
                                   "application/x-sharedlib"};
const SystemType text = {"text/*"};
// The three office icons already decide at the earlier documents step, so only the HTML icon can
// still add a match here.
const SystemType content = {"icon:x-office-document", "icon:x-office-spreadsheet",
                            "icon:x-office-presentation", "icon:text-html"};

// Audio before video, so a type that is both is audio; code before text, so JSON, XML and YAML
// are code and other text is documents; `content` is the last resort before `other`.
const std::initializer_list<ConformanceStep> conformanceOrder = {
    {FileKind::apps, {application, applicationBundle}},
    {FileKind::audio, {audio}},
    {FileKind::video, {movie, video, audiovisualContent}},
    {FileKind::images, {image}},
    {FileKind::documents, {pdf, presentation, spreadsheet, epub, rtfd, compositeContent}},
    {FileKind::diskImages, {diskImage}},
    {FileKind::archives, {archive}},
    {FileKind::system, {propertyList, logFile, font, systemPreferencesPane}},
    {FileKind::code, {sourceCode, script, json, xml, yaml, framework, pluginBundle, bundle, unixExecutable}},
    {FileKind::documents, {text}},
    {FileKind::documents, {content}},
};
// clang-format on

bool matches(std::string_view pattern, std::string_view type, const MimeDatabase& database) {
    // A type without a generic icon matches no icon pattern; 5 is the length of "icon:".
    if (pattern.starts_with("icon:")) {
        const std::string_view icon = database.genericIcon(type);
        return !icon.empty() && icon == pattern.substr(5);
    }
    if (pattern.ends_with("/*")) return type.starts_with(pattern.substr(0, pattern.size() - 1));
    return type == pattern;
}

// True when any pattern fits the type or any of its ancestors. An empty pattern list never
// matches, which is how the system types without a Linux counterpart drop out.
bool conforms(const std::vector<std::string_view>& typeAndAncestors, const SystemType& systemType,
              const MimeDatabase& database) {
    for (const std::string_view pattern : systemType) {
        for (const std::string_view type : typeAndAncestors) {
            if (matches(pattern, type, database)) return true;
        }
    }
    return false;
}

// The length is compared first because `std::equal` reads as many header bytes as the signature
// has. Both sides are compared as unsigned bytes, since a plain `char` holding 0x89 may be
// negative.
bool startsWith(std::span<const uint8_t> header, std::string_view signature) {
    return header.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), header.begin(),
                      [](char s, uint8_t h) { return static_cast<uint8_t>(s) == h; });
}

// The view borrows the bytes, so it must not outlive the buffer behind `bytes`.
std::string_view textOf(std::span<const uint8_t> bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

using namespace std::string_view_literals;

// clang-format off
constexpr std::array<FileSignature, 21> signatureList = {{
    {"\x7F" "ELF"sv, FileKind::code},               // ELF: Linux executables and shared libraries
    {"\xCF\xFA\xED\xFE"sv, FileKind::code},         // Mach-O, 64-bit, little-endian
    {"\xCE\xFA\xED\xFE"sv, FileKind::code},         // Mach-O, 32-bit, little-endian
    {"\xFE\xED\xFA\xCF"sv, FileKind::code},         // Mach-O, 64-bit, big-endian
    {"\xFE\xED\xFA\xCE"sv, FileKind::code},         // Mach-O, 32-bit, big-endian
    {"\xCA\xFE\xBA\xBE"sv, FileKind::code},         // universal binary
    {"\xCA\xFE\xBA\xBF"sv, FileKind::code},         // universal binary, 64-bit offsets
    {"#!"sv, FileKind::code},                       // script
    {"%PDF"sv, FileKind::documents},
    {"\x89PNG"sv, FileKind::images},
    {"\xFF\xD8\xFF"sv, FileKind::images},           // JPEG
    {"GIF8"sv, FileKind::images},
    {"ID3"sv, FileKind::audio},                     // MP3 with an ID3 tag
    {"fLaC"sv, FileKind::audio},
    {"\x1A\x45\xDF\xA3"sv, FileKind::video},        // EBML: Matroska, WebM
    {"PK\x03\x04"sv, FileKind::archives},           // zip
    {"\x1F\x8B"sv, FileKind::archives},             // gzip
    {"\xFD" "7zXZ\x00"sv, FileKind::archives},      // xz
    {"BZh"sv, FileKind::archives},                  // bzip2
    {"7z\xBC\xAF\x27\x1C"sv, FileKind::archives},   // 7z
    {"\x28\xB5\x2F\xFD"sv, FileKind::archives},     // Zstandard
}};
// clang-format on

} // namespace

// Kinds that take precedence over the MIME database for files. It is built on the first call and
// then shared. Lookups are exact and the keys are lowercase without a dot, so "DMG" or ".dmg"
// would not be found.
const Table& kindsByExtension() {
    static const Table table = makeTable({
        {FileKind::documents, {"doc", "docx", "pages", "key", "numbers", "xlsx", "pptx", "odt", "emlx", "sketch", "fig",
                               "af", "afdesign", "afpub", "xd", "indd", "graffle"}},
        {FileKind::images, {"afphoto", "psb", "procreate"}},
        {FileKind::code, {"a", "o", "so", "dylib", "pcm", "swiftmodule", "swiftinterface", "tbd", "metallib", "pyc",
                          "class", "jar", "node", "pack", "idx"}},
        {FileKind::system, {"car", "nib", "strings", "db", "sqlite", "sqlite3", "sqlite-wal", "sqlite-shm", "db-wal",
                            "db-shm", "wal", "shm", "realm", "ldb", "sst", "dat", "data", "blob", "pak",
                            "binarycookies", "ips", "crash", "diag", "lock"}},
        {FileKind::caches, {"cache", "tmp", "temp"}},
        {FileKind::diskImages, {"dmg", "iso", "sparseimage", "cdr", "toast", "asif", "vmdk", "vdi", "vhd", "vhdx",
                                "qcow2", "hdd", "raw", "img"}},
    });
    return table;
}

// Kinds for folders that stand for a single document or bundle. It is kept apart from the file
// table because an extension can be in either or both: "sketch" is a document in both, while
// "xcodeproj" is known only as a folder.
const Table& packageKindsByExtension() {
    static const Table table = makeTable({
        {FileKind::images, {"photoslibrary"}},
        {FileKind::audio, {"musiclibrary", "logicx", "band"}},
        {FileKind::video, {"tvlibrary", "imovielibrary", "fcpbundle"}},
        {FileKind::code, {"xcarchive", "xcodeproj", "xcworkspace"}},
        {FileKind::system, {"kext"}},
        {FileKind::diskImages, {"sparsebundle", "utm", "pvm", "vmwarevm", "hdd"}},
        {FileKind::documents, {"sketch", "graffle", "pages", "key", "numbers"}},
    });
    return table;
}

// The span points at a constant array that lasts as long as the program, so callers may keep it.
std::span<const FileSignature> fileSignatures() { return signatureList; }

// Gives the kind for a MIME type, unless the extension has an entry in the file table, which wins
// whatever the type says. None when no step of the order matches.
std::optional<FileKind> kindByConformance(std::string_view mimeType, std::string_view fileExtension,
                                          const MimeDatabase& database) {
    if (const auto found = kindsByExtension().find(fileExtension); found != kindsByExtension().end()) {
        return found->second;
    }
    const std::vector<std::string_view> typeAndAncestors = database.typeAndAncestors(mimeType);
    // The order of the steps counts for more than closeness in the ancestry: an ancestor that
    // matches an early step beats the type's own match at a later one. "application/epub+zip"
    // therefore becomes a document before the archive step is reached, so moving a step can change
    // the kind of many types.
    for (const ConformanceStep& step : conformanceOrder) {
        for (const SystemType& systemType : step.systemTypes) {
            if (conforms(typeAndAncestors, systemType, database)) return step.kind;
        }
    }
    return std::nullopt;
}

std::optional<FileKind> fileKindFromExtension(std::string_view fileExtension, bool isDirectory) {
    return fileKindFromExtension(fileExtension, isDirectory, MimeDatabase::shared());
}

// For a folder, none means a plain folder. A file always gets a kind, with `other` when nothing
// better is found.
std::optional<FileKind> fileKindFromExtension(std::string_view fileExtension, bool isDirectory,
                                              const MimeDatabase& database) {
    if (isDirectory) {
        if (const auto found = packageKindsByExtension().find(fileExtension); found != packageKindsByExtension().end()) {
            return found->second;
        }
        // The MIME database describes files; it has no folder types that are packages or
        // bundles, so every other folder is a plain folder.
        return std::nullopt;
    }
    if (fileExtension.empty()) return FileKind::other;
    // Every type a glob gives is a kind of data, apart from the inode types.
    if (const auto type = database.typeForExtension(fileExtension); type && !type->starts_with("inode/")) {
        if (const auto kind = kindByConformance(*type, fileExtension, database)) return kind;
    }
    // Reached with a hit only when the database gave no type or an inode type; otherwise
    // `kindByConformance` has already looked in this table.
    if (const auto found = kindsByExtension().find(fileExtension); found != kindsByExtension().end()) {
        return found->second;
    }
    return FileKind::other;
}

// Brands are four bytes, so the trailing spaces in "M4A " belong to the comparison. Any brand not
// listed counts as video, including one cut short by the end of the header.
FileKind fileKindOfBrand(std::string_view brand) {
    for (const std::string_view image : {"heic"sv, "heix"sv, "mif1"sv, "msf1"sv, "avif"sv}) {
        if (brand == image) return FileKind::images;
    }
    for (const std::string_view audio : {"M4A "sv, "M4B "sv, "M4P "sv}) {
        if (brand == audio) return FileKind::audio;
    }
    return FileKind::video;
}

// Names the kind from the leading bytes, or none when they are not recognised. Formats that need
// more than a plain prefix check are handled before the signature list.
std::optional<FileKind> fileKindFromHeader(std::span<const uint8_t> header) {
    // The longest signature is 16 bytes, so nothing beyond that is looked at, and passing a longer
    // header gives the same answer.
    header = header.first(std::min<size_t>(header.size(), 16));
    // The `sv` suffix keeps the closing zero byte in the signature, making it 16 bytes; a shorter
    // header cannot match.
    if (startsWith(header, "SQLite format 3\0"sv)) return FileKind::system;
    if (startsWith(header, "bplist0"sv)) return FileKind::system;
    // The marker sits at offset 4, after a size field that is not checked, and the brand follows
    // at offset 8. A header of 10 bytes yields a brand of only two, hence the `min`.
    if (header.size() >= 8 && textOf(header.subspan(4, 4)) == "ftyp") {
        return fileKindOfBrand(textOf(header.subspan(8, std::min<size_t>(4, header.size() - 8))));
    }
    // RIFF is a container, so the form name at offset 8 decides, past the 4-byte size. An unlisted
    // form gives none; a header under 12 bytes falls through to the list, which has no RIFF entry.
    if (startsWith(header, "RIFF"sv) && header.size() >= 12) {
        const std::string_view form = textOf(header.subspan(8, 4));
        if (form == "WAVE") return FileKind::audio;
        if (form == "AVI ") return FileKind::video;
        if (form == "WEBP") return FileKind::images;
        return std::nullopt;
    }
    // No signature in the list is the beginning of another, so its order does not affect the
    // result. A new entry that is a prefix of an existing one would have to come after it.
    for (const FileSignature& signature : signatureList) {
        if (startsWith(header, signature.bytes)) return signature.kind;
    }
    return std::nullopt;
}

// Reads the start of the file to find its kind. None covers every case without an answer: an
// excluded path, something other than a regular file, a failed open or read, an empty file, or
// unknown bytes.
std::optional<FileKind> fileKindFromContents(const URL& url) {
    const std::string& path = url.path();
    // Decided from the path text alone, before the file system is touched, so nothing below these
    // folders is examined or opened here.
    if (path.find("/Library/Containers/") != std::string::npos ||
        path.find("/Library/Group Containers/") != std::string::npos) {
        return std::nullopt;
    }
    // Opening a device node can have effects of its own (a tape rewinds, a modem hangs up), so a
    // path that is not a regular file right now is not opened at all; the status of the open
    // descriptor is checked again below in case it was swapped in between.
    struct stat status {};
    // `lstat` reports a symbolic link as a link, so a link is turned away even when it leads to a
    // regular file.
    if (lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
    // The flags cover a swap after the check above: a final link makes the open fail, a FIFO
    // without a writer does not block it, and a terminal does not become the controlling one.
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) return std::nullopt;
    std::array<uint8_t, 16> header{};
    ssize_t count = -1;
    // `count` stays at -1 unless the descriptor proves to be a regular file, so a refused file and
    // a failed read leave by the same exit after the descriptor is closed.
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        count = pread(descriptor, header.data(), header.size(), 0);
    }
    close(descriptor);
    if (count < 1) return std::nullopt;
    // Only the bytes actually read are passed on; the zeros that fill the rest of the array for a
    // short file must not take part in matching.
    return fileKindFromHeader(std::span<const uint8_t>(header.data(), static_cast<size_t>(count)));
}

} // namespace ormivale
