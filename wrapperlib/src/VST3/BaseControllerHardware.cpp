// The controller's side of the hardware output: what its hardware part (ControllerHardwareOutput) reaches of
// the controller, and the forwards of the controller's own calls.
#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/VST3/ControllerHardwareOutput.h"

namespace WrapperLib
{
class BaseController::HardwarePartHost : public IHardwareOutputPartHost
{
public:
    explicit HardwarePartHost(BaseController& owner) : mOwner(owner) {}

    std::optional<ParamId> GetReservedInternalId(int index) const override
    {
        return mOwner.mParams.GetReservedInternalParamId(index, 0);
    }
    std::optional<ParamId> GetReservedInstrumentId(int index) const override
    {
        return mOwner.mParams.GetReservedParamId(index, 0);
    }
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        return mOwner.mParams.SetParamValue(source, id, value);
    }
    float GetParamFloatValue(ParamId id) const override { return mOwner.GetParamFloatValue(id); }
    void NudgeParam(ParamId id, int steps, float fraction) override { mOwner.NudgeParam(id, {steps, fraction}); }
    void RegisterParamListener(ParamId id, IParamListener* listener) override
    {
        mOwner.mParams.RegisterController(id, listener);
    }
    std::optional<std::pair<const uint8_t*, size_t>> GetParamDataView(ParamId id) const override
    {
        return mOwner.GetParamDataView(id);
    }
    const ParamDescriptor* FindDescriptor(ParamId id) const override
    {
        if (mOwner.FindParameter(id, mOwner.GetSlotView(id)) == nullptr)
            return nullptr;
        return &mOwner.LiveDescriptor(id);
    }
    int32_t GetLoadedInstrumentId(uint32_t slot) const override { return mOwner.mRegistry.Slots()[slot].mInstrumentId; }
    IOutputMidiManager* GetOutputMidi() const override { return mOwner.mOutputMidi.GetManager(); }
    bool IsStandaloneHost() const override { return mOwner.IsStandaloneHost(); }
    const std::string& GetControllersFile() const override { return mOwner.mControllersXML; }
    JuceVelmoraLib::IPresetManager* GetPresetManager() const override
    {
        return dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwner.mOwnedPresetManager.get());
    }
    IPresetManagerLink* GetPresetManagerLink() const override { return mOwner.mPresetManager; }
    IParamMappingMgr* GetMappingMgr() const override { return mOwner.mParams.GetMappingManager(); }
    JuceVelmoraLib::IUndoSystem& GetUndoHistory() override { return mOwner.mUndo.GetHistory(); }
    ControllerHardwareDuties& GetHardwareDuties() override { return mOwner.GetHardwareDuties(); }
    void TriggerPresetBrowserUpdate() override { mOwner.TriggerPresetBrowserUpdate(); }

private:
    BaseController& mOwner;
};

std::shared_ptr<IHardwareOutputPartHost> BaseController::MakeHardwarePartHost(BaseController& owner)
{
    return std::make_shared<HardwarePartHost>(owner);
}

void BaseController::CreateOutputHWManager()
{
    mHardware.CreateManager();
}

void BaseController::ReleaseOutputHWManager()
{
    mHardware.ReleaseManager();
}
} // namespace WrapperLib
