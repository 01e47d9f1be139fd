/*
 * Shows one parameter as a meter whose level jumps up and falls back in steps, with an optional
 * peak that is held before it falls. Parameter changes and the timer both end in Step, which
 * refreshes frames and peak and then runs UpdateLevel and UpdatePeak. Those two share mStep, so
 * their order matters. Only timer ticks count the counters down, so hold and fall times are
 * measured in ticks of kTickMs. PaintComponent merely draws the state reached so far.
 */
#include "jucevelmoralib/src/widgets/meters/VuMeter.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/meters/IVuMeter.h"

#include <cfloat>
#include <cmath>
#include <memory>

namespace JuceVelmoraLib
{
// Only copies the attributes. Create adds the timer, images and edge colour afterwards.
VuMeter::VuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId,
                 const VuMeterAttributes& attributes)
    : SmartComponent(name), IViewControlled(generator, paramId, this), mVertical(attributes.mVertical),
      mInvert(attributes.mInvert), mGoBackToZero(attributes.mGoBackToZero),
      mTimeToZeroTicks(attributes.mTimeToZeroTicks), mShowPeak(attributes.mShowPeak),
      mPeakCursorSize(attributes.mPeakCursorSize), mTimeShowPeakTicks(attributes.mTimeShowPeakTicks),
      mUseParamMapping(attributes.mUseParamMapping), mEdgeSize(attributes.mEdgeSize)
{
}

VuMeter::~VuMeter()
{
    // Stopped here so that no tick arrives once the members that Step uses are being destroyed.
    stopTimer();
}

VuMeter* VuMeter::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                         DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const auto& numbers = context.mDoubleConstants;
    const auto boolean = [&](const char* attribute, bool fallback) {
        return XMLUtils::GetOptionalBoolAttribute(attribute, element, style, fallback);
    };
    const auto number = [&](const char* attribute, double fallback) {
        return static_cast<int>(XMLUtils::GetAttributeWithMax(attribute, element, style, fallback, numbers, DBL_MAX));
    };
    VuMeterAttributes attributes;
    attributes.mVertical = !boolean("horizontal", false);
    attributes.mInvert = boolean("invert", false);
    attributes.mGoBackToZero = boolean("go-back-to-zero", true);
    // Milliseconds become whole ticks by integer division: 400 / 40 = 10, while anything under 40
    // gives 0. Code that divides by the tick count has to allow for that.
    attributes.mTimeToZeroTicks = number("time-to-zero", 400.0) / kTickMs;
    attributes.mShowPeak = boolean("show-peak", false);
    // Without the attribute the struct's own defaults stay, and they match these fallbacks: 3
    // pixels and 10 ticks.
    if (XMLUtils::FindAttribute("show-peak", element, style) != nullptr)
    {
        attributes.mPeakCursorSize = number("peak-cursor-size", 3.0);
        attributes.mTimeShowPeakTicks = number("time-show-peak", 400.0) / kTickMs;
    }
    attributes.mEdgeSize = number("edge-size", 4.0);
    attributes.mUseParamMapping = boolean("use-param-mapping", false);
    const std::string foreground = XMLUtils::GetOptionalStringAttribute(context, "fg-image", element, style, "");
    // A foreground image without image-nb counts as a single frame, and no image as zero frames.
    const int count = number("image-nb", foreground.empty() ? 0.0 : 1.0);
    const std::string peak = XMLUtils::GetOptionalStringAttribute(context, "peak-image", element, style, "");
    const int overlap = number("peak-image-overlap", 0.0);

    const DeclarativeUI::ParametersAttributes record(element, name, context);
    // The unique_ptr owns the meter until release, so if loading an image throws, the destructor
    // still runs and stops the timer started before it.
    auto meter = std::make_unique<VuMeter>(name, record.mGenerator, record.mParamId, attributes);
    DeclarativeUI::ReadViewParamAttributes(element, name, context, record, *meter, false);
    DeclarativeUI::ApplyParametersAttributes(*meter, *meter, context.mParamTooltipManager, record);
    // Without fall-back and peak nothing moves by itself, and parameter changes alone drive the
    // meter.
    if (attributes.mGoBackToZero || attributes.mShowPeak)
        meter->startTimer(kTickMs);
    meter->mImages.Load(*meter, attributes.mVertical, foreground, count, peak, overlap);
    meter->mEdgeColour = AColour::GetOptionalColourAttribute("edge-color", element, style, context,
                                                             juce::Colour(kUnsetColour));
    return meter.release();
}

// Reads the parameter on the scale the bar uses: the PPM curve by default, or the parameter's own
// mapper. There the mapped value is divided by the mapper's span, so with a linear mapper from 0
// to 10 an input of 0.5 maps to 5 and returns 0.5.
float VuMeter::MappedValue()
{
    IParameterController& pc = GetParamController(-1);
    float v = pc.GetValue();
    // A broken value shows as silence.
    if (!std::isfinite(v))
        v = 0.0f;
    if (!mUseParamMapping)
        return VuMeterPpmCurve(v);
    const MappingTools::PotardMapper mapper = pc.GetMapper();
    const float range = mapper.GetMax() - mapper.GetMin();
    // A mapper without a range maps everything to the bottom.
    return range != 0.0f && std::isfinite(range) ? mapper.NormalizedToMapped(v) / range : 0.0f;
}

void VuMeter::RepaintIfShowing()
{
    // A hidden meter goes on updating its state and merely saves the repaint.
    if (isShowing())
        repaint();
}

// mTarget is needed only with a peak, where Step smooths towards it. Otherwise UpdateLevel reads
// the parameter itself.
void VuMeter::UpdateViewFromModel(std::int32_t)
{
    Guarded("UpdateViewFromModel", [&] {
        if (mShowPeak)
            mTarget = MappedValue();
        Step(false);
    });
}

void VuMeter::timerCallback()
{
    Guarded("timerCallback", [&] { Step(true); });
}

void VuMeter::Step(bool tick)
{
    const float old = mLevel;
    // A rise is taken over at once, while a fall covers a fifth of the distance per step: from 1.0
    // towards 0.5 the level goes to 0.9.
    if (mShowPeak)
        mLevel = mLevel > mTarget ? mLevel + (mTarget - mLevel) * 0.2f : mTarget;
    const int n = mImages.mImageCount;
    // With several frames only a change of frame is visible, so smaller movements cause no repaint
    // here.
    if (n >= 2)
    {
        const int k = mImages.LevelFrame(mLevel);
        if (k != mImages.mFrameIndex)
        {
            mImages.mFrameIndex = k;
            RepaintIfShowing();
        }
    }
    else if (std::abs(old - mLevel) > 1e-5f)
        RepaintIfShowing();
    if (mShowPeak)
    {
        if (mLevel > mPeak)
        {
            mPeak = juce::jlimit(0.0f, 1.0f, mLevel);
            // The counter covers hold and fall together. With the defaults it starts at 20, and
            // UpdatePeak leaves the peak alone until it is down to 10.
            mPeakCounter = mTimeShowPeakTicks + mTimeToZeroTicks;
            mImages.mPeakFrameIndex = n >= 1 ? mImages.PeakFrameOf(mPeak) : -1;
        }
        // Spreads the distance between peak and level over the ticks left, at most the fall time
        // and at least 1 to avoid dividing by zero. Peak 1.0, level 0.5 and a counter of 20 give
        // 0.5 / 10 = 0.05.
        const int d = mTimeToZeroTicks <= 0 || mPeakCounter < 1 ? 1 : std::min(mPeakCounter, mTimeToZeroTicks);
        mStep = (mPeak - mLevel) / static_cast<float>(d);
    }
    if (tick)
    {
        --mLevelCounter;
        --mPeakCounter;
    }
    UpdateLevel();
    UpdatePeak();
}

// Takes over a higher value at once and otherwise lowers the level by mStep. From 0 to a value of
// 0.8 with 10 ticks, mStep becomes 0.08 and the level is already 0.72 on return. A rise overwrites
// the step that Step worked out for the peak, so UpdatePeak then uses the new one.
void VuMeter::UpdateLevel()
{
    const float old = mLevel;
    float c = MappedValue();
    if (mGoBackToZero)
    {
        int k = 0;
        if (c > mLevel)
        {
            mLevel = c;
            mLevelCounter = mTimeToZeroTicks;
            mStep = c / static_cast<float>(std::max(mTimeToZeroTicks, 1));
            k = mTimeToZeroTicks;
        }
        else
        {
            c = mLevel;
            k = mLevelCounter;
        }
        if (k < 0)
            return;
        mLevel = c - mStep;
        // Written as a negation so that NaN also ends at zero. The counter of -1 stops further
        // falling until a higher value arrives.
        if (!(mLevel >= 0.0f))
        {
            mLevel = 0.0f;
            mLevelCounter = -1;
        }
    }
    else
        mLevel = c;
    if (std::abs(old - mLevel) > 1e-5f)
        RepaintIfShowing();
}

void VuMeter::UpdatePeak()
{
    // Above mTimeToZeroTicks the peak is still being held; below zero its fall is over.
    if (!mShowPeak || mPeakCounter < 0 || mPeakCounter > mTimeToZeroTicks)
        return;
    const float old = mPeak;
    mPeak -= mStep;
    if (!(mPeak > 0.0f))
    {
        mPeak = 0.0f;
        mPeakCounter = -1;
    }
    else if (mPeakCounter == 0)
    {
        // The time is up but the peak is still above zero. Setting the counter back to 1 keeps it
        // falling, whereas the next tick would otherwise make it negative and freeze the peak.
        mPeakCounter = 1;
        mStep = (mPeak - mLevel) / static_cast<float>(std::max(mTimeToZeroTicks, 1));
    }
    const int n = mImages.mImageCount;
    if (n >= 2)
    {
        const int k = mImages.PeakFrameOf(mPeak);
        if (k != mImages.mPeakFrameIndex)
        {
            mImages.mPeakFrameIndex = k;
            RepaintIfShowing();
        }
        return;
    }
    if (std::abs(old - mPeak) > 1e-5f)
        RepaintIfShowing();
}

void VuMeter::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    const int length = mVertical ? getHeight() : getWidth();
    // Stored as a fraction so that the cursor follows the meter's size: 3 pixels on a length of
    // 150 give 0.02. An empty component gives 0 instead of a division by zero.
    mPeakCursorFraction = length > 0 ? static_cast<float>(mPeakCursorSize) / static_cast<float>(length) : 0.0f;
}

void VuMeter::LayoutChildren()
{
    mImages.ReloadPeakFrames(*this);
    // At least one pixel, so the edge does not vanish at small scales: 4 at a scale of 0.2 would
    // truncate to 0.
    mEdgePixels = std::max(1, static_cast<int>(GetScaleFactor() * static_cast<float>(mEdgeSize)));
}

void VuMeter::PaintComponent(juce::Graphics& g)
{
    const MeterImages::Look look {mVertical, mInvert, mShowPeak, mLevel, mPeak, mPeakCursorFraction};
    const juce::Colour background = Background().GetColour();
    if (mImages.HasForeground(*this))
    {
        SmartComponent::PaintComponent(g);
        mImages.Paint(g, *this, look, &background);
        return;
    }
    const juce::Rectangle<int> level = mImages.LevelBounds(*this, look);
    g.setColour(background);
    g.fillRect(level);
    if (mEdgeColour.getAlpha() != 0)
    {
        const int e = mEdgePixels;
        const int w = getWidth();
        const int h = getHeight();
        g.setColour(mEdgeColour);
        // The edge lies inside the moving end of the bar. With height 100, a bar of 40 and an edge
        // of 4, it starts at y = 60, or at y = 36 when inverted.
        if (mVertical)
            g.fillRect(0, mInvert ? level.getHeight() - e : h - level.getHeight(), w, e);
        else
            g.fillRect(mInvert ? w - level.getWidth() : level.getWidth() - e, 0, e, h);
    }
    mImages.Paint(g, *this, look, &background);
}
} // namespace JuceVelmoraLib
