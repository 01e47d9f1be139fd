#pragma once

// The "spectrum" element: the live spectrum of one or more engine streams, one trace per bound stream
// parameter, drawn as a line, a filled area, an intensity strip or combinations over a frequency and dB
// grid with labels. Each parameter's 8 bytes are a key of the stream registry, resolved at every update
// and locked at every tick. The picture goes through the canvas, so without an OpenGL context it paints
// in software.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/displays/SpectrumAnalysis.h"
#include "jucevelmoralib/src/widgets/displays/StreamRegistry.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ICanvas;

namespace DeclarativeUI
{
class SShared;
}

class Spectrum : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static Spectrum* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                            DeclarativeUI::SShared& context);
    Spectrum(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             const std::vector<std::int32_t>& paramIds, float alphaMappingOrder);
    ~Spectrum() override;

    virtual void ReadAttributes(const rapidxml::xml_node<char>* node, const std::string& name,
                                DeclarativeUI::SShared& context, std::size_t traces);

    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;

    // Whether the trace's key names a live stream.
    bool HasStream(std::size_t trace) const;
    SpectrumAnalysis& GetAnalysis() { return mAnalysis; }
    juce::Colour GetTraceColour(std::size_t trace) const { return mColours[trace]; }

protected:
    // Grid and traces in the canvas's y-up projection.
    void DrawBody(ICanvas& canvas);
    void DrawLabels(juce::Graphics& g);
    // Full-height one-unit bars of the trace's colour whose opacity follows each point's intensity.
    void DrawGradientBars(ICanvas& canvas, std::size_t trace);
    // The trace's colour over the view, opaque along the top edge and clear along the bottom (the reverse flipped).
    void DrawFadingFill(ICanvas& canvas, std::size_t trace);
    void RepaintAfterData();
    float FontSize() const;
    // 1-based trace index from a slot; none (logged) outside 1..C.
    bool TraceFromSlot(int index, std::size_t& trace) const;

    SpectrumAnalysis mAnalysis;
    std::vector<std::int32_t> mIds;
    std::vector<std::weak_ptr<IAudioStream>> mStreams;
    // Locked for one tick; sized with the traces so a tick allocates nothing.
    std::vector<std::shared_ptr<IAudioStream>> mLocked;
    std::vector<IAudioStream*> mPointers;
    std::vector<juce::Colour> mColours;
    std::vector<juce::Colour> mOutlineColours;
    juce::Colour mGridColour {0xFF4F4F4Fu};
    juce::Colour mGridHighlightColour {0xFF717171u};
    juce::Colour mBoldLinesColour {0xFF717171u};
    juce::Colour mAmplitudeLabelsColour {0xFF717171u};
};
} // namespace JuceVelmoraLib
