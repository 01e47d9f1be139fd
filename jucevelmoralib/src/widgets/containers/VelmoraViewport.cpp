/*
 * Extends the JUCE viewport in three places: scrollbars, wheel and change notices. Its own
 * scrollbar class asks the viewport for a span whenever it is moved or resized and puts itself
 * back on it, so the span survives each new layout. The wheel handler turns deltas into pixels,
 * uses what the visible or permitted axes can take and passes the remainder to the parent. Changes
 * of the visible area go out to a set of listeners that it does not own.
 */
#include "jucevelmoralib/src/widgets/containers/VelmoraViewport.h"

#include <cmath>

namespace JuceVelmoraLib
{
// A scrollbar that keeps the span its viewport gives it, also after the viewport placed it again.
class VelmoraViewport::SpanScrollBar : public juce::ScrollBar
{
public:
    SpanScrollBar(VelmoraViewport& owner, bool vertical) : juce::ScrollBar(vertical), mOwner(owner), mVertical(vertical)
    {
    }

    void ApplySpan()
    {
        const auto span = mOwner.GetScrollbarSpan(mVertical ? 0 : 1);
        if (!span || mApplying)
            return;
        // setBounds calls moved and resized, which come back here; the flag ends that loop. Just
        // the coordinate along the bar is replaced: a vertical bar at y 0 with height 200 and the
        // span 30 to 200 moves to y 30 with height 170.
        mApplying = true;
        const juce::Rectangle<int> b = getBounds();
        const juce::Rectangle<int> wanted = mVertical ? juce::Rectangle<int>(b.getX(), span->getStart(), b.getWidth(),
                                                                             span->getLength())
                                                      : juce::Rectangle<int>(span->getStart(), b.getY(),
                                                                             span->getLength(), b.getHeight());
        if (wanted != b)
            setBounds(wanted);
        mApplying = false;
    }

    void resized() override
    {
        juce::ScrollBar::resized();
        ApplySpan();
    }
    void moved() override
    {
        juce::ScrollBar::moved();
        ApplySpan();
    }

private:
    VelmoraViewport& mOwner;
    bool mVertical;
    bool mApplying = false;
};

VelmoraViewport::VelmoraViewport(const std::string& name) : juce::Viewport(juce::String(name))
{
    // The base made its scrollbars before this class existed.
    recreateScrollbars();
}

VelmoraViewport::~VelmoraViewport() = default;

void VelmoraViewport::AddListener(IListener* listener)
{
    if (listener != nullptr)
        mListeners.insert(listener);
}

void VelmoraViewport::RemoveListener(IListener* listener)
{
    mListeners.erase(listener);
}

void VelmoraViewport::SetScrollBarsShown(bool vertical, bool horizontal, bool verticalWithoutBar,
                                         bool horizontalWithoutBar)
{
    mWithoutBarV = verticalWithoutBar;
    mWithoutBarH = horizontalWithoutBar;
    setScrollBarsShown(vertical, horizontal, verticalWithoutBar, horizontalWithoutBar);
}

void VelmoraViewport::SetScrollbarSpan(int axis, int start, int length)
{
    if (axis != 0 && axis != 1)
        return;
    // A negative length becomes an empty span at start.
    mSpans[axis] = juce::Range<int>(start, start + std::max(length, 0));
    if (auto* bar = dynamic_cast<SpanScrollBar*>(axis == 0 ? &getVerticalScrollBar() : &getHorizontalScrollBar()))
        bar->ApplySpan();
}

std::optional<juce::Range<int>> VelmoraViewport::GetScrollbarSpan(int axis) const
{
    return axis == 0 || axis == 1 ? mSpans[axis] : std::nullopt;
}

juce::ScrollBar* VelmoraViewport::createScrollBarComponent(bool isVertical)
{
    return new SpanScrollBar(*this, isVertical);
}

int VelmoraViewport::RescaleWheelDelta(float delta, int singleStep)
{
    // Zero must leave early, as the rule of at least one pixel would turn it into a movement. With
    // a step of 16, a delta of 0.1 gives 22.4 and so 22 pixels, while 0.001 gives 0.224 and is
    // raised to 1.
    if (delta == 0.0f)
        return 0;
    float t = delta * 14.0f * static_cast<float>(singleStep);
    t = t >= 0.0f ? std::max(t, 1.0f) : std::min(t, -1.0f);
    return static_cast<int>(t);
}

void VelmoraViewport::visibleAreaChanged(const juce::Rectangle<int>& area)
{
    // The loop runs over a copy because a listener may add or remove listeners during its call.
    // The lookup skips one removed meanwhile, and one added meanwhile waits for the next change.
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnVisibleAreaChanged(area);
}

void VelmoraViewport::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Holds what is left for the parent: each axis that is used sets its delta to 0. With Alt or
    // Ctrl down nothing is used, so the parent gets the full event.
    juce::MouseWheelDetails rest = wheel;
    const bool blocked = e.mods.isAltDown() || e.mods.isCtrlDown();
    const bool canV = mWithoutBarV || getVerticalScrollBar().isVisible();
    const bool canH = mWithoutBarH || getHorizontalScrollBar().isVisible();
    if (!blocked && (canV || canH))
    {
        const int dx = RescaleWheelDelta(wheel.deltaX, mStepX);
        const int dy = RescaleWheelDelta(wheel.deltaY, mStepY);
        const bool shift = e.mods.isShiftDown();
        juce::Point<int> pos = getViewPosition();
        const auto horizontalRule = [&] {
            rest.deltaX = 0.0f;
            // With Shift the vertical wheel moves the content sideways, so both deltas count as
            // used.
            pos.x -= shift ? dy : dx;
            if (shift)
                rest.deltaY = 0.0f;
        };
        if (dx != 0 && dy != 0)
        {
            if (canH && canV)
            {
                pos.x -= dx;
                pos.y -= dy;
                rest.deltaX = 0.0f;
                rest.deltaY = 0.0f;
            }
            else if (canH)
                horizontalRule();
            else
            {
                pos.y -= dy;
                rest.deltaY = 0.0f;
            }
        }
        else if (canH && (dx != 0 || shift))
            horizontalRule();
        else if (canV && dy != 0)
        {
            // The delta counts as used even when the content is already at its end, so the parent
            // does not start scrolling there.
            pos.y -= dy;
            rest.deltaY = 0.0f;
        }
        if (pos != getViewPosition())
            setViewPosition(pos);
    }
    if ((rest.deltaX != 0.0f || rest.deltaY != 0.0f) && getParentComponent() != nullptr)
        getParentComponent()->mouseWheelMove(e.getEventRelativeTo(getParentComponent()), rest);
}
} // namespace JuceVelmoraLib
