#pragma once

// The level meters' common base: the bound level parameter, its mapping (the ppm curve or the parameter's
// own scale), the ballistics of the bar (immediate rise, linear release) and of the peak (hold, then linear
// fall) on a 40 ms timer. It draws nothing itself.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

// A linear amplitude (0..1) as a meter fraction, piecewise linear in decibels: 0 dB is 1, -20 dB 0.5, -30 dB
// 0.3, -40 dB 0.15, -50 dB 0.075, -60 dB 0.05, below -70 dB 0. Not clamped above 1.
float VuMeterPpmCurve(float x);

class IVuMeter : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kTickMs = 40;
    enum Mapping : int
    {
        kPpm = 0,
        kParam = 1
    };

    IVuMeter(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId);
    ~IVuMeter() override;

    // Reads the element's parameter attributes into a new meter of that class, then its own attributes.
    template <class Meter>
    static Meter* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                         DeclarativeUI::SShared& context)
    {
        std::int32_t paramId = -1;
        DeclarativeUI::IParameterControllerGenerator* generator = nullptr;
        auto record = ReadBinding(element, name, context, paramId, generator);
        auto meter = std::make_unique<Meter>(name, generator, paramId);
        ApplyBinding(*meter, element, name, context, record.get());
        meter->ReadAttributes(element, context);
        return meter.release();
    }

    virtual void ReadAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);
    virtual bool NeedsRepaint(float oldValue, float newValue, bool isPeak) = 0;
    virtual void OnLevelChanged() {}
    virtual void OnPeakChanged() {}

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;
    // One step of the ballistics toward the newest target.
    void UpdateMeter();

    float GetTarget() const { return mTarget; }
    float GetLevel() const { return mLevel; }
    float GetPeak() const { return mPeak; }
    bool ShowsPeak() const { return mShowPeak; }

protected:
    static std::shared_ptr<void> ReadBinding(const rapidxml::xml_node<char>* element, const std::string& name,
                                             DeclarativeUI::SShared& context, std::int32_t& paramId,
                                             DeclarativeUI::IParameterControllerGenerator*& generator);
    static void ApplyBinding(IVuMeter& meter, const rapidxml::xml_node<char>* element, const std::string& name,
                             DeclarativeUI::SShared& context, void* record);
    float MapThreshold(float threshold, bool decibels);

    int mMapping = kPpm;
    bool mVertical = true;
    int mReleaseTicks = 0;
    int mPeakHoldTicks = 0;
    int mPeakReleaseTicks = 0;
    int mPeakCursorSize = 0;
    bool mInvert = false;
    float mTarget = 0.0f;
    float mLevel = 0.0f;
    float mPeak = 0.0f;
    int mHoldCounter = 0;
    bool mShowPeak = false;
    float mPeakCursorFraction = 0.1f;
    bool mInfinitePeak = false;
    juce::Colour mPeakColour;
    bool mHasPeakColour = false;
};
} // namespace JuceVelmoraLib
