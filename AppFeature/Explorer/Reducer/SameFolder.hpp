#pragma once

#include "OrmivaleCore/Foundation/URL.hpp"

namespace ormivale {

// Two spellings of one folder ("/a/b", "/a/./b/"): equal standardised paths, links not resolved.
inline bool isSameFolder(const URL& a, const URL& b) { return a.standardized().path() == b.standardized().path(); }

// Two spellings of one saved-scan file, compared as folders are.
inline bool isSameSavedScanFile(const URL& a, const URL& b) { return isSameFolder(a, b); }

} // namespace ormivale
