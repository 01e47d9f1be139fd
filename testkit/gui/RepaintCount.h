#pragma once

// Counts the repaints a component asks for (its own and its children's) from its cached-image slot, which the
// toolkit tells of each one; the component paints as before. The component owns the count.

#include <juce_gui_basics/juce_gui_basics.h>

namespace testkit::gui
{
class RepaintCount : public juce::CachedComponentImage
{
public:
    explicit RepaintCount(juce::Component& component) : mComponent(component) {}

    int Count() const { return mCount; }
    void Clear() { mCount = 0; }

    void paint(juce::Graphics& g) override { mComponent.paintEntireComponent(g, false); }
    bool invalidateAll() override
    {
        ++mCount;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>&) override { return invalidateAll(); }
    void releaseResources() override {}

private:
    juce::Component& mComponent;
    int mCount = 0;
};

// Puts a count in the component's slot (which must be free) and gives it, at zero.
inline RepaintCount& CountRepaints(juce::Component& component)
{
    auto* count = new RepaintCount(component);
    component.setCachedComponentImage(count);
    // Taking the slot repaints the component once.
    count->Clear();
    return *count;
}
} // namespace testkit::gui
