#pragma once

#include "OrmivaleCore/Foundation/Expected.hpp"
#include "OrmivaleCore/Foundation/ServiceError.hpp"
#include "OrmivaleCore/Foundation/URL.hpp"

#include <QByteArray>

#include <functional>
#include <optional>
#include <string>

namespace ormivale {

// Takes a finished disk portrait, already encoded as PNG, out of the application.
struct PortraitExport {
    // A save panel for PNG images with the name preset; none when cancelled. Main thread
    // (callers may wait from any).
    std::function<std::optional<URL>(const std::string& suggestedName)> chooseDestination;
    // The image as the clipboard's only content (image/png).
    std::function<void(const QByteArray& png)> copy;
    // Writes the file whole or not at all; an existing file stays as it was on failure, and
    // only a regular file is replaced.
    std::function<Expected<Done, ServiceError>(const QByteArray& png, const URL& url)> write;

    static Expected<Done, ServiceError> writeAtomically(const QByteArray& data, const URL& url);

    static PortraitExport liveValue();
    static PortraitExport previewValue() { return liveValue(); }
    // Every member reports that a test did not set it; `chooseDestination` then gives none and
    // `write` fails.
    static PortraitExport testValue();
};

} // namespace ormivale
