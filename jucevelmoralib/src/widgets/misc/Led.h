#pragma once

// A lamp bound to one parameter: an image faded in with the value, or a drawn circular lamp whose inner disc
// lights up with it. Blank until the parameter has been reported once.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class Led : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    Led(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    // Throws CException when the image cannot be found.
    static Led* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                       DeclarativeUI::SShared& context);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;
    bool IsReady() const { return mReady; }
    // The inner disc's alpha for a value: 0 at or below 0, 255 at or above 1, else rounded half to even.
    static juce::uint8 InnerAlpha(float value);

private:
    bool mReady = false;
};
} // namespace JuceVelmoraLib
