#pragma once

#include <chrono>
#include <functional>
#include <string>

class QWidget;

namespace ormivale {

// Makes assistive technology speak a short message. Qt has no announcement call: the message
// becomes the name of a notification in the active window, shown anew for each message.
struct AccessibilityAnnouncer {
    std::function<void(const std::string& message)> announce;

    // How long a message shows: long enough for a screen reader to ask for its words. A message
    // that went on showing would be read again by whoever walks the window, and the same message
    // once more whenever its window shows again.
    static constexpr std::chrono::milliseconds readingTime{3000};

    // Posts the message through the status object of `window`, made on first use. The message
    // hides after `showing`, or as soon as the window hides.
    static void announceIn(QWidget& window, const std::string& message, std::chrono::milliseconds showing = readingTime);

    static AccessibilityAnnouncer liveValue();
    static AccessibilityAnnouncer previewValue() { return liveValue(); }
    // `announce` reports that a test did not set it.
    static AccessibilityAnnouncer testValue();
};

} // namespace ormivale
