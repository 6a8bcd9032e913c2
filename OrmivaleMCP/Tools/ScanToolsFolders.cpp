#include "OrmivaleMCP/Tools/ScanTools.hpp"
#include "OrmivaleMCP/Tools/ScanToolsOpened.hpp"

namespace ormivale {

std::string ScanTools::listFolder(const JSON&) { throw ToolError{"Ormivale can’t answer this yet."}; }
std::string ScanTools::largestFiles(const JSON&) { throw ToolError{"Ormivale can’t answer this yet."}; }
std::string ScanTools::spaceByKind(const JSON&) { throw ToolError{"Ormivale can’t answer this yet."}; }
std::string ScanTools::compareScans(const JSON&) { throw ToolError{"Ormivale can’t answer this yet."}; }

} // namespace ormivale
