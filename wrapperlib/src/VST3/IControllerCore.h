#pragma once
// What only the VST3 object itself answers: the host's edit calls and restarts, the thread a call runs on,
// the host it runs in, its lifecycle flags and its overridable hooks. The controller's parts are given this
// face at construction (tests fake it).
#include "wrapperlib/src/Common/HostFamily.h"
#include "wrapperlib/src/Common/IControllerLifecycle.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Steinberg::Vst
{
class IComponentHandler;
}

namespace WrapperLib
{
class IMidiOutputPortFactory;
class IOutputMidiAudioSide;
class IRemoteController;

class IControllerCore : public IControllerLifecycle
{
public:
    virtual ~IControllerCore() = default;

    // ---- threads ----
    virtual bool IsOnMessageThread() const = 0;
    // The preset loader's mode on its thread (the shadow rule is the lifecycle face's).
    virtual int GetShadowLoadMode() const = 0;

    // ---- the host ----
    virtual bool HostPerformEdit(ParamId id, double normalized) = 0;
    virtual void HostBeginEdit(ParamId id) = 0;
    virtual void HostEndEdit(ParamId id) = 0;
    // Asks the host to restart with the flags (Vst::RestartFlags); nothing without a component handler.
    virtual void HostRestart(int32_t flags) = 0;
    // The host's component handler; null before the host set one.
    virtual Steinberg::Vst::IComponentHandler* GetComponentHandler() const = 0;
    virtual HostFamily GetHostFamily() const = 0;
    virtual bool IsStandaloneHost() const = 0;
    // Not a wrapper's, the standalone host's or the AAX wrapper's.
    virtual bool IsPlainVst3Host() const = 0;
    // Inside the AAX wrapper (overridable), inside the VST2 wrapper, and the code of the host detected.
    virtual bool IsFennickHost() const = 0;
    virtual bool IsVst2WrapperHost() const = 0;
    virtual int GetHostCode() const = 0;
    // The sample rates the plug-in supports, lowest and highest.
    virtual std::pair<float, float> GetSampleRateRange() const = 0;

    // ---- lifecycle (the flags of IControllerLifecycle beside) ----
    virtual bool IsTerminating() const = 0;

    // ---- the audio side ----
    // Hands the output MIDI manager to the audio side; clearing waits for every slot's control lock.
    virtual void SetAudioOutputMidi(IOutputMidiAudioSide* manager) = 0;
    // Whether a value meant for the slot's engine can reach one: no engines yet, or the slot's engine is there and
    // bound.
    virtual bool IsEngineSlotReady(uint32_t /*slot*/) const { return true; }

    // ---- the controller's overridable hooks ----
    virtual void SendParamToProcessor(ParamId id, const ParamValue& value) = 0;
    virtual std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory() = 0;
    // A console over the controller (the standalone host application's).
    virtual std::unique_ptr<IRemoteController> CreateRemoteController() = 0;
    // The slot's preferences take the parameter's value.
    virtual void StoreSlotPreference(uint32_t slot, ParamId id) = 0;
    // The hardware controller's display shows a float edit of the parameter.
    virtual void ShowParameterEditOnDisplay(ParamId id, float value) = 0;
    // The values that follow a float edit of the id (id, value each); this controller links none.
    virtual void GetLinkedValues(uint32_t /*slot*/, ParamId /*id*/, float /*value*/,
                                 std::vector<std::pair<ParamId, float>>& /*linked*/)
    {
    }
};
} // namespace WrapperLib
