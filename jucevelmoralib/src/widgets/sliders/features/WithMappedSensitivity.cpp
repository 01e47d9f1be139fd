/*
 * Makes drag sensitivity depend on the parameter's current value, through a curve between a
 * minimum and a maximum. ReadAttributes builds the mapper that GetDragSensitivity then queries,
 * optionally with the distance from the reset value in place of the value itself.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithMappedSensitivity.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include "basictools/CException.h"
#include "basictools/KnobMappingByName.h"

namespace JuceVelmoraLib
{
void WithMappedSensitivity::AddAttributes(AttributeTable& table)
{
    table.AddMember<WithMappedSensitivity>("bipolar-sensitivity", &WithMappedSensitivity::mBipolarSensitivity, false);
}

void WithMappedSensitivity::ReadAttributes(const ISlider::Node* node, const std::string& name,
                                           DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes&)
{
    const FeatureReader r(node, shared);
    const float minimum = r.Number("min-sensitivity", 0.004f);
    // Written as a negated comparison so that NaN is rejected along with zero and negative
    // numbers. The minimum may still exceed the maximum.
    if (!(minimum > 0.0f))
        THROW_CEXCEPTION("(" + name + ") WithMappedSensitivity: Invalid min sensitivity");
    const float maximum = r.Number("max-sensitivity", 0.004f);
    if (!(maximum > 0.0f))
        THROW_CEXCEPTION("(" + name + ") WithMappedSensitivity: Invalid max sensitivity");
    const std::string curve = r.Text("sensitivity-mapping", "linear");
    mSensitivityMapper = MappingTools::PotardMapper(minimum, maximum, MappingTools::CreatePotardMapping(curve));
    mBipolarSensitivity = r.Bool("bipolar-sensitivity", mBipolarSensitivity);
}

float WithMappedSensitivity::GetDragSensitivity(const juce::MouseEvent& e, std::int32_t paramId)
{
    if (paramId == -1)
        return 1000.0f;
    ISlider& slider = GetSlider();
    float x = slider.GetGuiValue(paramId);
    IParameterController& controller = slider.GetParamController(paramId);
    // Rescales each side of the reset value to run from 0 at the reset to 1 at the end. With a
    // reset of 0.25, both 0.125 and 0.625 give 0.5. The zero tests cover a reset at either end,
    // where one side has no length.
    if (mBipolarSensitivity && controller.IsResetable())
    {
        const float reset = slider.GetParamResetValue(paramId);
        const float d = slider.mReverse ? 1.0f - reset : reset;
        if (x >= d)
            x = 1.0f - d != 0.0f ? (x - d) / (1.0f - d) : 0.0f;
        else
            x = d != 0.0f ? (d - x) / d : 0.0f;
    }
    float s = mSensitivityMapper.NormalizedToMapped(x);
    // Ctrl or the right button divides the sensitivity by 16, so 0.004 becomes 0.00025.
    if (e.mods.isCtrlDown() || e.mods.isRightButtonDown())
        s *= 0.0625f;
    return s;
}
} // namespace JuceVelmoraLib
