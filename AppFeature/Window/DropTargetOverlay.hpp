#pragma once

#include <QWidget>

namespace ormivale {

// Over the whole window while a folder is dragged over it: the content dimmed, a dashed frame
// in the accent colour and the invitation to drop. It takes no clicks and no drops itself.
class DropTargetOverlay : public QWidget {
    Q_OBJECT
public:
    explicit DropTargetOverlay(QWidget* parent = nullptr);
    static inline const QString invitation = QStringLiteral("Drop a folder to scan it");

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace ormivale
