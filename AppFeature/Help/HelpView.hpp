#pragma once

#include "AppFeature/Help/HelpBrowserModel.hpp"
#include "AppFeature/Help/HelpSharedValues.hpp"
#include "Architecture/Store/Subscription.hpp"

#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QScrollArea;
class QStackedWidget;

namespace ormivale {

// The Help window: the topics that match its search field beside the selected topic's page.
// The topic and the search text are the shared values, so the window shows what the Help menu
// set and keeps both when it is closed and opened again.
class HelpView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* windowID = "help";

    HelpView(const HelpCatalog& catalog, HelpSharedValues values, QWidget* parent = nullptr);
    ~HelpView() override;

    QLineEdit* searchField() const { return searchField_; }
    QListWidget* topicList() const { return topicList_; }
    // The page or the no-results view, whichever shows.
    QWidget* detail() const;
    // Gives the search field the focus with its text selected: what is typed next starts a new
    // search, while the last one stays in view until then.
    void readyForSearch();

protected:
    void changeEvent(QEvent* event) override;

private:
    void apply();
    void applyTextStyles();
    void showPage(HelpTopic topic);
    void searchEdited(const QString& text);
    void selectionChanged();

    const HelpCatalog& catalog_;
    HelpSharedValues values_;
    QLineEdit* searchField_ = nullptr;
    QListWidget* topicList_ = nullptr;
    QStackedWidget* detailStack_ = nullptr;
    QScrollArea* pageScroll_ = nullptr;
    QWidget* noResults_ = nullptr;
    QLabel* noResultsTitle_ = nullptr;
    QLabel* noResultsHint_ = nullptr;
    std::vector<HelpBrowserModel::Row> rows_;
    std::optional<HelpTopic> pageShown_;
    Subscription topicObservation_;
    Subscription searchObservation_;
};

} // namespace ormivale
