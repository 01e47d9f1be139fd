/*
 * Keeps two maps keyed by component address: the waiting builds, and for each component the number
 * waiting in it or below it. Set and Run change both together through Count, and Run uses the
 * numbers to skip branches with nothing to do. Count follows the parents as they are at the call,
 * so a component's ancestors must be the same when its build is set and when it runs for the
 * numbers to cancel out.
 */
#include "jucevelmoralib/src/DeclarativeUI/WaitingBuilds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <unordered_map>

namespace JuceVelmoraLib::DeclarativeUI::WaitingBuilds
{
namespace
{
std::unordered_map<const juce::Component*, std::function<void()>>& Builds()
{
    static std::unordered_map<const juce::Component*, std::function<void()>> builds;
    return builds;
}

// The waiting builds of each component and its descendants; no entry: none.
std::unordered_map<const juce::Component*, int>& Below()
{
    static std::unordered_map<const juce::Component*, int> below;
    return below;
}

void Count(const juce::Component& component, int change)
{
    auto& below = Below();
    for (const juce::Component* c = &component; c != nullptr && change != 0; c = c->getParentComponent())
    {
        // A missing entry starts at 0, and one that falls back to 0 is removed.
        const int count = (below[c] += change);
        if (count <= 0)
            below.erase(c);
    }
}

int WaitingBelow(const juce::Component& component)
{
    const auto found = Below().find(&component);
    return found != Below().end() ? found->second : 0;
}
} // namespace

void Set(juce::Component& component, std::function<void()> build)
{
    auto& builds = Builds();
    const auto found = builds.find(&component);
    const bool had = found != builds.end();
    const bool has = static_cast<bool>(build);
    if (had)
        builds.erase(found);
    if (has)
        builds.emplace(&component, std::move(build));
    // A new build gives +1, a dropped one -1, and a replaced one 0, which leaves the counts alone.
    Count(component, (has ? 1 : 0) - (had ? 1 : 0));
}

bool Has(const juce::Component& component)
{
    return Builds().count(&component) != 0;
}

void Run(juce::Component& component, bool visibleOnly)
{
    const juce::Component::SafePointer<juce::Component> self(&component);
    auto& builds = Builds();
    if (const auto found = builds.find(&component); found != builds.end())
    {
        // Taken out of the map before it is called, so the build can set another one or cause a
        // nested Run without being run twice.
        const std::function<void()> build = std::move(found->second);
        builds.erase(found);
        Count(component, -1);
        build();
        // The build may have deleted the component, which must then not be touched again.
        if (self == nullptr)
            return;
    }
    // By index: a build adds children.
    for (int i = 0; i < component.getNumChildComponents() && WaitingBelow(component) > 0; ++i)
    {
        juce::Component* child = component.getChildComponent(i);
        if (child != nullptr && WaitingBelow(*child) > 0 && (!visibleOnly || child->isVisible()))
        {
            Run(*child, visibleOnly);
            if (self == nullptr)
                return;
        }
    }
}

void Shown(juce::Component& component)
{
    // Under a hidden ancestor the build stays waiting until a later call finds the whole chain
    // visible.
    if (Builds().empty() || WaitingBelow(component) == 0 || !IsVisibleBelowTop(component))
        return;
    Run(component, true);
}

void Forget(const juce::Component& component)
{
    if (Builds().empty() && Below().empty())
        return;
    Builds().erase(&component);
    Below().erase(&component);
}

bool IsVisibleBelowTop(const juce::Component& component)
{
    // The top component's own flag is not read, so a component without a parent gives true even
    // when hidden.
    for (const juce::Component* c = &component; c->getParentComponent() != nullptr; c = c->getParentComponent())
        if (!c->isVisible())
            return false;
    return true;
}
} // namespace JuceVelmoraLib::DeclarativeUI::WaitingBuilds
