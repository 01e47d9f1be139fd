// The controller's editor: createView hands the host a view over the GUI built from the description.

#include "wrapperlib/src/VST3/BaseController.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "generated/ProductInfo.h"
#include "wrapperlib/src/GUI/EditorGui.h"
#include "wrapperlib/src/GUI/AAXJucedBaseView.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/GUI/JucedUIBuilder.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "jucevelmoralib/src/widgets/dialogs/SampleMissingPopup.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/Utils/ScopedTimer.h"
#include "wrapperlib/src/actions/SamplesManager.h"
#include "wrapperlib/src/VST3/MessageThreadLock.h"
#include "wrapperlib/src/VST3/ControllerStandaloneLink.h"
#include "wrapperlib/src/VST3/SlotPreferences.h"

#include "basictools/CLog.h"
#include "basictools/ScopeExit.h"

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace WrapperLib
{
using namespace Steinberg;

namespace
{
// Lowers the slot's GUI-build flag on every way out.
class GuiBuildingScope
{
public:
    explicit GuiBuildingScope(BaseController& controller) : mController(controller)
    {
        mController.SetGuiBuilding(true);
    }
    ~GuiBuildingScope() { mController.SetGuiBuilding(false); }
    GuiBuildingScope(const GuiBuildingScope&) = delete;
    GuiBuildingScope& operator=(const GuiBuildingScope&) = delete;

private:
    BaseController& mController;
};
} // namespace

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
    JuceVelmoraLib::IMidiAssignmentHost* GetMidiAssignmentHost() override { return &mOwner.GetMidiLearn(); }

private:
    BaseController& mOwner;
};

std::shared_ptr<IEditorPartHost> BaseController::MakeEditorPartHost(BaseController& owner)
{
    return std::make_shared<EditorPartHost>(owner);
}

void BaseController::InstallEditorControllerGui(bool install)
{
    if (install)
    {
        if (mEditorControllerGui == nullptr)
            mEditorControllerGui = std::make_unique<EditorControllerGui>(mEditor);
        if (mGui == nullptr)
            mGui = mEditorControllerGui.get();
    }
    else if (mGui != nullptr && mGui == mEditorControllerGui.get())
    {
        mGui = nullptr;
    }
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
BaseController::PresetHost::CreateUIBuilder(uint32_t slot, JuceVelmoraLib::DeclarativeUI::SmartComponent& root)
{
    return mOwner.MakeUIBuilder(slot, root);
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
    return std::make_unique<JucedViewComp>(JucedViewComp::kName);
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

std::string BaseController::GetResourcesVersion() const
{
    const InstrumentParamDesc* description = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
        mRegistry.Slots()[0].mInstrumentId);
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

bool BaseController::RebuildGui()
{
    auto* view = dynamic_cast<JucedBaseView*>(mPlugView);
    if (view == nullptr)
        return false;
    const GuiBuildingScope building(*this);
    return view->Rebuild();
}

bool BaseController::ReloadGuiInto(JucedBaseView& view)
{
    if (mPresetManager == nullptr || mEditor.Gui() == nullptr)
        return false;
    RequireBrowserController();
    // The part GUIs live in the old root's holders: they go first.
    ClearSlotEditors();
    auto gui = std::make_unique<EditorGui>();
    gui->SetRootFactory([this] { return CreateViewComp(); });
    gui->Build(
        mGUIXML.empty() ? std::string("missing_gui.xml") : mGUIXML,
        [this](JucedViewComp& root) { return MakeSlotUIBuilder(0, root); }, GetPluginVersion(), GetResourcesVersion());
    if (JucedViewComp* old = mEditor.Gui()->GetRoot())
    {
        old->mGuiWillRebuild();
        if (old->getParentComponent() == &view)
            view.removeChildComponent(old);
        old->SetBaseView(nullptr);
    }
    mEditor.Gui() = std::move(gui);
    mEditor.MarkGuiReplaced();
    JucedViewComp* root = mEditor.Gui()->GetRoot();
    view.SetBuilder(mEditor.Gui()->GetBuilder());
    view.SetGuiLoaded(mEditor.Gui()->IsLoaded());
    root->SetBaseView(&view);
    RefreshSlotListeners(0);
    AttachSamplesManagersToGui();
    view.ResizeToRootView(true);
    return mEditor.Gui()->IsLoaded();
}

void BaseController::AttachSamplesManagersToGui()
{
    JuceVelmoraLib::DeclarativeUI::UIBuilder* builder = mEditor.Gui() != nullptr ? mEditor.Gui()->GetBuilder()
                                                                                 : nullptr;
    if (builder == nullptr)
        return;
    JuceVelmoraLib::SampleMissingPopup* popup = builder->GetSampleMissingPopup();
    if (popup == nullptr)
        return;
    for (SlotRecord& record : mRegistry.Slots())
        if (record.mSamplesManager)
            popup->AddSamplesManager(record.mSamplesManager.get());
}

IPlugView* PLUGIN_API BaseController::createView(FIDString name)
{
    if (name == nullptr || std::strcmp(name, Vst::ViewType::kEditor) != 0)
        return nullptr;
    const ScopedMessageThreadLock toolkitLock;
    JucedBaseView* view = nullptr;
    try
    {
        // A GUI that exists already (another view holds it) goes into the new view at once; otherwise the view
        // builds it when a host first attaches it.
        const bool built = mEditor.Gui() != nullptr && mEditor.Gui()->IsBuilt();
        JuceVelmoraLib::DeclarativeUI::UIBuilder* builder = built ? mEditor.Gui()->GetBuilder() : nullptr;
        JucedViewComp* root = built ? mEditor.Gui()->GetRoot() : nullptr;
        const bool loaded = built && mEditor.Gui()->IsLoaded();
        // Inside the AAX wrapper the view also reports gestures on parameter widgets to it.
        if (IsFennickHost())
            view = new AAXJucedBaseView(this, nullptr, builder, root, loaded);
        else
            view = new JucedBaseView(this, nullptr, builder, root, loaded);
        view->SetHostCode(static_cast<uint32_t>(mHostCode));
        view->SetInVst2Wrapper(IsVst2WrapperHost());
        view->SetParamMappingMgr(GetParamMappingMgr());
        view->SetGuiHost(&mEditor);
        view->SetVisibilityListener([this](bool shown) { SetGuiVisible(shown); });
        view->SetRebuilder([this](JucedBaseView& rebuilt) { return ReloadGuiInto(rebuilt); });
        view->SetUndoSystem(IsStandaloneHost() ? &mUndo.GetHistory() : nullptr);
        view->SetComputerKeyboard([this](int note, bool pressed, bool force) { SetNoteKeyState(note, pressed, force); },
                                  IsStandaloneHost());
        mPlugView = view;
        ++mLiveViews;
        InstallEditorControllerGui(true);
        if (built)
            BuildGuiInto(*view);
        else
        {
            // The size the GUI will open at, planned as the build will choose it.
            std::optional<EditorGui::Display> display;
            if (const juce::Displays::Display* main = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay())
                display = EditorGui::Display {main->userArea.getWidth(), main->userArea.getHeight(),
                                              static_cast<float>(main->scale)};
            float current = 1.0f;
            if (const OptionalParamId id = mParams.GetReservedParamId(ReservedIndex::GuiSize, 0))
            {
                const ParamValue& value = mParams.GetParamInterface(*id).GetValue();
                if (value.IsFloat())
                    current = value.GetFloat();
            }
            const std::pair<int, int> size = EditorGui::PlannedSize(
                mGUIXML.empty() ? std::string("missing_gui.xml") : mGUIXML, StoredGuiSize(), current, display);
            view->SetGuiMaker([this](JucedBaseView& waiting) { BuildGuiInto(waiting); }, size.first, size.second);
        }
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "exception caught when creating view :", e.what());
    }
    catch (...)
    {
        CLOG("internal", LogLevel::Error, "non std exception caught when creating view");
    }
    if (view == nullptr)
    {
        CLOG("gui", LogLevel::Error, "gui not loaded");
        return nullptr;
    }
    if (const auto id = mParams.GetReservedInternalParamId(ReservedInternalIndex::PluginHostType, 0))
        mParams.SetParamValue(
            ChangeSource::Internal, *id,
            ParamValue(static_cast<float>(mHostCode) / static_cast<float>(JucedViewComp::kLastHostCode)));
    return view;
}

void BaseController::BuildGuiInto(JucedBaseView& view)
{
    const ScopedMessageThreadLock toolkitLock;
    // Holding the lock this thread stands for the message thread: the build's and the stored size's parameter
    // writes happen here, in order, before the view gives its size, instead of arriving later by post.
    const std::thread::id lockedBefore = mLockedEditThread.load(std::memory_order_relaxed);
    if (toolkitLock.IsHeld())
        mLockedEditThread.store(std::this_thread::get_id(), std::memory_order_relaxed);
    const Velmora::ScopeExit unlockEdits(
        [this, lockedBefore] { mLockedEditThread.store(lockedBefore, std::memory_order_relaxed); });
    bool placed = false;
    {
        const GuiBuildingScope building(*this);
        try
        {
            // Read before the build, whose first resolution writes "GUI Size" and so the preference.
            const std::optional<float> storedSize = StoredGuiSize();
            if (mEditor.Gui() == nullptr)
            {
                mEditor.Gui() = std::make_unique<EditorGui>();
                mEditor.Gui()->SetRootFactory([this] { return CreateViewComp(); });
            }
            // Without a description file the build fails on the missing name and the view shows its error screen.
            mEditor.Gui()->Build(
                mGUIXML.empty() ? std::string("missing_gui.xml") : mGUIXML,
                [this](JucedViewComp& root) { return MakeSlotUIBuilder(0, root); }, GetPluginVersion(),
                GetResourcesVersion());
            JucedViewComp* root = mEditor.Gui()->GetRoot();
            view.SetBuilder(mEditor.Gui()->GetBuilder());
            view.SetGuiLoaded(mEditor.Gui()->IsLoaded());
            root->SetBaseView(&view);
            placed = true;
            // The size the user chose last, else the largest resolution that fits the display under the GUI.
            if (!ApplyStoredGuiSize(storedSize))
            {
                const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getDisplayForPoint(
                    root->getScreenPosition());
                if (display != nullptr && mEditor.Gui()->GetBuilder() != nullptr)
                    mEditor.Gui()->GetBuilder()->FitResolutionToScreen(display->userArea.getWidth(),
                                                                       display->userArea.getHeight(),
                                                                       static_cast<float>(display->scale));
            }
            view.setSize(root->getWidth(), root->getHeight());
            // The new widgets show the current values, then the work queued while no GUI existed runs.
            RefreshSlotListeners(0);
            AttachSamplesManagersToGui();
            root->LayoutHost();
            while (!mGuiTasks.empty())
            {
                std::function<void()> task = std::move(mGuiTasks.front());
                mGuiTasks.pop_front();
                task();
            }
        }
        catch (const std::exception& e)
        {
            CLOG("internal", LogLevel::Error, "exception caught when creating view :", e.what());
        }
        catch (...)
        {
            CLOG("internal", LogLevel::Error, "non std exception caught when creating view");
        }
    }
    if (!placed)
        return;
    // A failure of the check leaves the host its view.
    try
    {
        CheckSampleRateAndComponents();
    }
    catch (const std::exception& e)
    {
        CLOG("internal", LogLevel::Error, "exception caught in createView :", e.what());
    }
}

std::optional<float> BaseController::StoredGuiSize() const
{
    const Preferences& preferences = mRegistry.Slots()[0].mPreferences;
    const auto stored = std::find_if(preferences.mParamValues.begin(), preferences.mParamValues.end(),
                                     [](const Preferences::ParamEntry& entry) { return entry.mName == "GUI Size"; });
    if (stored == preferences.mParamValues.end())
        return std::nullopt;
    return stored->mValue;
}

bool BaseController::ApplyStoredGuiSize(std::optional<float> stored)
{
    const OptionalParamId id = mParams.GetReservedParamId(ReservedIndex::GuiSize, 0);
    if (!id || !stored)
        return false;
    mParams.SetParamValue(ChangeSource::Internal, *id, ParamValue(*stored));
    return true;
}
} // namespace WrapperLib
