#pragma once

// The transfer curve of a soft-clipping stage: a tanh S-curve whose steepness follows the bound drive
// parameter, drawn over four filled quadrants that leave a cross of background as the axes.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace JuceVelmoraLib
{
class DistortionScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    DistortionScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     std::int32_t paramId);
    static DistortionScreen* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                    DeclarativeUI::SShared& context);

    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void DrawTransferCurve(juce::Graphics& g);
    // The drive of a value, interpolated in the drive table.
    static float DriveOf(float value);
    // The curve's points, one per pixel column.
    juce::Path TransferPath() const;

    float mLineWidth = 3.0f;
    float mValue = 0.0f;
};
} // namespace JuceVelmoraLib
