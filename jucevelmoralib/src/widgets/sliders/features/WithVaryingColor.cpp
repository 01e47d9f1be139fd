/*
 * Derives the slider's background colour from the painted parameter and hands it to the slider at
 * each update. ReadAttributes checks the alpha limits and prepares the span that
 * UpdateViewFromModel divides by. The mode is chosen on each update: if any of the three colours
 * has a non-zero alpha, colours are blended, otherwise only the opacity of the present background
 * varies.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithVaryingColor.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
void WithVaryingColor::AddAttributes(AttributeTable& table)
{
    // Registers a float member as a double attribute. The accessors capture the member pointer by
    // value because they are kept in the table after this lambda is gone.
    const auto number = [&table](const char* name, float WithVaryingColor::*member, double defaultValue) {
        table.AddAccessors<WithVaryingColor, double>(
            name, [member](const WithVaryingColor& f) { return static_cast<double>(f.*member); },
            [member](WithVaryingColor& f, double value) { f.*member = static_cast<float>(value); }, defaultValue);
    };
    number("min-alpha", &WithVaryingColor::mMinAlpha, 0.5);
    number("max-alpha", &WithVaryingColor::mMaxAlpha, 1.0);
    number("alpha-origin", &WithVaryingColor::mAlphaOrigin, 0.5);
    table.AddMember<WithVaryingColor>("positive-color", &WithVaryingColor::mPositiveColour, juce::Colour(0x00FFFFFFu));
    table.AddMember<WithVaryingColor>("neutral-color", &WithVaryingColor::mNeutralColour, juce::Colour(0x00FFFFFFu));
    table.AddMember<WithVaryingColor>("negative-color", &WithVaryingColor::mNegativeColour, juce::Colour(0x00FFFFFFu));
}

void WithVaryingColor::ReadAttributes(const ISlider::Node* node, const std::string& name,
                                      DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes&)
{
    const FeatureReader r(node, shared);
    mMinAlpha = r.Number("min-alpha", 0.5f);
    // Written as a negated range test so that NaN is refused too. The checks below follow the same
    // form, and the maximum is tested against the minimum already accepted.
    if (!(mMinAlpha >= 0.0f && mMinAlpha <= 1.0f))
        THROW_CEXCEPTION("(" + name + ") WithVaryingColor: Invalid min alpha");
    mMaxAlpha = r.Number("max-alpha", 1.0f);
    if (!(mMaxAlpha >= mMinAlpha && mMaxAlpha <= 1.0f))
        THROW_CEXCEPTION("(" + name + ") WithVaryingColor: Invalid max alpha");
    mAlphaOrigin = r.Number("alpha-origin", 0.5f);
    if (!(mAlphaOrigin >= 0.0f && mAlphaOrigin <= 1.0f))
        THROW_CEXCEPTION("(" + name + ") WithVaryingColor: Invalid alpha origin");
    mPositiveColour = r.Colour("positive-color", mPositiveColour);
    mNeutralColour = r.Colour("neutral-color", mNeutralColour);
    mNegativeColour = r.Colour("negative-color", mNegativeColour);
    // The larger distance from the origin to either limit. With the defaults, max(0.5 - 0.5, 1.0 -
    // 0.5) gives 0.5. It can't be negative, since the two distances add up to max minus min.
    mAlphaSpan = std::max(mAlphaOrigin - mMinAlpha, mMaxAlpha - mAlphaOrigin);
}

void WithVaryingColor::UpdateViewFromModel(std::int32_t paramId)
{
    ISlider& slider = GetSlider();
    const std::int32_t painted = slider.GetPaintedParamId();
    if (painted == -1 || paramId != painted)
        return;
    const float v = slider.GetGuiValue(painted);
    juce::Colour result;
    if (mPositiveColour.getAlpha() != 0 || mNeutralColour.getAlpha() != 0 || mNegativeColour.getAlpha() != 0)
    {
        const juce::Colour c = v >= 0.5f ? mPositiveColour : mNegativeColour;
        // Distance from the middle, from 0 at v = 0.5 to 1 at either end. At 0.75 it is 0.5,
        // halfway from neutral to positive.
        const double d = std::fabs(2.0 * static_cast<double>(v) - 1.0);
        const auto channel = [d](juce::uint8 neutral, juce::uint8 target) {
            // Truncates: from 0 to 255 at d = 0.5 gives 127. Alpha is blended like the other
            // channels, so an unset neutral colour fades in towards the target.
            return static_cast<juce::uint8>(static_cast<int>(neutral * (1.0 - d) + target * d));
        };
        result = juce::Colour(
            channel(mNeutralColour.getRed(), c.getRed()), channel(mNeutralColour.getGreen(), c.getGreen()),
            channel(mNeutralColour.getBlue(), c.getBlue()), channel(mNeutralColour.getAlpha(), c.getAlpha()));
    }
    else
    {
        float t = std::fabs(v - mAlphaOrigin) / mAlphaSpan;
        // A zero span gives NaN at the origin and infinity elsewhere. These end as 0 and 1, and
        // both yield mMinAlpha because the limits are then equal.
        t = std::isnan(t) ? 0.0f : std::clamp(t, 0.0f, 1.0f);
        const float a = mMinAlpha + (mMaxAlpha - mMinAlpha) * t;
        // With the defaults, v = 0.75 gives t = 0.5 and a = 0.75, so 191.25 rounds to 191.
        const int alpha = a <= 0.0f ? 0 : a >= 1.0f ? 255 : static_cast<int>(std::nearbyint(a * 255.0f));
        // withAlpha replaces the old alpha instead of multiplying it, so repeated updates of the
        // same background do not fade it further.
        result = slider.Background().GetColour().withAlpha(static_cast<juce::uint8>(alpha));
    }
    slider.SetBgColour(result);
    slider.repaint();
}
} // namespace JuceVelmoraLib
