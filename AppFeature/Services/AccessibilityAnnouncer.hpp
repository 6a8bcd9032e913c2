#pragma once

#include <functional>
#include <string>

class QWidget;

namespace ormivale {

// Makes assistive technology speak a short message. Qt has no announcement call: the message
// becomes the name of a notification in the active window, shown anew for each message.
struct AccessibilityAnnouncer {
    std::function<void(const std::string& message)> announce;

    // Posts the message through the status object of `window`, made on first use.
    static void announceIn(QWidget& window, const std::string& message);

    static AccessibilityAnnouncer liveValue();
    static AccessibilityAnnouncer previewValue() { return liveValue(); }
    // `announce` reports that a test did not set it.
    static AccessibilityAnnouncer testValue();
};

} // namespace ormivale
