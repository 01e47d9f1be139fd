// The controller's side of the editor part (ControllerEditorHost): what the part reaches of the controller, the
// builders of the GUIs, their root view and the versions they show, the virtual keyboard's notes.

#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "generated/ProductInfo.h"
#include "wrapperlib/src/GUI/EditorGui.h"
#include "wrapperlib/src/GUI/JucedUIBuilder.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Midi/IOutputMidiManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "jucevelmoralib/src/widgets/dialogs/SampleMissingPopup.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Utils/ScopedTimer.h"
#include "wrapperlib/src/actions/SamplesManager.h"
#include "wrapperlib/src/VST3/ControllerStandaloneLink.h"
#include "wrapperlib/src/VST3/SlotPreferences.h"

#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/Resources.h"
#include "basictools/stlutils.h"

#include <algorithm>
#include <filesystem>

namespace WrapperLib
{
using namespace Steinberg;

// What the editor part reaches of the controller.
class BaseController::EditorPartHost : public IEditorPartHost
{
public:
    explicit EditorPartHost(BaseController& owner) : mOwner(owner) {}
    Steinberg::FUnknown& Identity() override { return *static_cast<Vst::IEditController*>(&mOwner); }
    bool IsTerminating() const override { return mOwner.IsTerminating(); }
    bool IsStandaloneHost() const override { return mOwner.IsStandaloneHost(); }
    std::pair<int32_t, int32_t> GetSampleRateRange() const override
    {
        return {static_cast<int32_t>(mOwner.mMinSampleRate), static_cast<int32_t>(mOwner.mMaxSampleRate)};
    }
    JuceVelmoraLib::Performance::IPerformanceManager* GetPerformanceManager() const override
    {
        return mOwner.GetPerformanceManager();
    }
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
    MakeSlotBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root) override
    {
        return mOwner.MakeSlotUIBuilder(slot, root);
    }
    std::optional<std::vector<int32_t>> GetPartInstrumentIds() const override
    {
        const IPresetManagerLink* presets = mOwner.GetPresetManagerLink();
        if (presets == nullptr)
            return std::nullopt;
        return presets->GetPartInstrumentIds();
    }
    JuceVelmoraLib::IPresetBrowserController& RequireBrowserController() override
    {
        return mOwner.RequireBrowserController();
    }
    void RecordGuiOpened(const std::string& guiName) override
    {
        if (IPresetManagerLink* presets = mOwner.GetPresetManagerLink())
            presets->RecordUsageEventText("GUI", "Open Instrument", guiName);
    }
    void RefreshSlotListeners(uint32_t slot) override { mOwner.RefreshSlotListeners(slot); }
    bool& SlotGuiBuilding(uint32_t slot) override { return mOwner.mRegistry.Slots()[slot].mGuiBuilding; }
    void SetSlotGuiShown(uint32_t slot, bool shown, bool setParameter) override
    {
        mOwner.mRegistry.Slots()[slot].mGuiVisible = shown;
        mOwner.mSlotGuiVisible[slot].store(shown);
        if (setParameter)
            if (const auto id = mOwner.mParams.GetReservedInternalParamId(ReservedInternalIndex::GuiVisible,
                                                                          static_cast<int>(slot)))
                mOwner.mParams.SetParamValue(ChangeSource::Internal, *id, ParamValue(shown ? 1.0f : 0.0f));
    }
    bool OnUnsupportedSampleRateOk() override { return mOwner.OnUnsupportedSampleRateOk(); }
    void OnStandaloneHostAttached(JuceVelmoraLib::StandaloneHostNotifier& link) override
    {
        mOwner.GetStandaloneLink().SendSetUp(link);
    }
    JuceVelmoraLib::IMidiAssignmentManager* GetMidiAssignmentHost() override { return &mOwner.GetMidiLearn(); }

    ViewSetup GetViewSetup() override
    {
        ViewSetup setup;
        setup.mController = &mOwner;
        setup.mFennickHost = mOwner.IsFennickHost();
        setup.mVst2WrapperHost = mOwner.IsVst2WrapperHost();
        setup.mHostCode = mOwner.mHostCode;
        setup.mMappings = mOwner.GetParamMappingMgr();
        setup.mUndo = mOwner.IsStandaloneHost() ? &mOwner.mUndo.GetHistory() : nullptr;
        const auto& texts = mOwner.mRegistry.Slots()[0].mPreferences.mGuiTexts;
        if (const auto drawing = texts.find("Drawing"); drawing != texts.end())
            setup.mDrawingPreference = drawing->second;
        return setup;
    }
    const std::string& GetGuiFile() const override { return mOwner.mGUIXML; }
    std::string FindGuiFile() override
    {
        std::error_code error;
        if (!mOwner.mGUIXML.empty() && std::filesystem::is_regular_file(mOwner.mGUIXML, error))
            return mOwner.mGUIXML;
        std::string name = mOwner.mGuiFileName;
        if (name.empty())
            name = stlutils::RemoveExtension(BaseController::ModuleNameFromPath(Velmora::GetDyLibFullPath())) +
                   "_gui.xml";
        std::string folder;
        if (Velmora::Resources::GetInstance()->FindFile(name, folder, false))
            return (std::filesystem::path(folder) / name).string();
        CLOG("description", LogLevel::Error, "[XML] File not found ", name);
        return {};
    }
    void ReloadMainPreferences() override { mOwner.mRegistry.Slots()[0].mPreferences.Reload(); }
    void SetGuiRebuildMark(bool marked) override
    {
        if (IPresetManagerLink* presets = mOwner.GetPresetManagerLink())
            presets->SetGuiRebuildMark(marked);
    }
    std::unique_ptr<JucedViewComp> CreateViewComp() override { return mOwner.CreateViewComp(); }
    std::string GetPluginVersion() const override { return mOwner.GetPluginVersion(); }
    std::string GetResourcesVersion() const override { return mOwner.GetResourcesVersion(); }
    std::optional<float> GetGuiSize() const override
    {
        const OptionalParamId id = mOwner.mParams.GetReservedParamId(ReservedIndex::GuiSize, 0);
        if (!id)
            return std::nullopt;
        const ParamValue& value = mOwner.mParams.GetParamInterface(*id).GetValue();
        return value.IsFloat() ? std::optional<float>(value.GetFloat()) : std::nullopt;
    }
    // The last GUI size kept in slot 0's preferences.
    std::optional<float> GetStoredGuiSize() const override
    {
        const Preferences& preferences = mOwner.mRegistry.Slots()[0].mPreferences;
        const auto stored = std::find_if(
            preferences.mParamValues.begin(), preferences.mParamValues.end(),
            [](const Preferences::ParamEntry& entry) { return entry.mName == "GUI Size"; });
        if (stored == preferences.mParamValues.end())
            return std::nullopt;
        return stored->mValue;
    }
    bool SetGuiSize(float value) override
    {
        const OptionalParamId id = mOwner.mParams.GetReservedParamId(ReservedIndex::GuiSize, 0);
        if (!id)
            return false;
        mOwner.mParams.SetParamValue(ChangeSource::Internal, *id, ParamValue(value));
        return true;
    }
    void SetReservedInternalValue(int index, float value) override
    {
        if (const auto id = mOwner.mParams.GetReservedInternalParamId(index, 0))
            mOwner.mParams.SetParamValue(ChangeSource::Internal, *id, ParamValue(value));
    }
    void SetGuiBuilding(bool building) override { mOwner.SetGuiBuilding(building); }
    void SetGuiVisible(bool visible) override { mOwner.SetGuiVisible(visible); }
    void SetNoteKeyState(int offset, bool pressed, bool force) override
    {
        mOwner.SetNoteKeyState(offset, pressed, force);
    }
    bool HasPresetManager() const override { return mOwner.mPresetManager != nullptr; }
    void CheckSampleRateAndComponents() override { mOwner.CheckSampleRateAndComponents(); }
    void StartNksColorTimer() override
    {
        if (mOwner.mNks.GetNotifier().IsNksHost())
            mOwner.mNks.StartColorTimer();
    }
    void RebuildHardwareBrowser() override
    {
        IOutputHWManager* hardware = mOwner.mHardware.GetManager();
        if (hardware == nullptr)
            return;
        // The GUI is rebuilt already: a keyboard that cannot follow is logged and leaves it so.
        try
        {
            if (hardware->BuildSysexBrowser("", true))
                hardware->OnBrowserSelectionMoved(true);
        }
        catch (const std::exception& e)
        {
            CLOG("gui", LogLevel::Error, "the keyboard's screens did not follow the rebuilt GUI: ", e.what());
        }
    }
    void AddSamplesManagers(JuceVelmoraLib::SampleMissingPopup& popup) override
    {
        for (SlotRecord& record : mOwner.mRegistry.Slots())
            if (record.mSamplesManager)
                popup.AddSamplesManager(record.mSamplesManager.get());
    }
    std::thread::id GetLockedEditThread() const override
    {
        return mOwner.mLockedEditThread.load(std::memory_order_relaxed);
    }
    void SetLockedEditThread(std::thread::id thread) override
    {
        mOwner.mLockedEditThread.store(thread, std::memory_order_relaxed);
    }
    IControllerGui* GetControllerGui() const override { return mOwner.mGui; }
    void SetControllerGui(IControllerGui* gui) override { mOwner.mGui = gui; }

private:
    BaseController& mOwner;
};

std::shared_ptr<IEditorPartHost> BaseController::MakeEditorPartHost(BaseController& owner)
{
    return std::make_shared<EditorPartHost>(owner);
}

std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
BaseController::CreateUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root)
{
    return MakeUIBuilder(slot, root);
}

std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
BaseController::MakeUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root)
{
    auto builder = std::make_unique<JucedUIBuilder>(&mParams, GetParamMappingMgr(), nullptr, mMidiConfig, &root, slot,
                                                    [this, slot] { return GetSlotInstrumentId(slot); });
    builder->SetUndoSystem(&mUndo.GetHistory());
    // The slot's sample loaders store their files through its samples manager.
    auto& slots = mRegistry.Slots();
    if (slot < slots.size() && slots[slot].mSamplesManager)
        builder->GetContext().mSamplesManager = slots[slot].mSamplesManager.get();
    return builder;
}

std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder>
BaseController::MakeSlotUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root)
{
    std::unique_ptr<JuceVelmoraLib::DeclarativeUI::UIBuilder> builder = CreateUIBuilder(slot, root);
    if (builder == nullptr)
        return builder;
    JuceVelmoraLib::DeclarativeUI::SShared& context = builder->GetContext();
    const std::string presets = JuceVelmoraLib::GetPresetsFolder();
    context.mMiniPresetRootFolder = presets.empty() ? std::string()
                                                    : (std::filesystem::path(presets) / "Sequences").string();
    context.mSamplesFolder.clear();
    if (slot < mRegistry.Slots().size())
        if (const auto& samples = mRegistry.Slots()[slot].mSamplesManager)
        {
            std::string folder = samples->GetSamplesRoot();
            if (!folder.empty() && folder.back() != '/' && folder.back() != '\\')
                folder += '/';
            context.mSamplesFolder = folder;
        }
    return builder;
}

std::unique_ptr<JucedViewComp> BaseController::CreateViewComp()
{
    const JuceVelmoraLib::Performance::ScopedTimer timer("BaseController::CreateViewComp", mPerformance,
                                                         LogLevel::Info);
    auto root = std::make_unique<JucedViewComp>(JucedViewComp::kName);
    root->SetPerformanceManager(mPerformance);
    return root;
}

std::string BaseController::GetSlotBuildError(uint32_t slot) const
{
    const JuceVelmoraLib::DeclarativeUI::UIBuilder* builder = GetSlotGuiBuilder(slot);
    if (builder == nullptr)
        throw std::runtime_error("No UI builder available for this slot idx: " + std::to_string(slot));
    return builder->GetLastError();
}

std::string BaseController::GetPluginVersion() const
{
    return ProductInfo::kVersion;
}

InstrumentParamDesc* BaseController::GetInstrumentDescriptors() const
{
    return InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(mRegistry.Slots()[0].mInstrumentId);
}

std::string BaseController::GetResourcesVersion() const
{
    const InstrumentParamDesc* description = GetInstrumentDescriptors();
    return description != nullptr ? description->mInstrumentVersionGenerated : std::string();
}

void BaseController::SetNoteKeyState(int offset, bool pressed, bool force)
{
    constexpr int kNoteCount = 128;
    constexpr float kVelocity = 100.0f / 127.0f;
    if (offset < 0 || offset >= kNoteCount)
        return;
    const std::optional<uint32_t> first = InstrumentParamDescArray::GetInstance()->FindParamIndexByName(
        GetSlotInstrumentId(0), "KeyboardNote1");
    if (!first)
        return;
    const auto id = static_cast<ParamId>(*first + static_cast<uint32_t>(offset));
    try
    {
        const ParamValue& current = mParams.GetParamInterface(id).GetValue();
        if (current.IsFloat() && current.GetFloat() == 0.0f && !pressed && !force)
            return;
    }
    catch (const std::out_of_range&)
    {
        return;
    }
    mParams.BeginParamEdit(ChangeSource::Internal, id);
    mParams.SetParamValue(ChangeSource::Internal, id, ParamValue(pressed ? kVelocity : 0.0f));
    mParams.EndParamEdit(ChangeSource::Internal, id);
}
} // namespace WrapperLib
