#pragma once
// Drop targets that show a state while something is dragged over them. The toolkit sends no exit to the
// target a drag was last moved over when the drop lands on another one, so that state would stay on; the end
// of the drag takes it back.
#include <juce_gui_basics/juce_gui_basics.h>

namespace JuceVelmoraLib::DeclarativeUI
{
class IDragOverState
{
public:
    virtual ~IDragOverState() = default;
    // Whether the target still shows a drag over it (set by a move or an enter, cleared by an exit or a drop).
    virtual bool IsDraggedOver() const = 0;
};

// Sends the exit the toolkit left out to every drop target inside root that still shows a drag over it. Called
// by a drag container when one of its drags has ended; GUI thread only.
void ExitLeftoverDragOvers(juce::Component& root, const juce::DragAndDropTarget::SourceDetails& details);
} // namespace JuceVelmoraLib::DeclarativeUI
