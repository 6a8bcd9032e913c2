#pragma once

#include <QString>

#include <optional>

namespace ormivale {

// A name without its extension: only for exactly one dot with text before it and an extension
// of 1 to 12 characters without a space ("report.pdf" gives "report"; "archive.tar.gz",
// ".profile" and "notes." give none).
std::optional<QString> withoutExtension(const QString& name);

struct ShortenedText {
    QString text;
    int visibleCount = 0; // characters of the name that stayed visible
};

// The first and last characters of a name around "…", `keeping` characters in all, with
// separators (". -_") trimmed on both sides of the cut.
ShortenedText shortenedInTheMiddle(const QString& name, int keeping);

} // namespace ormivale
