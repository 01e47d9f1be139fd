// The output MIDI manager of the controller: its creation, its descriptions and the choice of the
// hardware controller.
#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/StandaloneHostNotifier.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Midi/MidiConfigManager.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace WrapperLib
{
namespace
{
constexpr const char* kDefaultController = "Generic MIDI Controller";

bool IsGeneric(const std::string& name)
{
    return name == "Generic MIDI Controller" || name == "Generic 9 Knobs" || name == "Generic 9 Knobs + 9 Faders";
}
} // namespace

class BaseController::OutputMidiHost : public IOutputMidiHost
{
public:
    explicit OutputMidiHost(BaseController& owner) : mOwner(owner) {}

    bool IsApplyingAutomation() const override { return mOwner.mParams.IsApplyingAutomation(); }
    ParamValue GetCurrentValue(ParamId id) const override
    {
        const BaseParameter* parameter = mOwner.FindParameter(id, mOwner.GetSlotView(id));
        return parameter != nullptr ? parameter->GetValue() : ParamValue(0.0f);
    }
    void RegisterListener(ParamId id, IParamListener& listener) override
    {
        if (mOwner.FindParameter(id, mOwner.GetSlotView(id)) == nullptr)
        {
            CLOG("midi", LogLevel::Warning, "OutputMidiManager: no parameter ", id, " to listen to");
            return;
        }
        mOwner.mParams.RegisterController(id, &listener);
    }
    ParamId ResolveParamName(const std::string& name) const override
    {
        const int32_t instrument = mOwner.mRegistry.Slots()[0].mInstrumentId;
        const auto id = InstrumentParamDescArray::GetInstance()->FindParamIdByName(instrument, 0, name);
        return id ? *id : 0xFFFFFFFFu;
    }
    std::optional<ParamItemInfo> GetParamItems(ParamId id) const override
    {
        if (mOwner.FindParameter(id, mOwner.GetSlotView(id)) == nullptr)
            return std::nullopt;
        const ParamDescriptor& descriptor = mOwner.LiveDescriptor(id);
        return ParamItemInfo {static_cast<int32_t>(descriptor.GetItemList().Size()), descriptor.mIsDiscrete};
    }
    std::string FindSlotValue(const std::string& key) const override
    {
        std::string text;
        return mOwner.FindSlotValue(key, text, 0) ? text : std::string();
    }
    void SetPresetBrowsingMode(int mode) override { mOwner.SetPresetBrowsingMode(mode); }
    void OnMidiControllerClosing() override { mOwner.ReleaseHardwareDisplay(); }
    void OnCurrentControllerChanged(const std::string& name) override
    {
        // Kept in the controller's state.
        mOwner.mRegistry.Slots()[0].mPreferences.mGuiTexts["MidiController"] = name;
        // The controller's own fixed assignments follow it.
        if (mOwner.mMidiConfig != nullptr)
            mOwner.mMidiConfig->SelectFallbackConfig(name);
        if (mOwner.mPresetManager != nullptr)
            mOwner.RequireBrowserController().ClearCurrentFilterCategory();
        // Without a preset manager the keyboard has nothing to show.
        if (IOutputHWManager* hardware = mOwner.mOutputHWManager)
            if (hardware->BuildSysexBrowser(name, false) && mOwner.mPresetManager != nullptr)
                hardware->OnBrowserSelectionMoved(true);
        if (mOwner.mPresetManager != nullptr)
            mOwner.RequireBrowserController().SetBrowserText(name);
    }
    std::string GetFallbackConfigName() const override
    {
        return mOwner.mMidiConfig != nullptr ? mOwner.mMidiConfig->GetCurrentControllerName() : std::string();
    }
    int32_t GetControlAssignment(int32_t control) const override
    {
        auto* config = dynamic_cast<JuceVelmoraLib::MidiConfigManager*>(mOwner.mMidiConfig);
        if (config == nullptr)
            return -1;
        const JuceVelmoraLib::MidiAssignmentConfig& current =
            static_cast<const JuceVelmoraLib::MidiConfigManager*>(config)->GetCurrentMidiConfig(false);
        return current.IsAssigned(control, 0) ? current.GetAssignedParamId(control, 0) : -1;
    }
    void SetControlTakeOverMode(int32_t control, int32_t code) override
    {
        auto* config = dynamic_cast<JuceVelmoraLib::MidiConfigManager*>(mOwner.mMidiConfig);
        if (config == nullptr)
            return;
        JuceVelmoraLib::MidiAssignmentConfig& current = config->GetCurrentMidiConfig(false);
        for (int32_t channel = 0; channel < JuceVelmoraLib::MidiAssignmentConfig::kNbChannels; ++channel)
            if (current.IsAssigned(control, channel))
                current.SetTakeOverMode(control, channel, code);
    }
    std::vector<JuceVelmoraLib::MidiRpnEntry> GetFallbackRpnEntries(bool nrpn) const override
    {
        return mOwner.mMidiConfig != nullptr ? mOwner.mMidiConfig->GetFallbackRpnEntries(nrpn)
                                             : std::vector<JuceVelmoraLib::MidiRpnEntry>();
    }
    void OnControllerPortOpened(const std::string& name) override
    {
        if (mOwner.mPresetManager != nullptr)
            mOwner.RequireBrowserController().SetBrowserText(name);
    }

private:
    BaseController& mOwner;
};

std::unique_ptr<IMidiOutputPortFactory> BaseController::CreateMidiOutputPortFactory()
{
    return nullptr;
}

void BaseController::CreateOutputMidiManager()
{
    // A manager set from outside is kept.
    if (mOutputMidiManager != nullptr && mOutputMidiManager != mOwnedOutputMidiManager.get())
        return;
    // The audio side of an earlier initialize may still push into the old manager: it lets go of it
    // under each slot's control lock before the manager goes.
    SetAudioOutputMidi(nullptr);
    mOutputMidiManager = nullptr;
    mOwnedOutputMidiManager.reset();
    if (!mOutputMidiHost)
        mOutputMidiHost = std::make_shared<OutputMidiHost>(*this);
    OutputMidiManager::Options options;
    options.mPortFactory = CreateMidiOutputPortFactory();
    auto manager = std::make_unique<OutputMidiManager>(mOutputMidiHost.get(), std::move(options));
    SetAudioOutputMidi(manager.get());
    mOutputMidiManager = manager.get();
    mOwnedOutputMidiManager = std::move(manager);
}

void BaseController::LoadOutputMidiControllers()
{
    if (mOutputMidiManager == nullptr || mControllersXML.empty())
        return;
    // The audio path initialize made since the manager was created.
    if (mOutputMidiManager == mOwnedOutputMidiManager.get())
        SetAudioOutputMidi(static_cast<OutputMidiManager*>(mOwnedOutputMidiManager.get()));
    try
    {
        mOutputMidiManager->LoadControllers(mControllersXML);
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error,
             "The MIDI controller descriptions could not be loaded, no controller is driven: ", e.what());
        return;
    }
    try
    {
        ChooseConnectedController();
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error, "Choosing the MIDI controller failed: ", e.what());
    }
}

void BaseController::ChooseConnectedController()
{
    const std::vector<std::string> names = mOutputMidiManager->DetectConnectedController();
    const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiController, 0);
    if (!id)
        return;
    std::string stored;
    FindSlotValue("MidiController", stored, 0);
    std::string chosen;
    if (names.empty())
        chosen = IsGeneric(stored) ? stored : kDefaultController;
    else if (names.size() >= 2 && !stored.empty())
        chosen = mOutputMidiManager->GetCurrentControllerName();
    else
        chosen = names.front();
    CLOG("midi", LogLevel::Notice, "MIDI controller chosen: ", chosen);
    const ItemList& items = LiveDescriptor(*id).GetItemList();
    for (size_t i = 0; i < items.Size(); ++i)
        if (items.mTexts[i] == chosen)
        {
            const float value = items.Size() > 1 ? static_cast<float>(i) / static_cast<float>(items.Size() - 1) : 0.0f;
            mParams.SetParamValue(ChangeSource::Internal, *id, ParamValue(value));
            if (mMidiConfig != nullptr)
                mMidiConfig->SelectConfigForController(chosen);
            break;
        }
    if (mOutputHWManager != nullptr && mPresetManager != nullptr)
        mOutputHWManager->OnBrowserSelectionMoved(true);
}

void BaseController::OnStandaloneHostMessage(int32_t kind, const std::string& text)
{
    using Incoming = JuceVelmoraLib::IStandaloneHostListener;
    if (kind == Incoming::kCreateConsole)
        return HandleStandaloneHostMessage(kind);
    if (mOutputMidiManager == nullptr)
        return;
    try
    {
        if (kind == Incoming::kMidiDeviceRemoved)
            return mOutputMidiManager->CloseControllerForInput(text);
        if (kind != Incoming::kMidiDeviceFound || !mOutputMidiManager->SelectControllerForDevice(text))
            return;
        // "MIDI Controller" shows the controller the device chose.
        const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiController, 0);
        if (!id || FindParameter(*id, GetSlotView(*id)) == nullptr)
            return;
        const std::string name = mOutputMidiManager->GetCurrentControllerName();
        const ItemList& items = LiveDescriptor(*id).GetItemList();
        std::optional<float> value;
        if (name.empty())
            value = 0.0f;
        for (size_t i = 0; i < items.Size() && !value; ++i)
            if (items.mTexts[i] == name)
                value = items.Size() > 1 ? static_cast<float>(i) / static_cast<float>(items.Size() - 1) : 0.0f;
        // A controller the list does not name leaves the choice as it is.
        if (value)
            mParams.SetParamValue(ChangeSource::Host, *id, ParamValue(*value));
    }
    catch (const std::exception& e)
    {
        CLOG("midi", LogLevel::Error, "The standalone host's MIDI device ", text, " could not be followed: ", e.what());
    }
}

} // namespace WrapperLib
