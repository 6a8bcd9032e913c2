#pragma once

#include <QWidget>

namespace ormivale {

// One line of plain text that shortens itself with "…" where its room ends (in the middle for
// paths, so both ends stay readable), optionally in the quiet secondary colour.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    explicit ElidedLabel(Qt::TextElideMode mode, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }
    void setSecondary(bool secondary);
    // What a person sees now: the text, shortened when the label is narrower than it.
    QString shownText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString text_;
    Qt::TextElideMode mode_;
    bool secondary_ = false;
};

} // namespace ormivale
