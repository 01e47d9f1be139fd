/*
 * Shows a live audio stream as a waveform held steady by a trigger, one period wide. One parameter
 * carries the key of the stream and starts the display timer; the other carries frequencies from
 * which the period is chosen. Each tick trims what the last tick displayed, appends the audio that
 * elapsed time calls for, finds a level crossing and resamples one period from there into one
 * point per pixel column. Painting only reads those points, so the history, trigger position and
 * search start are shared between ticks, not with the paint code.
 */
#include "jucevelmoralib/src/widgets/displays/Oscilloscope.h"

#include "jucevelmoralib/src/DeclarativeUI/ParametersAttributes.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Utils/NumberText.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace JuceVelmoraLib
{
using Node = rapidxml::xml_node<char>;

namespace
{
constexpr int kDisplayPeriodMs = 20;
constexpr int kInitPeriodMs = 100;
// Caps the window in seconds, so a tone below 12.5 Hz is shown as part of a cycle.
constexpr float kLongestPeriod = 0.08f;

std::int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string Fixed(float value)
{
    // The longest finite float takes 47 characters here (sign, 39 digits, point, 6 decimals), so
    // 64 is enough; a failed conversion gives an empty string.
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, static_cast<double>(value), std::chars_format::fixed,
                                      6);
    return std::string(text, result.ec == std::errc() ? result.ptr : text);
}

// Distance from a to the nearest multiple of x, on either side: for a = 11 and x = 4 the remainder
// 3 is past half of x, so the result is 1 (to 12).
float Misfit(float a, float x)
{
    const float r = std::fmod(a, x);
    return r >= x * 0.5f ? x - r : r;
}

// Drops each later period that fits a whole number of times into an earlier one, since a window of
// the longer period already repeats it: with 50 and 100 Hz, 0.02 s stays and 0.01 s goes. The last
// remaining period is never removed.
void RemoveDivisors(std::vector<float>& periods)
{
    for (std::size_t i = 0; i < periods.size() && periods.size() > 1; ++i)
        for (std::size_t j = i + 1; j < periods.size() && periods.size() > 1;)
        {
            if (std::fmod(periods[i], periods[j]) == 0.0f)
                periods.erase(periods.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
}
} // namespace

Oscilloscope* Oscilloscope::Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context)
{
    const DeclarativeUI::ParametersAttributes parameters(node, name, context);
    auto scope = std::make_unique<Oscilloscope>(name, parameters.mGenerator, parameters.mParamIds);
    // Read as the C library reads a number: no expression, no bounds.
    if (const auto* zoom = node->first_attribute("zoom"))
        scope->SetZoom(ReadLeadingFloat(zoom->value()));
    return scope.release();
}

Oscilloscope::Oscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<std::int32_t>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this), mIds(paramIds), mClock(SteadyNanoseconds)
{
    if (mIds.size() < 2 || mIds[0] == -1 || mIds[1] == -1)
        THROW_CEXCEPTION("[Oscilloscope] " + name + ": a stream and a frequencies parameter are required.");
    TextElement().SetTextColour(juce::Colour(0xFFAAAAAAu));
    IParameterController& frequencies = GetParamController(mIds[1]);
    if (!frequencies.HasDataDefault())
        THROW_CEXCEPTION("[Oscilloscope] Paremeter used for frequencies data is not a data.");
    std::size_t length = 0;
    // The default data block fixes how many frequencies are held; later updates are cut to this
    // size.
    frequencies.GetData(length);
    mFrequencies.assign(length / sizeof(float), 0.0f);
}

Oscilloscope::~Oscilloscope()
{
    // Both timers stop before the parameters are disconnected, so no tick runs on a partly
    // dismantled object.
    stopTimer();
    mInitTimer.stopTimer();
    DisconnectAll();
}

void Oscilloscope::SetClock(Clock clock)
{
    mClock = clock ? std::move(clock) : Clock(SteadyNanoseconds);
    // Times from two clocks can't be compared, so the reference is retaken from the new one;
    // otherwise the next read would compute a meaningless elapsed time.
    mLastReadTime = mClock();
}

void Oscilloscope::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mInitTimer.startTimer(kInitPeriodMs);
    mPeriod = 0.02f;
    mSamplesPerPeriod = std::max(1, static_cast<int>(std::floor(mSampleRate * 0.02f)));
}

// Retries the stream lookup until it succeeds, for a stream that is registered after this element
// has loaded, then ends the polling.
void Oscilloscope::InitTick()
{
    if (HasStream())
    {
        mInitTimer.stopTimer();
        return;
    }
    UpdateViewFromModel(mIds[0]);
}

void Oscilloscope::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    mDisplayPoints.assign(static_cast<std::size_t>(std::max(getWidth(), 0)), 0.0f);
}

void Oscilloscope::ShowingChanged(bool showing)
{
    // Overrides the skipping of repeated silent windows, so the first window after becoming
    // visible is redrawn even if it is flat.
    if (showing)
        mForceRedraw = true;
    SmartComponent::ShowingChanged(showing);
}

void Oscilloscope::UpdateViewFromModel(std::int32_t paramId)
{
    if (paramId == mIds[0])
    {
        // The display timer restarts only once the new key resolves to a live stream; on the early
        // returns below it stays stopped.
        if (isTimerRunning())
            stopTimer();
        std::size_t length = 0;
        const void* data = GetParamController(paramId).GetData(length);
        if (data == nullptr || length < sizeof(StreamRegistry::Key))
            return;
        mStream = StreamRegistry::Get().FindFromBytes(data, length);
        const auto stream = mStream.lock();
        if (!stream)
            return;
        const float rate = stream->GetSampleRate();
        if (rate > 0.0f && std::isfinite(rate))
        {
            // Samples taken at another rate can't share a window with the new ones, so the history
            // is emptied and every length derived from the rate is recomputed.
            mHistory.clear();
            mSampleRate = rate;
            UpdatePeriod();
            mSearchStart = 0;
            // Two periods let a trigger found within the first one still be followed by a full
            // window; the 4 extra samples are margin.
            mMinimumHistory = 2 * mSamplesPerPeriod + 4;
        }
        mLastReadTime = mClock();
        startTimer(kDisplayPeriodMs);
        return;
    }
    if (paramId == mIds[1])
    {
        std::size_t length = 0;
        const void* data = GetParamController(paramId).GetData(length);
        const std::size_t count = data != nullptr ? std::min(mFrequencies.size(), length / sizeof(float)) : 0;
        if (count > 0)
            std::memcpy(mFrequencies.data(), data, count * sizeof(float));
        // Only flagged here: ReadAudio recomputes the period on a tick when the element is
        // showing, so a hidden scope postpones the work.
        mFrequenciesChanged = true;
    }
}

// Looks for one window length in which all the given frequencies roughly repeat. Non-finite and
// non-positive entries are ignored, and with none left the current period is kept. Starting from
// the longest period, each pass merges the worst-fitting other period into it and erases that one,
// so the loop ends.
float Oscilloscope::ChoosePeriod(const std::vector<float>& frequencies, float current)
{
    std::vector<float> periods;
    for (const float f : frequencies)
        if (std::isfinite(f) && f > 0.0f)
            periods.push_back(1.0f / f);
    if (periods.empty())
        return current;
    std::sort(periods.begin(), periods.end(), std::greater<float>());
    RemoveDivisors(periods);
    while (periods.size() >= 2)
    {
        RemoveDivisors(periods);
        if (periods.size() == 1)
            break;
        const float a = periods[0];
        std::stable_sort(periods.begin() + 1, periods.end(), [a](float x, float y) {
            const float mx = Misfit(a, x);
            const float my = Misfit(a, y);
            return mx != my ? mx > my : x > y;
        });
        const float b = periods[1];
        const float m = Misfit(a, b);
        // A misfit within 5% of a adds nothing: 99 and 100 Hz keep 0.0101 s. Beyond that, one b is
        // added per started twentieth of b. For 50 and 75 Hz, a = 0.02, b = 0.0133 and m = 0.0067
        // give g = 9, so the sum is 0.14 s and the result is capped to 0.08 s.
        float g = std::ceil((m - 0.05f * a) * (20.0f / b));
        if (!(g > 0.0f))
            g = 0.0f;
        periods[0] = a + g * b;
        periods.erase(periods.begin() + 1);
    }
    return std::min(periods[0], kLongestPeriod);
}

void Oscilloscope::UpdatePeriod()
{
    mPeriod = ChoosePeriod(mFrequencies, mPeriod);
    // At least one sample, so the window and its search always move.
    mSamplesPerPeriod = std::max(1, static_cast<int>(std::floor(mPeriod * mSampleRate)));
}

void Oscilloscope::ReadAudio()
{
    if (mFrequenciesChanged && isShowing())
    {
        UpdatePeriod();
        mMinimumHistory = 2 * mSamplesPerPeriod + 4;
        mSearchStart = 0;
        mFrequenciesChanged = false;
    }
    const auto stream = mStream.lock();
    if (!stream)
        return;
    const std::int64_t now = mClock();
    const std::int64_t elapsed = now - mLastReadTime;
    if (elapsed <= 0)
        return;
    mLastReadTime = now;
    // 64-bit nanoseconds: a long stall asks for a whole ring, never a wrapped count.
    const double wanted = static_cast<double>(elapsed) * 1e-9 * static_cast<double>(mSampleRate);
    const std::size_t capacity = stream->GetCapacity();
    // At 48000 Hz a 20 ms gap asks for 960 samples. Taking the minimum as doubles keeps the cast
    // in range.
    const std::size_t n = static_cast<std::size_t>(std::min(wanted, static_cast<double>(capacity)));
    mSamplesThisTick = static_cast<int>(n);
    if (n == 0)
        return;
    mReadBuffer.assign(n, 0.0f);
    const std::size_t got = stream->Read(mReadBuffer.data(), n);
    if (got != 0)
    {
        mHistory.insert(mHistory.end(), mReadBuffer.begin(), mReadBuffer.begin() + static_cast<std::ptrdiff_t>(got));
        mSamplesThisTick = static_cast<int>(got);
    }
}

float Oscilloscope::FindTriggerPosition(const std::vector<float>& h, std::uint64_t searchStart)
{
    const std::size_t n = h.size();
    if (n < 2)
        return 0.0f;
    const auto [low, high] = std::minmax_element(h.begin(), h.end());
    const float lo = *low;
    const float hi = *high;
    const bool above = lo >= -0.001f && hi >= 0.001f;
    const bool below = lo < -0.001f && hi < 0.001f;
    // A wave lying on one side of zero would never cross it, so the middle of its range is used:
    // 0.2 to 0.6 triggers at 0.4. A negative level is looked for on a falling edge, any other on a
    // rising edge.
    const float level = above || below ? lo + (hi - lo) * 0.5f : 0.0f;
    const auto crosses = [&](std::size_t i) {
        return level >= 0.0f ? h[i] < level && level <= h[i + 1] : h[i] > level && level >= h[i + 1];
    };
    std::size_t found = n;
    for (std::uint64_t i = searchStart; i + 1 < n; ++i)
        if (crosses(static_cast<std::size_t>(i)))
        {
            found = static_cast<std::size_t>(i);
            break;
        }
    // Nothing crossed from searchStart on, so sample 0 is tried before giving up and starting the
    // window at the beginning.
    if (found == n)
    {
        if (!crosses(0))
            return 0.0f;
        found = 0;
    }
    // The fraction of the step where the level is met, falling steps included (never before sample i).
    return static_cast<float>(found) + std::fabs(level - h[found]) / std::fabs(h[found + 1] - h[found]);
}

// Fifth-degree curve from y0 at t = 0 to y1 at t = 1. Its slope at each end is half the difference
// of the two neighbours, and its second derivative is their sum less twice the end value, so
// adjoining segments meet without a kink.
float Oscilloscope::Interpolate(float ym1, float y0, float y1, float y2, float t)
{
    const float c1 = 0.5f * (y1 - ym1);
    const float c2 = 0.5f * (ym1 + y1) - y0;
    const float c3 = 4.5f * (y1 - y0) - 1.5f * (y2 - ym1);
    const float c4 = 2.5f * (y2 - ym1) - 7.5f * (y1 - y0);
    const float c5 = 3.0f * (y1 - y0) + ym1 - y2;
    return ((((c5 * t + c4) * t + c3) * t + c2) * t + c1) * t + y0;
}

void Oscilloscope::ResampleWindow(float start)
{
    const std::size_t width = mDisplayPoints.size();
    if (width < 1)
        return;
    const float p = static_cast<float>(mSamplesPerPeriod);
    const float step = p / static_cast<float>(width);
    // Neighbours outside the window or the history read as 0, which lets the four-point
    // interpolation run at both edges without leaving the buffer.
    const double limit = std::min(static_cast<double>(p) + start, static_cast<double>(mHistory.size()));
    const auto sample = [&](long index) {
        return index >= 0 && static_cast<double>(index) < limit ? mHistory[static_cast<std::size_t>(index)] : 0.0f;
    };
    float x = start;
    for (std::size_t column = 0; column < width; ++column)
    {
        const long k = static_cast<long>(std::floor(x));
        const float t = x - static_cast<float>(k);
        const float ym1 = sample(k - 1);
        const float y0 = sample(k);
        const float y1 = sample(k + 1);
        const float y2 = sample(k + 2);
        mDisplayPoints[column] = Interpolate(ym1, y0, y1, y2, t);
        x += step;
    }
}

void Oscilloscope::timerCallback()
{
    const int p = std::max(mSamplesPerPeriod, 1);
    // The trim waits until the next tick so that it follows a completed pass. It drops everything
    // up to the end of the shown window, or the last tick's sample count if larger, which keeps a
    // hidden scope from piling up audio.
    if (mTrimPending)
    {
        const std::size_t drop = std::min<std::size_t>(
            mHistory.size(), static_cast<std::size_t>(std::max<long>(static_cast<long>(mTriggerPosition) + p,
                                                                     static_cast<long>(mSamplesThisTick))));
        mHistory.erase(mHistory.begin(), mHistory.begin() + static_cast<std::ptrdiff_t>(drop));
        mTrimPending = false;
    }
    ReadAudio();
    if (mHistory.size() <= static_cast<std::size_t>(std::max(mMinimumHistory, 0)))
        return;
    const bool allSilent = std::count(mHistory.begin(), mHistory.end(), 0.0f) ==
                           static_cast<std::ptrdiff_t>(mHistory.size());
    if (isShowing())
    {
        mTriggerPosition = FindTriggerPosition(mHistory, mSearchStart);
        // Without a full period after the trigger, the tick ends before a trim is requested, so
        // the history goes on growing until the window fits.
        if (static_cast<double>(mHistory.size()) < static_cast<double>(mTriggerPosition) + p)
            return;
        const std::uint64_t n = mSamplesThisTick > 0 ? static_cast<std::uint64_t>(mSamplesThisTick) : 0;
        const std::uint64_t period = static_cast<std::uint64_t>(p);
        // Keeps the next search in phase with this trigger after n samples are dropped. With n =
        // 960, period = 400 and trigger 100, three periods cover n, so 1200 - 960 + 100 = 340: the
        // old trigger moved on by whole periods.
        if (n > period)
            mSearchStart = (((n + period - 1) / period) * period - n +
                            static_cast<std::uint64_t>(std::floor(mTriggerPosition))) %
                           period;
        else
            mSearchStart = 0;
        if (!(allSilent && mWasAllSilent && !mForceRedraw))
        {
            ResampleWindow(mTriggerPosition);
            repaint();
            ++mDrawCount;
            mForceRedraw = false;
        }
    }
    mWasAllSilent = allSilent;
    mTrimPending = true;
}

void Oscilloscope::PaintComponent(juce::Graphics& g)
{
    SmartComponent::PaintComponent(g);
    g.setColour(GetCurrentDrawable().TextElement().GetTextColour());
    g.drawText("Sample rate : " + Fixed(mSampleRate) + " Hz", juce::Rectangle<int>(10, 10, 300, 30),
               juce::Justification::topLeft, true);
    g.drawText("Period : " + Fixed(mPeriod) + " s", juce::Rectangle<int>(10, 40, 300, 30), juce::Justification::topLeft,
               true);
    const int width = getWidth();
    if (width < 1)
        return;
    const int mid = getHeight() / 2;
    juce::Path path;
    path.startNewSubPath(0.0f, static_cast<float>(mid));
    for (int i = 0; i + 1 < width && static_cast<std::size_t>(i) < mDisplayPoints.size(); ++i)
    {
        const float offset = static_cast<float>(mid) * mDisplayPoints[static_cast<std::size_t>(i)] * mZoom;
        // Screen y grows downwards, so the offset is subtracted: mid 100, sample 0.5 and zoom 1
        // give y = 50. The clamp comes before the cast because converting an out-of-range float to
        // int is undefined; non-finite values go to the middle.
        const int y = mid - (std::isfinite(offset) ? static_cast<int>(std::clamp(offset, -1e6f, 1e6f)) : 0);
        path.lineTo(static_cast<float>(i), static_cast<float>(y));
    }
    g.setColour(juce::Colour(0xFF21DD98u));
    g.strokePath(path, juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}
} // namespace JuceVelmoraLib
