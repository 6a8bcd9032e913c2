#pragma once

// The meta-object compiler cannot read the C++20 concepts these bring in; it needs none of them.
#ifndef Q_MOC_RUN
#include "AppFeature/Drawing/Appearance.hpp"
#include "AppFeature/Portrait/DiskPortraitImage.hpp"
#include "AppFeature/Portrait/DiskPortraitSheet.hpp"
#include "Architecture/Store/ChildViewStore.hpp"
#include "Architecture/Store/Subscription.hpp"
#endif

#include <QWidget>
#include <QImage>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QTimer;

namespace ormivale {

class DiskPortraitRenderer;

// The portrait's preview: the image at its preview scale, centred in a 540-point box, with
// rounded corners and a thin edge. The image is drawn once per look and device pixel ratio.
class PortraitPreview : public QWidget {
    Q_OBJECT
public:
    PortraitPreview(DiskPortraitRenderer& renderer, QWidget* parent = nullptr);

    void setImage(const DiskPortraitImage& image);
    // Shows nothing and lets the image's tree go.
    void clear();
    // Where the scaled image sits in the widget.
    QRectF imageFrame() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DiskPortraitRenderer& renderer_;
    std::optional<DiskPortraitImage> image_;
    QImage cached_;
    std::optional<DiskPortraitImage> cachedImage_;
    double cachedRatio_ = 0;
};

// What the sheet holds of the window's store: the presented sheet (null once it is closed), its
// actions, and what its buttons ask of the window.
struct PortraitSheetViewStore : ChildViewStore<DiskPortraitSheet::State, DiskPortraitSheet::Action> {
    // Save Image… and Copy Image, with the PNG of the image shown.
    std::function<void(std::vector<uint8_t> png)> saveImage;
    std::function<void(std::vector<uint8_t> png)> copyImage;
    // Done: the sheet asks to be closed.
    std::function<void()> done;
};

// The contents of the sheet the explorer window presents for a disk portrait: the preview, the
// shape and appearance pickers, the changes toggle, and Save Image…, Copy Image and Done. Its
// choices live in the presented sheet's state; the view shows them and sends what the
// person does. The window puts it in its sheet and closes that when the presentation ends.
class DiskPortraitSheetView : public QWidget {
    Q_OBJECT
public:
    explicit DiskPortraitSheetView(PortraitSheetViewStore store, QWidget* parent = nullptr);
    // Draws with `renderer` instead of the application's shared one.
    DiskPortraitSheetView(PortraitSheetViewStore store, DiskPortraitRenderer& renderer, QWidget* parent = nullptr);
    ~DiskPortraitSheetView() override;

    // The one image the preview, Save Image… and Copy Image use now; none when the store never
    // presented a portrait.
    std::optional<DiskPortraitImage> image() const;

    // The PNG of the current image; a test may put its own in place to make rendering fail.
    using Renderer = std::function<std::optional<QByteArray>(const DiskPortraitImage&)>;
    void setPNGRenderer(Renderer renderer);

    // How long Copy Image says "Copied" after it copied.
    static constexpr std::chrono::milliseconds copiedDuration{2000};

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void stateChanged();
    void apply();
    void sendToSheet(DiskPortraitSheet::Action action);
    void exportImage(bool save);
    void finish();
    Appearance windowAppearance() const;

    PortraitSheetViewStore store_;
    DiskPortraitRenderer& renderer_;
    Renderer png_;
    // The presented sheet; none once the presentation ended, so that no tree outlives it.
    std::optional<DiskPortraitSheet::State> sheet_;
    Subscription subscription_;

    PortraitPreview* preview_ = nullptr;
    QLabel* explanation_ = nullptr;
    QButtonGroup* shapes_ = nullptr;
    QButtonGroup* appearances_ = nullptr;
    QCheckBox* changes_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* copy_ = nullptr;
    QTimer* copiedShown_ = nullptr; // runs while Copy Image says "Copied"
};

} // namespace ormivale
