#pragma once

#include "Architecture/Store/Subscription.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ormivale {

// A stored setting as the settings file holds it.
using SharedValue = std::variant<bool, std::int64_t, double, std::string>;

// Where shared values live: the core's settings file in the application, memory in tests.
// Writes of one value go through `update` under one lock, so a read-modify-write is never
// interleaved with another holder's; observers of a key hear of every change, made here or
// (for a file) by another writer.
class SharedStorage {
public:
    virtual ~SharedStorage() = default;

    std::optional<SharedValue> value(const std::string& key);

    // Changes the value of `key` under the storage's lock (none removes it); observers are told
    // after the lock is released, when the value changed.
    void update(const std::string& key, const std::function<void(std::optional<SharedValue>&)>& change);

    // `changed` runs after each change of the key, on the thread that noticed it (the writer's,
    // or the settings file's watching thread). It may read values; it must not write one, since
    // a writer elsewhere may hold the update lock while it runs: hand the change to the main
    // thread first.
    Subscription observe(const std::string& key, std::function<void()> changed);

protected:
    // Implementations read and write the backing store. `save` is called under the update
    // lock; `load` may run at the same time as a `save` on another thread.
    virtual std::optional<SharedValue> load(const std::string& key) = 0;
    virtual void save(const std::string& key, const std::optional<SharedValue>& value) = 0;

    // For implementations whose values change from outside (another process wrote the file).
    void notifyChanged(const std::string& key);
    // True for a backing store that reports every change itself, its own writes included, so
    // `update` does not tell observers a second time.
    virtual bool notifiesItsOwnWrites() const { return false; }

private:
    struct Observer {
        std::uint64_t id;
        std::string key;
        std::shared_ptr<std::function<void()>> changed;
    };
    std::recursive_mutex valueMutex_;
    std::mutex observerMutex_;
    std::vector<Observer> observers_;
    std::uint64_t nextObserverID_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Values kept in memory for the life of the storage.
class InMemorySharedStorage final : public SharedStorage {
protected:
    std::optional<SharedValue> load(const std::string& key) override;
    void save(const std::string& key, const std::optional<SharedValue>& value) override;

private:
    std::mutex mutex_;
    std::map<std::string, SharedValue> values_;
};

} // namespace ormivale
