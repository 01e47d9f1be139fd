/*
 * Simulates mouse and keyboard input by calling a component's handlers directly, on the caller's
 * thread. The mouse functions build their events in MakeMouseEvent, and Click, DoubleClick and
 * Drag combine them into the sequences a real gesture gives. As the toolkit's own dispatch is
 * bypassed, there is no hit test and registered mouse or key listeners are not called. Positions
 * are relative to the component passed in.
 */
#include "testkit/gui/InputEvents.h"

#include <algorithm>

namespace testkit::gui
{
namespace
{
// Presses, releases and drags need a button: Ctrl alone becomes Ctrl plus left, while a right
// button given by the caller stays as it is.
juce::ModifierKeys WithButton(juce::ModifierKeys modifiers)
{
    return modifiers.isAnyMouseButtonDown() ? modifiers : modifiers.withFlags(juce::ModifierKeys::leftButtonModifier);
}

MouseOptions Options(juce::ModifierKeys modifiers, int clicks = 1, bool dragged = false,
                     std::optional<juce::Point<float>> downAt = std::nullopt)
{
    MouseOptions options;
    options.modifiers = modifiers;
    options.clicks = clicks;
    options.dragged = dragged;
    options.downAt = downAt;
    return options;
}
} // namespace

juce::MouseEvent MakeMouseEvent(juce::Component& component, juce::Point<float> position, const MouseOptions& options)
{
    // Each event is at least a millisecond after the previous one, as widgets drop repeated wheel times.
    static juce::int64 last = 0;
    // Three events made while the clock shows 1000 get the times 1000, 1001 and 1002. The counter
    // is shared by all components.
    last = std::max(juce::Time::currentTimeMillis(), last + 1);
    const juce::Time now(last);
    // Without a press position or time in the options, the event counts as its own press, so its
    // distance from the press is zero.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, options.modifiers,
                            juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                            juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                            juce::MouseInputSource::defaultTiltY, &component, &component, now,
                            options.downAt.value_or(position), options.downTime.value_or(now), options.clicks,
                            options.dragged);
}

void MouseMove(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    // The modifiers pass through unchanged here, so a plain move reports no button held.
    component.mouseMove(MakeMouseEvent(component, position, Options(modifiers)));
}

void MouseEnter(juce::Component& component, juce::Point<float> position)
{
    component.mouseEnter(MakeMouseEvent(component, position));
}

void MouseExit(juce::Component& component, juce::Point<float> position)
{
    component.mouseExit(MakeMouseEvent(component, position));
}

void MouseDown(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    component.mouseDown(MakeMouseEvent(component, position, Options(WithButton(modifiers))));
}

void MouseUp(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    component.mouseUp(MakeMouseEvent(component, position, Options(WithButton(modifiers))));
}

void Click(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    MouseDown(component, position, modifiers);
    MouseUp(component, position, modifiers);
}

void DoubleClick(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers)
{
    Click(component, position, modifiers);
    // The first click counts 1; the second press, its release and the double-click call all carry
    // a count of 2, with the double click after the release.
    const auto second = Options(WithButton(modifiers), 2);
    component.mouseDown(MakeMouseEvent(component, position, second));
    component.mouseUp(MakeMouseEvent(component, position, second));
    component.mouseDoubleClick(MakeMouseEvent(component, position, second));
}

void Drag(juce::Component& component, juce::Point<float> from, juce::Point<float> to, int steps,
          juce::ModifierKeys modifiers)
{
    const auto held = WithButton(modifiers);
    MouseDown(component, from, modifiers);
    // Zero or negative steps still give one drag event, at the end point.
    const int count = juce::jmax(1, steps);
    for (int i = 1; i <= count; ++i)
    {
        // Dragging from (0, 0) to (10, 0) in 4 steps visits x = 2.5, 5, 7.5 and 10. Starting at i
        // = 1 avoids a drag event on the press point, and the last step lands on the target.
        const auto at = from + (to - from) * (float(i) / float(count));
        component.mouseDrag(MakeMouseEvent(component, at, Options(held, 1, true, from)));
    }
    // The release keeps the press position and the dragged mark, so a widget can tell it from the
    // end of a click.
    component.mouseUp(MakeMouseEvent(component, to, Options(held, 1, true, from)));
}

void Wheel(juce::Component& component, juce::Point<float> position, float deltaY, float deltaX,
           juce::ModifierKeys modifiers)
{
    // Every field is set, as a plain struct would leave the others undefined. The flags describe
    // an ordinary notched wheel.
    juce::MouseWheelDetails wheel;
    wheel.deltaX = deltaX;
    wheel.deltaY = deltaY;
    wheel.isReversed = false;
    wheel.isSmooth = false;
    wheel.isInertial = false;
    component.mouseWheelMove(MakeMouseEvent(component, position, Options(modifiers)), wheel);
}

juce::KeyPress MakeKey(int keyCode, juce::ModifierKeys modifiers, juce::juce_wchar character)
{
    return juce::KeyPress(keyCode, modifiers, character);
}

bool PressKey(juce::Component& component, const juce::KeyPress& key)
{
    return component.keyPressed(key);
}

bool DeliverKey(const juce::KeyPress& key, juce::Component* unfocused)
{
    juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
    // The key climbs from the focused component through its parents until one accepts it. The
    // fallback is the start only when nothing has the focus; if it is null too, the result is
    // false.
    for (juce::Component* c = focused != nullptr ? focused : unfocused; c != nullptr; c = c->getParentComponent())
        if (c->keyPressed(key))
            return true;
    return false;
}
} // namespace testkit::gui
