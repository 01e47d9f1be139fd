#include "jucevelmoralib/src/Utils/ScopedTimer.h"

#include "jucevelmoralib/src/Utils/IPerformanceManager.h"

namespace JuceVelmoraLib::Performance
{
ScopedTimer::ScopedTimer(const char* name, IPerformanceManager* recorder, int level)
    : Velmora::CTiming(name ? name : "", level, "timing"), mRecorder(recorder)
{
}

ScopedTimer::~ScopedTimer()
{
    // The end time is taken here once; the base destructor logs with the same value.
    const auto elapsed = GetElapsed();
    if (mRecorder)
        mRecorder->SetDataPoint(mName.c_str(), "ms", static_cast<float>(elapsed));
}
} // namespace JuceVelmoraLib::Performance
