#pragma once

// The drag record of an editor whose points can be dragged past its visible bounds: the action that scrolls
// the editor reads the last drag from here and replays the event to the point.

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace JuceVelmoraLib
{
class DraggablePoint;

class IMouseBoundsScrollComp
{
public:
    virtual ~IMouseBoundsScrollComp();

    // The point component of that index; null for none (the envelope editors answer null for index 0).
    virtual DraggablePoint* GetDraggedPoint(int index) = 0;

    // Stores the point's x and index and a copy of the event, replacing the previous copy.
    void SetLastMouseDrag(int x, int index, const juce::MouseEvent& e);

    int mLastDragX = 0;
    int mLastDragIndex = -1;
    std::unique_ptr<juce::MouseEvent> mLastDragEvent;
};
} // namespace JuceVelmoraLib
