/*
 * Maps a change to its step; only a resize looks at the byte count.
 */
#include "AppFeature/Drawing/ChangeStep.hpp"

namespace ormivale {

ChangeStep changeStep(const ScanChanges::Change& change) {
    switch (change.kind) {
    case ScanChanges::Change::Case::added: return ChangeStep::added;
    case ScanChanges::Change::Case::unknown: return ChangeStep::unchanged;
    case ScanChanges::Change::Case::resized: return changeStepOfResize(change.bytes);
    }
    // Reached only by a kind that none of the cases names.
    return ChangeStep::unchanged;
}

} // namespace ormivale
