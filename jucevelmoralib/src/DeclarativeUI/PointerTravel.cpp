#include "jucevelmoralib/src/DeclarativeUI/PointerTravel.h"

namespace JuceVelmoraLib::DeclarativeUI
{
bool MovedSincePress(const juce::MouseEvent& e)
{
    if (!e.mouseWasDraggedSinceMouseDown())
        return false;
    if (e.getDistanceFromDragStart() >= kClickMoveLimit)
        return true;
    // Near the press point again: the source remembers whether its last press travelled, which is only this
    // event's press when both carry the same press time.
    const juce::int64 pressed = e.mouseDownTime.toMilliseconds();
    return pressed > 0 && e.source.getLastMouseDownTime().toMilliseconds() == pressed &&
           e.source.hasMovedSignificantlySincePressed();
}
} // namespace JuceVelmoraLib::DeclarativeUI
