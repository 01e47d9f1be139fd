#pragma once
// The faces of the peers the parameter manager reaches beside the controller's own face (IControllerCore): the
// message thread's posts (the message listener), MIDI learn's selection and the open view's hooks (the editor).
#include "wrapperlib/src/Params/ParamId.h"

namespace JuceVelmoraLib
{
class IMidiAssignmentManager;
}

namespace WrapperLib
{
class IParamManager;
class ParamValue;

class IEditPoster
{
public:
    virtual ~IEditPoster() = default;
    // Posts the edit to the message thread, replayed there on params as SetParamValue, or
    // SetParamValueFromAnyThread when fromAnyThread; false when it was not posted.
    virtual bool PostEdit(IParamManager& params, bool fromAnyThread, int source, ParamId id,
                          const ParamValue& value) = 0;
    // Starts (or restarts) the timer that ends the hardware controllers' gestures; false without a timer.
    virtual bool StartControllerGestureTimer(int milliseconds) = 0;
};

class IMidiLearnSelection
{
public:
    virtual ~IMidiLearnSelection() = default;
    // MIDI learn's assignments (null without MIDI learn) and the parameter its selection holds.
    virtual JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() = 0;
    virtual void SelectForMidiLearn(ParamId id, bool clear, bool toggle) = 0;
};

class IViewHooks
{
public:
    virtual ~IViewHooks() = default;
    // The open plug-in view's hook 1, 2 or 3 gets the three arguments; false without a view.
    virtual bool ForwardViewHook(int hook, int source, ParamId id, void* data) = 0;
};
} // namespace WrapperLib
