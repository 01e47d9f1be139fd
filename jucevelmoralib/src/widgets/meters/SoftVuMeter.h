#pragma once

// A level meter drawn with rectangles: coloured zones from thresholds, a clipping colour, backlight, glow,
// rounded corners, separated segments and a peak cursor.

#include "jucevelmoralib/src/widgets/meters/IVuMeter.h"

#include <vector>

namespace JuceVelmoraLib
{
class SoftVuMeter : public IVuMeter
{
public:
    struct OptionalColour
    {
        float mPosition = 0.0f;
        juce::Colour mColour;
        juce::Colour mGradientColour;
        bool mHasGradientColour = false;
    };

    using IVuMeter::IVuMeter;
    ~SoftVuMeter() override;

    static SoftVuMeter* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                               DeclarativeUI::SShared& context)
    {
        return IVuMeter::Create<SoftVuMeter>(element, name, context);
    }

    const AttributeTable& GetAttributeTable() const override;
    void ReadAttributes(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context) override;
    bool NeedsRepaint(float oldValue, float newValue, bool isPeak) override;
    void PaintComponent(juce::Graphics& g) override;

    const std::vector<OptionalColour>& GetColourZones() const { return mColourZones; }

private:
    OptionalColour ReadZone(const rapidxml::xml_node<char>* zone, DeclarativeUI::SShared& context);
    void SetZoneThreshold(double value, int index, bool decibels);
    // Across the bar: the colour at both long sides, lightened by the backlight in the middle.
    juce::ColourGradient BacklightGradient(juce::Colour colour, const juce::Rectangle<float>& area) const;
    void DrawSegment(juce::Graphics& g, float a, float b, const OptionalColour& zone, bool first);

    std::vector<OptionalColour> mColourZones;
    OptionalColour mClippingZone;
    bool mHasClippingZone = false;
    float mBacklight = 0.0f;
    float mGlow = 0.0f;
    float mGlowAlpha = 0.2f;
    float mSeparationThickness = 1.0f;
};
} // namespace JuceVelmoraLib
