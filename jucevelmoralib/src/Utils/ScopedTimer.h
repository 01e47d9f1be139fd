#pragma once

#include "basictools/CTiming.h"

namespace JuceVelmoraLib::Performance
{
class IPerformanceManager;

// A timer of category "timing" that also hands its elapsed milliseconds to the performance recorder.
class ScopedTimer : public Velmora::CTiming
{
public:
    ScopedTimer(const char* name, IPerformanceManager* recorder, int level);
    ~ScopedTimer() override;

private:
    IPerformanceManager* mRecorder;
};
} // namespace JuceVelmoraLib::Performance
