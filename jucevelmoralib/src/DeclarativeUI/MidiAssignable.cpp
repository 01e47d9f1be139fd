#include "jucevelmoralib/src/DeclarativeUI/MidiAssignable.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace JuceVelmoraLib
{
void MidiAssignable::Init(IParameterController& controller, std::int32_t paramId)
{
    mController = &controller;
    mParamId = paramId;
    controller.SetMidiAssignable(this);
    mAssignable = mParent != nullptr && controller.IsMidiAssignable();
    mControllerNumber = -1;
    mChannel = -1;
    if (mConfigManager != nullptr && paramId >= 0)
    {
        const auto assigned = mConfigManager->GetControllersForParam(static_cast<std::uint32_t>(paramId));
        if (!assigned.empty())
        {
            mControllerNumber = assigned.front().first;
            mChannel = assigned.front().second;
        }
    }
    if (mAssignable)
        mParent->repaint();
    mMappable = controller.IsMappable();
    mMapAssignTarget = controller.IsMapAssignTarget();
    mPartTransferable = controller.IsPartTransferable();
}

bool MidiAssignable::IsAssigning() const
{
    return (mLearnMode && mAssignable) || (mMapMode && (mMappable || mMapAssignTarget)) ||
           (mTransferMode && mPartTransferable);
}

juce::Colour MidiAssignable::GetMidiLearnColour() const
{
    const juce::Colour neutral(0x00FFFFFFu);
    const juce::Colour assigned(0x80FF0000u);
    const juce::Colour unassigned(0x808A2BE2u);
    if (mParent != nullptr && !mParent->isEnabled())
    {
        const auto* smart = dynamic_cast<const DeclarativeUI::SmartComponent*>(mParent);
        if (smart == nullptr || !smart->mReactToMouseWhenDisabled)
            return neutral;
    }
    if (!mLearnMode && !mMapMode && !mTransferMode)
        return neutral;
    // Later modes win over earlier ones.
    juce::Colour colour = neutral;
    if (mMapAssignTarget && mMapMode)
        colour = mMacroAssigned || mMapTarget ? assigned : unassigned;
    if (mAssignable && mLearnMode)
        colour = mControllerNumber != -1 ? assigned : unassigned;
    if (mPartTransferable && mTransferMode)
        colour = mTransferTarget ? assigned : unassigned;
    return colour;
}

bool MidiAssignable::DrawMidiLearnFrame(juce::Graphics& g) const
{
    if (mParent == nullptr)
        return false;
    const juce::Colour colour = GetMidiLearnColour();
    if (colour.getAlpha() == 0)
        return false;
    if (mSelected || (mLearnMode && mAssignable))
    {
        g.setColour(juce::Colours::black);
        g.drawRect(mParent->getLocalBounds().reduced(1), 1);
    }
    g.setColour(colour);
    return true;
}
} // namespace JuceVelmoraLib
