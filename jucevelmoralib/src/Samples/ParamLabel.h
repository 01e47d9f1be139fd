#pragma once

// One parameter shown as an integer of a fixed range followed by a unit.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class ParamLabel : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ParamLabel(const std::string& name, const std::string& unit, int minimum, int maximum,
               DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    static ParamLabel* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                              DeclarativeUI::SShared& context);
    // The text for a normalised value: truncate(min + v x (max - min)), a blank, the unit.
    std::string FormatValue(float normalised) const;
    void UpdateViewFromModel(std::int32_t paramId) override;

private:
    std::string mUnit;
    int mMin = 0;
    int mMax = 0;
};
} // namespace JuceVelmoraLib
