/*
 * Keeps what a widget needs to show and decide about MIDI learn for its bound parameter.
 * RefreshFromController reads the controller and the configuration manager into plain fields, and
 * the other methods answer from those fields and the mode flags alone. It relies on mOwner,
 * mManager and mParamId being set beforehand. DrawMidiLearnFrame takes its colour from
 * GetMidiLearnColour, and both treat an owner that is off alike.
 */
#include "jucevelmoralib/src/DeclarativeUI/MidiAssignable.h"

#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
namespace
{
// The owner is disabled and does not react to the mouse while disabled.
bool OwnerIsOff(const DeclarativeUI::SmartComponent* owner)
{
    // A null owner counts as not off, so a caller that needs the owner has to test for null
    // itself.
    return owner != nullptr && !owner->isEnabled() && !owner->mReactToMouseWhenDisabled;
}
} // namespace

// The controller stores or uses the address of this very record, so the record that is refreshed
// has to be the one the widget reads.
void MidiAssignable::RefreshFromController(IParameterController* controller)
{
    mIsMidiAssignable = mOwner != nullptr && controller != nullptr && controller->IsMidiAssignable();
    if (controller != nullptr)
        controller->SetMidiAssignable(this);
    // Without a manager, mCC and mChannel keep their previous values.
    if (mManager != nullptr)
    {
        std::vector<std::pair<int, int>> all;
        // Slots the parameter shares with others (non-exclusive ones).
        std::vector<std::pair<int, int>> shared;
        // A negative id skips the lookup, where the cast would turn -1 into 4294967295; the empty
        // list then resets both fields.
        if (mParamId >= 0)
        {
            all = mManager->GetControllersForParam(static_cast<std::uint32_t>(mParamId));
            // Only a MidiConfigManager can tell shared slots apart; with another manager the
            // shared list stays empty and the first pair is shown.
            if (auto* manager = dynamic_cast<MidiConfigManager*>(mManager))
                shared = manager->GetControllersForParam(mParamId, false, true);
        }
        if (all.empty())
        {
            mCC = -1;
            mChannel = -1;
        }
        else
        {
            // The first pair that is the parameter's own; a parameter assigned only through shared slots keeps
            // what it showed.
            const auto own = std::find_if(all.begin(), all.end(), [&shared](const std::pair<int, int>& pair) {
                return std::find(shared.begin(), shared.end(), pair) == shared.end();
            });
            // With all = {(7, 0), (11, 0)} and shared = {(7, 0)}, own is (11, 0), so mCC becomes
            // 11 and mChannel 0. With both pairs shared, own is the end iterator and must not be
            // dereferenced.
            if (shared.empty() || own != all.end())
            {
                const auto& shown = shared.empty() ? all.front() : *own;
                mCC = shown.first;
                mChannel = shown.second;
            }
        }
    }
    // The flag is true only with a non-null owner, so no further test is needed here.
    if (mIsMidiAssignable)
        mOwner->repaint();
    mCanMapB = controller != nullptr && controller->IsMappable();
    mCanMapA = controller != nullptr && controller->IsMapAssignTarget();
    mCanMapC = controller != nullptr && controller->IsPartTransferable();
    mIsMapTarget = false;
    mSelected = false;
}

bool MidiAssignable::IsAssigning() const
{
    return (mLearnModeOn && mIsMidiAssignable) || ((mModeAOn || mModeBOn) && (mCanMapB || mCanMapA)) ||
           (mModeCOn && mCanMapC);
}

juce::Colour MidiAssignable::GetMidiLearnColour() const
{
    const juce::Colour neutral(0x00FFFFFFu);
    const juce::Colour assigned(0x80FF0000u);
    const juce::Colour unassigned(0x808A2BE2u);
    if (OwnerIsOff(mOwner))
        return neutral;
    if (!mLearnModeOn && !mModeAOn && !mModeBOn && !mModeCOn)
        return neutral;
    // Later modes win over earlier ones.
    juce::Colour colour = neutral;
    if (mCanMapB && (mModeAOn || mModeBOn))
        colour = mIsMapped || mIsMapTarget ? assigned : unassigned;
    // With learn mode and mode A both on, a mapped parameter with mCC at -1 is first given the
    // assigned colour and then the unassigned one.
    if (mIsMidiAssignable && mLearnModeOn)
        colour = mCC != -1 ? assigned : unassigned;
    if (mCanMapC && mModeCOn)
        colour = mIsMappedC ? assigned : unassigned;
    return colour;
}

bool MidiAssignable::DrawMidiLearnFrame(juce::Graphics& g) const
{
    // The owner is tested here because OwnerIsOff answers false for null and its size is read
    // below.
    if (mManager == nullptr || mOwner == nullptr || OwnerIsOff(mOwner))
        return false;
    if (!mLearnModeOn && !mModeAOn && !mModeBOn && !mModeCOn)
        return false;
    if (mSelected || mIsMapTarget)
    {
        g.setColour(juce::Colours::black);
        // The stroke is centred on its path, so the inset of 1 keeps it inside: a 40 x 20 owner
        // gives a 38 x 18 path whose stroke reaches exactly to the edges.
        g.drawRoundedRectangle(1.0f, 1.0f, static_cast<float>(mOwner->getWidth() - 2),
                               static_cast<float>(mOwner->getHeight() - 2), 1.0f, 2.0f);
    }
    // Set after the frame, which left black in the context; the caller fills with whatever colour
    // is current.
    g.setColour(GetMidiLearnColour());
    return true;
}
} // namespace JuceVelmoraLib
