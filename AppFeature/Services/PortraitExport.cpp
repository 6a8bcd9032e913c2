#include "AppFeature/Services/PortraitExport.hpp"

#include "AppFeature/Services/FilePanels.hpp"
#include "AppFeature/Services/MainThread.hpp"
#include "Architecture/Dependencies/Unimplemented.hpp"
#include "OrmivaleCore/Foundation/FileWriting.hpp"
#include "OrmivaleCore/Foundation/UTF8.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ormivale {

Expected<Done, ServiceError> PortraitExport::writeAtomically(const QByteArray& data, const URL& url) {
    auto written = writeFileReplacing(url.path(), std::string_view(data.constData(), size_t(data.size())));
    if (!written) {
        const FileReplacementError& error = written.error();
        // A refusal is already a sentence; a failed system call is said as every failure says it.
        if (error.code == 0) return Unexpected{ServiceError{error.message, 0}};
        return Unexpected{ServiceError{"The image couldn\u2019t be saved as \u201C" +
                                           decodeUTF8Replacing(url.lastPathComponent()) + "\u201D: " + error.message + ".",
                                       error.code}};
    }
    return Done{};
}

PortraitExport PortraitExport::liveValue() {
    PortraitExport portrait;
    portrait.chooseDestination = [](const std::string& suggestedName) {
        return onMainThread([&] {
            return FilePanels::chooseSaveLocation({
                .nameFilter = {},
                .mimeTypes = {QStringLiteral("image/png")},
                .defaultSuffix = QStringLiteral("png"),
                .suggestedName = QString::fromStdString(suggestedName),
                .title = QStringLiteral("Save Image"),
            });
        });
    };
    portrait.copy = [](const QByteArray& png) {
        onMainThread([&] {
            auto* data = new QMimeData;
            data->setData(QStringLiteral("image/png"), png);
            if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setMimeData(data, QClipboard::Clipboard);
            else delete data;
        });
    };
    portrait.write = writeAtomically;
    return portrait;
}

PortraitExport PortraitExport::testValue() {
    return PortraitExport{
        unimplementedFunction<std::optional<URL>(const std::string&)>("PortraitExport", "chooseDestination"),
        unimplementedFunction<void(const QByteArray&)>("PortraitExport", "copy"),
        unimplementedFunction<Expected<Done, ServiceError>(const QByteArray&, const URL&)>(
            "PortraitExport", "write",
            Expected<Done, ServiceError>(Unexpected{ServiceError::unimplemented("PortraitExport", "write")})),
    };
}

} // namespace ormivale
