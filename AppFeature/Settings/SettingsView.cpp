#include "AppFeature/Settings/SettingsView.hpp"

#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Drawing/MapPalette.hpp"
#include "AppFeature/Services/AccessibilityAnnouncer.hpp"
#include "AppFeature/Settings/AssistantSetup.hpp"
#include "AppFeature/Text/AccessibleWidgets.hpp"
#include "AppFeature/Text/TextStyle.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace ormivale {
namespace {

QLabel* captionLabel() {
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

} // namespace

SettingsView::Dependencies SettingsView::dependencies(const AppSettings& settings, const FileActions& fileActions,
                                                      std::optional<AutomaticUpdates> automaticUpdates,
                                                      std::optional<std::string> assistantServer) {
    return Dependencies{settings.defaultDisplayDepth, settings.areAIAssistantsAllowed,
                        [copyText = fileActions.copyText](const QString& text) { copyText(text.toStdString()); },
                        std::move(automaticUpdates), std::move(assistantServer)};
}

SettingsView::SettingsView(Dependencies dependencies, QWidget* parent)
    : QWidget(parent), dependencies_(std::move(dependencies)) {
    readAsWindow(*this);
    setWindowTitle(QStringLiteral("Ormivale Settings"));
    const SettingsModel model = settingsModel(currentValues());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    auto* content = new QWidget;
    content->setFixedWidth(420);
    outer->addWidget(content);
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(0, 0, 0, 0);
    form->setSpacing(8);

    auto* levelsRow = new QHBoxLayout;
    auto* levelsLabel = new QLabel(model.levelsLabel);
    levels_ = new QComboBox;
    levelsLabel->setBuddy(levels_);
    levelsRow->addWidget(levelsLabel);
    levelsRow->addWidget(levels_);
    levelsRow->addStretch(1);
    form->addLayout(levelsRow);
    connect(levels_, &QComboBox::activated, this, [this](int index) {
        if (index < 0 || size_t(index) >= levelChoices_.size()) return;
        write(dependencies_.defaultDisplayDepth, levelChoices_[size_t(index)].depth);
    });

    // Sections decided once: whether updates are configured and the server is installed do not
    // change during a run.
    // Captions and the button line up with the toggle's text, under which they belong.
    const int indent = style()->pixelMetric(QStyle::PM_IndicatorWidth) + style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing);
    const auto indented = [indent] {
        auto* layout = new QVBoxLayout;
        layout->setContentsMargins(indent, 0, 0, 0);
        layout->setSpacing(8);
        return layout;
    };
    if (model.showsUpdates) {
        form->addSpacing(12);
        updates_ = new QCheckBox(model.updatesTitle);
        updatesCaption_ = captionLabel();
        form->addWidget(updates_);
        auto* details = indented();
        details->addWidget(updatesCaption_);
        form->addLayout(details);
        // The state change, not the click: assistive technology toggles a switch without
        // clicking it. `apply` sets the switches under signal blockers, so only the person's
        // change is written.
        connect(updates_, &QCheckBox::toggled, this, [this](bool checked) {
            dependencies_.automaticUpdates->set(checked);
            apply();
        });
    }
    if (model.showsAssistants) {
        form->addSpacing(12);
        assistants_ = new QCheckBox(model.assistantsTitle);
        assistantsCaption_ = captionLabel();
        copySetup_ = new QPushButton(model.copiedTitle);
        // As wide for "Copied" as for its own title, so that nothing beside it moves.
        copySetup_->setMinimumWidth(copySetup_->sizeHint().width());
        copySetup_->setText(model.copySetupTitle);
        copySetup_->setMinimumWidth(std::max(copySetup_->minimumWidth(), copySetup_->sizeHint().width()));
        copiedShown_ = new QTimer(this);
        copiedShown_->setSingleShot(true);
        copiedShown_->setInterval(copiedDuration);
        connect(copiedShown_, &QTimer::timeout, this, [this] { apply(); });
        copyError_ = captionLabel();
        copyError_->hide();
        auto* buttonRow = new QHBoxLayout;
        buttonRow->addWidget(copySetup_);
        buttonRow->addStretch(1);
        form->addWidget(assistants_);
        auto* details = indented();
        details->addWidget(assistantsCaption_);
        details->addLayout(buttonRow);
        details->addWidget(copyError_);
        form->addLayout(details);
        connect(assistants_, &QCheckBox::toggled, this, [this](bool checked) {
            write(dependencies_.areAIAssistantsAllowed, checked);
        });
        connect(copySetup_, &QPushButton::clicked, this, &SettingsView::copySetup);
    }

    saveError_ = captionLabel();
    saveError_->setText(QStringLiteral("Ormivale couldn’t save this setting, so it stays as it was. Make sure the "
                                       "folder “ormivale” in your configuration folder (usually ~/.config) can be "
                                       "written, then try again."));
    saveError_->hide();
    form->addSpacing(4);
    form->addWidget(saveError_);

    // A change may come from the settings file's watching thread: apply it on the window's.
    // The observer may still be running there while the window closes, so it holds no pointer
    // to the window that could dangle: the application object, which outlives every window,
    // asks on the main thread whether the window still exists.
    const auto applyLater = [window = QPointer<SettingsView>(this)] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [window] { if (window) window->apply(); }, Qt::QueuedConnection);
    };
    depthObservation_ = dependencies_.defaultDisplayDepth.observe([applyLater](const auto&) { applyLater(); });
    assistantsObservation_ = dependencies_.areAIAssistantsAllowed.observe([applyLater](const auto&) { applyLater(); });
    applyTextStyles();
    apply();
}

SettingsView::~SettingsView() = default;

SettingsValues SettingsView::currentValues() const {
    SettingsValues values;
    values.defaultDisplayDepth = dependencies_.defaultDisplayDepth.get();
    values.areAIAssistantsAllowed = dependencies_.areAIAssistantsAllowed.get();
    if (const auto& updates = dependencies_.automaticUpdates)
        values.updates = SettingsValues::Updates{updates->get(), updates->hostName};
    values.hasAssistantServer = dependencies_.assistantServer.has_value();
    return values;
}

void SettingsView::apply() {
    const SettingsModel model = settingsModel(currentValues());
    {
        const QSignalBlocker blocker(levels_);
        if (model.levelChoices != levelChoices_) {
            levels_->clear();
            for (const auto& choice : model.levelChoices) levels_->addItem(choice.title);
            levelChoices_ = model.levelChoices;
        }
        levels_->setCurrentIndex(int(model.selectedLevel));
    }
    if (updates_) {
        const QSignalBlocker blocker(updates_);
        updates_->setChecked(model.checksAutomatically);
        updatesCaption_->setText(model.updatesCaption);
        // The toggle's description already carries the caption for assistive technologies.
        updates_->setAccessibleDescription(model.updatesCaption);
    }
    if (assistants_) {
        const QSignalBlocker blocker(assistants_);
        assistants_->setChecked(model.areAIAssistantsAllowed);
        assistantsCaption_->setText(model.assistantsCaption);
        copySetup_->setEnabled(model.canCopySetup);
        if (!model.canCopySetup) {
            copyError_->hide();
            copiedShown_->stop();
        }
        copySetup_->setText(copiedShown_->isActive() ? model.copiedTitle : model.copySetupTitle);
    }
}

void SettingsView::applyTextStyles() {
    const QFont callout = textStyleFont(TextStyle::callout, font());
    QPalette secondary = palette();
    secondary.setColor(QPalette::WindowText, MapPalette::secondaryText(appearanceOf(palette())));
    for (QLabel* caption : {updatesCaption_, assistantsCaption_, copyError_, saveError_}) {
        if (!caption) continue;
        caption->setFont(callout);
        if (caption != copyError_ && caption != saveError_) caption->setPalette(secondary);
    }
}

void SettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (!levels_) return; // still being built
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) applyTextStyles();
}

template <typename T>
void SettingsView::write(Shared<T>& setting, const T& value) {
    setting.set(value);
    saveError_->setVisible(!(setting.get() == value));
    apply();
}

void SettingsView::copySetup() {
    if (!dependencies_.assistantServer) return;
    const auto setup = assistantSetup(*dependencies_.assistantServer);
    if (!setup) {
        copiedShown_->stop();
        apply();
        // An empty clipboard would look like a copied setup and lose what the user had there.
        copyError_->setText(QString::fromStdString(setup.error().description()));
        copyError_->show();
        return;
    }
    copyError_->hide();
    if (dependencies_.copyText) dependencies_.copyText(QString::fromStdString(*setup));
    // Copying changes nothing on screen: the button says it did, and a screen reader says so too.
    copiedShown_->start();
    apply();
    AccessibilityAnnouncer::announceIn(*window(), settingsModel(currentValues()).copiedTitle.toStdString());
}

} // namespace ormivale
