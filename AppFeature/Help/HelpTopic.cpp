/*
 * Holds the built-in prose of Help and maps each topic to its raw value, title, icon name and
 * paragraphs. The paragraphs are constant arrays, and helpTopicParagraphSources hands out views of
 * them without copying. Placeholders such as "{find}" leave here unresolved;
 * HelpShortcuts::resolvingKeys replaces them by the name between the braces. Lookup by raw value
 * runs rawValue over allHelpTopics, so a new topic needs its enumerator, an entry in that list and
 * a case in each switch. Nothing here changes at run time, so calls may come in any order.
 */
#include "AppFeature/Help/HelpTopic.hpp"

#include <algorithm>

namespace ormivale {
namespace {

// Sentences stay short and name only what Ormivale really does on Linux. Keys are written as
// "{shortcut}" so that they always match the menus.

constexpr std::string_view gettingStarted[] = {
    "Ormivale shows where the space on your computer goes. It draws a folder as a map in which every rectangle is a "
    "file or folder, and its area shows the space it takes up.",
    "To scan a folder, choose **File > Scan Folder…** ({scanFolder}) and pick one. When no folder is open, you can "
    "also click one of the folders the window suggests, such as **Home**, or drop a folder onto the window. While a "
    "scan runs, the status bar shows how many items it has found, their total size, and the folder being read. A "
    "window without a map fills one in as the scan goes: each item grows as the scan reads it, and a folder still "
    "being read stays pale with its size so far. To stop, click **Stop Scan** or press Escape; the earlier map stays.",
    "You can also start in your file manager: right-click a folder or a disk, choose **Open With**, then "
    "**Ormivale**. If Ormivale isn’t listed, look under the menu’s entry for other applications. Or drop the folder "
    "onto the Ormivale window.",
    "To scan from a script or from a keyboard shortcut of your desktop, run `ormivale --scan-folder PATH`: the "
    "folder opens in Ormivale’s window. `ormivale --get-folder-size PATH` measures a folder without opening a window "
    "and prints its size, so a script can warn you when a folder grows too large. When Ormivale can’t read some "
    "folders inside, the size leaves them out and the command says how many.",
    "To scan a folder again, choose it from **File > Open Recent**. When no folder is open, the window shows the "
    "three most recent. To empty the list, choose **File > Open Recent > Clear Menu**.",
    "To find a page of Help, type in the search field at the top of the list of pages. Press {help} to open Help "
    "from any Ormivale window.",
};

// One array element is one paragraph. Adjacent literals join into a single string, so the comma
// alone separates paragraphs: leaving one out merges two of them without an error, and a fragment
// without its trailing space runs two words together. The text has no placeholders and passes
// through resolvingKeys unchanged.
constexpr std::string_view readingTheMap[] = {
    "Every rectangle is a file, and its area shows the space it takes up. A folder’s files sit together inside a "
    "gray edge, so a large block is a large folder, and a large folder carries its name and size along its top. "
    "When folders each hold only the next, as in .local › share › Trash, they share one strip. A rectangle large "
    "enough to read shows its name and size. Folders give up their thin edge and name strip, so areas are close to "
    "exact rather than exact.",
    "Color shows the kind of file, and the legend under the map lists each kind with its total. Click a kind in the "
    "legend to highlight only those files, and click it again to show every kind.",
    "A folder’s smallest files, under 6 by 6 pixels each, share one striped rectangle in the color of the kind that "
    "fills most of it. Move the pointer over the stripes and Ormivale selects their folder. To see the files one by "
    "one, zoom in to that folder: the folder you zoom in to always shows each of its own items. Files too small to "
    "draw even then still count toward their folder’s size. When the map shows fewer levels, each folder at the "
    "last level is one rectangle too, banded by the kinds it holds, largest first.",
    "The window’s title names the folder the map shows and gives that folder’s size.",
    "An empty map says why: the folder is empty, nothing in it takes up space, or Ormivale couldn’t read it.",
};

// Return and the arrow keys are written out here because the menu table has no entry for them.
// HelpShortcuts likewise adds their rows as fixed entries, so a change to what these keys do has
// to be made in both places.
constexpr std::string_view selecting[] = {
    "The rectangle under the pointer gets a bold outline, and its enclosing folders get thin ones. The status bar "
    "shows its path, size, and kind, and for a folder also how many items it holds at any depth; the window’s title "
    "shows the same for the folder the map shows.",
    "Click to lock the selection, so it stays put while you move the pointer. The outline gets thicker and takes "
    "the accent color; click again to unlock it. Return also locks and unlocks, and with nothing selected it picks "
    "the largest item.",
    "While the selection is locked, the arrow keys move it to the neighboring item.",
};

// These four names are not in the menu table. They resolve only when the commands given to
// HelpShortcuts include them with keys; otherwise the reader sees the name in braces. "Up" in
// displayFocusUp means fewer levels and "Down" in displayFocusDown means more, the same order as
// in commandRowOrder.
constexpr std::string_view focus[] = {
    "With a selection locked, press {selectionFocusUp} or scroll to move the selection up to its enclosing folder, so "
    "you see the folder’s size. Press {selectionFocusDown} to move back down. The same commands, **Select Enclosing "
    "Folder** and **Select One Level Down**, are in **View > Selection Focus**.",
    "For an overview, show fewer folder levels with **View > Levels > Show Fewer Levels** ({displayFocusUp}), and "
    "show more with **Show More Levels** ({displayFocusDown}). **Settings** sets how many levels a new scan shows.",
};

// A placeholder brings in only the keys, never the command's title. The bold titles before the
// parentheses are plain text, so a renamed menu item has to be renamed here by hand, while changed
// keys follow on their own.
constexpr std::string_view zoom[] = {
    "With a selection locked, **Zoom In** ({zoomIn}) fills the window with the next folder on the way to the "
    "selection. **Zoom Out** ({zoomOut}) goes back up one level. The map grows out of the folder when you zoom in "
    "and shrinks back into it when you zoom out, so you see where you are. When your desktop has its animations "
    "turned off, it changes at once. The window’s title names the folder you are in.",
    "The path bar at the top of the map lists each folder from the scanned one down to the current one. Click a "
    "folder there to zoom out to it.",
};

// Shown for HelpTopic::search; the array has a name of its own, and only the switch in
// helpTopicParagraphSources connects the two. "{find}" is in the menu table, so it resolves even
// when HelpShortcuts is given no commands.
constexpr std::string_view findAndFilter[] = {
    "Press {find} and type. Ormivale highlights the items whose names contain the text, ignoring case and accents, "
    "and dims everything else. When matches are too small to draw, it highlights the folder that holds them.",
    "The status bar says how many items match and how much space they take. Press Return, in the field or on the "
    "map, to lock the selection on the largest match; when it is too small or too deep to draw, the map zooms to it. "
    "Press Escape or clear the field to see the whole map again.",
    "To find large or old files, use the **Filter** menu in the toolbar or **View > Filter**. Pick a size, such as "
    "**1 GB or Larger**, to highlight files at least that large, or an age, such as **Over a Year Ago**, to "
    "highlight files by when they last changed. A size, an age, a kind from the legend and a search work together: "
    "Ormivale highlights only the items that pass all of them. The Filter button fills in while a filter is on, and "
    "**Show All Items** clears the filters and the legend’s kind.",
};

// The name largestFiles serves three separate things: this array, the topic, and the shortcut in
// the menu table. "{largestFiles}" refers to the last of these, so renaming the topic leaves the
// placeholder alone, while renaming the table entry breaks it. The number 50 is plain text, so a
// different list length has to be entered here in both paragraphs.
constexpr std::string_view largestFiles[] = {
    "Click **Largest Files** in the toolbar, or press {largestFiles}, to list the 50 largest files in the folder the "
    "map shows, at any depth, largest first. Each row says which folders the file is in. An app or another package "
    "counts as one item.",
    "Click a file to select it on the map and lock the selection, so the toolbar and the **Selection** menu act on "
    "it. Double-click it to preview it, or right-click it to show it in the file manager or move it to the Trash.",
    "While the map compares with a saved scan, the list shows the 50 files that changed the most since then instead, "
    "each with its color on the map and how much it grew or shrank. A new file counts at its full size. Removed "
    "files aren’t on the map, so the strip under it counts them.",
    "The list follows the map: zoom in to a folder to list the largest files in it. Ormivale remembers whether the "
    "list is open.",
};

// The five placeholders use the names that commandRowOrder lists for the shortcut table, so the
// page and the table show the same keys. Space is written out beside "{quickLook}" because the
// shortcut table also treats it as a fixed key. Words in backticks, such as `cp`, are code spans,
// the same markup that resolvingKeys puts around keys.
constexpr std::string_view actions[] = {
    "Right-click an item to see everything you can do with it. Or lock a selection, then choose **Open** ({open}), "
    "**Preview** (Space or {quickLook}), **Show in File Manager** ({reveal}), or **Copy Path** ({copyPath}) in the "
    "toolbar or the **Selection** menu. Copy Path is for pasting the path into a terminal or a document.",
    "To move an item to the Trash, lock a selection and press {moveToTrash}. Ormivale asks every time, and Return "
    "won’t confirm it: click **Move to Trash**, or press Escape to cancel. The map shows the freed space right away, "
    "without scanning again.",
    "Deleting an item can free less than its size. Copies that share their data, as `cp` makes them on btrfs and "
    "XFS, keep it until one of them changes; a snapshot keeps the data of files deleted since it was taken; and a "
    "file with a hard link in another folder stays until both go. When you lock a selection, Ormivale asks the file "
    "system how much of it is the item’s alone. If that’s less than its size, the status bar says how much deleting "
    "it frees. Click that to see what keeps the rest. The prompt before **Move to Trash** says it too.",
    "Moving a folder moves everything inside it, including files too small to show on the map, folders Ormivale "
    "couldn’t read, and anything added since the scan.",
};

// Scan Again has two combinations in the menu table, so its parentheses come out as "(`Ctrl+R` or
// `F5`)". Wording around a placeholder has to read well with one combination or several.
constexpr std::string_view stayingCurrent[] = {
    "The map keeps up with changes on its own. When files change in the scanned folder, Ormivale reads just the "
    "folders that changed again, a second or two later, and keeps the folder you zoomed into and a locked selection. "
    "A window in the background catches up when you bring it to the front.",
    "To read everything again, choose **File > Scan Again** ({scanAgain}). The current map stays on screen until the "
    "new scan finishes, and Ormivale keeps the folder you zoomed into, the levels it draws, and a locked selection.",
    "When you scan a folder Ormivale scanned before, it shows that scan at once, then reads the folder again. If the "
    "folder changed a lot since, a strip over the map says how much more or less it holds and names up to three "
    "places where the space went, each as specific as the change: the folder that filled up, or the one file that "
    "grew. Click a place to go to it on the map. **Show Changes** colors what grew in orange, what shrank in purple, "
    "and what’s new in green. The numbers compare two measured scans, and Ormivale looks only when you scan.",
};

// Scan Disk is named without keys because the menu table has no entry for it; a placeholder for it
// would stay on the page in braces, unless a given command had that name.
constexpr std::string_view disks[] = {
    "To scan a whole disk, choose **File > Scan Disk**, then choose the disk. When no folder is open, the window "
    "lists each disk and its available space.",
    "Once a scan finishes, the status bar shows the space available on that folder’s disk, and hovering it shows how "
    "much of the disk is in use. After a whole-disk scan it also shows how much of that space isn’t in the map, such "
    "as other subvolumes or datasets of the same file system, their snapshots, and folders Ormivale couldn’t read. "
    "Click **Not in this map** to see what it’s made of. Tools such as `df` count this space as used.",
    "A whole-disk map also shows the available space as an empty block with a dashed edge, so you can see how full "
    "the disk is. Zooming in hides it.",
};

// The three placeholders come from the menu table, where the keys differ mostly by modifier:
// Ctrl+S saves, Ctrl+Shift+O opens and Ctrl+Alt+O compares. The same "{saveScan}" appears on the
// assistants page, so renaming that entry means changing both.
constexpr std::string_view savedScans[] = {
    "To keep a scan, choose **File > Save Scan…** ({saveScan}). **File > Open Scan…** ({openScan}), or opening the "
    "file from your file manager, shows it again without scanning, as the disk was then. The window’s title says "
    "when the scan ran. Save a scan before a cleanup, and open it later to see what the folder held before.",
    "**File > Scan Again** brings a saved scan up to the folder as it is now by reading the folder again.",
    "To see what changed since a saved scan, scan the folder, then choose **File > Compare with Saved Scan…** "
    "({compareWithSavedScan}) and pick a scan of the same folder. The map colors each item by how it changed: orange "
    "if it grew, purple if it shrank, and green with white hatching if it’s new. Items that changed by less than a "
    "megabyte stay gray. The strip under the map counts the files that are new, grew, shrank, and were removed. The "
    "status bar says how much the selected item changed, and **Largest Files** lists the files that changed the "
    "most. To see kinds again, choose **File > Stop Comparing**.",
};

// "{assistantServer}" is not in the menu table and stands for part of a command line, not for
// keys. resolvingKeys leaves a name it doesn't know in place with its braces, so the placeholder
// is still there to be filled in afterwards. No command given to HelpShortcuts may take this name,
// or its keys would appear in the middle of the command. shownHelpTopics can leave this page out
// of the list, but its text can still be fetched.
constexpr std::string_view assistants[] = {
    "Claude and other AI assistants can tell you what fills your disk from the scans you save. Ask “What takes the "
    "most space in my home folder?”, “Which apps are the biggest?”, or “What grew since my last scan?” The assistant "
    "can look, but it can’t delete or move anything.",
    "To connect an assistant, choose **Ormivale > Settings…**, turn on **Let AI assistants read scan results**, and "
    "click **Copy Setup**. It copies a whole configuration file that lists the `ormivale` server under `mcpServers`. "
    "Paste it as your assistant’s MCP configuration file, or, when that file already lists servers under "
    "`mcpServers`, add only the `ormivale` entry next to them; then quit and reopen the assistant. Every assistant "
    "that uses the Model Context Protocol takes the same command. For Claude Code, run `claude mcp add ormivale -- {assistantServer}`; "
    "ormivale-mcp sits beside the ormivale program.",
    "The assistant reads scans you saved with **File > Save Scan…** ({saveScan}), and sees each folder as it was when "
    "you saved it. Scan and save again to let it see the disk as it is now; save one scan now and another later to "
    "let it see what changed.",
    "The assistant sees the names and sizes it asks for. A cloud assistant such as Claude sends them to its servers "
    "to answer you; Ormivale itself sends them nowhere. To stop, turn off **Let AI assistants read scan results**, "
    "and the next question gets an answer saying the setting is off.",
};

// The last page whose text is stored here; the two topics after it in the enum have no paragraph
// array.
constexpr std::string_view missingFolders[] = {
    "Linux keeps some folders private, such as other people’s home folders and parts of the system, and Ormivale "
    "can measure only what your account may read. When a scan meets such folders, the status bar counts them.",
    "Until Ormivale can read them, those folders have no size, so they take no space on the map. To include a "
    "folder you own, give yourself permission to read it, for example with `chmod u+rx` in a terminal, then scan "
    "again. Run as a Flatpak or a Snap, Ormivale reads only the folders its sandbox lets it see.",
};

} // namespace

// These strings are identifiers rather than display text. Changing one makes helpTopicNamed reject
// the old value, so whoever still holds it no longer finds the topic.
std::string_view rawValue(HelpTopic topic) {
    // There is no default case here or in the switches below, so a compiler that checks enum
    // switches can point out a topic that was added but not handled.
    switch (topic) {
    case HelpTopic::gettingStarted: return "gettingStarted";
    case HelpTopic::readingTheMap: return "readingTheMap";
    case HelpTopic::selecting: return "selecting";
    case HelpTopic::focus: return "focus";
    case HelpTopic::zoom: return "zoom";
    case HelpTopic::search: return "search";
    case HelpTopic::largestFiles: return "largestFiles";
    case HelpTopic::actions: return "actions";
    case HelpTopic::stayingCurrent: return "stayingCurrent";
    case HelpTopic::disks: return "disks";
    case HelpTopic::savedScans: return "savedScans";
    case HelpTopic::assistants: return "assistants";
    case HelpTopic::missingFolders: return "missingFolders";
    case HelpTopic::questions: return "questions";
    case HelpTopic::shortcuts: return "shortcuts";
    }
    // Reached only by a value outside the enum, such as one cast from an unknown integer; the
    // result is then an empty view.
    return {};
}

// Compares with rawValue instead of keeping a second table, so the two directions can't drift
// apart. "zoom" finds its topic, while "Zoom", the page title "Zoom in and out" and an empty name
// give nullopt.
std::optional<HelpTopic> helpTopicNamed(std::string_view name) {
    for (const HelpTopic topic : allHelpTopics)
        if (rawValue(topic) == name) return topic;
    return std::nullopt;
}

// Titles can be reworded freely, since lookup goes by raw value: the topic "search" is titled
// "Find and filter items". One title has a typographic apostrophe, so callers have to decode the
// bytes as UTF-8, not Latin-1.
std::string_view helpTopicTitle(HelpTopic topic) {
    switch (topic) {
    case HelpTopic::gettingStarted: return "Get started";
    case HelpTopic::readingTheMap: return "Read the map";
    case HelpTopic::selecting: return "Select items";
    case HelpTopic::focus: return "Selection focus and levels";
    case HelpTopic::zoom: return "Zoom in and out";
    case HelpTopic::search: return "Find and filter items";
    case HelpTopic::largestFiles: return "List the largest files";
    case HelpTopic::actions: return "Open, preview, or move to the Trash";
    case HelpTopic::stayingCurrent: return "Keep the map up to date";
    case HelpTopic::disks: return "Scan a whole disk";
    case HelpTopic::savedScans: return "Save and compare scans";
    case HelpTopic::assistants: return "Ask your AI about your disk";
    case HelpTopic::missingFolders: return "Folders Ormivale couldn’t read";
    case HelpTopic::questions: return "Common questions";
    case HelpTopic::shortcuts: return "Keyboard shortcuts";
    }
    return {};
}

// An icon theme need not have every one of these names. HelpView therefore pairs the icon of each
// row with a standard one from fallbackIcon, and a new topic needs an entry in both places.
std::string_view helpTopicIconName(HelpTopic topic) {
    switch (topic) {
    case HelpTopic::gettingStarted: return "starred";
    case HelpTopic::readingTheMap: return "view-grid";
    case HelpTopic::selecting: return "input-mouse";
    case HelpTopic::focus: return "zoom-fit-best";
    case HelpTopic::zoom: return "zoom-in";
    case HelpTopic::search: return "edit-find";
    case HelpTopic::largestFiles: return "view-list";
    case HelpTopic::actions: return "document-open";
    case HelpTopic::stayingCurrent: return "view-refresh";
    case HelpTopic::disks: return "drive-harddisk";
    case HelpTopic::savedScans: return "document-open-recent";
    case HelpTopic::assistants: return "user-available";
    case HelpTopic::missingFolders: return "dialog-warning";
    case HelpTopic::questions: return "help-faq";
    case HelpTopic::shortcuts: return "input-keyboard";
    }
    return {};
}

// The arrays have static storage, so a returned span stays valid while the program runs. Its
// length comes from the array type: the two elements of zoom give a span of two, and adding a
// paragraph needs no count changed elsewhere.
std::span<const std::string_view> helpTopicParagraphSources(HelpTopic topic) {
    switch (topic) {
    case HelpTopic::gettingStarted: return gettingStarted;
    case HelpTopic::readingTheMap: return readingTheMap;
    case HelpTopic::selecting: return selecting;
    case HelpTopic::focus: return focus;
    case HelpTopic::zoom: return zoom;
    // The one case where the topic and the array have different names.
    case HelpTopic::search: return findAndFilter;
    case HelpTopic::largestFiles: return largestFiles;
    case HelpTopic::actions: return actions;
    case HelpTopic::stayingCurrent: return stayingCurrent;
    case HelpTopic::disks: return disks;
    case HelpTopic::savedScans: return savedScans;
    case HelpTopic::assistants: return assistants;
    case HelpTopic::missingFolders: return missingFolders;
    // An empty span is a regular answer here, not an error: HelpView builds these pages from the
    // questions and shortcuts of the page model instead of from paragraphs.
    case HelpTopic::questions:
    case HelpTopic::shortcuts: return {};
    }
    return {};
}

// Works on a copy, so allHelpTopics stays complete for helpTopicNamed, which still finds the
// assistants topic when it isn't offered.
std::vector<HelpTopic> shownHelpTopics(bool hasAssistantServer) {
    std::vector<HelpTopic> topics(allHelpTopics.begin(), allHelpTopics.end());
    // The topics behind the removed one move up, so a position in the result is not the enum
    // value: missingFolders has the value 12 but then stands at index 11. Code that goes from a
    // row back to its topic has to store the topic itself.
    if (!hasAssistantServer) std::erase(topics, HelpTopic::assistants);
    return topics;
}

} // namespace ormivale
