#pragma once

// A busy indicator: turns the text of its drawable (an icon glyph) one full turn per period while spinning.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class Spinner : public DeclarativeUI::SmartComponent, public juce::Timer
{
public:
    static constexpr int kTickMs = 20;

    // A period of 0 or less turns nothing (logged in "gui").
    Spinner(const std::string& name, float periodSeconds);
    ~Spinner() override;
    static Spinner* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                           DeclarativeUI::SShared& context);

    void SetSpinning(bool on);
    float GetPeriod() const { return mPeriod; }
    double GetStep() const { return mStep; }

    void visibilityChanged() override;
    void timerCallback() override;

private:
    bool mSpinning = true;
    float mPeriod = 0.0f;
    double mStep = 0.0;
};
} // namespace JuceVelmoraLib
