/*
 * Turns a bound level parameter into a bar level and a peak for subclasses to draw. A model change
 * stores the mapped target, and UpdateMeter moves the level and the peak toward it, on timer ticks
 * or straight from the model change while no timer runs. Each step asks NeedsRepaint, stores the
 * new value and then calls the hook, so a subclass can still compare with its previous frame.
 * ReadAttributes has to come before UpdateAfterChildrenLoading, which decides from its results
 * whether the timer starts.
 */
#include "jucevelmoralib/src/widgets/meters/IVuMeter.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"

#include "basictools/CException.h"

#include <cfloat>
#include <cmath>

namespace JuceVelmoraLib
{
// The local db holds log10(x), a twentieth of the decibels, so each factor is a slope per 20 dB.
// Neighbouring pieces meet at their limits: at 0.1 both 0.5 * -1 + 1 and 0.4 * -1 + 0.9 give 0.5.
// If one piece changes, its neighbours must follow or the bar jumps there. Zero, negative and NaN
// input fails every comparison and gives 0.
float VuMeterPpmCurve(float x)
{
    const float db = std::log10(x);
    if (x > 0.1f)
        return 0.5f * db + 1.0f;
    if (x > 0.031622775f)
        return 0.4f * db + 0.9f;
    if (x > 0.01f)
        return 0.3f * db + 0.75f;
    if (x > 0.0031622776f)
        return 0.15f * db + 0.45f;
    if (x > 0.001f)
        return 0.05f * db + 0.2f;
    if (x > 0.00031622776f)
        return 0.1f * db + 0.35f;
    return 0.0f;
}

IVuMeter::IVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::int32_t paramId)
    : SmartComponent(name), IViewControlled(generator, paramId, this)
{
}

IVuMeter::~IVuMeter()
{
    stopTimer();
}

std::shared_ptr<void> IVuMeter::ReadBinding(const rapidxml::xml_node<char>* element, const std::string& name,
                                            DeclarativeUI::SShared& context, std::int32_t& paramId,
                                            DeclarativeUI::IParameterControllerGenerator*& generator)
{
    // The record leaves as a void pointer, so the Create template in the header works without its
    // type; the shared_ptr still destroys it correctly. Id and generator are handed out separately
    // because the meter's constructor needs them before ApplyBinding can run.
    auto record = std::make_shared<DeclarativeUI::ParametersAttributes>(element, name, context);
    paramId = record->mParamId;
    generator = record->mGenerator;
    return record;
}

void IVuMeter::ApplyBinding(IVuMeter& meter, const rapidxml::xml_node<char>* element, const std::string& name,
                            DeclarativeUI::SShared& context, void* record)
{
    // The cast is unchecked: the record must be the one ReadBinding returned, still held by the
    // caller.
    const auto& attributes = *static_cast<const DeclarativeUI::ParametersAttributes*>(record);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, attributes, meter, false);
    DeclarativeUI::ApplyParametersAttributes(meter, meter, context.mParamTooltipManager, attributes);
}

void IVuMeter::ReadAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto& numbers = context.mDoubleConstants;
    const auto number = [&](const char* name, double fallback) {
        return XMLUtils::GetAttributeWithMax(name, element, style, fallback, numbers, DBL_MAX);
    };
    // Milliseconds to whole 40 ms ticks, rounded down: 400 ms gives 10 ticks, and anything below
    // 40 ms gives 0, which means no gradual movement.
    const auto ticks = [](double ms) { return static_cast<int>(ms * 0.025); };
    mVertical = !XMLUtils::GetOptionalBoolAttribute("horizontal", element, style, false, numbers);
    mReleaseTicks = ticks(number("release-time", 400.0));
    // Without its own time the peak falls as slowly as the bar; the ticks are turned back into
    // milliseconds for the default.
    mPeakReleaseTicks = ticks(number("peak-release-time", mReleaseTicks * 40.0));
    mPeakHoldTicks = ticks(number("peak-hold-time", 400.0));
    mPeakCursorSize = static_cast<int>(number("peak-cursor-size", 0.0));
    mInfinitePeak = XMLUtils::GetOptionalBoolAttribute("infinite-peak", element, style, false, numbers);
    if (const auto* colour = XMLUtils::FindAttribute("peak-color", element, style))
    {
        mPeakColour = AColour::GetColourFromAttribute(colour, context);
        mHasPeakColour = true;
    }
    // A hold time below one tick hides the peak altogether, even with an infinite peak.
    mShowPeak = mPeakHoldTicks > 0 && mPeakCursorSize > 0;
    mInvert = XMLUtils::GetOptionalBoolAttribute("invert", element, style, false, numbers);
    const std::string mapping = XMLUtils::GetOptionalStringAttribute(context, "vu-mapping", element, style, "ppm");
    if (mapping == "ppm")
        mMapping = kPpm;
    else if (mapping == "param")
        mMapping = kParam;
    else
        THROW_CEXCEPTION("vu-mappingargument for component " + GetNameUtf8() + "is not a valid vu-meter mapping.");
}

float IVuMeter::MapThreshold(float threshold, bool decibels)
{
    // The curve takes amplitudes, so decibels are converted first: -20 dB becomes 0.1 and lands at
    // 0.5, where the bar stands for the same level.
    if (mMapping == kPpm)
        return VuMeterPpmCurve(decibels ? std::pow(10.0f, threshold * 0.05f) : threshold);
    if (!decibels)
        return threshold;
    return GetParamController(-1).GetMapper().ValueToNormalized(threshold);
}

void IVuMeter::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const int length = mVertical ? getHeight() : getWidth();
    // A meter without a size has no cursor.
    mPeakCursorFraction = length > 0 ? static_cast<float>(mPeakCursorSize) / static_cast<float>(length) : 0.0f;
    // With neither a release nor a peak nothing moves between model changes, so no timer is
    // started and UpdateViewFromModel steps the meter itself.
    if (mReleaseTicks > 0 || mShowPeak)
        startTimer(kTickMs);
}

void IVuMeter::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        float v = GetParamController(-1).GetValue();
        // A broken value shows as silence.
        if (!std::isfinite(v))
            v = 0.0f;
        mTarget = mMapping == kPpm ? VuMeterPpmCurve(v) : v;
        if (!isTimerRunning())
            UpdateMeter();
    });
}

void IVuMeter::timerCallback()
{
    Guarded("timerCallback", [&] { UpdateMeter(); });
}

void IVuMeter::UpdateMeter()
{
    // EmitParameterValueChanged may run code that deletes this meter, so no member may be touched
    // after it until self has been checked.
    const SafePointer<SmartComponent> self(this);
    const float oldLevel = mLevel;
    float level = mTarget;
    if (mLevel > mTarget && mReleaseTicks > 0)
    {
        // The bar loses 1 / mReleaseTicks per step and stops at the target: with 10 ticks, 0.8
        // falls toward 0.35 as 0.7, 0.6, 0.5, 0.4, 0.35. A level above 1 drops to 1 at most on its
        // first falling step.
        const float t = mLevel - 1.0f / static_cast<float>(mReleaseTicks);
        level = t >= mTarget ? std::min(t, 1.0f) : mTarget;
    }
    // Whether the change shows is asked before the hooks store the new frame it gives.
    const bool levelShows = NeedsRepaint(oldLevel, level, false);
    mLevel = level;
    OnLevelChanged();
    EmitParameterValueChanged(mLevel);
    if (self == nullptr)
        return;
    if (isShowing() && levelShows)
        repaint();
    if (!mShowPeak)
        return;
    const float oldPeak = mPeak;
    float peak = mPeak;
    // The peak follows the target, not the slowly released bar. Equality counts as well, so a
    // steady level keeps renewing the hold, and the countdown begins only once the target drops
    // below the peak.
    if (peak <= mTarget)
    {
        peak = mTarget;
        mHoldCounter = mPeakHoldTicks;
    }
    else if (!mInfinitePeak)
    {
        if (mHoldCounter > 0)
            --mHoldCounter;
        else if (mPeakReleaseTicks > 0)
        {
            const float t = peak - 1.0f / static_cast<float>(mPeakReleaseTicks);
            peak = t >= mTarget ? std::min(t, 1.0f) : mTarget;
        }
        else
            peak = mTarget;
    }
    const bool peakShows = NeedsRepaint(oldPeak, peak, true);
    mPeak = peak;
    OnPeakChanged();
    if (isShowing() && peakShows)
        repaint();
}
} // namespace JuceVelmoraLib
