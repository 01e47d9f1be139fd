#pragma once

// The base of every button: a smart component with an on/off state that any code can read and set.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <string>

namespace JuceVelmoraLib
{
class ButtonBase : public DeclarativeUI::SmartComponent
{
public:
    explicit ButtonBase(const std::string& name) : SmartComponent(name) {}

    virtual bool GetToggleState() const = 0;
    virtual void SetToggleState(bool on) = 0;
};
} // namespace JuceVelmoraLib
