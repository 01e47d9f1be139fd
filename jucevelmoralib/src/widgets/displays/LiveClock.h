#pragma once

// A round dial bound to one parameter: each change turns the needle to the value's angle (0..1 is one
// clockwise turn from twelve o'clock) and leaves a fading trail of the last sixteen positions.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <deque>
#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class LiveClock : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    static constexpr size_t kMaxAngles = 16;
    static constexpr float kTurn = 6.2831855f;

    LiveClock(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    static LiveClock* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                             DeclarativeUI::SShared& context);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void PaintComponent(juce::Graphics& g) override;
    // Newest first, in radians, never decreasing from the oldest to the newest.
    const std::deque<float>& GetAngles() const { return mAngles; }

private:
    std::deque<float> mAngles;
};
} // namespace JuceVelmoraLib
