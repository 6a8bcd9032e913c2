#include "AppFeature/Services/FolderPicker.hpp"

#include "AppFeature/Services/FilePanels.hpp"
#include "AppFeature/Services/MainThread.hpp"
#include "Architecture/Dependencies/Unimplemented.hpp"
#include "OrmivaleCore/Settings/AppEdition.hpp"


#include <sys/stat.h>

namespace ormivale {


// The one rule of every way a folder comes in: a link to a folder is taken as the folder, as a
// file manager takes it (the scan reads the folder the link names, under the link's path).
bool FolderPicker::liveIsFolder(const URL& url) {
    struct stat status{};
    return ::stat(url.path().c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

FolderPicker FolderPicker::liveValue() { return live(AppEdition::live().isSandboxed); }

FolderPicker FolderPicker::live(bool isSandboxed) {
    FolderPicker picker;
    picker.chooseFolder = [] { return onMainThread([] { return FilePanels::chooseFolder(std::nullopt, {}, {}); }); };
    picker.confirmFolder = [isSandboxed](const URL& folder) -> std::optional<URL> {
        if (!isSandboxed) return folder;
        return onMainThread([&] {
            return FilePanels::chooseFolder(folder, QStringLiteral("Scan"),
                                   QStringLiteral("To let Ormivale read this folder, click Scan."));
        });
    };
    picker.isFolder = liveIsFolder;
    return picker;
}

FolderPicker FolderPicker::testValue() {
    return FolderPicker{
        unimplementedFunction<std::optional<URL>()>("FolderPicker", "chooseFolder"),
        unimplementedFunction<std::optional<URL>(const URL&)>("FolderPicker", "confirmFolder"),
        unimplementedFunction<bool(const URL&)>("FolderPicker", "isFolder"),
    };
}

} // namespace ormivale
