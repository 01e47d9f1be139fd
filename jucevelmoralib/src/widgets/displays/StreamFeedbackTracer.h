#pragma once

// The "streamfeedbacktracer" element: scrolling histories of engine streams, newest at the right edge, audio
// streams ("AudioStream<i>") as peak bands and value streams ("ValStream<j>") as thick lines with an optional
// gradient under them, over a software grid. Each stream parameter's 8 bytes are a key of the stream
// registry, resolved at every update and locked at every tick. "env-follower-visualizer" is the preset for
// an envelope follower: its input, its output and a threshold line. The traces go through the canvas, so
// without an OpenGL context they paint in software.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/displays/StreamRegistry.h"
#include "jucevelmoralib/src/widgets/displays/StreamTraces.h"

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

class StreamFeedbackTracer : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::IViewControlledWithParamList,
                             public juce::Timer
{
public:
    static StreamFeedbackTracer* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                        DeclarativeUI::SShared& context);
    // streamIds: one id per stream, audio streams first; roles: the supported parameter names.
    StreamFeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames,
                         float secondsShown, std::size_t audioCount, std::size_t valueCount,
                         const std::vector<std::string>& roles);
    ~StreamFeedbackTracer() override;

    virtual void ReadAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context);

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void PaintOpenGL() override;
    void LayoutChildren() override;
    void ShowingChanged(bool showing) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    void timerCallback() override;

    void SetSampleRate(float rate);
    void ClearDisplayBuffers();
    void ShowStream(int stream, int visible);
    // Whether every stream's key names a live stream.
    bool HasAllStreams() const;

    StreamTraces& GetTraces() { return mTraces; }
    bool IsBipolar() const { return mBipolar; }
    float GetUsableHeight() const { return mUsableHeight; }
    const std::vector<float>& GetXGridLines() const { return mXGridLines; }
    juce::Colour GetGridColour() const { return mGridColour; }

    // The traces in the canvas's y-up projection (the grid is painted apart).
    virtual void DrawTraces(ICanvas& canvas);

protected:
    void DrawGrid(juce::Graphics& g);
    StreamTraces::Frame MakeFrame() const;
    float Zoom() const;

    std::vector<std::int32_t> mStreamIds;

private:
    void DrawStream(ICanvas& canvas, const StreamTraces::Stream& stream, float width, float height);

    StreamTraces mTraces;
    std::vector<std::weak_ptr<IAudioStream>> mStreams;
    // Locked for one tick; sized with the streams so a tick allocates nothing.
    std::vector<std::shared_ptr<IAudioStream>> mLocked;
    std::vector<IAudioStream*> mPointers;
    bool mBipolar = false;
    float mRelativePadding = 0.05f;
    float mTopPadding = 0.0f;
    float mUsableHeight = 0.0f;
    std::vector<float> mXGridLines;
    std::vector<float> mYGridLines;
    float mGridThickness = 1.0f;
    juce::Colour mGridColour {0xFFFFE4C4u};
};

class EnvFollowerVisualizer : public StreamFeedbackTracer
{
public:
    static EnvFollowerVisualizer* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                         DeclarativeUI::SShared& context);
    EnvFollowerVisualizer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          const std::vector<std::int32_t>& paramIds, const std::vector<std::string>& declaredNames);

    void ReadAttributes(const rapidxml::xml_node<char>* node, DeclarativeUI::SShared& context) override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    float GetThreshold() const { return mThreshold; }
    bool IsThresholdDisplayed() const { return mDisplayThreshold; }

protected:
    void DrawTraces(ICanvas& canvas) override;

private:
    float mThreshold = 0.0f;
    bool mDisplayThreshold = true;
    juce::Colour mThresholdColour {0xFFFFFFFFu};
};
} // namespace JuceVelmoraLib
