#pragma once

// What every parameter-bound widget does for MIDI learn: a press goes to the parameter's hook first, and the
// learn overlay is painted over the widget's own drawing while learning concerns it.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace JuceVelmoraLib::MidiLearnHooks
{
// Hands the press to the current parameter's hook; true when MIDI assignment takes it (the widget then
// ignores the press and its release). False for a view without parameters.
bool PressTakenByParameter(DeclarativeUI::IViewControlled& view, const juce::MouseEvent& e);

// When the current entry's record draws its learn frame: the image, when it has a visible pixel, is drawn
// again over the area with its alpha filled by the overlay colour; else the shape (the area when none is given)
// is filled with it. Answers whether an overlay was painted.
bool PaintOverlay(DeclarativeUI::IViewControlled& view, juce::Graphics& g, const juce::Image& image,
                  juce::Rectangle<float> area, const juce::Path* shape = nullptr);
} // namespace JuceVelmoraLib::MidiLearnHooks
