/*
 * Walks a component tree for drop targets that still report a drag over them and sends each an
 * itemDragExit. The targets are gathered as weak pointers first and checked again one by one,
 * because each exit runs code that may delete components or clear states.
 */
#include "jucevelmoralib/src/DeclarativeUI/DragOverState.h"

#include "basictools/CLog.h"

#include <exception>
#include <string>
#include <vector>

namespace JuceVelmoraLib::DeclarativeUI
{
namespace
{
void CollectDraggedOver(juce::Component& component, std::vector<juce::Component::SafePointer<juce::Component>>& out)
{
    if (const auto* state = dynamic_cast<const IDragOverState*>(&component);
        state != nullptr && state->IsDraggedOver() && dynamic_cast<juce::DragAndDropTarget*>(&component) != nullptr)
        out.emplace_back(&component);
    for (juce::Component* child : component.getChildren())
        CollectDraggedOver(*child, out);
}
} // namespace

void ExitLeftoverDragOvers(juce::Component& root, const juce::DragAndDropTarget::SourceDetails& details)
{
    // Collected first: an exit may change the tree.
    std::vector<juce::Component::SafePointer<juce::Component>> targets;
    CollectDraggedOver(root, targets);
    for (const auto& target : targets)
    {
        juce::Component* component = target.getComponent();
        // SafePointer turns null when an earlier exit deleted this component.
        if (component == nullptr)
            continue;
        const auto* state = dynamic_cast<const IDragOverState*>(component);
        if (state == nullptr || !state->IsDraggedOver())
            continue;
        // Caught per target, so one failing exit does not keep the remaining targets from theirs.
        try
        {
            // Never null here: CollectDraggedOver took only components that are drop targets.
            dynamic_cast<juce::DragAndDropTarget*>(component)->itemDragExit(details);
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error,
                 "Ending the drag over " + component->getName().toStdString() + " failed: " + e.what());
        }
    }
}
} // namespace JuceVelmoraLib::DeclarativeUI
