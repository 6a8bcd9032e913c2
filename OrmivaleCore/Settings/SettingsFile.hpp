#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Settings/SettingKey.hpp"
#include "OrmivaleCore/Settings/SettingsError.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace ormivale {

struct UserFolders;

// The settings both programs share: one JSON object in one file, keys as the settings name
// them. Every read sees the file as it is on disk now (a changed file is read again), a write
// changes one key and replaces the file atomically, and a file that is missing, unreadable or
// damaged reads as all defaults. A writer never replaces a file with less than it held: keys it
// does not know are kept, a damaged file is moved aside before a new one is written, and a file
// that cannot be read is never replaced.
//
// Thread-safe. Observers are called on the thread that noticed the change: the writer's for a
// change made through this object, a watching thread for a change made by another program.
class SettingsFile {
public:
    explicit SettingsFile(std::string path);
    ~SettingsFile();
    SettingsFile(const SettingsFile&) = delete;
    SettingsFile& operator=(const SettingsFile&) = delete;

    // "ormivale/settings.json" in the user's configuration folder ($XDG_CONFIG_HOME, default
    // ~/.config; see UserFolders), of this process or of the folders given.
    static std::string defaultPath();
    static std::string defaultPath(const UserFolders& folders);

    // The process's file at the default path, made on first use.
    static std::shared_ptr<SettingsFile> standard();

    // The whole object stored at `path`, read once, for a reader that keeps nothing (the
    // assistant server's permission gate).
    static Expected<nlohmann::json, SettingsError> readContents(const std::string& path);

    const std::string& path() const { return path_; }

    // The value stored under `key` now, or none.
    std::optional<nlohmann::json> value(std::string_view key);

    template <typename T>
    T value(const SettingKey<T>& key) {
        return key.decode(value(key.name));
    }

    // Stores `value` under `key`, or removes the key for none. Nothing is written when the file
    // already holds that value.
    Expected<Done, SettingsError> setValue(std::string_view key, const std::optional<nlohmann::json>& value);

    template <typename T>
    Expected<Done, SettingsError> setValue(const SettingKey<T>& key, const T& value) {
        return setValue(key.name, key.encode(value));
    }

    // Reads the file again when it changed on disk and tells observers which keys changed.
    void refresh();

    using Observer = std::function<void(const std::string& key)>;

    // Ends an observation when it goes away; after its destructor returns, the observer is not
    // running and is never called again.
    class Observation {
    public:
        Observation() = default;
        Observation(Observation&&) noexcept = default;
        Observation& operator=(Observation&& other) noexcept;
        ~Observation();
        void cancel();

    private:
        friend class SettingsFile;
        struct Entry;
        struct Registry;
        Observation(std::weak_ptr<Registry> registry, std::shared_ptr<Entry> entry);
        std::weak_ptr<Registry> registry_;
        std::shared_ptr<Entry> entry_;
    };

    // Calls `observer` with each key whose value changes, through this object or on disk. The
    // first observation starts watching the file's folder (creating it when missing).
    [[nodiscard]] Observation observe(Observer observer);

private:
    struct Signature {
        bool exists = false;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t modificationSeconds = 0, modificationNanoseconds = 0;
        int64_t changeSeconds = 0, changeNanoseconds = 0;
        bool operator==(const Signature&) const = default;
    };
    static Signature signatureOf(const std::string& path);

    void install(nlohmann::json contents, Signature signature);
    void notify(const std::vector<std::string>& keys);
    void startWatching();
    void watch();

    const std::string path_;
    std::mutex ioMutex_; // one reader or writer of the file at a time
    mutable std::mutex cacheMutex_;
    nlohmann::json contents_ = nlohmann::json::object();
    std::optional<Signature> signature_; // none before the first read
    std::shared_ptr<Observation::Registry> registry_;
    std::once_flag watchStarted_;
    int stopFD_ = -1;
    std::thread watcher_;
};

} // namespace ormivale
