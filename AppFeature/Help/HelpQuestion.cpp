/*
 * Holds the wording of the common questions and their answers as constant data. HelpCatalog reads
 * the entries once through HelpQuestion::all, puts real keys in place of key names in the answers,
 * and keeps the results for the questions page and for the search. The questions page lists them
 * in the order they stand here, so moving an entry moves it on the page.
 */
#include "AppFeature/Help/HelpQuestion.hpp"

namespace ormivale {
namespace {

// Adjacent literals join with nothing between them, so a line that breaks between words must end
// in a space: "before every " and "move." give "before every move." The text is read as UTF-8.
// Answers are inline Markdown, with ** around bold words and backticks around code, while a
// question is used as it stands, so marks in it would show. The catalog resolves only key names in
// answers; "{assistantServer}" is filled in for topic paragraphs, not here. Figures such as the
// 100 largest items or Qt 6.4 are plain words, so they must be changed by hand when the facts
// change.
constexpr HelpQuestion questions[] = {
    {"Does Ormivale delete anything on its own?",
     "No. It only reads your files. **Move to Trash** works only on the item you locked, and it asks before every "
     "move. Files go to the Trash, not straight to deletion, so you can put them back."},
    {"Why does the total look smaller than my file manager says?",
     "Usually Ormivale couldn’t read some folders: the status bar counts them. Only the folder you chose is scanned, "
     "so space outside it isn’t counted. A disk mounted inside it, such as an external drive under /media, isn’t "
     "counted either. Scan that disk on its own. After a whole-disk scan the total also leaves out space in no "
     "folder, such as other subvolumes of the same file system, which `df` counts as used and the status bar shows "
     "as **Not in this map**; click it to see what that space is made of."},
    {"Why does a folder look bigger than my file manager says?",
     "Usually copies. When you copy a file on btrfs or XFS, the two copies share their space on disk until one of "
     "them changes, but Ormivale counts each copy at its full size, as most disk tools do. So folders that hold "
     "copies, such as backups or photo exports, can show more than they use on disk. Lock the folder’s selection to "
     "see what deleting it would free: the status bar says so when that is less than the folder’s size."},
    {"Does Ormivale need special permissions?",
     "No. Ormivale maps everything your account may read and says exactly which folders it couldn’t read. It never "
     "asks for an administrator’s password."},
    {"Does Ormivale send file names anywhere?",
     "No. Ormivale reads file names and sizes, and the first few bytes of some files to tell what they are, all on "
     "your computer. It never goes online: your distribution brings its updates."},
    {"What do the colors mean?",
     "Each color is a kind of file, and the legend names each color and the space of that kind. Files inside an app "
     "keep their own colors, so an app’s make-up shows. Everything in a cache folder counts as Caches, because the "
     "app that made it can rebuild it. Support Files are the settings, databases, logs, and fonts that apps and the "
     "system keep for themselves. Disk images and virtual machine disks have their own color. A large file with no "
     "extension, such as a browser’s Cookies database, gets its kind from its first bytes."},
    {"Can Ormivale make a picture of a disk to share?",
     "Choose **File > Share Disk Portrait…** to make a picture of the kinds of files in the folder you scanned and "
     "how many files and folders it holds. It shows no file names, paths, or sizes. Pick Wide for a link or a post "
     "on X, Bluesky, or LinkedIn, Tall for a post on Instagram, Threads, or Mastodon, or Story for a phone’s full "
     "screen, then save or copy it. When Ormivale kept the last scan of the folder, the picture can also show how "
     "much each kind grew or shrank since."},
    {"Does Ormivale work with a screen reader?",
     "Yes. A screen reader such as Orca reads the 100 largest items on the map one by one, largest first, with their "
     "name, size, and kind, then the rest of the folder as one item. Moving the screen reader to an item selects it, "
     "so every command of the **Selection** menu works on it; activating a folder zooms in and reads its items, and "
     "activating a file previews it."},
    {"Why does the pointer select a tiny file’s folder?",
     "Small files share a striped rectangle in their folder, so the pointer over them selects the folder. Zoom in to "
     "the folder to give each file its own rectangle."},
    {"Which systems does it run on?",
     "Any Linux desktop, on X11 or Wayland, with Qt 6.4 or later, such as Debian 12."},
};

} // namespace

// The span covers the whole array and takes its length from it, so a new entry needs no count
// changed. The array and its texts last for the whole run, so callers may keep the views without
// copying.
std::span<const HelpQuestion> HelpQuestion::all() { return questions; }

} // namespace ormivale
