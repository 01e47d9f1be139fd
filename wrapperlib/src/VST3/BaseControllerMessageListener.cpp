/*
 * Carries work over to the GUI thread: kind messages, posted jobs and timer ticks end up in
 * handleMessage and timerCallback, which run the handler or job registered for them. Handlers and
 * timer jobs sit in plain arrays without a lock, so they have to be registered before anything is
 * posted or started. The atomic detached flag is checked at the start of both callbacks and turns
 * late work into nothing. Exceptions are caught and logged in both, and a timer whose job threw is
 * stopped as well.
 */
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include "basictools/CLog.h"

namespace WrapperLib
{
namespace
{
void LogJobFailure(const char* job, const char* text)
{
    CLOG("internal", LogLevel::Error, "assert fail  => false\nat file : BaseControllerMessageListener:", job, "\n",
         text);
}
} // namespace

BaseControllerMessageListener::~BaseControllerMessageListener()
{
    // Set before the timers are stopped, so that a callback starting from here on returns at its
    // first check.
    mDetached = true;
    for (int id = kEngineSwapTimer; id < kTimerCount; ++id)
        stopTimer(id);
}

void BaseControllerMessageListener::SetKindHandler(Kind kind, KindHandler handler)
{
    // The kind becomes an array index, so one outside the table is dropped without a report.
    if (kind >= 0 && kind < kKindCount)
        mKindHandlers[static_cast<size_t>(kind)] = std::move(handler);
}

void BaseControllerMessageListener::SetTimerJob(int timer, std::function<void()> job, bool oneShot)
{
    if (timer >= 0 && timer < kTimerCount)
        mTimerJobs[static_cast<size_t>(timer)] = {std::move(job), oneShot};
}

void BaseControllerMessageListener::Post(int32_t kind, int32_t first, int32_t second, ParamValue&& value)
{
    // The message queue takes ownership of the raw pointer and deletes the message after delivery.
    postMessage(new PostMessageToMessageQueue(kind, first, second, std::move(value)));
}

bool BaseControllerMessageListener::PostEdit(IParamManager& params, bool fromAnyThread, int source, ParamId id,
                                             const ParamValue& value)
{
    // The value is copied into the job, but params is held by reference: the manager has to
    // outlive the queued edit, or the listener must be detached first.
    PostJob([&params, fromAnyThread, source, id, edit = ParamValue(value)] {
        if (fromAnyThread)
            params.SetParamValueFromAnyThread(source, id, edit);
        else
            params.SetParamValue(source, id, edit);
    });
    // True means queued; the edit itself has not been made yet.
    return true;
}

bool BaseControllerMessageListener::StartControllerGestureTimer(int milliseconds)
{
    startTimer(kControllerGestureTimer, milliseconds);
    return true;
}

void BaseControllerMessageListener::PostJob(std::function<void()> job)
{
    postMessage(new PostedJob(std::move(job)));
}

void BaseControllerMessageListener::handleMessage(const juce::Message& message)
{
    const auto* kindMessage = dynamic_cast<const PostMessageToMessageQueue*>(&message);
    const auto* job = dynamic_cast<const PostedJob*>(&message);
    if ((kindMessage == nullptr && job == nullptr) || mDetached)
        return;
    // A failing job ends here: nothing may reach the host's event loop.
    try
    {
        if (job != nullptr)
        {
            // Calling an empty std::function would throw, so an empty job is skipped.
            if (job->mJob)
                job->mJob();
        }
        else if (kindMessage->mKind >= 0 && kindMessage->mKind < kKindCount)
        {
            if (const KindHandler& handler = mKindHandlers[static_cast<size_t>(kindMessage->mKind)])
                handler(*kindMessage);
        }
    }
    catch (const std::exception& error)
    {
        LogJobFailure("handleMessage", error.what());
    }
    catch (...)
    {
        LogJobFailure("handleMessage", "unknown exception");
    }
}

void BaseControllerMessageListener::timerCallback(int timerId)
{
    if (mDetached)
        return;
    // The keyboard-focus timer (2) has no job: taking the focus after a load took keys from the panels, and
    // the editor's own key handling already reaches its shortcuts.
    const TimerJob* job = timerId >= 0 && timerId < kTimerCount ? &mTimerJobs[static_cast<size_t>(timerId)] : nullptr;
    // A one-shot timer is stopped before its job runs, not after, so the job can start the same
    // timer again.
    if (job == nullptr || !job->mJob || job->mOneShot)
        stopTimer(timerId);
    if (job == nullptr || !job->mJob)
        return;
    try
    {
        job->mJob();
    }
    catch (const std::exception& error)
    {
        // Without this stop a repeating job that throws would fail and log again at every tick.
        stopTimer(timerId);
        LogJobFailure("timerCallback", error.what());
    }
    catch (...)
    {
        stopTimer(timerId);
        LogJobFailure("timerCallback", "unknown exception");
    }
}
} // namespace WrapperLib
