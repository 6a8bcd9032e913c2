#pragma once

#include <QString>
#include <QStringView>

#include <vector>

namespace ormivale {

// The characters a person counts: grapheme clusters, so that an emoji with its modifiers or a
// letter with a combining accent is one character and is never cut apart.
class Graphemes {
public:
    explicit Graphemes(QString text);

    qsizetype count() const { return qsizetype(boundaries_.size()) - 1; }
    QStringView at(qsizetype index) const;
    // Characters [first, first + length) as text.
    QString mid(qsizetype first, qsizetype length) const;
    const QString& text() const { return text_; }

private:
    QString text_;
    std::vector<qsizetype> boundaries_; // UTF-16 offsets, count() + 1 of them
};

} // namespace ormivale
