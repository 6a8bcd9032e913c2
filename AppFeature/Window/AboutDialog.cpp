/*
 * Builds the icon, text and OK button into a dialog on the heap and opens it without waiting for
 * an answer, so the caller gets the pointer while the dialog is still showing. That pointer must
 * not be used once the dialog has closed.
 */
#include "AppFeature/Window/AboutDialog.hpp"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace ormivale {

QDialog* openAboutDialog(QWidget* parent, const QString& version) {
    auto* dialog = new QDialog(parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("About Ormivale"));
    auto* column = new QVBoxLayout(dialog);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    const int iconSide = dialog->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, dialog);
    const QIcon icon = QApplication::windowIcon();
    // Without a window icon the text stands alone, instead of beside an empty picture that is
    // still read aloud.
    if (!icon.isNull()) {
        auto* picture = new QLabel(dialog);
        picture->setPixmap(icon.pixmap(iconSide, iconSide));
        picture->setAlignment(Qt::AlignTop);
        // The icon repeats the name beside it.
        picture->setAccessibleName(QStringLiteral("Ormivale"));
        row->addWidget(picture);
    }
    auto* text = new QLabel(QStringLiteral("Ormivale %1\n\nShows where the space on a disk goes.").arg(version), dialog);
    text->setTextFormat(Qt::PlainText);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text, 1);
    column->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    column->addWidget(buttons);
    // Holds the dialog to its layout's size hint, so it cannot be resized.
    column->setSizeConstraint(QLayout::SetFixedSize);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    buttons->button(QDialogButtonBox::Ok)->setFocus();
    // Returns at once and blocks only the parent window, unlike exec().
    dialog->open();
    return dialog;
}

} // namespace ormivale
