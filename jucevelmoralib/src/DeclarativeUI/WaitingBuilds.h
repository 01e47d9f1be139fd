#pragma once

// Builds put off until a component is first shown: the builder gives one to a hidden container, and the
// container's children are made once it and every ancestor below the top one are visible. Each ancestor counts
// the builds waiting below it, so that showing a component with none below costs a lookup. Message thread only.

#include <functional>

namespace juce
{
class Component;
}

namespace JuceVelmoraLib::DeclarativeUI::WaitingBuilds
{
// Gives the component its waiting build; an empty build drops the waiting one.
void Set(juce::Component& component, std::function<void()> build);
bool Has(const juce::Component& component);
// Runs the waiting builds of the component and of its descendants (with visibleOnly, only through visible
// ones), each once.
void Run(juce::Component& component, bool visibleOnly);
// A component just made visible: what waits in it runs when it is visible up to the top.
void Shown(juce::Component& component);
// A component going: its entries go with it.
void Forget(const juce::Component& component);
// Whether the component and every ancestor but the top one are visible.
bool IsVisibleBelowTop(const juce::Component& component);
} // namespace JuceVelmoraLib::DeclarativeUI::WaitingBuilds
