#include "AppFeature/Support/HelpFixtures.hpp"

namespace ormivale::testing {

std::vector<KeyedCommand> commandTableForHelp() {
    return {
        {"displayFocusDown", QStringLiteral("Show More Levels"), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_BracketRight)}},
        {"displayFocusUp", QStringLiteral("Show Fewer Levels"), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_BracketLeft)}},
        {"copyPath", QStringLiteral("Copy Path"), {QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C)}},
        {"moveToTrash", QStringLiteral("Move to Trash"), {QKeySequence(Qt::Key_Delete)}},
        {"open", QStringLiteral("Open"), {QKeySequence(Qt::CTRL | Qt::Key_Down)}},
        {"quickLook", QStringLiteral("Preview"), {QKeySequence(Qt::CTRL | Qt::Key_Y)}},
        {"reveal", QStringLiteral("Show in File Manager"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)}},
        {"selectionFocusDown", QStringLiteral("Select One Level Down"), {QKeySequence(Qt::CTRL | Qt::Key_BracketRight)}},
        {"selectionFocusUp", QStringLiteral("Select Enclosing Folder"), {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)}},
        {"zoomIn", QStringLiteral("Zoom In"), {QKeySequence(Qt::CTRL | Qt::Key_Plus)}},
        {"zoomOut", QStringLiteral("Zoom Out"), {QKeySequence(Qt::CTRL | Qt::Key_Minus)}},
    };
}

const HelpCatalog& helpCatalog(bool hasAssistantServer) {
    static const HelpCatalog withServer(shownHelpTopics(true), HelpShortcuts(commandTableForHelp()));
    static const HelpCatalog withoutServer(shownHelpTopics(false), HelpShortcuts(commandTableForHelp()));
    return hasAssistantServer ? withServer : withoutServer;
}

} // namespace ormivale::testing
