#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

namespace ormivale {

// Two spellings of one folder ("/a/b", "/a/./b/"): equal standardised paths, links not resolved.
inline bool isSameFolder(const URL& a, const URL& b) { return a.standardized().path() == b.standardized().path(); }

} // namespace ormivale
