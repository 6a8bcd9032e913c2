#pragma once

#include <QImage>
#include <QString>

#include <ostream>

namespace ormivale::testing {

// Writes an image into the test build folder so a person can look at it; returns its path.
QString saveTestImage(const QImage& image, const QString& name);

} // namespace ormivale::testing

// Readable QString values in test failures.
inline void PrintTo(const QString& text, std::ostream* stream) { *stream << '"' << text.toStdString() << '"'; }
