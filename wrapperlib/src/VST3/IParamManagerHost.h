#pragma once
// What the parameter manager reaches of the controller's other parts beside the controller's own face
// (IControllerCore): the message thread's posts, the slot preferences, the hardware display, MIDI learn, the
// preset manager and the open view; and the state the parameter actions read.
#include "wrapperlib/src/Common/HostFamily.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/Params/ParamId.h"

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace JuceVelmoraLib
{
class IMidiAssignmentManager;
}

namespace WrapperLib
{
struct ParamDescriptor;
class IPresetManagerLink;

class IParamManagerHost
{
public:
    virtual ~IParamManagerHost() = default;

    // ---- threads ----
    // Off the message thread: posts the edit there (replayed as SetParamValue, or SetParamValueFromAnyThread
    // when fromAnyThread) and answers true; false when it is to be done here.
    virtual bool PostEdit(bool fromAnyThread, int source, ParamId id, const ParamValue& value) = 0;
    // Starts (or restarts) the timer that ends the hardware controllers' gestures; false without a timer.
    virtual bool StartControllerGestureTimer(int milliseconds) = 0;

    // ---- parameters ----
    // Whether lookups go to the shadow set (the preset loader's thread).
    virtual bool UseShadowSet() const = 0;

    // ---- the processor and the controller's other parts ----
    virtual void StoreSlotPreferences(uint32_t slot, ParamId id) = 0;
    virtual void ShowParameterEditOnDisplay(ParamId id, float value) = 0;
    // The values that follow a float edit of the id (id, value each); this controller links none.
    virtual void GetLinkedValues(uint32_t /*slot*/, ParamId /*id*/, float /*value*/,
                                 std::vector<std::pair<ParamId, float>>& /*linked*/)
    {
    }
    // The on-screen keyboard lets every key go.
    virtual void ReleaseOnScreenKeys() = 0;
    // MIDI learn: its assignments (null without MIDI learn) and the parameter its selection holds.
    virtual JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() = 0;
    virtual void SelectForMidiLearn(ParamId id, bool clear, bool toggle) = 0;
    virtual IPresetManagerLink* GetPresetManager() const = 0;
    // The open plug-in view's hook 1, 2 or 3 gets the three arguments; nothing without a view.
    virtual void ForwardViewHook(int hook, int source, ParamId id, void* data) = 0;

    // ---- lifecycle ----
    virtual bool IsInitialized() const = 0;
    // A preset being applied, and a state or preset record being applied to the parameters.
    virtual bool IsPresetApplying() const = 0;
    virtual bool IsApplyingPresetData() const = 0;
};
} // namespace WrapperLib
