/*
 * Computes a comb filter's level curve from a tuning, a gain and a feed-forward switch.
 * OnParameterChanged caches these values and flags the curve as dirty when one really changes;
 * ComputeResponse then evaluates Response from the cache for each frequency. Drags address the
 * "_Cont" parameters, while the curve reads the plain ones.
 */
#include "jucevelmoralib/src/widgets/displays/CombFilterScreen.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"

#include "basictools/xml_tools.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
CombFilterScreen* CombFilterScreen::Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                           DeclarativeUI::SShared& context)
{
    bool withQ = false;
    if (const auto* attribute = node->first_attribute("with-q"))
        withQ = xml_tools::AttributeToBool(attribute, name);
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    // Held by a unique_ptr so that an exception from ReadAttributes frees the screen; release
    // hands ownership to the caller.
    auto screen = std::make_unique<CombFilterScreen>(name, parameters.mGenerator, parameters.mParamIds,
                                                     parameters.mParamNames, withQ);
    screen->ReadAttributes(node, context);
    return screen.release();
}

CombFilterScreen::CombFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<std::int32_t>& paramIds,
                                   const std::vector<std::string>& declaredNames, bool withQ)
    : IFilterScreen(name, generator, {"Freq", "Freq_Cont", "Gain", "Gain_Cont", "FeedFwd"}, paramIds, declaredNames),
      mFreqMapping(MappingOf(kFreqCont, kFreq)), mGainMapping(MappingOf(kGainCont, kGain)), mWithQ(withQ)
{
}

CombFilterScreen::~CombFilterScreen() = default;

// Prefers the mapping of the "_Cont" parameter, then the plain one; with neither bound the mapper
// is default-constructed.
MappingTools::PotardMapper CombFilterScreen::MappingOf(int control, int plain)
{
    for (const int role : {control, plain})
        if (RoleId(role) != -1)
            return GetParamController(RoleId(role)).GetMapper();
    return {};
}

float CombFilterScreen::Response(float frequency, float tuning, float gain, bool feedForward)
{
    // Without a tuning there is no comb: a flat line.
    if (!(tuning > 0.0f) || !std::isfinite(tuning) || !std::isfinite(gain))
        return 0.0f;
    // With tuning 100 and gain 0.5, frequency 100 gives c = 1 and b = 1: power 2.25 (3.5 dB)
    // feed-forward, 1 / 0.25 = 4 (6 dB) feedback.
    const float c = std::cos(6.2831855f * frequency / tuning);
    const float b = 2.0f * gain * c;
    const float power = feedForward ? 1.0f + gain * gain + b : 1.0f / (1.0f + gain * gain - b);
    const float level = 10.0f * std::log10(power);
    // NaN needs its own exit because clamp would pass it on; infinite levels, as from zero power,
    // are clamped.
    if (std::isnan(level))
        return -kLevelLimit;
    return std::clamp(level, -kLevelLimit, kLevelLimit);
}

void CombFilterScreen::ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values)
{
    for (size_t i = 0; i < frequencies.size() && i < values.size(); ++i)
        values[i] = Response(frequencies[i], mFrequency, mGain, mFeedForward);
}

void CombFilterScreen::OnParameterChanged(std::int32_t paramId, bool& curveDirty)
{
    // Unbound roles have the id -1, so without this exit -1 could match one and look up a missing
    // controller.
    if (paramId == -1)
        return;
    if (paramId == RoleId(kFreq))
    {
        const float frequency = mFreqMapping.NormalizedToMapped(GetParamController(paramId).GetValue());
        if (frequency != mFrequency)
        {
            mFrequency = frequency;
            curveDirty = true;
        }
    }
    else if (paramId == RoleId(kGain))
    {
        const float value = GetParamController(paramId).GetValue();
        // The factor keeps the gain below 1 for values up to 1, so a feedback peak stays finite:
        // gain 0.99 gives 1 / 0.01^2, or 40 dB.
        const float gain = mWithQ ? value * 0.99f : mGainMapping.NormalizedToMapped(value);
        if (gain != mGain)
        {
            mGain = gain;
            curveDirty = true;
            if (mAdaptiveLevelAxis)
                mAxisNeedsAdapting = true;
        }
    }
    else if (paramId == RoleId(kFeedForward))
    {
        const bool feedForward = GetParamController(paramId).GetItemIndex() == 1;
        if (feedForward != mFeedForward)
        {
            mFeedForward = feedForward;
            curveDirty = true;
        }
    }
}

std::int32_t CombFilterScreen::GetHorizontalDragParamId()
{
    return RoleId(kFreqCont);
}

std::int32_t CombFilterScreen::GetVerticalDragParamId()
{
    return RoleId(kGainCont);
}
} // namespace JuceVelmoraLib
