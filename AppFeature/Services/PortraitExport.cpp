/*
 * Supplies the live and test versions of saving a PNG image to a file and copying it to the
 * clipboard. The live panel and clipboard work go through the main thread, while writing runs on
 * the calling thread. The chosen destination is not kept here, so the caller must pass it on to
 * the write.
 */
#include "AppFeature/Services/PortraitExport.hpp"

#include "AppFeature/Services/FilePanels.hpp"
#include "AppFeature/Services/MainThread.hpp"
#include "Architecture/Dependencies/Unimplemented.hpp"
#include "OrmivaleCore/Foundation/FileWriting.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace ormivale {

Expected<Done, ServiceError> PortraitExport::writeAtomically(const QByteArray& data, const URL& url) {
    // The view carries an explicit length, so zero bytes inside the image do not cut it short, and
    // it borrows the caller's bytes without copying them.
    auto written = writeFileReplacing(url.path(), std::string_view(data.constData(), size_t(data.size())));
    // The writer's failures are sentences that name the file already.
    if (!written) return Unexpected{ServiceError{written.error().message, written.error().code}};
    return Done{};
}

PortraitExport PortraitExport::liveValue() {
    PortraitExport portrait;
    portrait.chooseDestination = [](const std::string& suggestedName) {
        // If the calling effect is cancelled while waiting, the panel never opens and the result
        // is empty, as when nothing is chosen.
        return onMainThread([&] {
            return FilePanels::chooseSaveLocation({
                .nameFilter = {},
                .mimeTypes = {QStringLiteral("image/png")},
                .defaultSuffix = QStringLiteral("png"),
                .suggestedName = QString::fromStdString(suggestedName),
                .title = QStringLiteral("Save Image"),
            }, FilePanels::homeFolder());
        });
    };
    portrait.copy = [](const QByteArray& png) {
        onMainThread([&] {
            auto* data = new QMimeData;
            data->setData(QStringLiteral("image/png"), png);
            // The clipboard takes ownership of the data; without a clipboard nobody does, so it is
            // deleted here.
            if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setMimeData(data, QClipboard::Clipboard);
            else delete data;
        });
    };
    portrait.write = writeAtomically;
    return portrait;
}

PortraitExport PortraitExport::testValue() {
    // The values are matched to members by position, so their order must follow the declaration.
    // An unset write is given an explicit error to return, so it cannot pass for a successful
    // save.
    return PortraitExport{
        unimplementedFunction<std::optional<URL>(const std::string&)>("PortraitExport", "chooseDestination"),
        unimplementedFunction<void(const QByteArray&)>("PortraitExport", "copy"),
        unimplementedFunction<Expected<Done, ServiceError>(const QByteArray&, const URL&)>(
            "PortraitExport", "write",
            Expected<Done, ServiceError>(Unexpected{ServiceError::unimplemented("PortraitExport", "write")})),
    };
}

} // namespace ormivale
