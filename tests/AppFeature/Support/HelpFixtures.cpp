/*
 * Builds both catalogs on the first call, whichever is asked for, and returns references that stay
 * valid until the program's static objects are destroyed.
 */
#include "AppFeature/Support/HelpFixtures.hpp"

#include "AppFeature/Help/ExplorerCommandKeys.hpp"

namespace ormivale::testing {

const HelpCatalog& helpCatalog(bool hasAssistantServer) {
    static const HelpCatalog withServer(shownHelpTopics(true), HelpShortcuts(explorerCommandKeys()));
    static const HelpCatalog withoutServer(shownHelpTopics(false), HelpShortcuts(explorerCommandKeys()));
    return hasAssistantServer ? withServer : withoutServer;
}

} // namespace ormivale::testing
