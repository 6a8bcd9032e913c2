#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace ormivale {

class DraggableAppIcon;
struct FullDiskAccessGuideViewModel;
struct FullDiskAccessGuideViewStore;

// The sheet of the Full Disk Access guide: what the permission is for, three numbered steps,
// a notice when something needs the user, and the buttons that end the guide. Linux has no such
// permission, so the application never presents it; tests do.
class FullDiskAccessGuideView : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        // The system's reduced-motion setting, read at each change.
        std::function<bool()> reduceMotion = [] { return false; };
        // Speaks a short message to assistive technologies.
        std::function<void(const std::string&)> announce = [](const std::string&) {};
    };

    FullDiskAccessGuideView(FullDiskAccessGuideViewStore store, QIcon appIcon, Environment environment,
                            QWidget* parent = nullptr);
    ~FullDiskAccessGuideView() override;

    // Replaces the window's values (the presenter knows them only once the view exists).
    void setEnvironment(Environment environment) { environment_ = std::move(environment); }

    const FullDiskAccessGuideViewModel& model() const;
    QPushButton* openSettingsButton() const { return openSettings_; }
    QPushButton* reopenButton() const { return reopen_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* scanWithoutButton() const { return scanWithout_; }
    QWidget* appIcon() const;
    // The notice's text while one shows; null otherwise.
    QLabel* noticeText() const;
    bool isIconSwaying() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    void applyColors();
    QWidget* step(int number, QWidget* content, Qt::Alignment numberAlignment = Qt::AlignTop);

    // Outside the class so its header stays free of the guide's.
    struct Parts;
    std::unique_ptr<Parts> d_;
    Environment environment_;
    bool needsReopen_ = false;
    QPointer<QWidget> watchedWindow_;
    bool windowWasActive_ = false;

    QLabel* title_ = nullptr;
    QLabel* description_ = nullptr;
    std::vector<QLabel*> stepNumbers_;
    QPushButton* openSettings_ = nullptr;
    DraggableAppIcon* icon_ = nullptr;
    QLabel* reopenStep_ = nullptr;
    QWidget* notice_ = nullptr;
    QLabel* noticeIcon_ = nullptr;
    QLabel* noticeText_ = nullptr;
    QPushButton* reopen_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* scanWithout_ = nullptr;
};

} // namespace ormivale
