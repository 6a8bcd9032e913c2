// Names that look like markup, escape sequences or direction overrides, opened in the views: each
// shows as the characters it holds, whatever a label, button, tooltip, title or assistive
// technology does with text.

#include "AppFeature/Explorer/ExplorerFixtures.hpp"
#include "AppFeature/Explorer/KeptScanChanges.hpp"
#include "AppFeature/Map/MapViewFixtures.hpp"
#include "AppFeature/Support/ExplorerRecorder.hpp"
#include "AppFeature/Support/QtTestApplication.hpp"
#include "AppFeature/Support/WidgetTesting.hpp"
#include "AppFeature/Text/DisplayText.hpp"
#include "AppFeature/Window/ExplorerWindow.hpp"
#include "AppFeature/Window/WindowFixtures.hpp"
#include "OrmivaleCore/Foundation/FileWriting.hpp"
#include "OrmivaleCore/SavedScans/SavedScanWriteError.hpp"
#include "Support/TemporaryFolder.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace ormivale {
namespace {

using testing::ExplorerRecorder;
using testing::file;
using testing::folder;

// A file name holds no "/": markup in one opens tags it never closes.
const std::string bold = "<b>Bold";
const std::string linkMarkup = "<a href=#x>Click here";
const std::string image = "<img src=x.png> picture";
const std::string entity = "Tom &amp; Jerry";
const std::string override_ = "invoice\u202Efdp.exe";
const std::string controls = "line\nbreak\ttab\x1b[31m";
const std::string invalid = "caf\xE9 \xFF";
const std::string longest = std::string(251, 'n') + ".txt";

// What a person reads of a text that Qt may take for markup.
QString asRead(const QString& text, bool mayBeMarkup) {
    if (!mayBeMarkup || !Qt::mightBeRichText(text)) return text;
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

// A button or action text without its mnemonic marks ("&&" is one "&").
QString withoutMnemonicMarks(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

void collectAccessible(QAccessibleInterface* node, QStringList& texts, int depth = 0) {
    if (!node || depth > 12) return;
    for (const auto kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
        if (const QString text = node->text(kind); !text.isEmpty()) texts.push_back(text);
    for (int index = 0; index < node->childCount(); ++index) collectAccessible(node->child(index), texts, depth + 1);
}

// Every text the window and what it holds show or tell: labels, buttons, tooltips, window
// titles and the accessibility tree.
QStringList shownTexts(QWidget& top) {
    QStringList texts;
    QList<QWidget*> widgets = top.findChildren<QWidget*>();
    widgets.prepend(&top);
    for (QWidget* widget : widgets) {
        if (widget != &top && !widget->isVisibleTo(&top)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            texts.push_back(asRead(label->text(), label->textFormat() != Qt::PlainText));
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) texts.push_back(withoutMnemonicMarks(button->text()));
        if (!widget->toolTip().isEmpty()) texts.push_back(asRead(widget->toolTip(), true));
        if (widget->isWindow()) texts.push_back(widget->windowTitle());
    }
    collectAccessible(QAccessible::queryAccessibleInterface(&top), texts);
    return texts;
}

bool anyContains(const QStringList& texts, const QString& part) {
    return std::any_of(texts.begin(), texts.end(), [&](const QString& text) { return text.contains(part); });
}

// Every name shows whole; no text shows markup taken apart, an object replacement for an image,
// or a character the display rule neutralises.
void expectShownAsWritten(const QStringList& texts, const std::vector<std::string>& names, const char* where) {
    SCOPED_TRACE(where);
    for (const std::string& name : names)
        EXPECT_TRUE(anyContains(texts, displayText(name))) << "missing: " << displayText(name).toStdString();
    for (const QString& text : texts) {
        EXPECT_FALSE(text.contains(QStringLiteral("Click here")) && !text.contains(QString::fromStdString(linkMarkup)))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Bold")) && !text.contains(QString::fromStdString(bold)))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Tom & Jerry"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QChar(0xFFFC))) << text.toStdString();
        // The controls and the override of the names, as they are.
        for (const char16_t raw : {u'\u202E', u'\x1b', u'\x07', u'\t'})
            EXPECT_FALSE(text.contains(QChar(raw))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("line\nbreak"))) << text.toStdString();
    }
}

// A folder holding every hostile name, inside a folder named as a link.
FileNode hostileTree() {
    return testing::makeTree(
        "/home/ada/" + linkMarkup,
        folder(linkMarkup, {folder(bold, {file(image, 9'000'000), file(entity, 7'000'000), file(override_, 6'000'000),
                                    file(controls, 5'000'000), file(invalid, 4'000'000), file(longest, 3'000'000)}),
                      file("other.bin", 1'000'000)}));
}

Explorer::State hostileState() {
    Explorer::State state = testing::mapState(hostileTree(), Size{700, 460});
    state.zoomPath = {0};
    state.layOutMap();
    state.isShowingLargestItems.set(true);
    state.listLargestItems();
    state.select(IndexPath{0, 2});
    state.isSelectionLocked = true;
    return state;
}

class HostileNames : public ::testing::Test {
protected:
    void open(Explorer::State state, Appearance appearance) {
        recorder = std::make_unique<ExplorerRecorder>(std::move(state));
        window = std::make_unique<ExplorerWindow>(recorder->viewStore(), ExplorerWindow::Services{[](const URL&) { return true; }, [] {}},
                                                  ExplorerWindowParts::standard());
        window->resize(1040, 680);
        window->setPalette(testing::testPalette(appearance));
        window->show();
        QApplication::processEvents();
    }

    std::unique_ptr<ExplorerRecorder> recorder;
    std::unique_ptr<ExplorerWindow> window;
};

TEST_F(HostileNames, TheMapPathBarListStatusBarAndTitleShowThemAsWritten) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        open(hostileState(), appearance);
        testing::renderWidget(*window, appearance, QStringLiteral("hostile-names-window"));
        expectShownAsWritten(shownTexts(*window), {linkMarkup, bold, image, entity, override_, controls, invalid, longest},
                             testing::appearanceName(appearance));
        EXPECT_TRUE(window->windowTitle().startsWith(displayText(bold)));
    }
}

TEST_F(HostileNames, AComparisonWithADatelessSavedScanNamesItUnderTheDisplayRule) {
    const std::string savedScan = "<i>Old \u202Escan\x07";
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        Explorer::State state = hostileState();
        const FileNode older = hostileTree();
        state.comparison = Comparison{older, URL::fileURL("/scans/" + savedScan + ".ormivale"),
                                      KeptScanChanges::comparing(older, *state.root, true).changes};
        state.listLargestItems();
        open(std::move(state), appearance);
        testing::renderWidget(*window, appearance, QStringLiteral("hostile-names-comparison"));
        expectShownAsWritten(shownTexts(*window), {savedScan, bold}, testing::appearanceName(appearance));
    }
}

TEST_F(HostileNames, AlertMessagesShowThemAsWritten) {
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        open(hostileState(), appearance);
        recorder->change([](Explorer::State& s) {
            s.alert = ExplorerAlert::comparedWithAnotherFolder(URL::fileURL("/home/ada/" + linkMarkup + "/" + image, true),
                                                               URL::fileURL("/home/ada/" + entity, true), testing::home);
        });
        QApplication::processEvents();
        QMessageBox* sheet = window->alertSheet();
        ASSERT_NE(sheet, nullptr);
        testing::renderWidget(*sheet, appearance, QStringLiteral("hostile-names-alert"));
        const QStringList texts = shownTexts(*sheet);
        expectShownAsWritten(texts, {linkMarkup, image, entity}, testing::appearanceName(appearance));
        // No link in it is live.
        for (QLabel* label : sheet->findChildren<QLabel*>()) EXPECT_FALSE(label->openExternalLinks());
        sheet->hide();
    }
}

// A save that failed for a name of 300 characters, as long as a person may type: the alert lays
// out its sentence whole, the name shortened in its middle, so that nothing of it (not its
// closing quote) lies past the sheet's edge. Wide letters, since a name is one word, which a line
// breaks only where it has to.
TEST_F(HostileNames, AFailedSaveOfALongNameFitsItsAlert) {
    const std::string name = std::string(150, 'W') + std::string(141, 'M') + ".ormivale";
    testing::TemporaryFolder temporary;
    const auto written = writeFileReplacing(temporary / name, "bytes");
    ASSERT_FALSE(written);
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        open(hostileState(), appearance);
        recorder->change([&](Explorer::State& s) {
            s.alert = ExplorerAlert::saveScanFailed(SavedScanWriteError::replacement(written.error()));
        });
        QApplication::processEvents();
        QMessageBox* sheet = window->alertSheet();
        ASSERT_NE(sheet, nullptr);
        testing::renderWidget(*sheet, appearance, QStringLiteral("long-name-save-alert"));
        auto* message = sheet->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
        ASSERT_NE(message, nullptr);
        const QString text = message->text();
        EXPECT_TRUE(text.startsWith(QStringLiteral("\u201CWWW"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("MMM.ormivale\u201D couldn\u2019t be saved"))) << text.toStdString();
        // Laid out as the label lays it out, in the width the sheet gives it.
        const QRect shown = message->contentsRect();
        const QRect needed = QFontMetrics(message->font())
                                 .boundingRect(QRect(0, 0, shown.width(), 100'000), int(message->alignment()) | Qt::TextWordWrap, text);
        EXPECT_LE(needed.width(), shown.width());
        EXPECT_LE(message->geometry().right(), sheet->rect().right());
        sheet->hide();
    }
}

} // namespace
} // namespace ormivale
