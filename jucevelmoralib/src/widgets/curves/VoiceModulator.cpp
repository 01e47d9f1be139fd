/*
 * Highlights named children by switching their foreground to the active colour and puts the former
 * colour back when a hold timer runs out. UpdateViewFromModel() picks the child, either from the
 * id of the changed parameter or, with a single parameter, from its value. Activate() saves the
 * child's colour and starts the hold; Deactivate() restores it. One saved colour is shared by all
 * children, so the order of these calls matters.
 */
#include "jucevelmoralib/src/widgets/curves/VoiceModulator.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// The remainder in 0..n-1, also for a negative a; n is above 0.
int Modulo(long long a, int n)
{
    // The C++ remainder takes the sign of a, so -1 with n 4 gives -1, which is moved up to 3.
    const long long r = a % n;
    return static_cast<int>(r < 0 ? r + n : r);
}
} // namespace

VoiceModulator* VoiceModulator::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                       DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(element, name, context);
    const bool several = !parameters.mParamIds.empty();
    // Owned here until the end, so an exception while the attributes are applied frees the object;
    // release() then hands it to the caller.
    auto modulator = std::make_unique<VoiceModulator>(
        name, parameters.mGenerator, several ? parameters.mParamIds : std::vector<std::int32_t> {parameters.mParamId},
        several);
    if (const auto* colour = element->first_attribute("active-color"))
        modulator->mActiveColour = AColour::GetColourFromAttribute(colour, context);
    DeclarativeUI::ApplyParametersAttributes(*modulator, *modulator, nullptr, parameters);
    return modulator.release();
}

VoiceModulator::VoiceModulator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               const std::vector<std::int32_t>& paramIds, bool severalParameters)
    : SmartComponent(name), IViewControlled(generator, paramIds, this),
      mFirstParamId(severalParameters && !paramIds.empty() ? paramIds.front() : 0),
      mSeveralParameters(severalParameters)
{
}

VoiceModulator::~VoiceModulator()
{
    stopTimer();
}

void VoiceModulator::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mActive.assign(GetNamedChildren().size(), false);
    mLastActivated = -1;
}

int VoiceModulator::ItemCount() const
{
    // Taking the smaller size keeps an index valid for both the flags and the children, even if
    // the two differ.
    return static_cast<int>(std::min(mActive.size(), GetNamedChildren().size()));
}

DeclarativeUI::SmartComponent* VoiceModulator::Item(int index) const
{
    return index >= 0 && index < ItemCount() ? GetNamedChildAt(static_cast<size_t>(index)) : nullptr;
}

void VoiceModulator::Activate(int index)
{
    DeclarativeUI::SmartComponent* item = Item(index);
    if (item == nullptr)
        return;
    stopTimer();
    // Must be read before the active colour is set, or the original would be lost.
    mSavedColour = item->Foreground().GetColour();
    if (mSavedColour != mActiveColour)
        item->Foreground().SetColour(mActiveColour);
    item->repaint();
    repaint();
    mActive[size_t(index)] = true;
    mLastActivated = index;
    startTimer(kHoldMs);
}

void VoiceModulator::Deactivate(int index)
{
    DeclarativeUI::SmartComponent* item = Item(index);
    // An inactive child is left alone, since the saved colour may belong to another one.
    if (item == nullptr || !mActive[size_t(index)])
        return;
    mActive[size_t(index)] = false;
    if (item->Foreground().GetColour() != mSavedColour)
        item->Foreground().SetColour(mSavedColour);
    item->repaint();
}

void VoiceModulator::DeactivateAll()
{
    for (int i = 0; i < ItemCount(); ++i)
        Deactivate(i);
}

void VoiceModulator::timerCallback()
{
    Guarded("timerCallback", [&] {
        // JUCE timers repeat, so stopping here makes the hold run once.
        stopTimer();
        DeactivateAll();
    });
}

void VoiceModulator::UpdateViewFromModel(std::int32_t paramId)
{
    Guarded("UpdateViewFromModel", [&] {
        const int n = ItemCount();
        // Changes that arrive while the component is not showing are dropped, not kept for later.
        if (n == 0 || !isShowing())
            return;
        const float value = GetParamController(paramId).GetValue();
        if (!std::isfinite(value))
            return;
        if (mSeveralParameters)
        {
            // Ids count from the first one and wrap over the children: with first id 100 and 4
            // children, id 105 selects child 1.
            const int i = Modulo(static_cast<long long>(paramId) - mFirstParamId, n);
            // Activating an already active child would save the active colour as its original one.
            if (value == 1.0f && !mActive[size_t(i)])
            {
                Activate(i);
                return;
            }
            // Another report for the last activated child restarts its hold instead of switching
            // it off, leaving the timer to end the highlight.
            if (i == mLastActivated)
                startTimer(kHoldMs);
            else if (mActive[size_t(i)])
                Deactivate(i);
            return;
        }
        // Spreads 0 to 1 over the children: with 8 of them, 0.5 gives 3.5 and picks index 4. The
        // clamp keeps the conversion to an integer within range for huge values.
        const double picked = std::clamp(std::round(static_cast<double>(n - 1) * static_cast<double>(value)), -1e9,
                                         1e9);
        const int i = Modulo(static_cast<long long>(picked) - mFirstParamId, n);
        // Has to precede Activate(), which overwrites the saved colour that the previous child
        // still needs.
        DeactivateAll();
        Activate(i);
    });
}
} // namespace JuceVelmoraLib
