// What the parameter manager reaches of the controller.
#include "wrapperlib/src/VST3/ControllerParamManagerHost.h"

#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ControllerHardwareDuties.h"
#include "wrapperlib/src/VST3/ControllerMidiLearn.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IControllerCore.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace WrapperLib
{
// Answers false when the caller has to make the edit itself: on the message thread, or without a
// listener to post to. The posted job enters the same way in again, and as it then runs on the
// message thread, a further call here answers false rather than posting in a loop.
bool ControllerParamManagerHost::PostEdit(bool fromAnyThread, int source, ParamId id, const ParamValue& value)
{
    if (mCore.IsOnMessageThread() || !mListener)
        return false;
    // The job keeps its own copy of the value, as the caller's may be gone when it runs. The
    // manager is held by reference and must outlive the queued jobs.
    mListener->PostJob([&params = mParams, fromAnyThread, source, id, edit = ParamValue(value)] {
        if (fromAnyThread)
            params.SetParamValueFromAnyThread(source, id, edit);
        else
            params.SetParamValue(source, id, edit);
    });
    return true;
}

bool ControllerParamManagerHost::StartControllerGestureTimer(int milliseconds)
{
    // False tells the caller that no timer was started, so nothing will end the gesture by itself.
    if (!mListener)
        return false;
    mListener->startTimer(BaseControllerMessageListener::kControllerGestureTimer, milliseconds);
    return true;
}

bool ControllerParamManagerHost::UseShadowSet() const
{
    return mCore.UseShadowSet();
}

void ControllerParamManagerHost::ShowParameterEditOnDisplay(ParamId id, float value)
{
    // The duties are fetched through the callback on each call, so no reference to them is kept
    // here.
    mDuties().ShowParameterEditOnDisplay(id, value);
}

void ControllerParamManagerHost::ReleaseOnScreenKeys()
{
    // Goes through the 128 MIDI notes, 0 to 127, whether or not a key is down.
    if (mGui != nullptr)
        for (int note = 0; note < 128; ++note)
            mGui->SetNoteKeyState(note, false);
}

JuceVelmoraLib::IMidiAssignmentManager* ControllerParamManagerHost::GetMidiAssignmentManager()
{
    return &mLearn;
}

void ControllerParamManagerHost::SelectForMidiLearn(ParamId id, bool clear, bool toggle)
{
    mLearn.SetLastSelectedParameterId(id, clear, toggle);
}

bool ControllerParamManagerHost::IsInitialized() const
{
    return mCore.IsInitialized();
}

bool ControllerParamManagerHost::IsPresetApplying() const
{
    return mCore.IsPresetApplying();
}

bool ControllerParamManagerHost::IsApplyingPresetData() const
{
    return mCore.IsApplyingPresetData();
}
} // namespace WrapperLib
