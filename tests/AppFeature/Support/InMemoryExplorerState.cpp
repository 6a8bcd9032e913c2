#include "AppFeature/Explorer/ExplorerState.hpp"

namespace ormivale {

// Only the tests' programs hold this: the application's state is always made over the settings
// file, and a use of the in-memory form anywhere in the program fails to link.
Explorer::State::State() : State(std::make_shared<InMemorySharedStorage>()) {}

} // namespace ormivale
