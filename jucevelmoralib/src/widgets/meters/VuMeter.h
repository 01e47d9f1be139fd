#pragma once

// The older image meter: its own attributes and its fall-back-to-zero ballistics, one step shared by level
// and peak, advanced by parameter changes and by the 40 ms timer; without images it draws a filled bar with
// an edge line.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/meters/MeterImages.h"

#include <juce_events/juce_events.h>

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

struct VuMeterAttributes
{
    bool mVertical = true;
    bool mInvert = false;
    bool mGoBackToZero = true;
    int mTimeToZeroTicks = 10;
    bool mShowPeak = false;
    int mPeakCursorSize = 3;
    int mTimeShowPeakTicks = 10;
    int mEdgeSize = 4;
    bool mUseParamMapping = false;
};

class VuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kTickMs = 40;

    VuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId,
            const VuMeterAttributes& attributes);
    ~VuMeter() override;

    // Throws CException for an image that cannot be found.
    static VuMeter* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                           DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;
    void LayoutChildren() override;
    void PaintComponent(juce::Graphics& g) override;

    float GetLevel() const { return mLevel; }
    float GetPeak() const { return mPeak; }

    juce::Colour mEdgeColour {kUnsetColour};
    MeterImages mImages;

private:
    float MappedValue();
    void Step(bool tick);
    void UpdateLevel();
    void UpdatePeak();
    void RepaintIfShowing();

    bool mVertical;
    bool mInvert;
    float mTarget = 0.0f;
    float mLevel = 0.0f;
    float mPeak = 0.0f;
    float mStep = 0.0f;
    bool mGoBackToZero;
    int mTimeToZeroTicks;
    int mLevelCounter = 0;
    int mPeakCounter = 0;
    bool mShowPeak;
    int mPeakCursorSize;
    int mTimeShowPeakTicks;
    float mPeakCursorFraction = 0.1f;
    bool mUseParamMapping;
    int mEdgeSize;
    int mEdgePixels = 0;
};
} // namespace JuceVelmoraLib
