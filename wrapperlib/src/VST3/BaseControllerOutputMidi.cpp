// The controller's side of the MIDI output: what its output part (ControllerOutputMidi) reaches of the
// controller, and the forwards of the controller's own calls.
#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/ControllerOutputMidi.h"

namespace WrapperLib
{
class BaseController::OutputMidiPartHost : public IOutputMidiPartHost
{
public:
    explicit OutputMidiPartHost(BaseController& owner) : mOwner(owner) {}

    std::unique_ptr<IMidiOutputPortFactory> CreatePortFactory() override
    {
        return mOwner.CreateMidiOutputPortFactory();
    }
    void SetAudioOutputMidi(IOutputMidiAudioSide* manager) override { mOwner.SetAudioOutputMidi(manager); }
    bool IsApplyingAutomation() const override { return mOwner.mParams.IsApplyingAutomation(); }
    std::optional<ParamValue> FindValue(ParamId id) const override
    {
        const BaseParameter* parameter = mOwner.FindParameter(id, mOwner.GetSlotView(id));
        return parameter != nullptr ? std::optional<ParamValue>(parameter->GetValue()) : std::nullopt;
    }
    const ParamDescriptor& GetDescriptor(ParamId id) const override { return mOwner.LiveDescriptor(id); }
    std::optional<ParamId> GetReservedInternalId(int index) const override
    {
        return mOwner.mParams.GetReservedInternalParamId(index, 0);
    }
    void RegisterListener(ParamId id, IParamListener& listener) override
    {
        mOwner.mParams.RegisterController(id, &listener);
    }
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        return mOwner.mParams.SetParamValue(source, id, value);
    }
    int32_t GetMainInstrumentId() const override { return mOwner.mRegistry.Slots()[0].mInstrumentId; }
    bool FindSlotValue(const std::string& key, std::string& out) override { return mOwner.FindSlotValue(key, out, 0); }
    void SetGuiText(const std::string& key, const std::string& text) override
    {
        mOwner.mRegistry.Slots()[0].mPreferences.mGuiTexts[key] = text;
    }
    JuceVelmoraLib::IMidiConfigManager* GetMidiConfig() const override { return mOwner.mMidiConfig; }
    IOutputHWManager* GetHardwareOutput() const override { return mOwner.mHardware.GetManager(); }
    bool HasPresetManager() const override { return mOwner.mPresetManager != nullptr; }
    JuceVelmoraLib::IPresetBrowserController& RequireBrowserController() override
    {
        return mOwner.RequireBrowserController();
    }
    void SetPresetBrowsingMode(int mode) override { mOwner.SetPresetBrowsingMode(mode); }
    void ReleaseHardwareDisplay() override { mOwner.mPeripherals.ReleaseHardwareDisplay(); }

private:
    BaseController& mOwner;
};

std::shared_ptr<IOutputMidiPartHost> BaseController::MakeOutputMidiPartHost(BaseController& owner)
{
    return std::make_shared<OutputMidiPartHost>(owner);
}

std::unique_ptr<IMidiOutputPortFactory> BaseController::CreateMidiOutputPortFactory()
{
    return nullptr;
}

void BaseController::CreateOutputMidiManager()
{
    mOutputMidi.CreateManager();
}

void BaseController::LoadOutputMidiControllers()
{
    mOutputMidi.LoadControllers(mControllersXML);
}

void BaseController::ChooseConnectedController()
{
    mOutputMidi.ChooseConnectedController();
}

void BaseController::OnStandaloneHostMessage(int32_t kind, const std::string& text)
{
    using Incoming = JuceVelmoraLib::IStandaloneHostListener;
    if (kind == Incoming::kCreateConsole)
        return HandleStandaloneHostMessage(kind);
    if (kind == Incoming::kMidiDeviceFound || kind == Incoming::kMidiDeviceRemoved)
        mOutputMidi.FollowMidiDevice(kind == Incoming::kMidiDeviceFound, text);
}
} // namespace WrapperLib
