#pragma once

#include "AppFeature/Text/TextLocale.hpp"
#include "AppFeature/Portrait/DiskPortrait.hpp"
#include "AppFeature/Portrait/KindShare.hpp"
#include "AppFeature/Portrait/PortraitSubject.hpp"
#include "AppFeature/Portrait/PortraitTextMeasurer.hpp"
#include "OrmivaleCore/FileKinds/FileKind.hpp"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>
#include <vector>

namespace ormivale {

// Where everything of one portrait goes, in canvas points, decided without a display: the map's
// frame, every text with its font and baseline, the coloured chips and swatches, the mark. The
// painter only fills and writes what is listed here.
struct PortraitLayout {
    enum class Role {
        title,
        details,
        chipPercent,
        largestKindName,
        listCaption,
        rowName,
        rowPercent,
        changeMark,
        productName,
        tagline,
    };
    enum class Ink { primary, secondary, chip };

    // One line of plain text.
    struct Text {
        Role role = Role::title;
        QString text;
        PortraitFont font;
        QPointF baseline;
        // The room the line was fitted into (its width may be less than the text's).
        QRectF frame;
        Ink ink = Ink::primary;
        bool operator==(const Text&) const = default;
    };
    // A rounded rectangle in a kind's colour: the largest kind's chip or a row's swatch.
    struct KindPatch {
        FileKind kind = FileKind::other;
        QRectF frame;
        double cornerRadius = 0;
        bool operator==(const KindPatch&) const = default;
    };

    QSizeF canvas;
    QRectF map;
    double mapCornerRadius = 0;
    std::vector<Text> texts;
    std::vector<KindPatch> patches;
    QRectF mark;

    // The blocks of the arrangement, for checking it.
    QRectF heading;
    QRectF list;
    QRectF signature;
    // Each row of the list in display order, and its column.
    std::vector<QRectF> rows;
    std::vector<int> rowColumns;
    int columns = 1;
    bool isDense = false;

    // What the image says to assistive technology, one line per element.
    QString largestKindLabel;
    std::vector<QString> spokenRows;

    const Text* firstText(Role role) const;
    std::vector<const Text*> textsOf(Role role) const;

    // The tagline under the product's name.
    static constexpr const char* tagline = "See what fills your disk";

    // Lays out the portrait of `subject` in `format` with its kind shares (already computed for
    // the shown earlier scan); `showsChanges` is whether that earlier scan is shown.
    static PortraitLayout make(const PortraitSubject& subject, DiskPortrait::Format format, bool showsChanges,
                               const std::vector<KindShare>& shares, const PortraitTextMeasurer& measurer,
                               const TextLocale& locale = {});

    // The accessibility text of one list row.
    static QString spokenRow(const KindShare& share, PortraitSubject::Scope scope, bool showsChanges,
                             const TextLocale& locale = {});
    static QString largestKindSpoken(const KindShare& share);
};

} // namespace ormivale
