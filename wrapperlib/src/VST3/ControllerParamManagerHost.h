#pragma once
// What the parameter manager reaches of the controller: the controller's own face, the message listener, the
// live parameter set, the GUI half, MIDI learn and the preset manager's link, each null while it does not
// exist, and the slot preferences' store and the hardware duties by callback.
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

class ControllerParamManagerHost : public IParamManagerHost
{
public:
    using StorePreferences = std::function<void(uint32_t slot, ParamId id)>;
    using Duties = std::function<ControllerHardwareDuties&()>;
    using ViewHook = std::function<void(int hook, int source, ParamId id, void* data)>;

    ControllerParamManagerHost(IControllerCore& core, const std::unique_ptr<BaseControllerMessageListener>& listener,
                               const ControllerParamRegistry& registry, IControllerGui* const& gui,
                               ControllerMidiLearn& learn, IPresetManagerLink* const& presets,
                               StorePreferences storePreferences, Duties duties, ViewHook viewHook)
        : mCore(core), mListener(listener), mRegistry(registry), mGui(gui), mLearn(learn), mPresets(presets),
          mStorePreferences(std::move(storePreferences)), mDuties(std::move(duties)), mViewHook(std::move(viewHook))
    {
    }

    bool PostEdit(bool fromAnyThread, int source, ParamId id, const ParamValue& value) override;
    bool StartControllerGestureTimer(int milliseconds) override;
    const ParamDescriptor& LiveDescriptor(ParamId id) const override;
    bool UseShadowSet() const override;
    int GetShadowLoadMode() const override;
    bool HostPerformEdit(ParamId id, double normalized) override;
    void HostBeginEdit(ParamId id) override;
    void HostEndEdit(ParamId id) override;
    void HostTitlesChanged() override;
    HostFamily GetHostFamily() const override;
    void SendParamToProcessor(ParamId id, const ParamValue& value) override;
    void AddParameterUndoableChange(int source, ParamId id, const ParamValue& oldValue,
                                    const ParamValue& newValue) override;
    void StoreSlotPreferences(uint32_t slot, ParamId id) override { mStorePreferences(slot, id); }
    void ShowParameterEditOnDisplay(ParamId id, float value) override;
    void ReleaseOnScreenKeys() override;
    JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentManager() override;
    void SelectForMidiLearn(ParamId id, bool clear, bool toggle) override;
    IPresetManagerLink* GetPresetManager() const override { return mPresets; }
    void ForwardViewHook(int hook, int source, ParamId id, void* data) override { mViewHook(hook, source, id, data); }
    bool IsInitialized() const override;
    bool IsTerminating() const override;
    bool IsPresetApplying() const override;
    bool IsApplyingPresetData() const override;

private:
    IControllerCore& mCore;
    const std::unique_ptr<BaseControllerMessageListener>& mListener;
    const ControllerParamRegistry& mRegistry;
    IControllerGui* const& mGui;
    ControllerMidiLearn& mLearn;
    IPresetManagerLink* const& mPresets;
    StorePreferences mStorePreferences;
    Duties mDuties;
    ViewHook mViewHook;
};
} // namespace WrapperLib
