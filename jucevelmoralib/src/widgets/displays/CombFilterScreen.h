#pragma once

// The comb filter screen ("filterscreen_comb"): the power response of a feedback or feed-forward comb whose
// tuning F (the spacing of its peaks) and gain g come from parameters; horizontal drags edit "Freq_Cont",
// vertical ones "Gain_Cont". Levels stay within -120..120 dB, and a tuning of 0 or below draws a flat line.

#include "jucevelmoralib/src/widgets/displays/IFilterScreen.h"

#include "basictools/PotardMapper.h"

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class CombFilterScreen : public IFilterScreen
{
public:
    enum Role
    {
        kFreq = kBaseRoleCount,
        kFreqCont,
        kGain,
        kGainCont,
        kFeedForward
    };
    static constexpr float kLevelLimit = 120.0f;

    static CombFilterScreen* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                    DeclarativeUI::SShared& context);
    CombFilterScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames,
                     bool withQ);
    ~CombFilterScreen() override;

    void ComputeResponse(const std::vector<float>& frequencies, std::vector<float>& values) override;
    void OnParameterChanged(std::int32_t paramId, bool& curveDirty) override;
    std::int32_t GetHorizontalDragParamId() override;
    std::int32_t GetVerticalDragParamId() override;

    // The level in dB of the comb at one frequency.
    static float Response(float frequency, float tuning, float gain, bool feedForward);

    float GetFrequency() const { return mFrequency; }
    float GetGain() const { return mGain; }
    bool IsFeedForward() const { return mFeedForward; }

    MappingTools::PotardMapper mFreqMapping;
    float mFrequency = 0.0f;
    MappingTools::PotardMapper mGainMapping;
    float mGain = 0.0f;
    bool mWithQ = false;
    bool mFeedForward = false;

private:
    MappingTools::PotardMapper MappingOf(int control, int plain);
};
} // namespace JuceVelmoraLib
