#pragma once
// Whether a release ends a click or a drag. The toolkit's own dragged flag is also set by a press held longer
// than 300 ms without moving, so a slow click would count as a drag.
#include <juce_gui_basics/juce_gui_basics.h>

namespace JuceVelmoraLib::DeclarativeUI
{
// How far, in pixels, the pointer may stray from the press for a release to stay a click: the toolkit's own
// drag threshold.
inline constexpr int kClickMoveLimit = 4;

// True when the pointer moved kClickMoveLimit pixels or more since the button went down, however long it was
// held. A press that strayed and came back counts as moved when the event's source made that press.
bool MovedSincePress(const juce::MouseEvent& e);
} // namespace JuceVelmoraLib::DeclarativeUI
