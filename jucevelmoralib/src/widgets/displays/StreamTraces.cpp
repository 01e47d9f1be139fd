/*
 * Keeps a ring of recent samples per stream and turns it into screen geometry. On each tick
 * ReadStreams moves the same number of whole pixel columns from every stream into its ring and
 * adds them to the pending count. BuildAll then scrolls the stored points by that count, computes
 * only the new columns at the right and resets the count. SetSampleRate has to come first, because
 * it creates the rings and nothing is read or built without them.
 */
#include "jucevelmoralib/src/widgets/displays/StreamTraces.h"

#include "jucevelmoralib/src/graphics/OpenGLHelpers.h"
#include "jucevelmoralib/src/widgets/displays/Oscilloscope.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
StreamTraces::StreamTraces(std::size_t audioCount, std::size_t valueCount, float secondsShown)
    : mAudioCount(audioCount), mSecondsShown(secondsShown), mStreams(audioCount + valueCount)
{
    for (std::size_t i = 0; i < mStreams.size(); ++i)
        mStreams[i].mAudio = i < audioCount;
}

void StreamTraces::SetSampleRate(float rate)
{
    // Written as a negated comparison so that NaN is refused too; the old rate and histories then
    // stay.
    if (!(rate > 0.0f) || !std::isfinite(rate))
        return;
    mSampleRate = rate;
    const double samples = std::floor(static_cast<double>(rate) * static_cast<double>(mSecondsShown));
    const std::size_t capacity = samples > 0.0 ? static_cast<std::size_t>(samples) : 0;
    for (auto& stream : mStreams)
    {
        stream.mHistory = boost::circular_buffer<float>(capacity);
        // The ring starts full, so its size equals its capacity and each push_back drops the
        // oldest sample. At 48000 Hz and 3 seconds it holds 144000.
        stream.mHistory.insert(stream.mHistory.end(), capacity, stream.mDefault);
        stream.mHasHistory = true;
    }
}

void StreamTraces::FillWithDefaults()
{
    for (auto& stream : mStreams)
        if (stream.mHasHistory)
            std::fill(stream.mHistory.begin(), stream.mHistory.end(), stream.mDefault);
}

void StreamTraces::Resize(int width)
{
    const std::size_t w = static_cast<std::size_t>(std::max(width, 0));
    for (auto& stream : mStreams)
        stream.mPoints.resize(stream.mAudio ? 2 * w : w, {0.0f, 0.0f});
    // With every column pending, the next build skips the scroll and recomputes the whole width.
    mPendingColumns = w;
}

std::size_t StreamTraces::SamplesPerColumn(int width) const
{
    if (width < 1)
        return 1;
    const double window = std::floor(static_cast<double>(mSecondsShown) * static_cast<double>(mSampleRate));
    const auto samples = static_cast<std::uint64_t>(std::max(window, 0.0));
    // Rounded down to whole samples: 144000 samples over 700 pixels give 205 per column. A window
    // with fewer samples than pixels gives 1.
    const float perColumn = std::floor(static_cast<float>(samples) / static_cast<float>(width));
    return perColumn >= 1.0f ? static_cast<std::size_t>(perColumn) : 1;
}

std::size_t StreamTraces::ReadStreams(const std::vector<IAudioStream*>& streams, int width)
{
    if (width < 1 || streams.size() != mStreams.size() || !(mSampleRate > 0.0f))
        return 0;
    // A flush request outlasts the early return above, so it takes effect at the first call with a
    // matching set of streams.
    if (mFlushPending)
    {
        for (IAudioStream* stream : streams)
            stream->Discard();
        mFlushPending = false;
    }
    // The stream with the least queued sets the amount for all, which keeps the traces aligned.
    // With 1000 and 700 queued and 205 per column, 700 is cut to 615, three columns; the rest
    // stays queued for a later tick.
    std::size_t available = std::numeric_limits<std::size_t>::max();
    for (IAudioStream* stream : streams)
        available = std::min(available, stream->GetAvailable());
    const std::size_t perColumn = SamplesPerColumn(width);
    available -= available % perColumn;
    if (available == 0)
        return 0;
    if (mScratch.size() < available)
        mScratch.resize(available);
    for (std::size_t k = 0; k < streams.size(); ++k)
    {
        const std::size_t got = streams[k]->Read(mScratch.data(), available);
        Stream& stream = mStreams[k];
        if (got == 0 || !stream.mHasHistory)
            continue;
        // Inverted before storing, so 0.2 enters the history as 0.8. Switching the flag affects
        // only samples read afterwards, and the default value is not inverted.
        if (stream.mInvert)
            for (std::size_t i = 0; i < got; ++i)
                mScratch[i] = 1.0f - mScratch[i];
        // Only the newest fit when more arrive than the history holds.
        const std::size_t capacity = stream.mHistory.capacity();
        const std::size_t from = got > capacity ? got - capacity : 0;
        for (std::size_t i = from; i < got; ++i)
            stream.mHistory.push_back(mScratch[i]);
    }
    // Reads add up until a build takes them; beyond the full width there is nothing more to
    // recompute.
    mPendingColumns = std::min(mPendingColumns + available / perColumn, static_cast<std::size_t>(width));
    return available;
}

void StreamTraces::BuildTrace(std::size_t index, const Frame& frame)
{
    Stream& stream = mStreams[index];
    if (!stream.mHasHistory)
        return;
    const auto& history = stream.mHistory;
    const std::size_t n = history.size();
    if (n == 0)
    {
        stream.mFill.clear();
        return;
    }
    const int w = frame.mWidth;
    if (w < 1)
        return;
    const std::size_t width = static_cast<std::size_t>(w);
    const std::size_t expected = stream.mAudio ? 2 * width : width;
    std::size_t pending = std::min(mPendingColumns, width);
    // Points of another size belong to a different width and cannot be scrolled, so they are
    // replaced and all columns rebuilt.
    if (stream.mPoints.size() != expected)
    {
        stream.mPoints.assign(expected, {0.0f, 0.0f});
        pending = width;
    }
    auto& points = stream.mPoints;
    if (pending > 0 && pending < width)
    {
        // Each kept column takes the height of the one pending places to its right. Going upward
        // reads each source before it is overwritten.
        for (std::size_t i = 0; i + pending < width; ++i)
            points[i] = {static_cast<float>(i), points[i + pending].y};
        // The lower edge is stored right to left, so scrolling left moves its points to higher
        // indices and the loop must run downward. With width 4 and one pending column, point 7
        // takes point 6, 6 takes 5 and 5 takes 4, each with x reduced by 1.
        if (stream.mAudio)
            for (std::size_t j = 2 * width - 1; j >= width + pending; --j)
                points[j] = {points[j - pending].x - static_cast<float>(pending), points[j - pending].y};
    }
    const std::size_t first = width - pending;
    const float t = frame.mZoom * stream.mLineThickness;
    const float u = frame.mUsableHeight;
    const float h = frame.mHeight;
    const float step = static_cast<float>(n) / static_cast<float>(width);
    // Reads outside the history give 0, which the four-point interpolation needs at both ends.
    const auto sample = [&](long i) {
        return i >= 0 && static_cast<std::size_t>(i) < n ? history[static_cast<std::size_t>(i)] : 0.0f;
    };
    float position = 0.0f;
    for (std::size_t i = 0; i < width; ++i)
    {
        // The position is summed from column 0 even across kept columns, so a partial build uses
        // the same sample ranges as a full one.
        const float start = position;
        position += step;
        if (i < first)
            continue;
        float low = 0.0f;
        float high = 0.0f;
        float value = 0.0f;
        // Fewer samples than pixels: with a step of 0.25, column 6 starts at 1.5 and interpolates
        // from samples 0 to 3 with fraction 0.5.
        if (step < 1.0f)
        {
            const float k = std::floor(start);
            const long at = static_cast<long>(k);
            value = Oscilloscope::Interpolate(sample(at - 1), sample(at), sample(at + 1), sample(at + 2), start - k);
            low = value;
            high = value;
        }
        else
        {
            // A step of 2.5 gives the columns samples 0-1, 2-4 and 5-6. The limits keep at least
            // one valid sample per column even if the summed float position drifts past the end.
            const std::size_t begin = std::min(static_cast<std::size_t>(start), n - 1);
            const std::size_t end = std::max(std::min(static_cast<std::size_t>(position), n), begin + 1);
            low = history[begin];
            high = low;
            for (std::size_t j = begin + 1; j < end; ++j)
            {
                low = std::min(low, history[j]);
                high = std::max(high, history[j]);
            }
            value = stream.mValueType == kMinimum ? low : stream.mValueType == kMaximum ? high : (low + high) * 0.5f;
        }
        const float x = static_cast<float>(i);
        if (!stream.mAudio)
        {
            // With usable height 90 and height 100, bipolar values -1, 0 and 1 land at 5, 50 and
            // 95; unipolar 0 and 1 land at 0 and 90. NaN passes through clamp, hence the check
            // afterwards.
            const float y = frame.mBipolar ? std::clamp(value, -1.0f, 1.0f) * u * 0.5f + h * 0.5f
                                           : u * std::clamp(value, 0.0f, 1.0f);
            points[i] = {x, std::isfinite(y) ? y : 0.0f};
            continue;
        }
        // The band is stretched to include zero, so peaks between 0.2 and 0.6 fill from the zero
        // level up to 0.6.
        const float top0 = frame.mBipolar ? std::clamp(std::max(high, 0.0f), -1.0f, 1.0f) * u * 0.5f + h * 0.5f
                                          : u * std::clamp(std::max(high, 0.0f), 0.0f, 1.0f);
        const float bottom0 = frame.mBipolar ? std::clamp(std::min(low, 0.0f), -1.0f, 1.0f) * u * 0.5f + h * 0.5f
                                             : u * std::clamp(std::min(low, 0.0f), 0.0f, 1.0f);
        // A non-finite sample draws as silence.
        const float top = std::isfinite(top0) ? top0 : (frame.mBipolar ? h * 0.5f : 0.0f);
        // The band stays at least one line thickness tall, so silence still has a visible body.
        const float bottom = std::min(std::isfinite(bottom0) ? bottom0 : top, top - t);
        points[i] = {x, top};
        points[2 * width - 1 - i] = {x, bottom};
    }
    if (!stream.mAudio)
    {
        OpenGLHelpers::BuildThickLineVertices(points, stream.mFill, t);
        return;
    }
    OpenGLHelpers::PointsToFloats(points, stream.mFill);
    stream.mFill.push_back(points[0].x);
    stream.mFill.push_back(points[0].y);
}

void StreamTraces::BuildAll(const Frame& frame)
{
    for (std::size_t k = 0; k < mStreams.size(); ++k)
    {
        BuildTrace(k, frame);
        Stream& stream = mStreams[k];
        if (stream.mPoints.empty() || !stream.mHasHistory)
            continue;
        if (!stream.mAudio && stream.mGradient)
        {
            // The area under the line is closed by two corners on the zero level: mid-height when
            // bipolar, the bottom edge otherwise.
            const float base = frame.mBipolar ? frame.mHeight * 0.5f : 0.0f;
            OpenGLHelpers::PointsToFloats(stream.mPoints, stream.mGradientVertices);
            stream.mGradientVertices.insert(stream.mGradientVertices.end(),
                                            {static_cast<float>(frame.mWidth), base, stream.mPoints[0].x, base});
        }
        if (stream.mAudio && stream.mLineColour.getAlpha() != 0)
        {
            const float t = frame.mZoom * stream.mLineThickness;
            // A bipolar band is outlined along both edges; a unipolar one only along the upper
            // edge, which is the first half of the points.
            if (frame.mBipolar)
                OpenGLHelpers::BuildThickLineVertices(stream.mPoints, stream.mOutline, t);
            else
            {
                const OpenGLHelpers::Polyline upper(stream.mPoints.begin(),
                                                    stream.mPoints.begin() +
                                                        static_cast<std::ptrdiff_t>(stream.mPoints.size() / 2));
                OpenGLHelpers::BuildThickLineVertices(upper, stream.mOutline, t);
            }
        }
        else
            stream.mOutline.clear();
    }
    // Reset only after the loop, because every stream must scroll by the same count.
    mPendingColumns = 0;
}
} // namespace JuceVelmoraLib
