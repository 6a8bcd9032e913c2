#pragma once

#include <QFont>

class QWidget;

namespace ormivale {

// The named text sizes of the interface, as ratios of the application's body font, so that a
// larger desktop font makes every text larger alike.
enum class TextStyle { largeTitle, title, headline, body, callout, caption };

QFont textStyleFont(TextStyle style, const QFont& body);

} // namespace ormivale
