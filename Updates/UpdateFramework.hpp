#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace ormivale {

// What the update wrapper needs of an update framework's running updater. Distributions update
// their own packages, so the application ships none; the wrapper stays ready for one.
class UpdateFramework {
public:
    virtual ~UpdateFramework() = default;

    virtual bool automaticallyChecksForUpdates() const = 0;
    virtual void setAutomaticallyChecksForUpdates(bool checks) = 0;
    // Whether a check could start now; the handler is called at once with the current answer
    // and then whenever it changes, on the main thread.
    virtual void observeCanCheckForUpdates(std::function<void(bool)> handler) = 0;
    // A check the user asked for; the framework shows its own progress and result.
    virtual void checkForUpdates() = 0;
};

// Starts the framework's updater for a feed; none when no framework is available.
using UpdateFrameworkFactory = std::function<std::unique_ptr<UpdateFramework>(const QString& feedURL)>;

} // namespace ormivale
