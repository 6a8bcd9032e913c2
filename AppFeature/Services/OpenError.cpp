#include "AppFeature/Services/OpenError.hpp"

#include "OrmivaleCore/Foundation/UTF8.hpp"

namespace ormivale {

std::string OpenError::description() const {
    return "No app could open \u201C" + decodeUTF8Replacing(url.lastPathComponent()) +
           "\u201D. It may have been moved or deleted since the scan. To choose an app, use Show in File Manager, "
           "then Open With.";
}

} // namespace ormivale
