#pragma once

// The toolkit's viewport with listeners told of every change of the visible area, a mouse wheel that hands
// whatever it cannot use to the parent, and scrollbars that may lie over part of their edge only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <set>
#include <string>

namespace JuceVelmoraLib
{
class VelmoraViewport : public juce::Viewport
{
public:
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // The newly visible rectangle, in the viewed component's coordinates.
        virtual void OnVisibleAreaChanged(const juce::Rectangle<int>& area) = 0;
    };

    static constexpr int kDefaultSingleStep = 16;

    explicit VelmoraViewport(const std::string& name = {});
    ~VelmoraViewport() override;

    // Each listener once; not owned.
    void AddListener(IListener* listener);
    void RemoveListener(IListener* listener);

    // The toolkit's setters, recorded so that the wheel rule can read them.
    void SetScrollBarsShown(bool vertical, bool horizontal, bool verticalWithoutBar, bool horizontalWithoutBar);

    // axis 0 vertical, 1 horizontal: the scrollbar lies over [start, start + length) of its edge.
    void SetScrollbarSpan(int axis, int start, int length);
    std::optional<juce::Range<int>> GetScrollbarSpan(int axis) const;

    // A wheel distance in pixels: 14 single steps per unit, at least one pixel, truncated.
    static int RescaleWheelDelta(float delta, int singleStep);

    void visibleAreaChanged(const juce::Rectangle<int>& area) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;

protected:
    juce::ScrollBar* createScrollBarComponent(bool isVertical) override;

private:
    class SpanScrollBar;

    std::set<IListener*> mListeners;
    bool mWithoutBarV = false;
    bool mWithoutBarH = false;
    int mStepX = kDefaultSingleStep;
    int mStepY = kDefaultSingleStep;
    std::optional<juce::Range<int>> mSpans[2];
};
} // namespace JuceVelmoraLib
