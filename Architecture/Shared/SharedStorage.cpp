#include "Architecture/Shared/SharedStorage.hpp"

#include <algorithm>

namespace ormivale {

// Reads do not take the update lock: an observer reads the new value on the thread that
// reported the change, possibly while a writer on another thread still holds the lock and
// waits for that report to finish.
std::optional<SharedValue> SharedStorage::value(const std::string& key) { return load(key); }

void SharedStorage::update(const std::string& key, const std::function<void(std::optional<SharedValue>&)>& change) {
    bool changed = false;
    {
        std::lock_guard lock(valueMutex_);
        const auto before = load(key);
        auto after = before;
        change(after);
        if (after != before) {
            save(key, after);
            changed = true;
        }
    }
    if (changed && !notifiesItsOwnWrites()) notifyChanged(key);
}

Subscription SharedStorage::observe(const std::string& key, std::function<void()> changed) {
    std::lock_guard lock(observerMutex_);
    const auto id = nextObserverID_++;
    observers_.push_back({id, key, std::make_shared<std::function<void()>>(std::move(changed))});
    std::weak_ptr<bool> alive = alive_;
    return Subscription([this, alive, id] {
        if (alive.expired()) return;
        std::lock_guard lock(observerMutex_);
        std::erase_if(observers_, [&](const Observer& o) { return o.id == id; });
    });
}

void SharedStorage::notifyChanged(const std::string& key) {
    std::vector<std::shared_ptr<std::function<void()>>> toTell;
    {
        std::lock_guard lock(observerMutex_);
        for (const auto& observer : observers_)
            if (observer.key == key) toTell.push_back(observer.changed);
    }
    for (const auto& changed : toTell) (*changed)();
}

std::optional<SharedValue> InMemorySharedStorage::load(const std::string& key) {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void InMemorySharedStorage::save(const std::string& key, const std::optional<SharedValue>& value) {
    std::lock_guard lock(mutex_);
    if (value) values_[key] = *value;
    else values_.erase(key);
}

} // namespace ormivale
