/*
 * Drives a spectrum analysis with made-up sine samples, or with decibel values written straight
 * into a trace, and checks the window and hop sizes, trace levels, grid lines and drawing geometry
 * that come out. Samples take one path: they are pushed into a fake stream, PullStreams turns them
 * into a trace's magnitudes and decibels, and BuildTraceGeometry turns the decibels into points
 * for the current decibel range. The tests set the display width, and where frequencies matter the
 * sample rate, before they read or pull anything. Every test builds its own analysis, so no state
 * passes between them.
 */
#include "jucevelmoralib/src/widgets/displays/SpectrumAnalysis.h"
#include "jucevelmoralib/tests/FakeAudioStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using JuceVelmoraLib::IAudioStream;
using JuceVelmoraLib::SpectrumAnalysis;
using JuceVelmoraLib::SpectrumSettings;
using displaystest::FakeAudioStream;

namespace
{
// The sample index is offset by start, so a block made with start set to the count already
// produced continues the wave without a phase jump. The sine is computed in double and narrowed at
// the end, which keeps the phase exact for long runs.
std::vector<float> Sine(std::size_t count, double frequency, double rate, std::size_t start = 0)
{
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(start + i) / rate));
    return samples;
}

// The trace must hold at least one point, because the maximum of an empty range is its end
// iterator and must not be read.
float Loudest(const SpectrumAnalysis::Trace& trace)
{
    return *std::max_element(trace.mDb.begin(), trace.mDb.end());
}
} // namespace

// The bin width is the rate over the window, 44100 / 16384 = 2.69 Hz, and the default hop is half
// a window. Edges number one more than points, since band p lies between edges p and p + 1.
TEST(SpectrumAnalysisTest, DefaultsAtFortyFourKilohertz)
{
    SpectrumAnalysis analysis;
    analysis.ResizeDisplay(800);
    analysis.SetSampleRate(44100.0f);
    EXPECT_EQ(analysis.GetWindowSize(), 16384u);
    EXPECT_EQ(analysis.GetHop(), 8192u);
    EXPECT_NEAR(analysis.GetBinWidth(), 2.69f, 0.01f);
    EXPECT_FLOAT_EQ(analysis.GetUpperFrequency(), 22047.0f);
    EXPECT_FLOAT_EQ(analysis.GetPointFrequencies().front(), 1.0f);
    EXPECT_NEAR(analysis.GetPointFrequencies().back(), 22047.0f, 0.5f);
    EXPECT_EQ(analysis.GetBandEdges().size(), 801u);
}

// A hop comes from the overlap factor (16384 / 4 = 4096), from milliseconds (10 ms at 48 kHz =
// 480), or from half the window when both are negative. The result stays between one sample and
// one window: 1000 ms would be 48000 samples and is cut to 16384, while 0.001 ms is a fraction of
// a sample and is raised to 1.
TEST(SpectrumAnalysisTest, HopFromItsSettings)
{
    struct Case
    {
        float overlap;
        float hopMs;
        // When set, the window grows with the rate: 16384 at 48 kHz, 32768 at 96 kHz and 65536 at
        // 192 kHz, and the default hop grows with it.
        bool follows;
        float rate;
        std::size_t window;
        std::size_t hop;
    } cases[] = {
        {4.0f, -1.0f, false, 44100.0f, 16384, 4096},     {-1.0f, 10.0f, false, 48000.0f, 16384, 480},
        {-1.0f, 1000.0f, false, 48000.0f, 16384, 16384}, {-1.0f, 0.001f, false, 44100.0f, 16384, 1},
        {1e9f, -1.0f, false, 44100.0f, 16384, 1},        {-1.0f, -1.0f, true, 96000.0f, 32768, 16384},
        {-1.0f, -1.0f, true, 48000.0f, 16384, 8192},     {-1.0f, -1.0f, true, 192000.0f, 65536, 32768},
    };
    for (const Case& c : cases)
    {
        SpectrumSettings settings;
        settings.mOverlapFactor = c.overlap;
        settings.mHopMs = c.hopMs;
        settings.mWindowFollowsRate = c.follows;
        SpectrumAnalysis analysis(settings);
        analysis.ResizeDisplay(100);
        analysis.SetSampleRate(c.rate);
        EXPECT_EQ(analysis.GetWindowSize(), c.window) << c.rate;
        EXPECT_EQ(analysis.GetHop(), c.hop) << c.overlap << " " << c.hopMs;
    }
}

TEST(SpectrumAnalysisTest, AFullScaleSineOnABinReadsZeroDecibels)
{
    SpectrumAnalysis analysis;
    analysis.ResizeDisplay(800);
    analysis.SetSampleRate(44100.0f);
    FakeAudioStream stream;
    // Bin 100 of a 16384-point window, about 269.17 Hz. A whole number of cycles fits the window,
    // so the peak is not split between two bins and can read 0 dB.
    const double frequency = 100.0 * 44100.0 / 16384.0;
    // One full window plus 19 hops, enough samples for 20 overlapping windows.
    stream.Push(Sine(16384 + 19 * 8192, frequency, 44100.0));
    std::vector<IAudioStream*> streams {&stream};
    // One pull may leave frames behind, so it is repeated until the stream is empty.
    while (stream.GetAvailable() > 0)
        analysis.PullStreams(streams);
    const auto& trace = analysis.GetTrace(0);
    EXPECT_TRUE(trace.mHasSignal);
    EXPECT_NEAR(Loudest(trace), 0.0f, 0.05f);
    // The loudest point is the one whose band holds the sine.
    const auto loudest = std::max_element(trace.mDb.begin(), trace.mDb.end()) - trace.mDb.begin();
    const auto& edges = analysis.GetBandEdges();
    // Point p covers edges p to p + 1, so the sine must lie between this edge and the next, with 1
    // Hz allowed on both sides.
    EXPECT_LE(edges[static_cast<std::size_t>(loudest)], frequency + 1.0);
    EXPECT_GE(edges[static_cast<std::size_t>(loudest) + 1], frequency - 1.0);
}

// A NaN sample poisons its frames only: the points restart from 0, and silence then leaves them at -300 dB.
TEST(SpectrumAnalysisTest, ANanSampleThenSilenceReturnsToTheFloor)
{
    SpectrumSettings settings;
    settings.mWindowSize = 1024;
    SpectrumAnalysis analysis(settings);
    analysis.ResizeDisplay(200);
    analysis.SetSampleRate(44100.0f);
    FakeAudioStream stream;
    std::vector<float> samples = Sine(4096, 1000.0, 44100.0);
    // The bad value is the last sine sample, so it sits right against the silence and windows that
    // reach across the join contain it.
    samples.back() = std::numeric_limits<float>::quiet_NaN();
    stream.Push(samples);
    // Eight windows of zeros, long enough for the bad sample to leave the analysis window.
    stream.Push(std::vector<float>(8192, 0.0f));
    std::vector<IAudioStream*> streams {&stream};
    while (stream.GetAvailable() > 0)
        analysis.PullStreams(streams);
    const auto& trace = analysis.GetTrace(0);
    for (std::size_t p = 0; p < trace.mDb.size(); ++p)
    {
        // Stops at the first bad point, so a lasting NaN gives one failure and not one for each of
        // the 200 points.
        ASSERT_TRUE(std::isfinite(trace.mMagnitudes[p])) << p;
        EXPECT_LE(trace.mDb[p], SpectrumAnalysis::kSilentDb) << p;
    }
    EXPECT_FALSE(trace.mHasSignal);
}

// Hops of one sample analyse every sample, but one tick reads at most one ring's worth and returns.
TEST(SpectrumAnalysisTest, ATinyHopStillEndsItsTick)
{
    SpectrumSettings settings;
    settings.mWindowSize = 1024;
    settings.mHopMs = 0.001f;
    SpectrumAnalysis analysis(settings);
    analysis.ResizeDisplay(100);
    analysis.SetSampleRate(44100.0f);
    ASSERT_EQ(analysis.GetHop(), 1u);
    FakeAudioStream stream(44100.0f, 3000);
    stream.Push(Sine(8000, 440.0, 44100.0));
    std::vector<IAudioStream*> streams {&stream};
    EXPECT_TRUE(analysis.PullStreams(streams));
    // 8000 frames were pushed and one tick takes the 3000 the stream was built with, which leaves
    // 5000 for later ticks.
    EXPECT_EQ(stream.GetAvailable(), 5000u);
    EXPECT_TRUE(analysis.GetTrace(0).mHasSignal);
}

// A hidden trace's stream is still emptied, so it does not fall behind the visible one, but its
// frames never reach the trace.
TEST(SpectrumAnalysisTest, HiddenTracesDropTheirFramesAndComeBackFromSilence)
{
    SpectrumSettings settings;
    settings.mWindowSize = 1024;
    SpectrumAnalysis analysis(settings);
    analysis.SetTraceCount(2);
    analysis.ResizeDisplay(100);
    analysis.SetSampleRate(44100.0f);
    FakeAudioStream first;
    FakeAudioStream second;
    first.Push(Sine(4096, 1000.0, 44100.0));
    second.Push(Sine(4096, 1000.0, 44100.0));
    analysis.SetDisplayed(1, false);
    std::vector<IAudioStream*> streams {&first, &second};
    analysis.PullStreams(streams);
    EXPECT_EQ(second.GetAvailable(), 0u);
    EXPECT_TRUE(analysis.GetTrace(0).mHasSignal);
    EXPECT_FALSE(analysis.GetTrace(1).mHasSignal);
    analysis.SetDisplayed(1, true);
    // Checked before another pull: showing the trace again must not bring up a level from the
    // frames dropped while it was hidden.
    EXPECT_EQ(*std::max_element(analysis.GetTrace(1).mMagnitudes.begin(), analysis.GetTrace(1).mMagnitudes.end()),
              0.0f);
}

// Lines fall on every full kilohertz, bold and labelled at multiples of 5 kHz and thin elsewhere:
// 20 lines, of which 4 are bold and 16 thin.
TEST(SpectrumAnalysisTest, LinearGridFromTwentyHertzToTwentyKilohertz)
{
    SpectrumSettings settings;
    settings.mLogAxis = false;
    settings.mMinFrequency = 20.0f;
    settings.mMaxFrequency = 20000.0f;
    SpectrumAnalysis analysis(settings);
    analysis.ResizeDisplay(1000);
    analysis.SetSampleRate(48000.0f);
    const auto& bold = analysis.GetBoldLines();
    ASSERT_EQ(bold.size(), 4u);
    const char* labels[] = {"5kHz", "10kHz", "15kHz", "20kHz"};
    for (std::size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(bold[i].mLabel, labels[i]);
        // Linear axis: x = (f - 20) * width / 19980, so 5 kHz lands at 4980 * 1000 / 19980 =
        // 249.25.
        EXPECT_NEAR(bold[i].mX, (5000.0f * float(i + 1) - 20.0f) * 1000.0f / 19980.0f, 0.01f);
    }
    const auto& thin = analysis.GetThinLines();
    ASSERT_EQ(thin.size(), 16u);
    std::vector<int> kilohertz;
    // Inverts the x mapping to get the frequency back. Rounding to whole hertz comes before the
    // integer division, or 999.99 Hz would count as 0 kHz.
    for (const auto& line : thin)
        kilohertz.push_back(static_cast<int>(std::lround(line.mX * 19980.0f / 1000.0f + 20.0f)) / 1000);
    EXPECT_EQ(kilohertz, (std::vector<int> {1, 2, 3, 4, 6, 7, 8, 9, 11, 12, 13, 14, 16, 17, 18, 19}));
}

TEST(SpectrumAnalysisTest, LogarithmicGridFromTwentyHertzToTwentyKilohertz)
{
    SpectrumSettings settings;
    settings.mMinFrequency = 20.0f;
    settings.mMaxFrequency = 20000.0f;
    SpectrumAnalysis analysis(settings);
    analysis.ResizeDisplay(1000);
    analysis.SetSampleRate(48000.0f);
    const auto& thin = analysis.GetThinLines();
    ASSERT_EQ(thin.size(), 27u);
    EXPECT_NEAR(thin[0].mX, analysis.FrequencyToX(30.0f), 0.5f);
    // The grid and the axis each use the fast logarithm their own way: within a pixel.
    EXPECT_NEAR(thin[7].mX, analysis.FrequencyToX(200.0f), 1.0f);
    // The lines just under a labelled decade leave room for its label.
    EXPECT_EQ(thin[5].mClearance, 1.0f);
    EXPECT_EQ(thin[0].mClearance, 0.0f);
    const auto& bold = analysis.GetBoldLines();
    ASSERT_EQ(bold.size(), 3u);
    EXPECT_EQ(bold[0].mLabel, "100Hz");
    EXPECT_EQ(bold[1].mLabel, "1kHz");
    EXPECT_EQ(bold[2].mLabel, "10kHz");
    EXPECT_NEAR(bold[1].mX, analysis.FrequencyToX(1000.0f), 0.5f);
}

// With equal limits the decibel span is zero and cannot be divided by, so neither a trace line nor
// a decibel line may come out. A valid range set afterwards must work on the same trace without
// pulling new samples.
TEST(SpectrumAnalysisTest, AnEmptyDecibelRangeBuildsNoGeometry)
{
    SpectrumSettings settings;
    settings.mWindowSize = 1024;
    SpectrumAnalysis analysis(settings);
    analysis.ResizeDisplay(100);
    analysis.SetSampleRate(44100.0f);
    FakeAudioStream stream;
    stream.Push(Sine(4096, 1000.0, 44100.0));
    std::vector<IAudioStream*> streams {&stream};
    analysis.PullStreams(streams);
    analysis.SetDbScale(-6.0f, -6.0f);
    analysis.BuildTraceGeometry(0, 100.0f, 4.0f);
    EXPECT_TRUE(analysis.GetTrace(0).mLine.empty());
    int lines = 0;
    analysis.ForEachDbLine([&](int) { ++lines; });
    EXPECT_EQ(lines, 0);
    analysis.SetDbScale(-90.0f, 6.0f);
    analysis.BuildTraceGeometry(0, 100.0f, 4.0f);
    ASSERT_FALSE(analysis.GetTrace(0).mLine.empty());
    for (const float v : analysis.GetTrace(0).mLine)
        ASSERT_TRUE(std::isfinite(v));
}

// The automatic range moves when geometry is built: it reads -180 to -220 dB at first, and one
// build over a trace that received no samples takes the bottom to -280.
TEST(SpectrumAnalysisTest, TheAutoRangeStartsUnfedAndStaysInItsLimits)
{
    SpectrumSettings settings;
    settings.mAutoScale = true;
    settings.mWindowSize = 1024;
    SpectrumAnalysis analysis(settings);
    analysis.ResizeDisplay(100);
    analysis.SetSampleRate(44100.0f);
    float top = 0.0f;
    float bottom = 0.0f;
    // The top comes first here, whereas SetDbScale takes the bottom first.
    analysis.GetDisplayRange(top, bottom);
    EXPECT_EQ(top, -180.0f);
    EXPECT_EQ(bottom, -220.0f);
    analysis.BuildTraceGeometry(0, 100.0f, 4.0f);
    analysis.GetDisplayRange(top, bottom);
    EXPECT_EQ(bottom, -280.0f);
    EXPECT_LE(top, 36.0f);
}

// Over a range of -100 to 0 dB and a height of 100, y equals dB + 100, so -200, -50, 0 and 20 dB
// give -100, 50, 100 and 120. Clipping limits these to 0 and 100. Intensity is held to 0 to 1 even
// with clipping off, as the gradient case shows.
TEST(SpectrumAnalysisTest, TraceGeometryByDisplayMode)
{
    struct Case
    {
        int mode;
        bool clip;
        bool expMapping;
        std::vector<float> y;         // empty: no points in the polygon
        std::vector<float> intensity; // empty: left at 0
        bool line;
    };
    // The mapped intensity of the half-way point: (exp(4 * 0.5) - 1) / (exp(4) - 1), about 0.119
    // in place of 0.5. The ends 0 and 1 map to themselves.
    const float e = (std::exp(2.0f) - 1.0f) / (std::exp(4.0f) - 1.0f);
    const Case cases[] = {
        {SpectrumSettings::kCurve, true, false, {}, {}, true},
        {SpectrumSettings::kPlainCurve, true, false, {0.0f, 50.0f, 100.0f, 100.0f}, {}, false},
        {SpectrumSettings::kPlainCurve, false, false, {-100.0f, 50.0f, 100.0f, 120.0f}, {}, false},
        {SpectrumSettings::kPlainCurveOutlined, true, false, {0.0f, 50.0f, 100.0f, 100.0f}, {}, true},
        {SpectrumSettings::kGradient, false, false, {}, {0.0f, 0.5f, 1.0f, 1.0f}, false},
        {SpectrumSettings::kCurveGradient, true, true, {0.0f, 50.0f, 100.0f, 100.0f}, {0.0f, e, 1.0f, 1.0f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + (c.clip ? " clipped" : "") + (c.expMapping ? " mapped" : ""));
        SpectrumSettings settings;
        settings.mDisplayMode = c.mode;
        settings.mClipInBounds = c.clip;
        settings.mExpAlphaMapping = c.expMapping;
        SpectrumAnalysis analysis(settings);
        analysis.ResizeDisplay(4);
        analysis.SetDbScale(-100.0f, 0.0f);
        // Written directly, with no stream or sample rate, so the expected geometry depends on
        // these four values alone. Their count must match the display width of 4.
        analysis.GetTrace(0).mDb = {-200.0f, -50.0f, 0.0f, 20.0f};
        analysis.BuildTraceGeometry(0, 100.0f, 2.0f);
        const SpectrumAnalysis::Trace& trace = analysis.GetTrace(0);
        EXPECT_EQ(trace.mLine.empty(), !c.line);
        // The fill polygon is the points, then (N, 0) and (0, 0).
        std::vector<float> polygon;
        for (std::size_t p = 0; p < c.y.size(); ++p)
            polygon.insert(polygon.end(), {static_cast<float>(p), c.y[p]});
        if (!c.y.empty())
            polygon.insert(polygon.end(), {4.0f, 0.0f, 0.0f, 0.0f});
        // Must stop on a mismatch, because the loop below indexes both lists by the expected size.
        ASSERT_EQ(trace.mPolygon.size(), polygon.size());
        for (std::size_t i = 0; i < polygon.size(); ++i)
            EXPECT_FLOAT_EQ(trace.mPolygon[i], polygon[i]) << i;
        const std::vector<float> intensity = c.intensity.empty() ? std::vector<float>(4, 0.0f) : c.intensity;
        for (std::size_t p = 0; p < 4; ++p)
            EXPECT_NEAR(trace.mIntensity[p], intensity[p], 1e-6f) << p;
    }
}
