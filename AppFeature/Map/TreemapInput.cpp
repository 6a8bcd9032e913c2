/*
 * Translates raw key and mouse input into explorer terms by fixed rules, without state of its own;
 * an empty action leaves the key to the caller.
 */
#include "AppFeature/Map/TreemapInput.hpp"

namespace ormivale {

std::optional<Explorer::Action> TreemapInput::keyAction(int key, Qt::KeyboardModifiers modifiers) {
    constexpr Qt::KeyboardModifiers blocking =
        Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier;
    if (modifiers & blocking) return std::nullopt;
    using Key = Explorer::ArrowKey;
    switch (key) {
    case Qt::Key_Down: return Explorer::ArrowKeyPressed{Key::down};
    case Qt::Key_Left: return Explorer::ArrowKeyPressed{Key::left};
    case Qt::Key_Right: return Explorer::ArrowKeyPressed{Key::right};
    case Qt::Key_Up: return Explorer::ArrowKeyPressed{Key::up};
    // Qt reports the main and keypad keys under different codes, so both need a case.
    case Qt::Key_Return:
    case Qt::Key_Enter: return Explorer::SelectionLockToggled{};
    case Qt::Key_Space: return Explorer::CommandInvoked{Explorer::Command::quickLook};
    default: return std::nullopt;
    }
}

bool TreemapInput::isSecondaryClick(Qt::MouseButton button, Qt::KeyboardModifiers modifiers) {
    // Ctrl matters only for the left button: a middle click with it held gives false.
    return button == Qt::RightButton || (button == Qt::LeftButton && (modifiers & Qt::ControlModifier));
}

} // namespace ormivale
