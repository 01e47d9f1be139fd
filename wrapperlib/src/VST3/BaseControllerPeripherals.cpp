// The controller's side of what lies around it: what its peripherals part (ControllerPeripherals) reaches of
// the controller, and the consoles it makes.
#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/VST3/ControllerConsole.h"
#include "wrapperlib/src/VST3/ControllerPeripherals.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/actions/EngineCache.h"
#include "wrapperlib/src/actions/SamplesManager.h"

#include <mutex>

namespace WrapperLib
{
namespace
{
constexpr const char* kConsoleName = "Zorvek.control";

std::mutex& ConsoleFactoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

BaseController::RemoteControllerFactory& ConsoleFactory()
{
    static BaseController::RemoteControllerFactory factory;
    return factory;
}
} // namespace

class BaseController::PeripheralsHost : public IPeripheralsHost
{
public:
    explicit PeripheralsHost(BaseController& owner) : mOwner(owner) {}

    std::optional<ParamId> GetReservedInternalId(int index) const override
    {
        return mOwner.mParams.GetReservedInternalParamId(index, 0);
    }
    std::optional<ParamId> GetReservedInstrumentId(int index) const override
    {
        return mOwner.mParams.GetReservedParamId(index, 0);
    }
    const ParamDescriptor& GetDescriptor(ParamId id) const override { return mOwner.LiveDescriptor(id); }
    float GetParamFloatValue(ParamId id) const override { return mOwner.GetParamFloatValue(id); }
    bool SetParamValue(int source, ParamId id, const ParamValue& value) override
    {
        return mOwner.mParams.SetParamValue(source, id, value);
    }

    IPresetManagerLink* GetPresetManagerLink() const override { return mOwner.mPresetManager; }
    JuceVelmoraLib::IPresetBrowserController& RequireBrowserController() override
    {
        return mOwner.RequireBrowserController();
    }
    JuceVelmoraLib::IPresetParamWrapper* GetPresetParamWrapper() const override
    {
        auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwner.mOwnedPresetManager.get());
        return manager != nullptr ? manager->GetPresetParamWrapper() : nullptr;
    }

    IOutputMidiManager* GetOutputMidi() const override { return mOwner.mOutputMidi.GetManager(); }
    IOutputHWManager* GetHardwareOutput() const override { return mOwner.mHardware.GetManager(); }
    HostFamily GetHostFamily() const override { return mOwner.mHostFamily; }
    bool IsStandaloneHost() const override { return mOwner.IsStandaloneHost(); }
    IControllerGui* GetGui() const override { return mOwner.mGui; }
    void QueueGuiTask(std::function<void()> task) override { mOwner.QueueGuiTask(std::move(task)); }
    std::pair<float, float> GetSampleRateRange() const override
    {
        return {mOwner.mMinSampleRate, mOwner.mMaxSampleRate};
    }

    std::unique_ptr<IRemoteController> CreateConsole() override { return mOwner.CreateRemoteController(); }

    int32_t GetLoadedInstrumentId(uint32_t slot) const override { return mOwner.mRegistry.Slots()[slot].mInstrumentId; }
    std::optional<SampleSettings> GetSlotSampleSettings(uint32_t slot) const override
    {
        SlotRecord& record = mOwner.mRegistry.Slots()[slot];
        if (!record.mSamplesManager)
            return std::nullopt;
        return record.mSamplesManager->GetSettings();
    }

    const EngineCache* GetMainEngineCache() const override { return mOwner.mRegistry.Slots()[0].mEngineCache.get(); }
    bool SetPresetTransition(int32_t kind, bool waitForAsyncLoad) override
    {
        if (!mOwner.mPlugInsManager)
            return false;
        mOwner.mPlugInsManager->SetPresetTransitionKind(kind);
        mOwner.mPlugInsManager->SetWaitForAsyncLoad(waitForAsyncLoad);
        return true;
    }

private:
    BaseController& mOwner;
};

std::shared_ptr<IPeripheralsHost> BaseController::MakePeripheralsHost(BaseController& owner)
{
    return std::make_shared<PeripheralsHost>(owner);
}

void BaseController::SetRemoteControllerFactory(RemoteControllerFactory factory)
{
    std::lock_guard<std::mutex> lock(ConsoleFactoryMutex());
    ConsoleFactory() = std::move(factory);
}

std::unique_ptr<IRemoteController> BaseController::CreateRemoteController()
{
    RemoteControllerFactory factory;
    {
        std::lock_guard<std::mutex> lock(ConsoleFactoryMutex());
        factory = ConsoleFactory();
    }
    if (!factory)
        return std::make_unique<ControllerConsole>(*this, kConsoleName);
    return factory(*this, kConsoleName);
}

void BaseController::CallWithSampleSettings(JuceVelmoraLib::PresetData& record, std::vector<std::string>& files,
                                            bool flag, const SampleSettingsCallback& callback)
{
    mPeripherals.CallWithSampleSettings(record, files, flag, callback);
}

bool BaseController::ReloadActions(int32_t instrumentId, SampleSettings& outSettings)
{
    return mPeripherals.ReloadActions(instrumentId, outSettings);
}

void BaseController::PrepareToSendToHardware(JuceVelmoraLib::PresetData& preset,
                                             std::vector<JuceVelmoraLib::FileToExport>& files, bool convert)
{
    mPeripherals.PrepareToSendToHardware(preset, files, convert);
}

JuceVelmoraLib::StandaloneHostNotifier* BaseController::GetStandaloneHostLink()
{
    return dynamic_cast<JucedBaseView*>(mEditor.GetView());
}
} // namespace WrapperLib
