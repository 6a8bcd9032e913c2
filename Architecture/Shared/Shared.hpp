#pragma once

#include "Architecture/Shared/SharedCodec.hpp"
#include "Architecture/Shared/SharedStorage.hpp"
#include "Architecture/Testing/FieldPrinter.hpp"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace ormivale {

// A value kept under a key in a SharedStorage and seen alike by every holder: copies of a
// Shared and other Shareds of the same key and storage read and write the same value, and an
// observer hears when any of them (the Settings window, say) writes it.
template <typename T>
class Shared {
public:
    Shared(std::shared_ptr<SharedStorage> storage, std::string key, T defaultValue)
        : storage_(std::move(storage)), key_(std::move(key)), default_(std::move(defaultValue)) {}

    const std::string& key() const { return key_; }

    T get() const {
        if (auto stored = storage_->value(key_))
            if (auto decoded = SharedCodec<T>::decode(*stored)) return std::move(*decoded);
        return default_;
    }

    void set(T value) {
        withLock([&](T& current) { current = std::move(value); });
    }

    // Reads, changes and writes the value under the storage's lock, so a change made from the
    // current value never loses another holder's write.
    template <typename Change>
    void withLock(Change&& change) {
        storage_->update(key_, [&](std::optional<SharedValue>& stored) {
            T value = default_;
            if (stored)
                if (auto decoded = SharedCodec<T>::decode(*stored)) value = std::move(*decoded);
            change(value);
            SharedCodec<T>::encode(value, stored);
        });
    }

    // `changed` gets the new value on the thread that noticed the change (see
    // SharedStorage::observe: it must not write a shared value itself). The observation does
    // not keep the storage alive: the storage calls it only from its own notification, so it
    // reads through a plain pointer. (A strong one made a cycle, and could make a settings
    // file's watching thread the last owner, which then had to join itself.)
    Subscription observe(std::function<void(const T&)> changed) const {
        return storage_->observe(key_, [storage = storage_.get(), key = key_, fallback = default_,
                                        changed = std::move(changed)] {
            T value = fallback;
            if (auto stored = storage->value(key))
                if (auto decoded = SharedCodec<T>::decode(*stored)) value = std::move(*decoded);
            changed(value);
        });
    }

    // Holders compare by what they hold now.
    bool operator==(const Shared& other) const { return get() == other.get(); }

    friend std::string describeValue(const Shared& shared) { return describeValue(shared.get()); }

private:
    std::shared_ptr<SharedStorage> storage_;
    std::string key_;
    T default_;
};

} // namespace ormivale
