#pragma once
// What the parameter manager reaches of the controller: the controller's own face, the message listener, the
// live parameter set, the GUI half, MIDI learn and the preset manager's link, each null while it does not
// exist, and the slot preferences' store and the hardware duties by callback.
#include "wrapperlib/src/VST3/ControllerManagers.h"
#include "wrapperlib/src/VST3/IParamManagerHost.h"

#include <functional>
#include <memory>

namespace WrapperLib
{
class BaseControllerMessageListener;
class ControllerHardwareDuties;
class ControllerMidiLearn;
class ControllerParamRegistry;
class IControllerCore;
class IControllerGui;
class IParamManager;

class ControllerParamManagerHost : public IParamManagerHost
{
public:
    using StorePreferences = std::function<void(uint32_t slot, ParamId id)>;
    using Duties = std::function<ControllerHardwareDuties&()>;
    using ViewHook = std::function<void(int hook, int source, ParamId id, void* data)>;

    // params is the part this face serves: an edit posted to the message thread is posted to it.
    ControllerParamManagerHost(IControllerCore& core, IParamManager& params, const ControllerParamRegistry& registry,
                               ControllerMidiLearn& learn, StorePreferences storePreferences, Duties duties,
                               ViewHook viewHook)
        : mCore(core), mParams(params), mRegistry(registry), mLearn(learn),
          mStorePreferences(std::move(storePreferences)), mDuties(std::move(duties)), mViewHook(std::move(viewHook))
    {
    }
    void SetManagers(const ControllerManagers& managers)
    {
        mListener = managers.mListener;
        mGui = managers.mGui;
        mPresets = managers.mPresets;
    }

    bool PostEdit(bool fromAnyThread, int source, ParamId id, const ParamValue& value) override;
    bool StartControllerGestureTimer(int milliseconds) override;
    bool UseShadowSet() const override;
    void StoreSlotPreferences(uint32_t slot, ParamId id) override { mStorePreferences(slot, id); }
    void ShowParameterEditOnDisplay(ParamId id, float value) override;
    void ReleaseOnScreenKeys() override;
    JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() override;
    void SelectForMidiLearn(ParamId id, bool clear, bool toggle) override;
    IPresetManagerLink* GetPresetManager() const override { return mPresets; }
    void ForwardViewHook(int hook, int source, ParamId id, void* data) override { mViewHook(hook, source, id, data); }
    bool IsInitialized() const override;
    bool IsPresetApplying() const override;
    bool IsApplyingPresetData() const override;

private:
    IControllerCore& mCore;
    IParamManager& mParams;
    BaseControllerMessageListener* mListener = nullptr;
    const ControllerParamRegistry& mRegistry;
    IControllerGui* mGui = nullptr;
    ControllerMidiLearn& mLearn;
    IPresetManagerLink* mPresets = nullptr;
    StorePreferences mStorePreferences;
    Duties mDuties;
    ViewHook mViewHook;
};
} // namespace WrapperLib
