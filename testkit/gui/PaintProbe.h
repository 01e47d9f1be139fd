#pragma once

// Paints a component with its children into an image, as a host window at that scale would show it, and reads
// pixels back in the component's own (logical) coordinates.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace testkit::gui
{
// The whole component painted into an ARGB image of its size times scale, cleared to transparent first.
juce::Image PaintComponent(juce::Component& component, float scale = 1.0f);

// A picture of width x height logical pixels painted by the function at that scale (the context already scaled),
// cleared to transparent first.
juce::Image PaintPicture(int width, int height, float scale, const std::function<void(juce::Graphics&)>& paint);

// The pixel under the logical point (x, y) of an image painted at that scale: the centre of its device pixels.
juce::Colour PixelAt(const juce::Image& image, float x, float y, float scale = 1.0f);

// Whether the two colours differ by at most tolerance in every channel.
bool NearlyEqual(juce::Colour a, juce::Colour b, int tolerance = 2);
} // namespace testkit::gui
