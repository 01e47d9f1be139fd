/*
 * Turns blocks of stream samples into smoothed dB values, one per display point, and into the
 * vertices and intensities the view draws. SetSampleRate prepares the FFT, window, hop and
 * buffers, and ResizeDisplay the per-point arrays; both lead to BuildFrequencyAxis, which also
 * rebuilds the grid. PullStreams then fills each trace's frame and passes full ones to
 * AnalyseFrame, and BuildTraceGeometry maps the results to the current dB range. The FFT buffers,
 * bins and polyline are shared scratch space, so traces are handled one after another. Until a
 * valid rate has been set there is no window and PullStreams does nothing.
 */
#include "jucevelmoralib/src/widgets/displays/SpectrumAnalysis.h"

#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"

#include "basictools/CLog.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace JuceVelmoraLib
{
namespace
{
// These two limits bound both the displayed range and the range that auto scaling may reach.
constexpr float kTopDbLimit = 36.0f;
constexpr float kBottomDbLimit = -280.0f;
// Caps the grid loops so that an extreme frequency range cannot produce an unbounded number of
// lines.
constexpr std::size_t kMaxGridLines = 4096;

std::string FrequencyLabel(float frequency)
{
    if (frequency < 1000.0f)
        return std::to_string(static_cast<int>(frequency)) + "Hz";
    return std::to_string(static_cast<int>(frequency / 1000.0f)) + "kHz";
}
} // namespace

// Approximates the logarithm with a cubic for the mantissa plus 0.30103 per power of two, for
// positive x. The cubic is 0 at m = 0 and about 0.30103 at m = 1, so neighbouring octaves join
// without a step; 1000 gives about 3.00004.
float FastLog10(float x)
{
    int exponent = 0;
    // x = 2^e x (1 + m), 0 <= m < 1.
    const float mantissa = std::frexp(x, &exponent) * 2.0f - 1.0f;
    exponent -= 1;
    return ((mantissa * 0.049381733f - 0.18264623f) * mantissa + 0.4342945f) * mantissa +
           static_cast<float>(exponent) * 0.30103f;
}

// Writes count values from one frequency to the other, evenly spaced for mode 0 and by a constant
// ratio otherwise. From 10 to 1000 with three values, the ratio is 10 and the result 10, 100,
// 1000. The ratio modes need positive ends.
void FillFrequencyAxis(float from, float to, int mode, float* out, std::size_t count)
{
    if (count == 0 || out == nullptr)
        return;
    out[0] = from;
    if (count < 2)
        return;
    const double steps = static_cast<double>(count - 1);
    if (mode == 0)
    {
        const double step = (static_cast<double>(to) - from) / steps;
        // The running value stays in double so that rounding does not build up over many points as
        // it would in float.
        double value = from;
        for (std::size_t i = 1; i < count; ++i)
            out[i] = static_cast<float>(value += step);
        return;
    }
    const double base = mode == 1 ? 2.0 : 10.0;
    const double logFrom = std::log(static_cast<double>(from)) / std::log(base);
    const double logTo = std::log(static_cast<double>(to)) / std::log(base);
    const double ratio = std::pow(base, (logTo - logFrom) / steps);
    double value = std::pow(base, logFrom);
    out[0] = static_cast<float>(value);
    for (std::size_t i = 1; i < count; ++i)
        out[i] = static_cast<float>(value *= ratio);
}

SpectrumAnalysis::SpectrumAnalysis(SpectrumSettings settings) : mSettings(settings)
{
    mMinDb = mSettings.mMinDb;
    mMaxDb = mSettings.mMaxDb;
    if (mSettings.mAutoScale)
        RestartAutoScale();
    SetTraceCount(1);
}

SpectrumAnalysis::~SpectrumAnalysis()
{
    ReleaseFft();
    ippsFree(mInput);
    ippsFree(mOutput);
}

// A zero mFftSize marks that no transform is ready: AnalyseFrame then returns at once and the next
// SetSampleRate builds a new one.
void SpectrumAnalysis::ReleaseFft()
{
    ippsFFTRelease_R_32f(mSpec);
    mSpec = nullptr;
    ippsFree(mSpecMemory);
    ippsFree(mWork);
    mSpecMemory = nullptr;
    mWork = nullptr;
    mFftSize = 0;
}

// Keeps at least one trace. The curves of existing traces are reset too, since ResizeDisplay
// clears every trace.
void SpectrumAnalysis::SetTraceCount(std::size_t count)
{
    mTraces.resize(std::max<std::size_t>(count, 1));
    ResizeDisplay(mPoints);
    if (mRate > 0.0f)
    {
        const float rate = mRate;
        mRate = 0.0f;
        // Applying the known rate again gives newly added traces their frame and tail buffers.
        SetSampleRate(rate);
    }
}

void SpectrumAnalysis::SetDisplayed(std::size_t trace, bool displayed)
{
    if (trace >= mTraces.size())
        return;
    Trace& t = mTraces[trace];
    // A hidden trace is not analysed, so its magnitudes date from when it was hidden; zeroing them
    // stops that old curve from blending into the new average.
    if (displayed && !t.mDisplayed)
        std::fill(t.mMagnitudes.begin(), t.mMagnitudes.end(), 0.0f);
    t.mDisplayed = displayed;
}

// Rebuilds everything that depends on the rate or on the window, hop and axis settings, so it is
// also the way to apply changed settings. Zero, negative and non-finite rates are ignored.
void SpectrumAnalysis::SetSampleRate(float rate)
{
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    mRate = rate;
    std::size_t size = std::max<std::size_t>(mSettings.mWindowSize, 2);
    if (mSettings.mWindowFollowsRate)
    {
        // Doubles the window for each octave above 44100 to keep the frequency resolution similar:
        // 96000 gives log2 of about 1.12, so k = 1 and 16384 becomes 32768.
        const long k = std::lround(std::log2(rate / 44100.0f));
        if (k >= 1 && k < 8)
            size <<= k;
    }

    // The transform and its buffers are kept when the size is unchanged, as with a mere resize of
    // the view.
    if (size != mFftSize)
    {
        ReleaseFft();
        const int order = static_cast<int>(std::log2(static_cast<double>(size)));
        int specSize = 0;
        int specBufferSize = 0;
        int bufferSize = 0;
        if (ippsFFTGetSize_R_32f(order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, &specSize, &specBufferSize,
                                 &bufferSize) == ippStsNoErr)
        {
            mSpecMemory = ippsMalloc_8u(specSize);
            Ipp8u* init = ippsMalloc_8u(specBufferSize);
            mWork = ippsMalloc_8u(bufferSize);
            if (ippsFFTInit_R_32f(&mSpec, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, mSpecMemory, init) ==
                ippStsNoErr)
                mFftSize = size;
            else
                mSpec = nullptr;
            ippsFree(init);
        }
        if (mFftSize == 0)
            CLOG("gui", LogLevel::Error, "Spectrum: no FFT of ", size, " points");
        ippsFree(mInput);
        ippsFree(mOutput);
        mInput = ippsMalloc_32f(static_cast<int>(size));
        // The CCS format holds size / 2 + 1 complex pairs, which is size + 2 floats, so the output
        // must be longer than the input.
        mOutput = ippsMalloc_32f(static_cast<int>(size + 4));
        if (mInput != nullptr)
            ippsZero_32f(mInput, static_cast<int>(size));
        if (mOutput != nullptr)
            ippsZero_32f(mOutput, static_cast<int>(size + 4));
    }

    mWindow.resize(size);
    double sum = 0.0;
    for (std::size_t i = 0; i < size; ++i)
    {
        // A Hann window, falling to zero at both ends to limit leakage between bins.
        mWindow[i] = static_cast<float>(
            0.5 - 0.5 * std::cos(static_cast<double>(i) * 2.0 * M_PI / static_cast<double>(size - 1)));
        sum += mWindow[i];
    }
    // A sine of amplitude 1 on a bin centre yields a magnitude of about sum / 2, so this factor
    // brings it to 1, or 0 dB. A window of two samples sums to zero, hence the guard.
    mScale = sum > 0.0 ? static_cast<float>(2.0 / sum) : 0.0f;

    std::size_t hop = size / 2;
    // The overlap factor is considered before the hop time, and half a window applies when both
    // are negative. A factor of 4 with 16384 samples gives a hop of 4096.
    if (mSettings.mOverlapFactor >= 0.0f)
        hop = mSettings.mOverlapFactor >= 1.0f
                  ? static_cast<std::size_t>(static_cast<double>(size) / mSettings.mOverlapFactor)
                  : size;
    else if (mSettings.mHopMs >= 0.0f)
        hop = std::min<std::size_t>(
            static_cast<std::size_t>(static_cast<double>(mSettings.mHopMs) * 0.001 * static_cast<double>(rate)), size);
    // A hop of at least 1 lets the frame loop in PullStreams end, and one of at most the window
    // size keeps the tail length from going below zero.
    mHop = std::clamp<std::size_t>(hop, 1, size);

    for (Trace& t : mTraces)
    {
        t.mFrame.resize(size, 0.0f);
        t.mFill = std::min(t.mFill, size);
        t.mTail.resize(size - mHop);
    }
    mBins.resize(size / 2);
    BuildFrequencyAxis();
}

// Resets the curves to silence at the new width, so a resized view shows nothing until another
// frame is analysed. Zero points are allowed.
void SpectrumAnalysis::ResizeDisplay(std::size_t points)
{
    mPoints = points;
    for (Trace& t : mTraces)
    {
        t.mDb.assign(points, kSilentDb);
        t.mMagnitudes.assign(points, 0.0f);
        t.mY.assign(points, 0.0f);
        t.mIntensity.assign(points, 0.0f);
        t.mLine.reserve(4 * points + 8);
        // Two floats per point plus the two closing corners, so rebuilding the polygon at each
        // paint needs no allocation.
        t.mPolygon.reserve(2 * points + 4);
        t.mHasSignal = false;
    }
    mPolyline.reserve(points);
    if (mRate > 0.0f && !mWindow.empty())
        BuildFrequencyAxis();
}

// Derives the smoothing factor, the visible frequency range, the point frequencies, the edges
// between points and the tilt gains. It needs the window and mHop, so SetSampleRate calls it last.
void SpectrumAnalysis::BuildFrequencyAxis()
{
    const std::size_t n = mPoints;
    const std::size_t size = mWindow.size();
    if (size < 2 || !(mRate > 0.0f))
        return;
    const double hopMs = static_cast<double>(mHop) * 1000.0 / mRate;
    // The share of each new frame that enters the average. With a hop of 8192 at 44100 (about 186
    // ms) and 70 ms of averaging it is about 0.997, so the old curve is nearly gone after one
    // frame; shorter hops fade more gradually.
    mAlpha = mSettings.mTimeAverageMs > 0.0f
                 ? static_cast<float>(1.0 - std::exp(-2.2 * hopMs / mSettings.mTimeAverageMs))
                 : 1.0f;
    const std::size_t bins = size / 2;
    mBinWidth = (mRate / 2.0f) / static_cast<float>(bins);
    const float top = mRate / 2.0f - std::ceil(mBinWidth);
    mLower = std::max(mSettings.mMinFrequency, 1.0f);
    mUpper = std::min(mSettings.mMaxFrequency, top);
    // A stream rate too low for the chosen minimum frequency would leave an empty or reversed
    // range, so a narrow one is forced to avoid dividing by zero later.
    if (!(mUpper > mLower))
        mUpper = mLower + std::max(mBinWidth, 1.0f);

    mFrequencies.resize(n);
    // Point p covers the frequencies from edge p to edge p + 1, so there is one edge more than
    // points.
    mEdges.resize(n + 1);
    mTiltGains.assign(n, 1.0f);
    if (n == 0)
    {
        BuildGrid();
        return;
    }
    const int mode = mSettings.mLogAxis ? 2 : 0;
    FillFrequencyAxis(mLower, mUpper, mode, mFrequencies.data(), n);

    // Half the distance between points on the linear axis. Three points from 100 to 300 lie at
    // 100, 200 and 300, with edges at 50, 150, 250 and 350.
    const float half = n > 1 ? (mUpper - mLower) / static_cast<float>(n - 1) / 2.0f : (mUpper - mLower) / 2.0f;
    float first = 0.0f;
    float last = 0.0f;
    float ratio = 1.0f;
    if (mSettings.mLogAxis)
    {
        ratio = std::pow(10.0f, 0.5f * FastLog10(mUpper / mLower) / static_cast<float>(n));
        first = mLower / ratio;
        last = mUpper * ratio;
    }
    else
    {
        first = mLower - half;
        last = mUpper + half;
    }
    // The outer edges can fall below zero or above the highest usable frequency. Such an edge is
    // pinned to the limit and the remaining ones are filled from half a step inside the range, so
    // begin and end mark the part still to fill.
    std::size_t begin = 0;
    std::size_t end = n + 1;
    if (first < 0.0f)
    {
        mEdges[0] = 0.0f;
        first = mLower + half;
        begin = 1;
    }
    if (last > top)
    {
        mEdges[n] = top;
        last = mSettings.mLogAxis ? mUpper / ratio : mUpper - half;
        end = n;
    }
    // With a single point both edges may be pinned, which leaves nothing to fill.
    if (end > begin)
        FillFrequencyAxis(first, last, mode, mEdges.data() + begin, end - begin);

    // The tilt is in dB per octave around the centre frequency: 3 with a centre of 1000 gives a
    // gain of about 1.41 at 2000 and 0.71 at 500.
    if (mSettings.mTilt != 0.0f)
        for (std::size_t p = 0; p < n; ++p)
            mTiltGains[p] = std::pow(10.0f,
                                     mSettings.mTilt * 0.05f * std::log2(mFrequencies[p] / mSettings.mTiltCentre));
    BuildGrid();
}

void SpectrumAnalysis::BuildGrid()
{
    mThinLines.clear();
    mBoldLines.clear();
    const float n = static_cast<float>(mPoints);
    if (!mSettings.mLogAxis)
    {
        // Every fifth 1000 Hz step is bold. For a range of 1 to 22047 Hz there are 22 steps, 4 of
        // them bold (5, 10, 15 and 20 kHz) and 18 thin.
        const long count = static_cast<long>(std::floor(mUpper / 1000.0f) - std::floor(mLower / 1000.0f));
        const long bold = static_cast<long>(std::floor(static_cast<float>(count) * 0.2f));
        const long thin = std::clamp<long>(count - bold, 0, static_cast<long>(kMaxGridLines));
        const auto x = [&](float f) { return (f - mLower) * n / (mUpper - mLower); };
        float f = 1000.0f;
        for (long i = 0; i < thin; ++i)
        {
            mThinLines.push_back({x(f), 0.0f, {}});
            float next = f + 1000.0f;
            // Skips the multiples of 5000 that the bold loop draws: after 4000 the next thin line
            // is at 6000.
            if (std::fmod(next / 1000.0f, 5.0f) < 0.5f)
                next = f + 2000.0f;
            f = next;
        }
        for (long i = 0; i < std::clamp<long>(bold, 0, static_cast<long>(kMaxGridLines)); ++i)
        {
            const float frequency = 5000.0f * static_cast<float>(i + 1);
            mBoldLines.push_back({x(frequency), 0.0f, std::to_string(static_cast<int>(frequency / 1000.0f)) + "kHz"});
        }
        return;
    }
    const long count = static_cast<long>(std::floor((mUpper - 10000.0f) * 0.0001f) -
                                         std::ceil((mLower - 10.0f) * 0.1f) + 27.0f);
    const float span = FastLog10(mUpper / mLower);
    const auto x = [&](float f) { return (FastLog10(f) + FastLog10(1.0f / mLower)) * (n - 1.0f) / span; };
    // The first multiple of ten strictly above the lower limit: 1 gives 10 and 20 gives 30.
    double f = std::ceil(mLower * 0.1 + 0.000001) * 10.0;
    double top = 100.0;
    double step = 10.0;
    for (long i = 0; i < std::clamp<long>(count, 0, static_cast<long>(kMaxGridLines)); ++i)
    {
        // At the end of a decade the line on the power of ten is left to the bold list: after 90
        // comes 200, and the step grows from 10 to 100.
        if (f >= top)
        {
            f = 2.0 * top;
            top *= 10.0;
            step *= 10.0;
        }
        const long multiple = std::lround(f / step);
        // The lines at 8 and 9 times the step sit just before a bold line on a logarithmic axis,
        // so they are marked to keep clear of its label.
        mThinLines.push_back({x(static_cast<float>(f)), multiple == 8 || multiple == 9 ? 1.0f : 0.0f, {}});
        f += step;
    }
    for (const float frequency : {100.0f, 1000.0f, 10000.0f})
        mBoldLines.push_back({x(frequency), 0.0f, FrequencyLabel(frequency)});
}

float SpectrumAnalysis::FrequencyToX(float frequency) const
{
    const float last = mPoints > 0 ? static_cast<float>(mPoints - 1) : 0.0f;
    if (mSettings.mLogAxis)
        return FastLog10(frequency / mLower) / FastLog10(mUpper / mLower) * last;
    return (frequency - mLower) / (mUpper - mLower) * last;
}

// Reads what the streams have ready and analyses each frame that fills up, returning whether at
// least one did. Null streams are skipped, and hidden traces are still read so that they do not
// fall behind.
bool SpectrumAnalysis::PullStreams(const std::vector<IAudioStream*>& streams)
{
    const std::size_t size = mWindow.size();
    if (size < 2)
        return false;
    bool completed = false;
    for (std::size_t index = 0; index < mTraces.size() && index < streams.size(); ++index)
    {
        IAudioStream* stream = streams[index];
        if (stream == nullptr)
            continue;
        Trace& t = mTraces[index];
        // One ring's worth at most: a writer faster than the tick cannot keep it here.
        std::size_t budget = stream->GetCapacity();
        while (budget > 0)
        {
            const std::size_t wanted = std::min(budget, size - t.mFill);
            const std::size_t got = stream->Read(t.mFrame.data() + t.mFill, wanted);
            if (got == 0)
                break;
            budget -= std::min(budget, got);
            t.mFill += got;
            // Each pass removes one hop from the fill count, and the frame keeps the overlapping
            // samples for the next one.
            while (t.mFill >= size)
            {
                // The overlap is saved before windowing, because the window is applied in place
                // and would spoil the samples the next frame reuses.
                std::copy(t.mFrame.begin() + static_cast<std::ptrdiff_t>(mHop), t.mFrame.end(), t.mTail.begin());
                float sum = 0.0f;
                for (std::size_t i = 0; i < size; ++i)
                {
                    t.mFrame[i] *= mWindow[i];
                    sum += t.mFrame[i];
                }
                // A windowed sum of exactly zero is taken as silence and skips the transform.
                if (t.mDisplayed && sum != 0.0f)
                {
                    if (mInput != nullptr)
                        ippsCopy_32f(t.mFrame.data(), mInput, static_cast<int>(size));
                    AnalyseFrame(index);
                    t.mHasSignal = true;
                }
                else if (t.mDisplayed)
                {
                    bool any = false;
                    for (std::size_t p = 0; p < t.mMagnitudes.size(); ++p)
                    {
                        float& m = t.mMagnitudes[p];
                        // The same smoothing as in AnalyseFrame with a target of zero, so the
                        // curve falls at its usual speed when the sound stops.
                        m *= 1.0f - mAlpha;
                        if (!std::isfinite(m))
                            m = 0.0f;
                        t.mDb[p] = m > 0.0f ? 20.0f * std::log10(m) : kSilentDb;
                        any = any || t.mDb[p] > kSilentDb;
                    }
                    // Once no point is above kSilentDb the trace counts as without signal and
                    // DrawBody leaves it out.
                    t.mHasSignal = any;
                }
                std::copy(t.mTail.begin(), t.mTail.end(), t.mFrame.begin());
                t.mFill -= mHop;
                completed = true;
            }
        }
    }
    return completed;
}

// Transforms the shared input buffer and updates the trace's magnitudes and dB values. PullStreams
// must copy the windowed frame into mInput first.
void SpectrumAnalysis::AnalyseFrame(std::size_t trace)
{
    if (trace >= mTraces.size() || mSpec == nullptr || mInput == nullptr || mOutput == nullptr ||
        mFftSize != mWindow.size())
        return;
    ippsFFTFwd_RToCCS_32f(mInput, mOutput, mSpec, mWork);
    const std::size_t bins = mBins.size();
    // The output is interleaved as real and imaginary parts, so bin k occupies entries 2k and 2k +
    // 1.
    for (std::size_t k = 0; k < bins; ++k)
        mBins[k] = std::sqrt(mOutput[2 * k] * mOutput[2 * k] + mOutput[2 * k + 1] * mOutput[2 * k + 1]);
    if (bins == 0)
        return;
    const std::size_t lastBin = bins - 1;
    const auto interpolate = [&](float position, std::size_t& floorIndex) {
        const float clamped = std::clamp(position, 0.0f, static_cast<float>(lastBin));
        floorIndex = std::min(static_cast<std::size_t>(clamped), lastBin);
        const std::size_t next = std::min(floorIndex + 1, lastBin);
        const float fraction = std::clamp(clamped - static_cast<float>(floorIndex), 0.0f, 1.0f);
        return mBins[floorIndex] + (mBins[next] - mBins[floorIndex]) * fraction;
    };
    Trace& t = mTraces[trace];
    const bool tilt = mSettings.mTilt != 0.0f;
    for (std::size_t p = 0; p < mPoints && p + 1 < mEdges.size(); ++p)
    {
        std::size_t a = 0;
        std::size_t z = 0;
        // Takes the largest value in the point's band: the interpolated values at both edges and
        // each whole bin between them. Edges at bins 2.5 and 5.25 add bins 3, 4 and 5, so a narrow
        // peak is kept even where many bins share a point.
        float m = std::max(interpolate(mEdges[p] / mBinWidth, a), interpolate(mEdges[p + 1] / mBinWidth, z));
        for (std::size_t k = a + 1; k <= z; ++k)
            m = std::max(m, mBins[k]);
        if (tilt)
            m *= mTiltGains[p];
        float& magnitude = t.mMagnitudes[p];
        magnitude += (mScale * m - magnitude) * mAlpha;
        // The average feeds on its previous value, so a single NaN or infinity would otherwise
        // stay in it for good.
        if (!std::isfinite(magnitude))
            magnitude = 0.0f;
        t.mDb[p] = magnitude > 0.0f ? 20.0f * std::log10(magnitude) : kSilentDb;
    }
}

void SpectrumAnalysis::GetDisplayRange(float& top, float& bottom) const
{
    if (mSettings.mAutoScale && (mMaxDb == -FLT_MAX || mMinDb == FLT_MAX))
    {
        top = -180.0f;
        bottom = -220.0f;
        return;
    }
    top = std::min(mMaxDb, kTopDbLimit);
    bottom = std::max(mMinDb, kBottomDbLimit);
}

// The order is not checked; a maximum that is not above the minimum makes the drawing code skip
// the traces and dB lines.
void SpectrumAnalysis::SetDbScale(float minDb, float maxDb)
{
    mMinDb = minDb;
    mMaxDb = maxDb;
}

void SpectrumAnalysis::RestartAutoScale()
{
    // Reversed extremes, so the first measured value replaces both limits; GetDisplayRange also
    // recognises them as not yet measured.
    mMinDb = FLT_MAX;
    mMaxDb = -FLT_MAX;
}

void SpectrumAnalysis::ForEachDbLine(const std::function<void(int level)>& visit) const
{
    float top = 0.0f;
    float bottom = 0.0f;
    GetDisplayRange(top, bottom);
    if (!(top - bottom > 0.0f))
        return;
    const int interval = std::max(mSettings.mDbLinesInterval, 1);
    const int high = static_cast<int>(top);
    const int low = static_cast<int>(bottom);
    // Levels are multiples of the interval, from the top down and excluding the bottom. The
    // remainder keeps the sign of a negative top, so -5 with interval 12 starts at 0, above the
    // range; both drawing callbacks drop such a level.
    for (int level = high - (high % interval); level > low; level -= interval)
        visit(level);
}

// Rebuilds the line, polygon and intensities that the display mode needs, with y growing upwards.
// DrawBody then flips the vertices in place if required.
void SpectrumAnalysis::BuildTraceGeometry(std::size_t trace, float height, float lineWidth)
{
    if (trace >= mTraces.size())
        return;
    Trace& t = mTraces[trace];
    const std::size_t n = std::min(mPoints, t.mDb.size());
    // Auto scaling only widens the range, trace after trace, until RestartAutoScale is called.
    if (mSettings.mAutoScale)
        for (std::size_t p = 0; p < n; ++p)
        {
            mMinDb = std::max(std::min(mMinDb, t.mDb[p]), kBottomDbLimit);
            mMaxDb = std::min(std::max(mMaxDb, t.mDb[p]), kTopDbLimit);
        }
    t.mLine.clear();
    t.mPolygon.clear();
    const float range = mMaxDb - mMinDb;
    if (!(range > 0.0f) || n == 0)
        return;
    const int mode = mSettings.mDisplayMode;
    if (mode != SpectrumSettings::kGradient)
    {
        mPolyline.clear();
        for (std::size_t p = 0; p < n; ++p)
        {
            const float d = t.mDb[p];
            const float v = mSettings.mClipInBounds ? std::clamp(d, mMinDb, mMaxDb) : d;
            t.mY[p] = (v - mMinDb) / range * height;
            mPolyline.emplace_back(static_cast<float>(p), t.mY[p]);
        }
        if (mode == SpectrumSettings::kCurve || mode == SpectrumSettings::kPlainCurveOutlined)
            OpenGLHelpers::BuildThickLineVertices(mPolyline, t.mLine, lineWidth);
        if (mode != SpectrumSettings::kCurve)
        {
            for (const auto& point : mPolyline)
                t.mPolygon.insert(t.mPolygon.end(), {point.x, point.y});
            // Closes the area along the bottom edge, from right to left.
            t.mPolygon.insert(t.mPolygon.end(), {static_cast<float>(n), 0.0f, 0.0f, 0.0f});
        }
    }
    if (mode == SpectrumSettings::kGradient || mode == SpectrumSettings::kCurveGradient)
    {
        const float k = mSettings.mAlphaMappingOrder;
        const float denominator = std::exp(k) - 1.0f;
        for (std::size_t p = 0; p < n; ++p)
        {
            float value = (std::clamp(t.mDb[p], mMinDb, mMaxDb) - mMinDb) / range;
            // Bends the scale so that weak points fade faster while 0 and 1 stay fixed: with order
            // 4, 0.5 becomes about 0.12. An order so small that exp(k) rounds to 1 keeps the
            // linear value.
            if (mSettings.mExpAlphaMapping && denominator != 0.0f)
                value = (std::exp(k * value) - 1.0f) / denominator;
            t.mIntensity[p] = value;
        }
    }
}
} // namespace JuceVelmoraLib
