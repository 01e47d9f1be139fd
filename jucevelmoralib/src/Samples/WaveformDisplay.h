#pragma once

// "waveformdisplay": one period of a basic oscillator shape (sine, triangle, rising saw, falling saw, square)
// picked by a "WaveForm" parameter and shifted by a "Phase" parameter, over a horizontal axis and, when
// centred, a vertical one. A passive view: it shows no sample data.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class WaveformDisplay : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    WaveformDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& paramNames);
    static WaveformDisplay* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // One value per pixel of a width, for the shape (empty for a shape outside 0..4).
    static std::vector<float> ShapeValues(int waveform, float phase, bool centered, int width);
    // The pixel rows of the values on a component of the height: -1 .. 1 over 5 .. height - 5, +1 at the bottom.
    static std::vector<int> ShapeRows(const std::vector<float>& values, int height);
    // Drawing sizes scale with height / reference height; 1 while the reference height is 0.
    float DrawingScale() const;

    int GetWaveform() const { return mWaveform; }
    float GetPhase() const { return mPhase; }
    juce::Colour mAxisColour {0xFF000000u};
    juce::Colour mWaveColour {0xFF7F0000u};
    bool mCentered = true;

private:
    std::map<std::int32_t, std::string> mNames;
    float mPhase = 0.0f;
    int mWaveform = 0;
    int mReferenceHeight = 0;
};
} // namespace JuceVelmoraLib
