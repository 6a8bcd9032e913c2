#pragma once

#include <QLabel>

namespace ormivale {

// A label that assistive technologies announce as a heading, so a screen reader can jump
// between the sections of a page.
class HeadingLabel : public QLabel {
    Q_OBJECT
public:
    explicit HeadingLabel(const QString& text, QWidget* parent = nullptr);
};

} // namespace ormivale
