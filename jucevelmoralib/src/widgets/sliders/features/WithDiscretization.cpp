/*
 * Snaps dragged values to an evenly spaced grid in the mapped range of the main parameter.
 * OffsetValue maps the offset value, rounds it to a multiple of the step and maps it back. It
 * answers -1 with false when discretization does not apply.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithDiscretization.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include <cmath>

namespace JuceVelmoraLib
{
void WithDiscretization::AddAttributes(AttributeTable& table)
{
    table.AddMember<WithDiscretization>("steps", &WithDiscretization::mSteps, -1);
    table.AddMember<WithDiscretization>("apply-discretization-only-on", &WithDiscretization::mApplyOnlyOn, 0);
    // Replaces the entry's parser, as the text describes mouse modifiers; the entry is added
    // first.
    table["apply-discretization-only-on"].mParser = [](std::string_view text, std::string_view) {
        return AttributeValue(ISlider::ParseMouseModifiers(std::string(text)));
    };
}

void WithDiscretization::ReadAttributes(const ISlider::Node* node, const std::string&, DeclarativeUI::SShared& shared,
                                        const DeclarativeUI::ParametersAttributes&)
{
    const FeatureReader r(node, shared);
    mSteps = r.Integer("steps", mSteps);
    mApplyOnlyOn = ISlider::ReadMouseModifiers("apply-discretization-only-on", r.mNode, r.mStyle, mApplyOnlyOn, shared);
    GetSlider().RegisterSlot<void(int)>("SetNbDiscretizationSteps", [this](int n) { mSteps = n; });
}

SliderOffsetResult WithDiscretization::OffsetValue(float base, float offset, std::int32_t)
{
    // One of the configured modifiers is enough; with none configured, the grid applies regardless
    // of the keys.
    if (mApplyOnlyOn != 0 && (juce::ModifierKeys::currentModifiers.getRawFlags() & mApplyOnlyOn) == 0)
        return {-1.0f, false};
    if (offset == 0.0f)
        return {base, false};
    // Fewer than two steps would make the divisor below zero or negative; the default of -1
    // therefore means no grid.
    if (mSteps < 2)
        return {-1.0f, false};
    ISlider& slider = GetSlider();
    const std::int32_t main = slider.GetParamIdFromIdx(0);
    if (main == -1)
        return {-1.0f, false};
    const MappingTools::PotardMapper m = slider.GetParamController(main).GetMapper();
    // N steps have N - 1 gaps. For a linear mapping to 0..100 and 5 steps the step is 25; base 0.3
    // plus offset 0.1 maps to 40, rounds to 50 and comes back as 0.5.
    const float step = (m.NormalizedToMapped(1.0f) - m.NormalizedToMapped(0.0f)) / static_cast<float>(mSteps - 1);
    // A mapping without range has no grid.
    if (!std::isfinite(step) || step == 0.0f)
        return {-1.0f, false};
    const float x = m.NormalizedToMapped(base + offset);
    const float r = std::round(x * (1.0f / step)) * step;
    const float value = m.ValueToNormalized(r);
    // Compared in normalised units, so the drag restarts from each newly reached grid value.
    return {value, value != base};
}
} // namespace JuceVelmoraLib
