#pragma once

// The CPU load display: its parameter's value as a whole percentage ("37%") over a plain fill of the
// background colour, repainted only when the shown number changes.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;

class CpuMeter : public SmartComponent, public IViewControlled
{
public:
    CpuMeter(const std::string& name, IParameterControllerGenerator* generator, std::int32_t paramId);
    // The "cpumeter" element: its "param" names the load parameter.
    static CpuMeter* Create(const rapidxml::xml_node<char>* element, const std::string& name, SShared& context);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;

private:
    std::int32_t mShown = -1;
};
} // namespace JuceVelmoraLib::DeclarativeUI
