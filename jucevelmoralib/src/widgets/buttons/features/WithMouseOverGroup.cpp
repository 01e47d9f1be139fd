/*
 * Turns enter and exit events of a mouse group into a forced hover on the button, repainting it if
 * it repaints on mouse activity.
 */
#include "jucevelmoralib/src/widgets/buttons/features/WithMouseOverGroup.h"

#include "jucevelmoralib/src/widgets/buttons/IButton.h"

namespace JuceVelmoraLib
{
WithMouseOverGroup::MouseOverListener::MouseOverListener(IButton& button) : MouseEnterGroup(button), mButton(button) {}

void WithMouseOverGroup::MouseOverListener::MouseEnteredGroup(const juce::MouseEvent&)
{
    SetHover(true);
}

void WithMouseOverGroup::MouseOverListener::MouseExitedGroup(const juce::MouseEvent&)
{
    SetHover(false);
}

void WithMouseOverGroup::MouseOverListener::SetHover(bool over)
{
    mButton.SetForcedHover(over);
    if (mButton.GetRepaintsOnMouseActivity())
        mButton.repaint();
}

void WithMouseOverGroup::ReadFeatureAttributes(const rapidxml::xml_node<char>*, const rapidxml::xml_node<char>*,
                                               BasicShared&)
{
    // Destroys the old listener before building the new one; assigning directly would let both
    // exist for a moment.
    mListener.reset();
    mListener = std::make_unique<MouseOverListener>(GetButton());
}
} // namespace JuceVelmoraLib
