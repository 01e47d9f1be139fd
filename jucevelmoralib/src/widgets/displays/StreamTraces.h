#pragma once

// The histories and trace geometry of the stream tracers, apart from any component: one fixed-length ring
// of samples per stream, refilled from the engine streams by whole pixel columns so that every trace scrolls
// together, and per stream the column points of the last drawing (peak bands for audio streams, one value
// per column for value streams), recomputed only for the columns that scrolled in.

#include "jucevelmoralib/src/widgets/displays/StreamRegistry.h"

#include <boost/circular_buffer.hpp>
#include <juce_graphics/juce_graphics.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace JuceVelmoraLib
{
class StreamTraces
{
public:
    enum ValueType
    {
        kMiddle = 0,
        kMinimum = 1,
        kMaximum = 2
    };

    struct Stream
    {
        bool mAudio = true;
        bool mShown = true;
        float mDefault = 0.0f;
        bool mInvert = false;
        bool mMirror = false;
        int mValueType = kMiddle;
        float mLineThickness = 2.0f;
        bool mGradient = false;
        bool mPlain = false;
        float mGradientAlpha = 0.7f;
        juce::Colour mColour {0x00FFFFFFu};
        juce::Colour mLineColour {0x00FFFFFFu};

        // Absent until a sample rate is known.
        bool mHasHistory = false;
        boost::circular_buffer<float> mHistory;
        // Audio: 2 x width points (upper edge left to right, lower edge right to left); value: width points.
        std::vector<juce::Point<float>> mPoints;
        // Audio: the closed band outline; value: the thick line's triangle strip.
        std::vector<float> mFill;
        std::vector<float> mGradientVertices;
        std::vector<float> mOutline;
    };

    // The geometry's frame: the component's size, the zoom factor and the scaling of values.
    struct Frame
    {
        int mWidth = 0;
        float mHeight = 0.0f;
        float mUsableHeight = 0.0f;
        float mZoom = 1.0f;
        bool mBipolar = false;
    };

    StreamTraces(std::size_t audioCount, std::size_t valueCount, float secondsShown);

    std::size_t GetAudioCount() const { return mAudioCount; }
    std::size_t GetStreamCount() const { return mStreams.size(); }
    Stream& GetStream(std::size_t index) { return mStreams[index]; }
    const Stream& GetStream(std::size_t index) const { return mStreams[index]; }
    float GetSecondsShown() const { return mSecondsShown; }
    float GetSampleRate() const { return mSampleRate; }
    std::size_t GetPendingColumns() const { return mPendingColumns; }
    void SetPendingColumns(std::size_t columns) { mPendingColumns = columns; }

    // Rate above 0 only: every history becomes trunc(rate x seconds shown) samples of its default value.
    void SetSampleRate(float rate);
    // Every existing history refilled with its default value.
    void FillWithDefaults();
    // The next read first drops what the streams hold queued.
    void RequestFlush() { mFlushPending = true; }
    // Points arrays for the width; every column is recomputed at the next build.
    void Resize(int width);

    // One tick: the same whole number of columns of samples taken from every stream (one pointer per stream,
    // none null) into the histories; answers the samples read per stream.
    std::size_t ReadStreams(const std::vector<IAudioStream*>& streams, int width);
    // Samples per pixel column for the width, at least 1.
    std::size_t SamplesPerColumn(int width) const;

    // The stream's points and fill scrolled by the pending columns and completed; the pending count is kept.
    void BuildTrace(std::size_t index, const Frame& frame);
    // Every stream's trace, its gradient area and outline; then no column is pending.
    void BuildAll(const Frame& frame);

private:
    std::size_t mAudioCount = 0;
    float mSecondsShown = 3.0f;
    float mSampleRate = 0.0f;
    bool mFlushPending = false;
    std::size_t mPendingColumns = 0;
    std::vector<Stream> mStreams;
    std::vector<float> mScratch;
};
} // namespace JuceVelmoraLib
