#include "AppFeature/Services/PortraitExport.hpp"

#include "AppFeature/Services/FilePanels.hpp"
#include "AppFeature/Services/MainThread.hpp"
#include "Architecture/Dependencies/Unimplemented.hpp"
#include "OrmivaleCore/Foundation/UTF8.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSaveFile>

namespace ormivale {

Expected<Done, ServiceError> PortraitExport::writeAtomically(const QByteArray& data, const URL& url) {
    QSaveFile file(FilePanels::qtPath(url));
    // A sentence, as every failure says it, around the system's own reason.
    const auto failure = [&] {
        return Unexpected{ServiceError{"The image couldn\u2019t be saved as \u201C" +
                                           decodeUTF8Replacing(url.lastPathComponent()) + "\u201D: " +
                                           file.errorString().toStdString() + ".",
                                       0}};
    };
    if (!file.open(QIODevice::WriteOnly)) return failure();
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return failure();
    }
    if (!file.commit()) return failure();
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
