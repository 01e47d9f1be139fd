#pragma once

#include <cstdint>

namespace JuceVelmoraLib::Performance
{
// One record per processed audio block.
struct AudioStatistics
{
    float mTotalMs = 0.0f;        // whole block, milliseconds
    float mMainSlotMicros = 0.0f; // microseconds per sample
    float mSlotAMicros = 0.0f;
    float mSlotBMicros = 0.0f;
    float mExtra = 0.0f; // covered by the aggregates, not dumped
    uint16_t mSampleCount = 0;
    uint16_t mInputBusCount = 0;
    float mRate = 0.0f;
};
static_assert(sizeof(AudioStatistics) == 28);

// One record per rendered GUI frame, all in milliseconds.
struct RenderFrameStatistics
{
    float mFirst = 0.0f; // covered by the aggregates, not dumped
    float mFrame = 0.0f;
    float mMessageManagerLockWait = 0.0f;
    float mRepaint = 0.0f;
    float mRendering = 0.0f;
    float mSwap = 0.0f;
    float mGpu = 0.0f;
};

// Lowest, highest and mean of each record field over a history.
struct StatisticsAggregate
{
    float mMin[7] = {};
    float mMax[7] = {};
    float mMean[7] = {};
};

struct PerformanceDumpOptions
{
    bool mWriteAudio = true;
    bool mWriteRender = true;
    bool mWriteDataPoints = true;
    bool mUseHistories = false;
    bool mClearAfterDump = false;
};
} // namespace JuceVelmoraLib::Performance
