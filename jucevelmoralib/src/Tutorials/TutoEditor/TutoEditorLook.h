#pragma once
// What every view of the tutorial editor shares: the observer the controller tells after each change, and the
// look of the editor's buttons.

#include "jucevelmoralib/src/BaseLookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace JuceVelmoraLib::TutoEditor
{
// Told by the controller, in registration order, after the tutorial, its steps or the current step changed.
// Observers are never deleted through this interface.
class TutoCompObserver
{
public:
    virtual void Refresh() = 0;

protected:
    ~TutoCompObserver() = default;
};

// The editor's buttons: flat rectangles, rounded only where a button is not connected to a neighbour.
class TELookAndFeel : public BaseLookAndFeel
{
public:
    TELookAndFeel();
    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& background, bool highlighted,
                              bool down) override;
};
} // namespace JuceVelmoraLib::TutoEditor
