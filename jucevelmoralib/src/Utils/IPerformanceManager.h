/*
 * Producers push audio and render records, a poller calls Poll and UpdateAggregates, and readers
 * fetch copies, so no reader holds a reference into live data. A recording runs from
 * StartRecording to StopRecording, and DumpStatistics writes out what was gathered.
 */
#pragma once

#include "jucevelmoralib/src/Utils/PerformanceRecords.h"

#include <cstddef>
#include <cstdint>

namespace JuceVelmoraLib::Performance
{
// The performance recorder: audio and render statistics, named data points and recordings.
class IPerformanceManager
{
public:
    virtual void SetEnabled(bool enabled) = 0;
    virtual bool IsActive() = 0;
    virtual bool PushAudioStatistics(const AudioStatistics& record) = 0;
    virtual StatisticsAggregate GetAudioAggregate() = 0;
    virtual size_t GetAudioHistoryCapacity() = 0;
    // Copies the newest records, at most count, but returns how many are held; a null destination
    // just asks for that number.
    virtual size_t CopyAudioHistory(AudioStatistics* destination, size_t count) = 0;
    virtual bool IsPollingThreadRunning() = 0;
    virtual bool PushRenderStatistics(const RenderFrameStatistics& record) = 0;
    virtual StatisticsAggregate GetRenderAggregate() = 0;
    // Takes no count: the destination needs room for the whole history.
    virtual size_t CopyRenderHistory(RenderFrameStatistics* destination) = 0;
    virtual void SetDataPoint(const char* name, const char* unit, float value) = 0;
    virtual bool GetDataPoint(const char* name, char (&unit)[3], float& value) = 0;
    virtual void ClearDataPoints() = 0;
    virtual bool GetMemoryUsage(uint64_t& workingSet, uint64_t& peakWorkingSet) = 0;
    virtual void StartRecording(const char* name) = 0;
    virtual void StopRecording() = 0;
    virtual void DumpStatistics(const char* path, const PerformanceDumpOptions& options) = 0;
    virtual ~IPerformanceManager() = default;
    virtual void Poll() = 0;
    virtual void UpdateAggregates() = 0;
};
} // namespace JuceVelmoraLib::Performance
