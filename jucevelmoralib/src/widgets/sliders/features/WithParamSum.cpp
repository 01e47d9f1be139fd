/*
 * Solves for whichever of three linked parameters has to follow when another one changes.
 * UpdateViewFromModel picks the direction, Value reads the operands in normalized or mapped units,
 * and Write stores the answer under a flag that stops it from triggering the opposite calculation.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithParamSum.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include "basictools/CException.h"

#include <algorithm>

namespace JuceVelmoraLib
{
void WithParamSum::ReadAttributes(const ISlider::Node* node, const std::string& name, DeclarativeUI::SShared& shared,
                                  const DeclarativeUI::ParametersAttributes& parameters)
{
    mBaseIndex = FindParamTitle(parameters.mParamNames, "sum-base");
    mOffsetIndex = FindParamTitle(parameters.mParamNames, "sum-offset");
    if (mBaseIndex < 0 || mOffsetIndex < 0)
        THROW_CEXCEPTION("(" + name + ") WithParamSum misses multiple-param with title \"sum-base\" or \"sum-offset\"");
    // Without a "sum-result" title, entry 0 serves as the result.
    mResultIndex = std::max(0, FindParamTitle(parameters.mParamNames, "sum-result"));
    const FeatureReader r(node, shared);
    mMappedValues = r.Bool("sum-mapped-values", mMappedValues);
    const std::string type = r.Text("sum-offset-type", "bipolar");
    if (type == "positive")
        mOffsetType = SumOffsetType::Positive;
    else if (type == "negative")
        mOffsetType = SumOffsetType::Negative;
    else if (type == "bipolar" || type.empty())
        mOffsetType = SumOffsetType::Bipolar;
    else
        THROW_CEXCEPTION("(" + name + ") WithParamSum invalid offset type " + type);
}

float WithParamSum::Value(std::int32_t id, bool mapped)
{
    ISlider& slider = GetSlider();
    const float v = slider.GetGuiValue(id);
    return mapped ? slider.GetParamController(id).GetMapper().NormalizedToMapped(v) : v;
}

// The flag is raised around SetValue so that an update arriving during the call is ignored;
// otherwise result and offset could keep rewriting each other. The clamp keeps a sum such as 0.9 +
// 0.2 at 1.
void WithParamSum::Write(std::int32_t id, float value, bool& flag)
{
    ISlider& slider = GetSlider();
    flag = true;
    slider.SetValue(std::clamp(value, 0.0f, 1.0f), id, slider.GetMapperFor(id, true), false);
    flag = false;
}

void WithParamSum::UpdateViewFromModel(std::int32_t paramId)
{
    if (mUpdatingResult || mUpdatingOffset || paramId == -1)
        return;
    ISlider& slider = GetSlider();
    const std::int32_t baseId = slider.GetParamIdFromIdx(mBaseIndex);
    const std::int32_t offsetId = slider.GetParamIdFromIdx(mOffsetIndex);
    const std::int32_t resultId = slider.GetParamIdFromIdx(mResultIndex);
    if (baseId == -1 || offsetId == -1 || resultId == -1)
        return;
    const float base = Value(baseId, mMappedValues);
    if (paramId == offsetId)
    {
        float w = Value(offsetId, mMappedValues);
        // Normalized offsets need decoding by type: bipolar 0.6 means +0.2, so base 0.5 gives 0.7.
        // Mapped values already carry their sign and unit.
        if (!mMappedValues)
            w = mOffsetType == SumOffsetType::Positive   ? w
                : mOffsetType == SumOffsetType::Negative ? -w
                                                         : 2.0f * w - 1.0f;
        float sum = base + w;
        // The sum was formed in mapped units and must be normalized before it is compared or
        // written.
        if (mMappedValues)
            sum = slider.GetParamController(resultId).GetMapper().ValueToNormalized(sum);
        if (sum != slider.GetGuiValue(resultId))
            Write(resultId, sum, mUpdatingResult);
        return;
    }
    const std::int32_t main = slider.GetParamIdFromIdx(0);
    // While the controller of entry 0 is busy, base and result changes leave the offset alone.
    if ((main != -1 && slider.GetParamController(main).IsControllerBusy()) ||
        (paramId != baseId && paramId != resultId))
        return;
    // The reverse direction: result 0.7 less base 0.5 is 0.2, which the bipolar case stores as
    // (0.2 + 1) / 2 = 0.6.
    const float c = Value(resultId, mMappedValues) - base;
    float o = 0.0f;
    if (mMappedValues)
        o = slider.GetParamController(offsetId).GetMapper().ValueToNormalized(c);
    else if (mOffsetType == SumOffsetType::Positive)
        o = c;
    else if (mOffsetType == SumOffsetType::Negative)
        o = -c; // the inverse of result = base - w
    else
        o = (c + 1.0f) * 0.5f;
    if (o != slider.GetGuiValue(offsetId))
        Write(offsetId, o, mUpdatingOffset);
}
} // namespace JuceVelmoraLib
