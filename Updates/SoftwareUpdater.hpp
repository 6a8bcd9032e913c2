#pragma once

#include "Updates/UpdateFramework.hpp"

#include <QObject>
#include <QVariantMap>

#include <memory>

namespace ormivale {

// The application's one link to an update framework, made at start-up and kept for the
// process. Without an update feed in the application's information it stays unconfigured for
// good, and everything it offers (the menu item, the settings toggle) is hidden.
class SoftwareUpdater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)

public:
    // The information key naming the update feed.
    static constexpr const char* feedURLKey = "UpdateFeedURL";

    // `information` is the application's information dictionary; `framework` starts an updater
    // for its feed.
    explicit SoftwareUpdater(const QVariantMap& information, const UpdateFrameworkFactory& framework = {},
                             QObject* parent = nullptr);
    ~SoftwareUpdater() override;

    bool isConfigured() const { return framework_ != nullptr; }
    // The host of the update feed, for telling people where updates come from; empty when
    // unconfigured.
    QString feedHost() const { return feedHost_; }
    bool canCheckForUpdates() const { return canCheckForUpdates_; }
    bool automaticallyChecksForUpdates() const { return automaticallyChecksForUpdates_; }
    void setAutomaticallyChecksForUpdates(bool checks);
    void checkForUpdates();

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheck);
    void automaticallyChecksForUpdatesChanged(bool checks);

private:
    void setCanCheckForUpdates(bool canCheck);

    bool canCheckForUpdates_ = false;
    bool automaticallyChecksForUpdates_ = false;
    std::unique_ptr<UpdateFramework> framework_;
    QString feedHost_;
};

} // namespace ormivale
