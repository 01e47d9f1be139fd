/*
 * Clamps slider edits between limits taken from two other parameters. UpdateViewFromModel caches
 * each limit when its parameter changes, and OffsetValue applies the cached pair, so a drag needs
 * no lookup of the limit values.
 */
#include "jucevelmoralib/src/widgets/sliders/features/WithParamConstrainer.h"

#include "jucevelmoralib/src/widgets/sliders/features/FeatureReader.h"

#include "basictools/CException.h"

#include <algorithm>

namespace JuceVelmoraLib
{
void WithParamConstrainer::AddAttributes(AttributeTable& table)
{
    const auto margin = [&table](const char* name, float WithParamConstrainer::*member) {
        // The table works in double while the members are float, hence the accessors instead of a
        // plain member entry.
        table.AddAccessors<WithParamConstrainer, double>(
            name, [member](const WithParamConstrainer& c) { return static_cast<double>(c.*member); },
            [member](WithParamConstrainer& c, double value) { c.*member = static_cast<float>(value); }, 0.0);
    };
    margin("constrain-upper-margin", &WithParamConstrainer::mUpperMargin);
    margin("constrain-lower-margin", &WithParamConstrainer::mLowerMargin);
}

void WithParamConstrainer::ReadAttributes(const ISlider::Node* node, const std::string& name,
                                          DeclarativeUI::SShared& shared,
                                          const DeclarativeUI::ParametersAttributes& parameters)
{
    mUpperParamIdx = FindParamTitle(parameters.mParamNames, "constrain-upper");
    mLowerParamIdx = FindParamTitle(parameters.mParamNames, "constrain-lower");
    // One bound is enough; the missing side keeps its starting limit of 1 or 0.
    if (mUpperParamIdx < 0 && mLowerParamIdx < 0)
        THROW_CEXCEPTION("(" + name +
                         ") WithParamConstrainer requires at least a multiple-param with title \"constrain-upper\" or "
                         "\"constrain-lower\"");
    const FeatureReader r(node, shared);
    mUpperMargin = r.Number("constrain-upper-margin", 0.0f);
    mLowerMargin = r.Number("constrain-lower-margin", 0.0f);
}

void WithParamConstrainer::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == -1)
        return;
    ISlider& slider = GetSlider();
    // Margins are applied when the limit is cached: an upper parameter at 0.8 with margin 0.05
    // gives 0.75.
    if (paramId == IdAt(mUpperParamIdx))
        mUpperLimit = slider.GetGuiValue(paramId) - mUpperMargin;
    else if (paramId == IdAt(mLowerParamIdx))
        mLowerLimit = slider.GetGuiValue(paramId) + mLowerMargin;
}

SliderOffsetResult WithParamConstrainer::OffsetValue(float base, float offset, std::int32_t paramId)
{
    // The limit parameters themselves must stay free to move, so they get -1 and no clamping.
    if (paramId != -1 && (paramId == IdAt(mUpperParamIdx) || paramId == IdAt(mLowerParamIdx)))
        return {-1.0f, false};
    // With a limit of 0.75, 0.7 + 0.1 gives 0.75. The lower limit is applied last and wins if the
    // two cross.
    return {std::max(std::min(base + offset, mUpperLimit), mLowerLimit), false};
}
} // namespace JuceVelmoraLib
