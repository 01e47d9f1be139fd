#pragma once

// "samplewaveformviewer": the waveform of the sound file a data parameter names, read by the viewer itself (one
// channel) on a later turn of the GUI thread, drawn as a centre line, the waveform and a fading glow, grown in
// by a short animation. It reports the file's length, takes zoom windows and tells when a click finds no file.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Samples/SampleReduction.h"
#include "jucevelmoralib/src/Samples/SndfileWrapper.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class ICanvas;
namespace DeclarativeUI
{
class SShared;
}

class SampleWaveformViewer : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::IViewControlled,
                             public juce::MultiTimer
{
public:
    static constexpr int kLoadTimer = 0;
    static constexpr int kGrowTimer = 1;

    SampleWaveformViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         std::int32_t paramId);
    ~SampleWaveformViewer() override;
    static SampleWaveformViewer* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                        DeclarativeUI::SShared& context);

    virtual bool OpenFile(const std::string& path, SndfileWrapper& soundFile);
    // The frames read (the vector's size), 0 when the file ended early; refuses (false) a file beyond the
    // read budget.
    virtual bool ReadFile(const std::string& path, SndfileWrapper& soundFile, std::vector<float>& samples,
                          double& frameCount);
    // True when a file was loaded.
    virtual bool LoadFile(const std::string& path);

    void UpdateViewFromModel(std::int32_t paramId) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void timerCallback(int timerId) override;
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void LayoutChildren() override;
    bool IsOpenGLRendered() const override { return true; }
    void PaintOpenGL() override;
    void PaintComponent(juce::Graphics& g) override;

    void NewZoom(double width, double start);
    void EmitLengthSignals();
    void ComputeWaveform();
    using ADrawable::Draw;
    // The picture, y down, over the projection of the component.
    void Draw(ICanvas& canvas);

    // The centre line's colour: the curve colour with its alpha halved, rounded to even.
    static juce::Colour CentreLineColour(juce::Colour curve);
    // The grow-in amplitude at an animation progress.
    static float GrowAmplitude(float progress);

    const std::string& GetRequestedPath() const { return mRequestedPath; }
    const std::vector<float>& GetSamples() const { return mSamples; }
    const WaveformShape& GetShape() const { return mShape; }
    double GetFrameCount() const { return mFrameCount; }
    double GetZoomStart() const { return mZoomStart; }
    double GetZoomEnd() const { return mZoomEnd; }
    float GetAmplitude() const { return mAmplitude; }
    float GetAnimationProgress() const { return mAnimationProgress; }
    bool IsDirty() const { return mDirty; }
    bool IsZoomPending() const { return mZoomPending; }
    juce::Colour GetCurveColour() const { return mCurveColour; }
    juce::Colour GetGlowColour() const { return mGlowColour; }
    int GetLoadCount() const { return mLoadCount; }

private:
    void ReadColours(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);
    void LoadTimer();
    void GrowTimer();

    SndfileWrapper mSoundFile;
    std::string mRequestedPath;
    std::string mLoadedPath;
    std::vector<float> mSamples;
    double mZoomStart = 0.0;
    double mZoomEnd = 1.0;
    double mFrameCount = 0.0;
    // The sample rate the file last reported.
    double mSampleRate = 0.0;
    float mAnimationProgress = 1.0f;
    float mAmplitude = 1.0f;
    bool mZoomPending = true;
    bool mDirty = true;
    WaveformShape mShape;
    juce::Colour mCurveColour {0x00000000u};
    juce::Colour mGlowColour {0x00000000u};
    int mLoadCount = 0;

    DeclarativeUI::Signal<void(double, double)> mZoomChanged;
    DeclarativeUI::Signal<void(double)> mLengthChanged;
    DeclarativeUI::Signal<void(int)> mSampleLength;
    DeclarativeUI::Signal<void(double, double)> mSampleLengthAndSR;
    DeclarativeUI::Signal<void(int)> mEmptySample;
    DeclarativeUI::Signal<void()> mClickOnEmptyWaveform;
};
} // namespace JuceVelmoraLib
