#pragma once

// What the tutorial engine asks of the focus overlay. The overlay component implements it; the engine finds it
// by name in the component registry and shows and hides it as a component.

#include "jucevelmoralib/src/Tutorials/TutorialRecords.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SmartComponent;
}

class ITutoFocusView
{
public:
    using Tooltips = std::unordered_map<std::string, std::vector<TutoTooltip>>;

    virtual ~ITutoFocusView() = default;

    // The overlay itself: shown, given keyboard focus and hidden by the engine.
    virtual juce::Component& GetFocusViewComponent() = 0;
    // Collects the GUI's pop-up windows once the whole GUI is built.
    virtual void CollectPopups() = 0;
    // The collected pop-ups still alive; the engine hides the visible ones when the step changes.
    virtual std::vector<juce::Component*> GetPopups() const = 0;
    // The step's zones: the overlay scales them, resolves their parents and recomputes its focus area.
    virtual void SetZones(const std::vector<TutoZone>& zones) = 0;
    virtual void SetTooltips(const Tooltips& tooltips) = 0;
    // The components the step names, and false when one of them is (or lies inside) a toolbar.
    virtual void SetHighlightedComponents(const std::set<DeclarativeUI::SmartComponent*>& components,
                                          bool toolbarFlag) = 0;
};
} // namespace JuceVelmoraLib
