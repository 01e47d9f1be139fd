#pragma once

// Mouse, wheel and key events made for a component and handed straight to its handlers, as the toolkit would
// deliver them, without a window or a pointer. Positions are in the component's own coordinates.

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace testkit::gui
{
struct MouseOptions
{
    // Keys and buttons held; the press, drag and release helpers add the left button when none is given.
    juce::ModifierKeys modifiers {};
    int clicks = 1;
    bool dragged = false;
    // Where the button went down; the event's own position when not given.
    std::optional<juce::Point<float>> downAt {};
    // When the button went down; the event's own time when not given.
    std::optional<juce::Time> downTime {};
};

// A mouse event of the desktop's main mouse source on the component at the position.
juce::MouseEvent MakeMouseEvent(juce::Component& component, juce::Point<float> position,
                                const MouseOptions& options = {});

void MouseMove(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers = {});
void MouseEnter(juce::Component& component, juce::Point<float> position);
void MouseExit(juce::Component& component, juce::Point<float> position);
void MouseDown(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers = {});
void MouseUp(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers = {});
// Down at the position and up again without moving.
void Click(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers = {});
// Two clicks, then the double-click handler.
void DoubleClick(juce::Component& component, juce::Point<float> position, juce::ModifierKeys modifiers = {});
// Down at from, drags through the steps to to (each step one drag event), up at to.
void Drag(juce::Component& component, juce::Point<float> from, juce::Point<float> to, int steps = 4,
          juce::ModifierKeys modifiers = {});
// One wheel move at the position; positive deltaY scrolls up.
void Wheel(juce::Component& component, juce::Point<float> position, float deltaY, float deltaX = 0.0f,
           juce::ModifierKeys modifiers = {});

// A key press: a key code (juce::KeyPress::upKey, 'a', ...), modifiers and the character it types.
juce::KeyPress MakeKey(int keyCode, juce::ModifierKeys modifiers = {}, juce::juce_wchar character = 0);
// Hands the key to the component's keyPressed; answers whether it used it.
bool PressKey(juce::Component& component, const juce::KeyPress& key);
// A key as the toolkit delivers it: to the focused component (unfocused when none has the focus), then up its
// parents until one uses it; answers whether one did.
bool DeliverKey(const juce::KeyPress& key, juce::Component* unfocused = nullptr);
} // namespace testkit::gui
