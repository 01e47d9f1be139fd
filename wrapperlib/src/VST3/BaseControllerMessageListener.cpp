#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/graphics/SystemTypefaces.h"
#include "wrapperlib/src/VST3/BaseController.h"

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

BaseControllerMessageListener::BaseControllerMessageListener(BaseController* controller) : mController(controller) {}

BaseControllerMessageListener::~BaseControllerMessageListener()
{
    mController = nullptr;
    for (int id = kEngineSwapTimer; id <= kTypefaceListTimer; ++id)
        stopTimer(id);
}

void BaseControllerMessageListener::Post(int32_t kind, int32_t first, int32_t second, ParamValue&& value)
{
    postMessage(new PostMessageToMessageQueue(kind, first, second, std::move(value)));
}

bool BaseControllerMessageListener::PostEdit(IParamManager& params, bool fromAnyThread, int source, ParamId id,
                                             const ParamValue& value)
{
    PostJob([&params, fromAnyThread, source, id, edit = ParamValue(value)] {
        if (fromAnyThread)
            params.SetParamValueFromAnyThread(source, id, edit);
        else
            params.SetParamValue(source, id, edit);
    });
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
    const auto* controllerMessage = dynamic_cast<const PostMessageToMessageQueue*>(&message);
    const auto* job = dynamic_cast<const PostedJob*>(&message);
    if ((controllerMessage == nullptr && job == nullptr) || mController == nullptr)
        return;
    // A failing job ends here: nothing may reach the host's event loop.
    try
    {
        if (job != nullptr)
        {
            if (job->mJob)
                job->mJob();
        }
        else
            Dispatch(*controllerMessage);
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

void BaseControllerMessageListener::Dispatch(const PostMessageToMessageQueue& message)
{
    switch (message.mKind)
    {
    case kSetParamValue:
        mController->GetParamManager().SetParamValue(message.mFirst, static_cast<ParamId>(message.mSecond),
                                                     message.mValue);
        break;
    case kSetParamValueFromAnyThread:
        mController->GetParamManager().SetParamValueFromAnyThread(message.mFirst, static_cast<ParamId>(message.mSecond),
                                                                  message.mValue);
        break;
    case eApplyStoredState: mController->ApplyStoredState(); break;
    case kNotifyMarkedSlots: mController->NotifyMarkedSlots(message.mSecond, message.mFirst, nullptr); break;
    case kCheckSampleRate:
        try
        {
            mController->CheckSampleRateAndComponents();
        }
        catch (const std::exception& e)
        {
            CLOG("internal", LogLevel::Error, "exception caught in CheckSampleRateAndComponents :", e.what());
        }
        break;
    case eLoadMonoStereoDefaultPreset: mController->LoadMonoStereoDefaultPreset(message.mValue); break;
    case kApplyHostEdits: mController->DrainHostEdits(); break;
    case kApplyProgramChange: mController->ApplyPendingProgramChange(); break;
    default: break;
    }
}

void BaseControllerMessageListener::timerCallback(int timerId)
{
    if (mController == nullptr)
        return;
    try
    {
        switch (timerId)
        {
        case kEngineSwapTimer: mController->CompleteEngineSwaps(); break;
        case kLikeStateTimer: mController->GetHardwareDuties().OnValidateLongPress(); break;
        case kHardwareTabTimer: mController->GetHardwareDuties().OnMapTabLongPress(); break;
        case kPreviewTimer: mController->ReleasePreviewStreams(); break;
        case kControllerGestureTimer:
            stopTimer(timerId);
            mController->GetParamManager().EndControllerGestures();
            break;
        case kWrittenStateTimer:
            stopTimer(timerId);
            mController->DropWrittenState();
            break;
        case kAppliedStateTimer:
            stopTimer(timerId);
            mController->DropAppliedStateBytes();
            break;
        case kTypefaceListTimer:
            stopTimer(timerId);
            JuceVelmoraLib::SystemTypefaces::StartListing();
            break;
        default:
            // The keyboard-focus job (timer 2) stays out: taking the focus after a load took keys from the
            // panels, and the editor's own key handling already reaches its shortcuts.
            stopTimer(timerId);
            break;
        }
    }
    catch (const std::exception& error)
    {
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
