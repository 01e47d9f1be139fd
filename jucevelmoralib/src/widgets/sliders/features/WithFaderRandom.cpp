/*
 * Adds a randomised value to the fader and shows it beside the main one. ReadAttributes locates
 * the optional amount, deviation and lock parameters, UpdateViewFromModel copies their values into
 * members, and painting combines those members with the value of entry 0. The base variant draws a
 * thin mark beneath the normal fader; the tooltip variant paints the box itself at either value,
 * reports the difference as text and resets the deviation when the main value is handled with the
 * mouse.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithFaderRandom.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/widgets/sliders/SliderNumbers.h"
#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include "basictools/xml_tools.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
namespace
{
// Clamped in floating point first; NaN counts as 0.
float Clamp01(float v)
{
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// Splits 0 to 1 into count equal parts: with 4 items, 0.5 gives 2, and 1.0 gives 4, which is held
// at 3. The count must be at least 1, which the callers check, because std::clamp needs ordered
// limits.
int ItemIndex(float value, int count)
{
    const float scaled = static_cast<float>(count) * Clamp01(value);
    return std::clamp(static_cast<int>(std::clamp(scaled, 0.0f, static_cast<float>(count - 1))), 0, count - 1);
}
} // namespace

std::int32_t WithFaderRandom::IdAt(int index) const
{
    // A negative index stands for a parameter that is absent, and becomes the id -1.
    return index < 0 ? -1 : GetSlider().GetParamIdFromIdx(index);
}

float WithFaderRandom::MainValue()
{
    // Takes entry 0, not the painted entry that DisplayedValue uses.
    const std::int32_t id = GetSlider().GetParamIdFromIdx(0);
    if (id == -1)
        return 0.0f;
    const float v = GetSlider().GetGuiValue(id);
    return std::isfinite(v) ? v : 0.0f;
}

void WithFaderRandom::ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                                     const DeclarativeUI::ParametersAttributes& parameters)
{
    // Must run first: the default of rand-fader-color below is built from the mColour it reads.
    WithFader::ReadAttributes(node, name, shared, parameters);
    mRandAmountIndex = FindParamTitle(parameters.mParamNames, "rand-amount");
    mDeviationIndex = FindParamTitle(parameters.mParamNames, "deviation");
    mRandLockIndex = FindParamTitle(parameters.mParamNames, "rand-lock");
    const FeatureReader r(node, shared);
    mRandColour = r.Colour("rand-color", mRandColour);
    // An alpha of 76 out of 255 is about 30 percent.
    mRandFaderColour = r.Colour("rand-fader-color", mColour.withAlpha(static_cast<juce::uint8>(76)));
    mAmount = r.Number("rand-default-value", mAmount);
    mTriangleRandom = r.Bool("triangle-random", mTriangleRandom);
    mShowRandomBackground = r.Bool("show-random-background", mShowRandomBackground);
    mScaledRandAmount = r.Bool("scaled-rand-amount", mScaledRandAmount);
    GetSlider().RegisterSlot<void(int)>("ShowRandomBackground", [this](int n) {
        mShowRandomBackground = n > 0;
        GetSlider().repaint();
    });
}

void WithFaderRandom::UpdateViewFromModel(std::int32_t paramId)
{
    // Absent parameters also have the id -1, so without this return a paramId of -1 would match
    // one of them below.
    if (paramId == -1)
        return;
    ISlider& slider = GetSlider();
    if (paramId == IdAt(mRandAmountIndex))
        mAmount = slider.GetParamController(paramId).GetValue();
    else if (paramId == IdAt(mDeviationIndex))
        mDeviation = 2.0f * slider.GetParamController(paramId).GetValue() - 1.0f;
    else if (paramId == IdAt(mRandLockIndex))
        mLocked = slider.GetParamController(paramId).GetValue() > 0.5f;
    else
        return;
    slider.repaint();
}

float WithFaderRandom::RandomOffset(float v) const
{
    // The plain mode returns the deviation unscaled and leaves the amount to the caller.
    if (!mTriangleRandom)
        return mDeviation;
    // Treats the deviation as a uniform number u and maps it through the inverse of a triangular
    // distribution that runs from low to high and peaks at 0, the unchanged value. With an amount
    // of 0.4 and v 0.25, the range is -0.1 to 0.3; a u of 0.5 lies above the split at 0.25 and
    // gives 0.3 - sqrt(0.06), about 0.055.
    const float u = Clamp01((mDeviation + 1.0f) / 2.0f);
    const float low = -mAmount * v;
    const float high = mAmount * (1.0f - v);
    const float width = high - low;
    // Written as a negation so that NaN is caught along with zero, before width is used as a
    // divisor.
    if (!(width > 0.0f))
        return 0.0f;
    if (u < -low / width)
        return low + std::sqrt(std::max(0.0f, u * width * -low));
    return high - std::sqrt(std::max(0.0f, (1.0f - u) * width * high));
}

float WithFaderRandom::SnapToItems(float value)
{
    ISlider& slider = GetSlider();
    const std::int32_t main = slider.GetParamIdFromIdx(0);
    if (main == -1 || !slider.IsParamDiscrete(main))
        return value;
    const int n = slider.GetParamItemCount(main);
    if (n < 1)
        return value;
    // Moves the value to its item's position: with 5 items, 0.3 falls in item 1 and becomes 0.25.
    // A single item would divide by zero, so it is placed at 0.
    return n == 1 ? 0.0f : static_cast<float>(ItemIndex(value, n)) / static_cast<float>(n - 1);
}

void WithFaderRandom::PaintFeature(juce::Graphics& g)
{
    // A rand-color of 0 hides the mark as well as the background, not just the part drawn in that
    // colour.
    if (mRandColour.getARGB() != 0u && mAmount > 0.0f && !mLocked)
    {
        ISlider& slider = GetSlider();
        const float v = MainValue();
        const float t = mSize * slider.GetZoom();
        if (mShowRandomBackground)
        {
            // Covers the reach of the amount on both sides, cut at the ends: a value of 0.8 with
            // an amount of 0.3 is filled from 0.5 to 1.
            const juce::Rectangle<float> a = slider.GetValueRect(Clamp01(v - mAmount), t);
            const juce::Rectangle<float> b = slider.GetValueRect(Clamp01(v + mAmount), t);
            g.setColour(mRandColour);
            g.fillRect(a.getUnion(b));
        }
        float e = RandomOffset(v);
        // In plain mode with a deviation of 0.5 and an amount of 0.2, the mark moves by 0.1 when
        // scaled and by 0.5 otherwise.
        if (mScaledRandAmount)
            e *= mAmount;
        const float f = SnapToItems(Clamp01(v + e));
        const juce::Rectangle<float> r = slider.GetValueRect(f, t);
        // Recentring the thin mark on the full-size rectangle lines it up with the middle of a
        // fader box at that value.
        const juce::Rectangle<float> s = slider.GetValueRect(f, 2.0f);
        g.setColour(mRandFaderColour);
        g.fillRect(s.withCentre(r.getCentre()));
    }
    // Painted last, so the fader lies over the band and the mark.
    WithFader::PaintFeature(g);
}

// ---- With the tooltip ----

void WithFaderRandomAndTooltip::ReadAttributes(const ISlider::Node* node, const std::string& name,
                                               DeclarativeUI::SShared& shared,
                                               const DeclarativeUI::ParametersAttributes& parameters)
{
    const std::string element(node->name(), node->name_size());
    if (const auto* octave = XMLUtils::FindAttribute("is-octave", node, nullptr))
        mIsOctave = xml_tools::AttributeToBool(octave, element, shared.mDoubleConstants, shared.mStringConstants,
                                               shared.mDollarSyntax);
    WithFaderRandom::ReadAttributes(node, name, shared, parameters);
    if (const auto* colours = XMLUtils::FindAttribute("discrete-colors", node, nullptr))
    {
        const std::string text(colours->value(), colours->value_size());
        std::size_t start = 0;
        while (start < text.size())
        {
            // The last piece has no comma, so its end is the text's length and start then passes
            // it, ending the loop. The order of the list is the item order that ColourOf looks up.
            const std::size_t comma = std::min(text.find(',', start), text.size());
            mDiscreteColours.push_back(AColour::ParseColour(shared, text.substr(start, comma - start)));
            start = comma + 1;
        }
    }
    if (const auto* off = XMLUtils::FindAttribute("off-color", node, nullptr))
        mOffColour = AColour::GetColourFromAttribute(off, shared);
    ISlider& slider = GetSlider();
    // Tested after the base class has read the attributes, since that is where mDeviationIndex is
    // set.
    if (IdAt(mDeviationIndex) != -1)
        slider.RegisterSlot<void()>("ResetDeviation", [this] { ResetDeviation(); });
    if (mOffColour.getARGB() != 0x00FFFFFFu)
        slider.RegisterSlot<void(int)>("SetOff", [this](int n) { mOff = n == 1; });
}

void WithFaderRandomAndTooltip::ResetDeviation()
{
    const std::int32_t id = IdAt(mDeviationIndex);
    if (id == -1)
        return;
    ISlider& slider = GetSlider();
    // 0.5 is the middle that UpdateViewFromModel turns into a deviation of 0.
    slider.SetValue(0.5f, id, slider.GetMapperFor(id, true), false);
}

float WithFaderRandomAndTooltip::OctaveStep(float value)
{
    // Truncation pulls towards the centre in quarter steps: 0.2 becomes 0.25, 0.3 and 0.7 both
    // become 0.5, and 0.8 becomes 0.75.
    return (2.0f - std::trunc(2.0f - 4.0f * value)) * 0.25f;
}

float WithFaderRandomAndTooltip::RandomValue(float v) const
{
    return Clamp01(v + mAmount * RandomOffset(v));
}

juce::Colour WithFaderRandomAndTooltip::ColourOf(float value, juce::Colour base)
{
    // The off state takes precedence over the item colours. A list shorter than the item count is
    // allowed; the remaining items use the base colour.
    if (mOff)
        return mOffColour;
    ISlider& slider = GetSlider();
    const std::int32_t main = slider.GetParamIdFromIdx(0);
    if (main != -1 && slider.IsParamDiscrete(main))
    {
        const int n = slider.GetParamItemCount(main);
        if (n > 0)
        {
            const int i = ItemIndex(value, n);
            if (i < static_cast<int>(mDiscreteColours.size()))
                return mDiscreteColours[static_cast<std::size_t>(i)];
        }
    }
    return base;
}

void WithFaderRandomAndTooltip::PaintFeature(juce::Graphics& g)
{
    ISlider& slider = GetSlider();
    const bool hovered = slider.IsHovered();
    const juce::Colour base = hovered && !slider.IsMouseOverSlider() && mHoverColour.getARGB() != 0u ? mHoverColour
                                                                                                     : mColour;
    g.setColour(mColour.withAlpha(static_cast<juce::uint8>(76)));
    const float t = mSize * (hovered || slider.mDragging ? mHoverSizeRatio : 1.0f) * slider.GetZoom();
    const float v = MainValue();
    float generated = RandomValue(v);
    generated = mIsOctave ? OctaveStep(generated) : SnapToItems(generated);
    const std::int32_t main = slider.GetParamIdFromIdx(0);
    float marker = v;
    // The lock swaps the roles: locked, the solid box sits at the main value and the faint marker
    // at the generated one; unlocked, it is the other way round. Drawing goes straight to
    // DrawShape, so pictures and arrows play no part here.
    if (mLocked)
    {
        DrawShape(g, slider.GetValueRect(v, t), ColourOf(v, base), main);
        marker = generated;
    }
    else
        DrawShape(g, slider.GetValueRect(generated, t), ColourOf(generated, base), main);
    // An alpha of 51 out of 255 is 20 percent, so a box under the marker still shows through.
    g.setColour(ColourOf(marker, base).withAlpha(static_cast<juce::uint8>(51)));
    g.fillRect(slider.GetValueRect(marker, t));
}

std::string WithFaderRandomAndTooltip::GeneratedText()
{
    if (mLocked)
        return {};
    ISlider& slider = GetSlider();
    const std::int32_t main = slider.GetParamIdFromIdx(0);
    if (main == -1)
        return {};
    const float v = MainValue();
    const float generated = RandomValue(v);
    if (slider.IsParamDiscrete(main) && slider.GetParamItemCount(main) > 0)
    {
        const int n = slider.GetParamItemCount(main);
        int index = 0;
        int shown = 0;
        if (mIsOctave)
        {
            // Shows a signed step around the centre: a generated value of 0.8 gives 1.2, shown as
            // 1 with index 3, which agrees with OctaveStep's 0.75.
            shown = static_cast<int>(std::trunc(4.0f * generated - 2.0f));
            index = shown + 2;
        }
        else
        {
            index = ItemIndex(generated, n);
            shown = index + 1;
        }
        // An empty text means there is no difference worth reporting; here both values fall in the
        // same item.
        if (index == ItemIndex(v, n))
            return {};
        return "Generated: " + std::to_string(shown) + " / Initial: @";
    }
    // A continuous value must differ by more than 0.01 of the normalised range to be mentioned.
    if (std::fabs(generated - v) > 0.01f)
    {
        const MappingTools::PotardMapper mapper = slider.GetParamController(main).GetMapper();
        return "Generated: " + SliderNumbers::FixedText(mapper.NormalizedToMapped(generated), 0) + " / Initial: @";
    }
    return {};
}

bool WithFaderRandomAndTooltip::HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId)
{
    ISlider& slider = GetSlider();
    // Pressing, dragging or releasing the main value clears its deviation. Other parameters and
    // other kinds of event leave it alone, but the tooltip text below is rebuilt for them too.
    if ((kind == SliderMousePress || kind == SliderMouseRelease || kind == SliderMouseDrag) &&
        paramId == slider.GetParamIdFromIdx(0))
        ResetDeviation();
    slider.mStandardTooltip = GeneratedText();
    return WithFader::HandleMouseEvent(kind, e, paramId);
}
} // namespace JuceVelmoraLib
