/*
 * Cuts a text at its grapheme boundaries once, on construction, and then answers by looking up
 * offsets in that table.
 */
#include "AppFeature/Text/Graphemes.hpp"

#include <QTextBoundaryFinder>

namespace ormivale {

Graphemes::Graphemes(QString text) : text_(std::move(text)) {
    // An empty text keeps only this 0, so count() is 0.
    boundaries_.push_back(0);
    if (text_.isEmpty()) return;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text_);
    while (true) {
        const qsizetype next = finder.toNextBoundary();
        if (next < 0) break;
        boundaries_.push_back(next);
    }
    if (boundaries_.back() != text_.size()) boundaries_.push_back(text_.size());
}

// Needs 0 <= index < count(). The view points into text_ and must not outlive it.
QStringView Graphemes::at(qsizetype index) const {
    return QStringView(text_).mid(boundaries_[size_t(index)], boundaries_[size_t(index) + 1] - boundaries_[size_t(index)]);
}

QString Graphemes::mid(qsizetype first, qsizetype length) const {
    const qsizetype start = boundaries_[size_t(first)];
    return text_.mid(start, boundaries_[size_t(first + length)] - start);
}

} // namespace ormivale
