#pragma once

// The analysis behind the spectrum displays: each trace's stream is cut into overlapping Hann-windowed
// frames, each frame's real FFT is mapped onto one peak value per display point (linear or logarithmic
// axis), smoothed over time and turned into dB; the frequency grid and each trace's drawing geometry come
// from the same axis. GUI thread only; a tick allocates nothing.

#include "jucevelmoralib/src/widgets/displays/StreamRegistry.h"

#include "platform/IppFft.h"

#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
// The polynomial base-10 logarithm of the display axis.
float FastLog10(float x);
// count frequencies from "from" to "to": mode 0 linear, 1 logarithmic in base 2, any other base 10.
void FillFrequencyAxis(float from, float to, int mode, float* out, std::size_t count);

struct SpectrumSettings
{
    enum DisplayMode
    {
        kCurve = 0,
        kGradient,
        kPlainCurve,
        kCurveGradient,
        kPlainCurveOutlined
    };

    bool mLogAxis = true;
    int mDisplayMode = kCurve;
    int mDbLinesInterval = 12;
    float mPaddingRatio = 0.0f;
    std::size_t mWindowSize = 16384;
    bool mWindowFollowsRate = false;
    // Negative: not given.
    float mOverlapFactor = -1.0f;
    float mHopMs = -1.0f;
    float mMinDb = -160.0f;
    float mMaxDb = 0.0f;
    bool mAutoScale = false;
    float mMinFrequency = 1.0f;
    float mMaxFrequency = 22050.0f;
    float mTimeAverageMs = 70.0f;
    float mTilt = 0.0f;
    float mTiltCentre = 1000.0f;
    float mCurveThickness = 4.0f;
    bool mFlip = false;
    bool mClipInBounds = true;
    bool mPrettyAlpha = false;
    bool mFrequencyLabels = true;
    bool mVerticalLines = true;
    bool mAmplitudeLabels = true;
    bool mLabelsOnTop = true;
    bool mExpAlphaMapping = false;
    float mAlphaMappingOrder = 4.0f;
    int mPullPeriodMs = 10;
};

class SpectrumAnalysis
{
public:
    static constexpr float kSilentDb = -300.0f;

    struct Trace
    {
        std::vector<float> mFrame;
        std::size_t mFill = 0;
        std::vector<float> mTail;
        std::vector<float> mMagnitudes;
        std::vector<float> mDb;
        bool mDisplayed = true;
        bool mHasSignal = false;
        // Drawing geometry: y per point, intensity per point, the thick line and the fill polygon.
        std::vector<float> mY;
        std::vector<float> mIntensity;
        std::vector<float> mLine;
        std::vector<float> mPolygon;
    };
    struct GridLine
    {
        float mX = 0.0f;
        float mClearance = 0.0f;
        std::string mLabel;
    };

    explicit SpectrumAnalysis(SpectrumSettings settings = {});
    ~SpectrumAnalysis();
    SpectrumAnalysis(const SpectrumAnalysis&) = delete;
    SpectrumAnalysis& operator=(const SpectrumAnalysis&) = delete;

    SpectrumSettings& Settings() { return mSettings; }
    const SpectrumSettings& Settings() const { return mSettings; }

    void SetTraceCount(std::size_t count);
    std::size_t GetTraceCount() const { return mTraces.size(); }
    Trace& GetTrace(std::size_t index) { return mTraces[index]; }
    const Trace& GetTrace(std::size_t index) const { return mTraces[index]; }
    // A trace shown again rises from silence.
    void SetDisplayed(std::size_t trace, bool displayed);

    // Rebuilds window, FFT, hop, axis and grid; a rate <= 0 changes nothing.
    void SetSampleRate(float rate);
    float GetSampleRate() const { return mRate; }
    // Display points; every trace restarts from silence.
    void ResizeDisplay(std::size_t points);
    std::size_t GetPointCount() const { return mPoints; }
    std::size_t GetWindowSize() const { return mWindow.size(); }
    std::size_t GetHop() const { return mHop; }
    float GetBinWidth() const { return mBinWidth; }
    float GetUpperFrequency() const { return mUpper; }
    const std::vector<float>& GetPointFrequencies() const { return mFrequencies; }
    const std::vector<float>& GetBandEdges() const { return mEdges; }

    // Drains each trace's stream (one per trace, in order; null for none) and analyses every frame the
    // samples complete, reading at most one ring capacity per trace; true when a frame completed.
    bool PullStreams(const std::vector<IAudioStream*>& streams);
    // The frame in the FFT input buffer, into the trace's smoothed magnitudes.
    void AnalyseFrame(std::size_t trace);

    float FrequencyToX(float frequency) const;
    const std::vector<GridLine>& GetThinLines() const { return mThinLines; }
    const std::vector<GridLine>& GetBoldLines() const { return mBoldLines; }

    // The dB range drawn: the auto range before it was fed is -220 to -180.
    void GetDisplayRange(float& top, float& bottom) const;
    void SetDbScale(float minDb, float maxDb);
    void RestartAutoScale();
    float GetMinDb() const { return mMinDb; }
    float GetMaxDb() const { return mMaxDb; }
    // The heights of the dB lines for a height (and the levels), from the top down.
    void ForEachDbLine(const std::function<void(int level)>& visit) const;

    // Builds the trace's geometry for a height and a line width; feeds the auto range.
    void BuildTraceGeometry(std::size_t trace, float height, float lineWidth);

private:
    void ReleaseFft();
    void BuildFrequencyAxis();
    void BuildGrid();

    SpectrumSettings mSettings;
    std::vector<Trace> mTraces;
    std::size_t mPoints = 0;
    float mRate = 0.0f;
    std::size_t mHop = 0;
    float mAlpha = 1.0f;
    float mBinWidth = 0.0f;
    float mUpper = 0.0f;
    float mLower = 1.0f;
    float mScale = 0.0f;
    float mMinDb = -160.0f;
    float mMaxDb = 0.0f;
    std::vector<float> mWindow;
    std::vector<float> mBins;
    std::vector<float> mFrequencies;
    std::vector<float> mEdges;
    std::vector<float> mTiltGains;
    std::vector<GridLine> mThinLines;
    std::vector<GridLine> mBoldLines;
    std::vector<juce::Point<float>> mPolyline;

    std::size_t mFftSize = 0;
    IppsFFTSpec_R_32f* mSpec = nullptr;
    Ipp8u* mSpecMemory = nullptr;
    Ipp8u* mWork = nullptr;
    Ipp32f* mInput = nullptr;
    Ipp32f* mOutput = nullptr;
};
} // namespace JuceVelmoraLib
