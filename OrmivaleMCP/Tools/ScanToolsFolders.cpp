#include "OrmivaleMCP/Tools/ScanTools.hpp"
#include "OrmivaleMCP/Tools/ScanToolsOpened.hpp"

namespace ormivale {

std::string ScanTools::listFolder(const JSON&) { throw ToolError{"unavailable"}; }
std::string ScanTools::largestFiles(const JSON&) { throw ToolError{"unavailable"}; }
std::string ScanTools::spaceByKind(const JSON&) { throw ToolError{"unavailable"}; }
std::string ScanTools::compareScans(const JSON&) { throw ToolError{"unavailable"}; }

} // namespace ormivale
