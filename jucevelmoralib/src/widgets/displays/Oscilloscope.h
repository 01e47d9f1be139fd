#pragma once

// The "oscilloscope" element: one window of an engine stream as a steady, triggered waveform, with the
// sample rate and the display period written over it. Parameter 0 is the stream (its 8 bytes a key of
// the stream registry), parameter 1 the frequencies sounding, from which the window is chosen so that
// each one's cycles fit it within 5 %, never longer than 80 ms. Drawn in software.

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/widgets/displays/StreamRegistry.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class Oscilloscope : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    // Monotonic nanoseconds.
    using Clock = std::function<std::int64_t()>;

    static Oscilloscope* Create(const rapidxml::xml_node<char>* node, const std::string& name,
                                DeclarativeUI::SShared& context);
    Oscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<std::int32_t>& paramIds);
    ~Oscilloscope() override;

    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    void LayoutChildren() override;
    void ShowingChanged(bool showing) override;
    void UpdateViewFromModel(std::int32_t paramId) override;
    // The display pass, every 20 ms.
    void timerCallback() override;
    // The initial timer's poll, every 100 ms until a stream is known.
    void InitTick();

    // The window for the frequencies (those not finite or not above 0 are ignored); the current one when
    // none is left.
    static float ChoosePeriod(const std::vector<float>& frequencies, float current);
    // The fractional sample position of the trigger in the history.
    static float FindTriggerPosition(const std::vector<float>& history, std::uint64_t searchStart);
    // The 4-point, 5th-order polynomial through samples -1..2 at the fraction t past sample 0.
    static float Interpolate(float ym1, float y0, float y1, float y2, float t);

    void SetClock(Clock clock);
    void SetZoom(float zoom) { mZoom = zoom; }
    float GetZoom() const { return mZoom; }
    bool HasStream() const { return !mStream.expired(); }
    float GetSampleRate() const { return mSampleRate; }
    float GetPeriod() const { return mPeriod; }
    int GetSamplesPerPeriod() const { return mSamplesPerPeriod; }
    int GetSamplesThisTick() const { return mSamplesThisTick; }
    const std::vector<float>& GetDisplayPoints() const { return mDisplayPoints; }
    bool IsInitTimerRunning() const { return mInitTimer.isTimerRunning(); }
    // Passes that resampled the window and asked for a repaint.
    int GetDrawCount() const { return mDrawCount; }

private:
    class InitTimer : public juce::Timer
    {
    public:
        explicit InitTimer(Oscilloscope& owner) : mOwner(owner) {}
        void timerCallback() override { mOwner.InitTick(); }

    private:
        Oscilloscope& mOwner;
    };

    void UpdatePeriod();
    void ReadAudio();
    void ResampleWindow(float start);

    std::vector<std::int32_t> mIds;
    std::vector<float> mDisplayPoints;
    float mZoom = 1.0f;
    bool mWasAllSilent = false;
    bool mForceRedraw = false;
    float mSampleRate = 44100.0f;
    float mPeriod = 0.0f;
    int mSamplesPerPeriod = 0;
    std::vector<float> mFrequencies;
    bool mFrequenciesChanged = false;
    float mTriggerPosition = 0.0f;
    std::uint64_t mSearchStart = 0;
    bool mTrimPending = false;
    std::int64_t mLastReadTime = 0;
    int mSamplesThisTick = 0;
    int mMinimumHistory = 0;
    std::weak_ptr<IAudioStream> mStream;
    std::vector<float> mHistory;
    std::vector<float> mReadBuffer;
    Clock mClock;
    int mDrawCount = 0;
    InitTimer mInitTimer {*this};
};
} // namespace JuceVelmoraLib
