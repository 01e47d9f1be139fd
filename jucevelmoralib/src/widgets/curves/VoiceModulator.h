#pragma once

// A row of voice indicators (the container's named children): when a bound parameter names a voice, that
// indicator takes the active colour until 300 ms pass without a new activation.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class VoiceModulator : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, private juce::Timer
{
public:
    static constexpr int kHoldMs = 300;

    static VoiceModulator* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                  DeclarativeUI::SShared& context);
    // Several parameters: each id names the voice (id - first id) modulo the items; one parameter: its value
    // picks the voice.
    VoiceModulator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<std::int32_t>& paramIds, bool severalParameters);
    ~VoiceModulator() override;

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    void Activate(int item);
    void Deactivate(int item);
    void DeactivateAll();
    int ItemCount() const;

    juce::Colour mActiveColour {0x00000000u};
    juce::Colour mSavedColour;
    std::int32_t mFirstParamId = 0;
    bool mSeveralParameters = false;
    int mLastActivated = -1;
    std::vector<bool> mActive;

private:
    void timerCallback() override;
    DeclarativeUI::SmartComponent* Item(int index) const;
};
} // namespace JuceVelmoraLib
