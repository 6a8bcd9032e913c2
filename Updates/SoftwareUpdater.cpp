/*
 * Wraps an optional update framework, keeping a copy of its two flags and emitting a signal only
 * when a flag's value differs.
 */
#include "Updates/SoftwareUpdater.hpp"

#include <QPointer>
#include <QUrl>

namespace ormivale {

SoftwareUpdater::SoftwareUpdater(const QVariantMap& information, const UpdateFrameworkFactory& framework,
                                 QObject* parent)
    : QObject(parent) {
    const QVariant feed = information.value(QString::fromLatin1(feedURLKey));
    // The type is tested first because toString would also turn a number into text; an empty
    // factory is refused because calling it would throw.
    if (feed.typeId() != QMetaType::QString || feed.toString().isEmpty() || !framework) return;
    framework_ = framework(feed.toString());
    if (!framework_) return;
    feedHost_ = QUrl(feed.toString()).host();
    // Goes through the setter: true is stored, passed back to the framework and signalled, while
    // false equals the default and returns early.
    setAutomaticallyChecksForUpdates(framework_->automaticallyChecksForUpdates());
    // The handler may outlive this object; the QPointer then reads null and the call does nothing.
    QPointer<SoftwareUpdater> self(this);
    framework_->observeCanCheckForUpdates([self](bool canCheck) {
        if (self) self->setCanCheckForUpdates(canCheck);
    });
}

SoftwareUpdater::~SoftwareUpdater() = default;

void SoftwareUpdater::setAutomaticallyChecksForUpdates(bool checks) {
    if (checks == automaticallyChecksForUpdates_) return;
    automaticallyChecksForUpdates_ = checks;
    if (framework_) framework_->setAutomaticallyChecksForUpdates(checks);
    Q_EMIT automaticallyChecksForUpdatesChanged(checks);
}

void SoftwareUpdater::checkForUpdates() {
    if (framework_) framework_->checkForUpdates();
}

void SoftwareUpdater::setCanCheckForUpdates(bool canCheck) {
    if (canCheck == canCheckForUpdates_) return;
    canCheckForUpdates_ = canCheck;
    Q_EMIT canCheckForUpdatesChanged(canCheck);
}

} // namespace ormivale
