/*
 * Looks up the sample rate for the back-ends and writes the log line for exceptions that Shielded
 * stops.
 */
#include "fennick/src/IFakeHost.h"

#include "basictools/CLog.h"
#include "fennick/src/Fennick_Parameters.h"
#include "platform/aax/AaxAssert.h"

float IFakeHost::HostSampleRate(const std::string& where) const
{
    // Preset, so a failing call that leaves the value alone still yields 44100.
    float rate = 44100.0f;
    AAX_IController* controller = mDataModel != nullptr ? mDataModel->Controller() : nullptr;
    if (controller == nullptr)
    {
        CLOG("warning", LogLevel::Notice, where, " Setup hard-coded to 44100");
        return rate;
    }
    if (controller->GetSampleRate(&rate) != AAX_SUCCESS)
    {
        aax::ReportAssert(__FILE__, __LINE__, "res == AAX_SUCCESS");
        CLOG("fakehost", LogLevel::Error, "assert fail  => res == AAX_SUCCESS\nat file : ", where);
    }
    return rate;
}

void IFakeHost::LogStopped(std::string_view operation, const char* what) noexcept
{
    // Making the line can itself throw, and an exception leaving this noexcept function would
    // terminate the process.
    try
    {
        CLOG("fakehost", LogLevel::Error, operation, ": exception stopped, neutral answer given: ", what);
    }
    catch (...)
    {
        // The line could not be made; the answer stays neutral all the same.
    }
}
