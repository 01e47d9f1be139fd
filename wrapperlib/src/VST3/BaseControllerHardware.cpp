// The hardware output manager of the controller: its creation and what it reaches of the controller.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Midi/Controllers/SysexComponent.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/Midi/PresetBrowserHardwareLink.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"

#include <filesystem>

namespace WrapperLib
{
class BaseController::HardwareHost : public IHardwareHost, public JuceVelmoraLib::IPresetManager::IListener
{
public:
    explicit HardwareHost(BaseController& owner) : mOwner(owner) {}

    // The preset manager's loads reach the keyboards while a hardware output manager exists. Only the manager
    // still in place is told to forget this listener: one replaced meanwhile is gone.
    void ListenToPresets(bool on)
    {
        JuceVelmoraLib::IPresetManager* manager = PresetManager();
        if (mListened != nullptr && mListened == manager)
            mListened->RemoveListener(this);
        mListened = nullptr;
        if (on && manager != nullptr)
        {
            manager->AddListener(this);
            mListened = manager;
        }
    }
    void OnPresetListChanged() override {}
    // A loaded preset: the keyboards' modified mark and save light follow the preset manager's flag, and the
    // keyboard shows the preset it now plays unless it is browsing filters.
    void OnPresetLoaded() override
    {
        OutputHWManager* hardware = mOwner.mOwnedOutputHWManager.get();
        if (hardware == nullptr)
            return;
        hardware->mPresetModified = IsPresetModified();
        if (MidiControllerBrowser* root = hardware->GetRoot())
            root->mPresetModifiedNotification();
        hardware->SendPresetModifiedState(0);
        // The display copies what it keeps: the current preset goes to it without a copy of its own.
        const JuceVelmoraLib::IPresetManager* manager = PresetManager();
        if (!hardware->IsFilterBrowsing() && manager != nullptr)
            Guarded("OnPresetLoaded", [&] { hardware->ShowPreset(manager->GetCurrentPreset(), false, false); });
    }
    // An edit of the current preset: the first one lights the keyboards' modified mark.
    void OnPresetModified(const JuceVelmoraLib::PresetDataId& /*id*/, int /*part*/, int /*index*/) override
    {
        OutputHWManager* hardware = mOwner.mOwnedOutputHWManager.get();
        if (hardware == nullptr || hardware->mPresetModified || !IsPresetModified())
            return;
        hardware->mPresetModified = true;
        if (MidiControllerBrowser* root = hardware->GetRoot())
            root->mPresetModifiedNotification();
        hardware->SendPresetModifiedState(0);
    }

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
    bool RegisterParamListener(ParamId id, IParamListener* listener) override
    {
        mOwner.mParams.RegisterController(id, listener);
        return true;
    }
    std::string GetParamData(ParamId id) const override
    {
        const auto view = mOwner.GetParamDataView(id);
        return view ? std::string(reinterpret_cast<const char*>(view->first), view->second) : std::string();
    }
    const ParamDescriptor* GetParamDescriptor(ParamId id) const override
    {
        if (mOwner.FindParameter(id, mOwner.GetSlotView(id)) == nullptr)
            return nullptr;
        return &mOwner.LiveDescriptor(id);
    }
    std::optional<ParamId> FindInstrumentParam(uint32_t slot, const std::string& name) const override
    {
        if (slot >= kControllerSlotCount)
            return std::nullopt;
        const int32_t instrument = mOwner.mRegistry.Slots()[slot].mInstrumentId;
        return InstrumentParamDescArray::GetInstance()->FindParamIdByName(instrument, slot, name);
    }

    std::string GetCurrentControllerName() const override
    {
        return mOwner.mOutputMidi.GetManager() != nullptr ? mOwner.mOutputMidi.GetManager()->GetCurrentControllerName()
                                                          : std::string();
    }
    uint32_t GetCurrentControllerFlags() const override
    {
        return mOwner.mOutputMidi.GetManager() != nullptr
                   ? mOwner.mOutputMidi.GetManager()->GetControllerFlags(
                         mOwner.mOutputMidi.GetManager()->GetCurrentControllerName())
                   : 0;
    }
    bool HasInputOrOutputName() const override
    {
        const auto* manager = dynamic_cast<const OutputMidiManager*>(mOwner.mOutputMidi.GetManager());
        return manager != nullptr &&
               (!manager->GetCurrentInputName().empty() || !manager->GetCurrentOutputName().empty());
    }
    bool IsStandaloneHost() const override { return mOwner.IsStandaloneHost(); }
    std::string GetControllersFolder() const override
    {
        if (mOwner.mControllersXML.empty())
            return {};
        return std::filesystem::path(mOwner.mControllersXML).parent_path().generic_string();
    }

    bool HasPresetManager() const override { return PresetManager() != nullptr; }
    JuceVelmoraLib::PresetData GetCurrentPreset() const override
    {
        JuceVelmoraLib::IPresetManager* manager = PresetManager();
        return manager != nullptr ? PresetWithoutValues(manager->GetCurrentPreset()) : JuceVelmoraLib::PresetData();
    }
    bool IsPresetModified() const override
    {
        return mOwner.mPresetManager != nullptr && mOwner.mPresetManager->IsPresetModified();
    }
    bool CanSaveCurrentPreset() const override
    {
        JuceVelmoraLib::IPresetManager* manager = PresetManager();
        return manager != nullptr && manager->CanSaveCurrentPreset();
    }
    bool IsSoundDesignMode() const override
    {
        JuceVelmoraLib::IPresetManager* manager = PresetManager();
        return manager != nullptr && manager->IsSoundDesignModeActive();
    }
    IHardwareBrowser* GetBrowser() override
    {
        JuceVelmoraLib::IPresetManager* manager = PresetManager();
        auto* browser = manager != nullptr ? dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(
                                                 manager->FindPresetBrowserController())
                                           : nullptr;
        if (browser == nullptr)
        {
            mBrowserLink.reset();
            return nullptr;
        }
        if (!mBrowserLink || &mBrowserLink->Browser() != browser)
            mBrowserLink = std::make_unique<PresetBrowserHardwareLink>(*browser);
        return mBrowserLink.get();
    }
    std::string SaveCurrentPresetToTemp() override
    {
        JuceVelmoraLib::IPresetManager* manager = PresetManager();
        std::string path;
        if (manager == nullptr)
            return {};
        if (!manager->SaveCurrentToTempFile(path))
        {
            CLOG("controllers", LogLevel::Error, "The current preset could not be written to a temporary file");
            return {};
        }
        return path;
    }

    bool HasMappingMgr() const override { return Mapping() != nullptr; }
    void ProcessHwSlotSelection(int part, int select) override
    {
        if (ParamMappingMgr* mapping = Mapping())
            mapping->ProcessHwSlotSelection(static_cast<uint32_t>(part), static_cast<uint32_t>(select));
    }
    bool GetParamMapping(ParamId id, ParamId& target) const override
    {
        return mOwner.mMappingMgr != nullptr && mOwner.mMappingMgr->GetParamMapping(id, target);
    }
    std::string GetHardwareParamName(ParamId id, bool /*twoPart*/) const override
    {
        ParamMappingMgr* mapping = Mapping();
        return mapping != nullptr ? mapping->BuildDisplayName(id, false) : std::string();
    }
    void SetSplitPointMode(bool on) override
    {
        if (ParamMappingMgr* mapping = Mapping())
            mapping->SetSplitPointMode(on);
    }

    bool CanUndo() const override { return mOwner.mUndo.GetHistory().CanUndo(); }
    bool CanRedo() const override { return mOwner.mUndo.GetHistory().CanRedo(); }

    // The keyboard screens call these from their own timers too: nothing leaves them as an exception.
    void ValidateBrowserPreset(int pressed) override
    {
        Guarded("ValidateBrowserPreset", [&] { mOwner.GetHardwareDuties().ValidateBrowserPreset(pressed != 0); });
    }
    void BrowseBrowserFilter(int steps, float value, int flag) override
    {
        Guarded("BrowseBrowserFilter", [&] {
            mOwner.GetHardwareDuties().BrowseBrowserFilter({steps, value}, flag != 0);
        });
    }
    void ValidateBrowserFilter(int pressed) override
    {
        Guarded("ValidateBrowserFilter", [&] { mOwner.GetHardwareDuties().ValidateBrowserFilter(pressed != 0); });
    }
    void BrowseBrowserPreset(int steps, float value) override
    {
        Guarded("BrowseBrowserPreset", [&] { mOwner.GetHardwareDuties().BrowseBrowserPreset({steps, value}); });
    }
    void ToggleHighlightedPresetLike() override
    {
        Guarded("ToggleHighlightedPresetLike", [&] { mOwner.GetHardwareDuties().ToggleHighlightedPresetLike(true); });
    }
    void StepKeyboardSetting(int steps) override { mOwner.GetHardwareDuties().StepKeyboardSetting(steps); }
    void SetPartTransposeOrOctave(int part, int steps, bool transpose) override
    {
        mOwner.GetHardwareDuties().StepPartTransposeOrOctave(part, steps, transpose);
    }
    void StepPartMidiChannel(int part, int steps) override
    {
        mOwner.GetHardwareDuties().StepPartMidiChannel(part, steps);
    }
    void TriggerPresetBrowserUpdate() override { mOwner.TriggerPresetBrowserUpdate(); }

    bool IsAccessibilityEnabled() const override { return ControllerAccessibility::IsEnabled(); }
    void Announce(const std::string& text) override { ControllerAccessibility::Announce(text); }

private:
    template <class Work>
    static void Guarded(const char* operation, Work&& work)
    {
        try
        {
            work();
        }
        catch (const std::exception& error)
        {
            CLOG("internal", LogLevel::Error, "exception caught in ", operation, " :", error.what());
        }
    }
    JuceVelmoraLib::IPresetManager* PresetManager() const
    {
        return dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwner.mOwnedPresetManager.get());
    }
    ParamMappingMgr* Mapping() const { return dynamic_cast<ParamMappingMgr*>(mOwner.mMappingMgr); }

    BaseController& mOwner;
    std::unique_ptr<PresetBrowserHardwareLink> mBrowserLink;
    JuceVelmoraLib::IPresetManager* mListened = nullptr;
};

void BaseController::CreateOutputHWManager()
{
    // A manager set from outside is kept.
    if (mOutputHWManager != nullptr && mOutputHWManager != mOwnedOutputHWManager.get())
        return;
    ReleaseOutputHWManager();
    if (!mHardwareHost)
        mHardwareHost = std::make_shared<HardwareHost>(*this);
    mOwnedOutputHWManager = std::make_shared<OutputHWManager>(mHardwareHost.get());
    mOutputHWManager = mOwnedOutputHWManager.get();
    mUndo.GetHistory().AddListener(mOwnedOutputHWManager.get());
    mOwnedOutputHWManager->OnUndoHistoryChanged();
    mHardwareHost->ListenToPresets(true);
}

void BaseController::ReleaseOutputHWManager()
{
    if (!mOwnedOutputHWManager)
        return;
    if (mHardwareHost)
        mHardwareHost->ListenToPresets(false);
    mUndo.GetHistory().RemoveListener(mOwnedOutputHWManager.get());
    if (mOutputHWManager == mOwnedOutputHWManager.get())
        mOutputHWManager = nullptr;
    mOwnedOutputHWManager.reset();
}

JuceVelmoraLib::IHardwareOutputManager* BaseController::PresetHost::GetHardwareOutputManager()
{
    return mOwner.mOwnedOutputHWManager.get();
}

IHardwareHost& BaseController::GetHardwareHost()
{
    if (!mHardwareHost)
        mHardwareHost = std::make_shared<HardwareHost>(*this);
    return *mHardwareHost;
}
} // namespace WrapperLib
