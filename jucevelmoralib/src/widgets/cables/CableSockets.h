#pragma once

// The two ends of a patch cable: an input knows the discrete parameter that says which output it is connected
// to and the values meaning "not connected" and "default bypassed"; an output knows the value name that
// designates it and the colour of its cables.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class CableInput : public DeclarativeUI::SmartComponent
{
public:
    explicit CableInput(const std::string& name) : SmartComponent(name) {}
    static CableInput* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                              DeclarativeUI::SShared& context);
    // "param", "none-index" and "bypass-index" from the element, then the style.
    void ReadSocketAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              DeclarativeUI::SShared& context);

    std::int32_t mParamId = -1;
    std::int32_t mNoneIndex = -1;
    std::int32_t mBypassIndex = -1;
};

class CableOutput : public DeclarativeUI::SmartComponent
{
public:
    CableOutput(const std::string& name, const std::string& target) : SmartComponent(name), mOutTarget(target) {}
    // Throws CException without "out-target".
    static CableOutput* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                               DeclarativeUI::SShared& context);
    // The required "out-target", with constants resolved.
    static std::string ReadOutTarget(const rapidxml::xml_node<char>* element, const std::string& name,
                                     DeclarativeUI::SShared& context);
    // "cable-color" from the element, then the style.
    void ReadSocketAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                              DeclarativeUI::SShared& context);

    std::string mOutTarget;
    juce::Colour mCableColour {0u};
};
} // namespace JuceVelmoraLib
