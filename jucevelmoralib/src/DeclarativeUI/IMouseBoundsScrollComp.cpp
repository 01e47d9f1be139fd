/*
 * Keeps its own heap copy of the last drag event, so it can be read after the caller's event is
 * gone.
 */
#include "jucevelmoralib/src/DeclarativeUI/IMouseBoundsScrollComp.h"

namespace JuceVelmoraLib
{
IMouseBoundsScrollComp::~IMouseBoundsScrollComp() = default;

void IMouseBoundsScrollComp::SetLastMouseDrag(int x, int index, const juce::MouseEvent& e)
{
    mLastDragX = x;
    mLastDragIndex = index;
    mLastDragEvent = std::make_unique<juce::MouseEvent>(e);
}
} // namespace JuceVelmoraLib
