// The controller's hardware duties: what the reserved-parameter dispatch, the part settings and the hardware
// navigation reach of the controller, its managers and its preset browser.
#include "wrapperlib/src/VST3/BaseController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"
#include "wrapperlib/src/Midi/OutputMidiManager.h"
#include "wrapperlib/src/VST3/ControllerHardwareDuties.h"
#include "wrapperlib/src/GUI/EditorGui.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"

#include <jucevelmoralib/src/Builder/UIBuilder.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace WrapperLib
{
namespace
{
// The plug-in's preset browser controller as hardware navigation drives it. The flags the keyboard holds
// (shift, tabs) live here; the held keys in the browser controller, where the keyboard screens read them.
class NavigationBrowser : public IHardwareNavigationBrowser
{
    using Keys = JuceVelmoraLib::PresetBrowserController;

public:
    explicit NavigationBrowser(JuceVelmoraLib::PresetBrowserController& browser) : mBrowser(browser) {}
    JuceVelmoraLib::PresetBrowserController& Browser() { return mBrowser; }

    void WaitForDatabasePopulation() override { mBrowser.WaitForDatabasePopulation(); }
    bool CanLikeHighlighted() override
    {
        if (!mBrowser.IsFilterBrowsingActive())
            return true;
        const JuceVelmoraLib::BrowseNode* node = mBrowser.GetCurrentBrowseNode();
        return node != nullptr && node->mCategory == JuceVelmoraLib::SearchFilters::Item;
    }
    std::string GetHighlightedPresetName() override { return mBrowser.GetHighlightedPresetId().mName; }
    std::optional<bool> ToggleHighlightedPresetLike() override { return mBrowser.ToggleHighlightedPresetFavorite(); }
    JuceVelmoraLib::BrowsingTexts BrowseFilter(const HardwareStep& step, bool flag) override
    {
        return mBrowser.BrowseFilter(step.mSteps, step.mFraction, flag);
    }
    JuceVelmoraLib::BrowsingTexts ValidateFilter() override { return mBrowser.ValidateFilter(true); }
    void AnnounceBrowsingState(const JuceVelmoraLib::BrowsingTexts& state) override
    {
        const auto* node = mBrowser.GetCurrentBrowseNode();
        mBrowser.AnnounceBrowsingState(state, node != nullptr ? node->mCategory : 0);
    }
    JuceVelmoraLib::PresetDataId BrowsePreset(const HardwareStep& step) override
    {
        return step.IsMove() ? mBrowser.StepPreset(step.mSteps, step.mFraction) : mBrowser.GetHighlightedPresetId();
    }
    // The browser's highlight is the preset its steps answered.
    void LoadPreset(const JuceVelmoraLib::PresetDataId&) override { mBrowser.ValidatePreset(); }
    void ValidateHighlightedPreset() override { mBrowser.ValidatePreset(); }
    void LoadHighlightedPreset() override { mBrowser.ValidatePreset(); }
    std::string GetAnnouncementPrefix() override { return mPrefix; }
    void SetAnnouncementPrefix(const std::string& prefix) override { mPrefix = prefix; }
    void SetValidateHeld(bool held) override { mBrowser.SetHardwareKeyHeld(Keys::kValidateKey, held); }
    void MoveHighlightAndValidate(int steps) override { mBrowser.SelectPresetAt(steps); }
    JuceVelmoraLib::PresetDataId ResetFiltersAndLoadHighlighted() override
    {
        const JuceVelmoraLib::PresetDataId id = mBrowser.ResetBrowsing(true);
        mBrowser.ValidatePreset();
        return id;
    }
    void SetPreviousHeld(bool held) override { mBrowser.SetHardwareKeyHeld(Keys::kPreviousKey, held); }
    void SetNextHeld(bool held) override { mBrowser.SetHardwareKeyHeld(Keys::kNextKey, held); }
    void PreviousPreset(bool ignoreShift) override { mBrowser.BrowsePrevious(ignoreShift || !mShift); }
    void NextPreset(bool ignoreShift) override { mBrowser.BrowseNext(ignoreShift || !mShift); }
    bool IsShiftHeld() override { return mShift; }
    void SetShiftHeld(bool held) override { mShift = held; }
    void RefreshView() override
    {
        if (mBrowser.HasView())
            mBrowser.TriggerViewUpdate();
    }
    void SetTabHeld(int tab, bool held) override
    {
        if (tab >= 0 && tab < 3)
            mTabs[static_cast<size_t>(tab)] = held;
    }
    void ClearFilters() override { mBrowser.ClearFilters(false); }
    void SwitchToCategoryBrowsing() override { mBrowser.EnterBrowsing(); }
    void RefreshMidiActivity() override { mBrowser.OnControllerMessage(); }
    void ApplyControllerFlags(uint32_t flags) override
    {
        namespace F = HardwareControllerFlags;
        JuceVelmoraLib::BrowseOptions& options = mBrowser.mBrowseOptions;
        options.mCanSelectFilteringMode = (flags & F::CanSelectFilteringMode) != 0;
        options.mLockInCategory = (flags & F::LockInCategory) != 0;
        options.mAddBackButtonInCategory = (flags & F::AddBackButtonInCategory) != 0;
        options.mSelectFirstPresetOnCategoryChange = (flags & F::SelectFirstPresetOnCategoryChange) != 0;
        options.mIncludeAllTypeSubtypeOnlyOnController = (flags & F::IncludeAllTypeSubtypeOnlyOnController) != 0;
        options.mSingleInstanceLink = (flags & F::SingleInstanceLink) != 0;
        mBrowser.GetSubtypesList().SetAllEntry((flags & F::IncludeAllTypeSubtype) != 0,
                                               (flags & F::IncludeAllTypeSubtypeOnlyOnController) != 0);
    }
    void SetControllerName(const std::string& name) override { mBrowser.SetBrowserText(name); }

private:
    JuceVelmoraLib::PresetBrowserController& mBrowser;
    std::string mPrefix;
    bool mShift = false;
    std::array<bool, 3> mTabs {};
};
} // namespace

class BaseController::DutiesHost : public IHardwareDutiesHost
{
public:
    explicit DutiesHost(BaseController& owner) : mOwner(owner) {}

    std::optional<ParamId> VstId(int index) const override { return mOwner.mParams.GetReservedVstParamId(index, 0); }
    std::optional<ParamId> InternalId(int index) const override
    {
        return mOwner.mParams.GetReservedInternalParamId(index, 0);
    }
    std::optional<ParamId> InstrumentId(int index) const override
    {
        return mOwner.mParams.GetReservedParamId(index, 0);
    }
    std::optional<ParamId> FindSlot0Param(const std::string& name) const override
    {
        return InstrumentParamDescArray::GetInstance()->FindParamIdByName(mOwner.GetSlotInstrumentId(0), 0, name);
    }
    bool HasParam(ParamId id) const override { return mOwner.FindParameter(id, mOwner.GetSlotView(id)) != nullptr; }
    std::string GetName(ParamId id) const override { return mOwner.LiveDescriptor(id).mName; }
    std::string GetDisplayName(ParamId id) const override { return mOwner.LiveDescriptor(id).mDisplayName; }
    std::vector<std::string> GetItemTexts(ParamId id) const override
    {
        return mOwner.LiveDescriptor(id).GetItemList().mTexts;
    }
    float GetFloat(ParamId id) const override { return mOwner.GetParamFloatValue(id); }
    size_t GetDataSize(ParamId id) const override
    {
        const auto view = mOwner.GetParamDataView(id);
        return view ? view->second : 0;
    }
    bool SetValue(int source, ParamId id, const ParamValue& value) override
    {
        return mOwner.mParams.SetParamValue(source, id, value);
    }
    void SetAndNotify(int source, ParamId id, float value) override
    {
        if (BaseParameter* parameter = mOwner.FindParameter(id, mOwner.GetSlotView(id)))
            parameter->SetValue(ParamValue(value), source, NotifyMode::Always);
    }
    HardwareStep EncoderSteps(ParamId id, float value) override
    {
        const EncoderStep step = mOwner.DecodeEncoderValue(id, value);
        return {step.mCount, step.mFraction};
    }
    float ButtonValue(ParamId id, float value) override { return mOwner.ToggleForController(id, value); }
    void Nudge(ParamId id, const HardwareStep& step) override { mOwner.NudgeParam(id, {step.mSteps, step.mFraction}); }
    void RestartComponent(int32_t flags) override
    {
        if (mOwner.componentHandler != nullptr)
            mOwner.componentHandler->restartComponent(flags);
    }

    bool HasPresetManager() const override { return mOwner.mPresetManager != nullptr; }
    void RecordUsageEvent(const std::string& action, int value) override
    {
        if (mOwner.mPresetManager != nullptr)
            mOwner.mPresetManager->RecordUsageEvent("HW", action, value);
    }
    void RecordUsageEventText(const std::string& action, const std::string& value) override
    {
        if (mOwner.mPresetManager != nullptr)
            mOwner.mPresetManager->RecordUsageEventText("HW", action, value);
    }
    IHardwareNavigationBrowser* GetBrowser() override
    {
        if (mOwner.mPresetManager == nullptr)
            return nullptr;
        return Wrap(
            dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(mOwner.mPresetManager->GetBrowserController()));
    }
    bool IsCurrentPresetSavable() const override
    {
        auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwner.mOwnedPresetManager.get());
        return manager != nullptr && manager->CanSaveCurrentPreset();
    }
    bool IsTwoPartPreset() const override
    {
        auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwner.mOwnedPresetManager.get());
        if (manager == nullptr)
            return false;
        const JuceVelmoraLib::PresetData& preset = manager->GetCurrentPreset();
        const int32_t kind = preset.mId.mInstrumentId;
        return preset.mId.mMode == 1 && (kind == 1 || kind == 60) && preset.mChildren.size() >= 2 &&
               preset.mChildren[0].mInstrumentId != 0 && preset.mChildren[1].mInstrumentId != 0;
    }
    bool HasAnyPartEntry() const override
    {
        auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwner.mOwnedPresetManager.get());
        if (manager == nullptr)
            return false;
        for (const auto& child : manager->GetCurrentPreset().mChildren)
            if (child.mInstrumentId != 0)
                return true;
        return false;
    }
    void TriggerPresetBrowserUpdate() override { mOwner.TriggerPresetBrowserUpdate(); }

    bool HasHardware() const override { return mOwner.mHardware.GetOwnedManager() != nullptr; }
    bool IsHardwareAttached() const override
    {
        return mOwner.mHardware.GetOwnedManager() != nullptr &&
               mOwner.mHardware.GetOwnedManager()->GetHost() != nullptr;
    }
    void SetHardwareDisplayText(const std::string& text) override
    {
        if (mOwner.mHardware.GetManager() != nullptr)
            mOwner.mHardware.GetManager()->SetHardwareDisplayText(text, true);
    }
    void ShowTranspose(int part, const std::string& text, bool transpose, int steps) override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->ShowTransposeOrOctave(part, text, transpose, steps);
    }
    void ShowEditingPart(int part, const std::string& text) override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->ShowEditingPart(static_cast<unsigned>(part), text);
    }
    int GetKeyRangeSetting() const override
    {
        const OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager();
        return hardware != nullptr ? hardware->mEditedBoundary : -1;
    }
    void ShowPartRanges() override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->ShowPartRanges(hardware->mEditedBoundary, hardware->mRangeEditMode);
    }
    void ShowBrowserState(const JuceVelmoraLib::BrowsingTexts& state) override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->ShowBrowserItem(state);
    }
    // A keyboard's screen tree, else the essential keyboard's browsing states, take the encoder first.
    bool ScreenTakesBrowse(const HardwareStep& step) override
    {
        OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager();
        if (hardware == nullptr)
            return false;
        if (hardware->GetRoot() != nullptr)
            return hardware->SendEncoderEvent(step.mSteps, step.mFraction);
        return hardware->IsMarlixEssentialMk3() &&
               hardware->GetEssentialBrowser().Current().OnEncoderTurn(step.mSteps, step.mFraction);
    }
    bool ScreenTakesValidate(bool pressed) override
    {
        OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager();
        if (hardware == nullptr)
            return false;
        if (hardware->GetRoot() != nullptr)
            return hardware->SendEncoderPressEvent(pressed);
        return hardware->IsMarlixEssentialMk3() && hardware->GetEssentialBrowser().Current().OnEncoderClick(pressed);
    }
    void HardwareValidatePreset(bool pressed) override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->ValidatePreset(pressed ? 1 : 0);
    }
    void SendSoftConnectActiveAndRefreshParts() override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
        {
            hardware->SendSoftConnect(true);
            hardware->UpdatePartLEDState();
        }
    }
    void OnSoftConnect() override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->OnSoftConnect();
    }
    void ShowPresetAsCurrent(const JuceVelmoraLib::PresetDataId& id) override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->ShowPreset(id);
    }
    void OnDisplayButton(int button, bool pressed) override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->OnScreenButton(button, pressed);
    }
    void SetSaveButtonState(bool pressed) override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->SendPresetModifiedState(pressed ? 1 : 0);
    }
    void SetUndoButtonState(bool pressed) override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->UpdateUndoRedoLED(true, pressed);
    }
    void SetRedoButtonState(bool pressed) override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->UpdateUndoRedoLED(false, pressed);
    }
    void OnBackButton(bool pressed) override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->SendBackKeyEvent(pressed ? 1 : 0);
    }
    void RedrawBrowserScreen() override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->SyncWithBrowser();
    }
    void LeavePartEditingAndShowRanges() override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
        {
            hardware->mRangeEditMode = false;
            hardware->ShowPartRanges(hardware->mEditedBoundary, false);
        }
    }
    void ShowTwoLines(const std::string& first, const std::string& second) override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->ShowTwoLineMessage(first, second);
    }
    void ShowSplitPointSetting() override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->ShowSplitPointSetting();
    }

    bool HasMidiOutput() const override { return mOwner.mOutputMidi.GetManager() != nullptr; }
    std::string GetCurrentControllerName() const override
    {
        return mOwner.mOutputMidi.GetManager() != nullptr ? mOwner.mOutputMidi.GetManager()->GetCurrentControllerName()
                                                          : "";
    }
    uint32_t GetCurrentControllerFlags() const override
    {
        IOutputMidiManager* midi = mOwner.mOutputMidi.GetManager();
        return midi != nullptr ? midi->GetControllerFlags(midi->GetCurrentControllerName()) : 0;
    }
    std::pair<std::string, std::string> GetCurrentPortNames() const override
    {
        return mOwner.mOutputMidi.GetManager() != nullptr ? mOwner.mOutputMidi.GetManager()->GetCurrentPortNames()
                                                          : std::pair<std::string, std::string> {};
    }
    int GetBrowsingHandlerKind() const override
    {
        return mOwner.mOutputMidi.GetManager() != nullptr ? mOwner.mOutputMidi.GetManager()->GetBrowsingHandlerKind()
                                                          : 0;
    }
    bool IsBrowsingHandlerActive() const override
    {
        return mOwner.mOutputMidi.GetManager() != nullptr && mOwner.mOutputMidi.GetManager()->IsBrowsingHandlerActive();
    }
    void SendCurrentValuesToController() override
    {
        if (mOwner.mOutputMidi.GetManager() != nullptr)
            mOwner.mOutputMidi.GetManager()->SendCurrentValues();
    }

    void SelectMidiControllerByName(const std::string& name) override { mOwner.SelectMidiControllerByName(name); }
    void SetPresetBrowsingMode(int mode) override { mOwner.SetPresetBrowsingMode(mode); }
    void SelectMidiConfigForController(const std::string& name) override
    {
        if (mOwner.mMidiConfig != nullptr)
            mOwner.mMidiConfig->SelectConfigForController(name);
    }
    void SwitchHardwareController(const std::string& name) override { mOwner.SelectMidiOutputController(name); }
    void SetTakeOverMode(int mode) override
    {
        if (mOwner.mMidiConfig != nullptr)
            mOwner.mMidiConfig->SetGlobalTakeOverMode(mode);
    }
    void StartPortUnlock() override
    {
        if (mOwner.mGui != nullptr)
            mOwner.mGui->CallAfterDelay(50, [owner = &mOwner] { owner->UnlockMidiOutputPort(); });
        else
            mOwner.UnlockMidiOutputPort();
    }

    bool IsPartButtonHeld(int part) const override
    {
        const ParamMappingMgr* mapping = Mapping();
        return mapping != nullptr && mapping->IsSlotButtonHeld(static_cast<uint32_t>(part));
    }
    bool IsInHeldList(ParamId id) const override
    {
        const ParamMappingMgr* mapping = Mapping();
        return mapping != nullptr && mapping->IsInHeldList(id);
    }
    void AddToHeldList(ParamId id) override
    {
        if (ParamMappingMgr* mapping = Mapping())
            mapping->AddToHeldList(id);
    }
    void SetHoldUsed() override
    {
        if (ParamMappingMgr* mapping = Mapping())
            mapping->SetHoldUsed();
    }
    int GetShownPart() const override
    {
        const ParamMappingMgr* mapping = Mapping();
        return mapping != nullptr ? static_cast<int>(mapping->GetCurrentSlot()) : 0;
    }
    void SelectPartThroughMapping(int current, int next) override
    {
        if (ParamMappingMgr* mapping = Mapping())
            mapping->ProcessHwSlotSelection(static_cast<uint32_t>(current), static_cast<uint32_t>(next));
    }
    void SendBrowsingStateToHardware() override
    {
        if (OutputHWManager* hardware = mOwner.mHardware.GetOwnedManager())
            hardware->SyncWithBrowser();
    }

    void Undo() override
    {
        if (mOwner.mUndo.GetHistory().CanUndo())
            mOwner.mUndo.GetHistory().Undo();
    }
    void Redo() override
    {
        if (mOwner.mUndo.GetHistory().CanRedo())
            mOwner.mUndo.GetHistory().Redo();
    }

    void StartTimer(int timer, int milliseconds) override
    {
        if (mOwner.mMessageListener)
            mOwner.mMessageListener->startTimer(timer, milliseconds);
    }
    void StopTimer(int timer) override
    {
        if (mOwner.mMessageListener)
            mOwner.mMessageListener->stopTimer(timer);
    }
    bool IsTimerRunning(int timer) const override
    {
        return mOwner.mMessageListener && mOwner.mMessageListener->isTimerRunning(timer);
    }

    std::optional<std::pair<bool, std::string>> GetCurrentPresetLike() const override
    {
        auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwner.mOwnedPresetManager.get());
        if (manager == nullptr)
            return std::nullopt;
        const JuceVelmoraLib::PresetData& preset = manager->GetCurrentPreset();
        return std::make_pair(preset.mId.mFavorite, preset.mId.mName);
    }
    std::optional<IHardwareNavigationBrowser*> GetLikeBrowser() override
    {
        auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwner.mOwnedPresetManager.get());
        if (manager == nullptr)
            return std::nullopt;
        return Wrap(dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(manager->FindPresetBrowserController()));
    }
    void ShowLikeState(bool liked, const std::string& name) override
    {
        if (mOwner.mHardware.GetOwnedManager() != nullptr)
            mOwner.mHardware.GetOwnedManager()->ShowLikeState(liked, name);
    }

    bool IsAccessibilityOn() const override { return ControllerAccessibility::IsEnabled(); }
    void SetAccessibility(bool on) override { mOwner.WriteAccessibilityState(on); }
    void Announce(const std::string& text) override { ControllerAccessibility::Announce(text); }

    void NotifyStandaloneHost(int type, const std::string& bytes, bool queue) override
    {
        JuceVelmoraLib::StandaloneHostNotifier* link = mOwner.GetStandaloneHostLink();
        if (link == nullptr || (!queue && link->GetListener() == nullptr))
            return;
        link->Send(type, bytes.empty() ? nullptr : bytes.data(), bytes.size());
    }

    void SetGuiSize(const std::string& name) override { mOwner.ApplyGuiResolution(name); }
    void SetAntiAliasing(bool on) override
    {
        if (JucedViewComp* root = mOwner.GetRootView())
            root->SetMultisampling(on);
    }
    void SetFrameLimit(int framesPerSecond) override
    {
        if (JucedViewComp* root = mOwner.GetRootView())
            root->SetFrameRate(framesPerSecond);
    }

    void SetMultiCore(bool on) override { mOwner.mMultiCore.store(on); }
    void SendNksKeyState(int note, bool pressed) override
    {
        mOwner.mNks.GetNotifier().NotifyHostPair19(static_cast<uint8_t>(note), pressed ? 1 : 0);
    }
    void UpdateNksKeyLightGuide(ParamId id) override { mOwner.mNks.UpdateKeyLightGuide(id); }
    void SetPlayedNote(int note, bool on) override { mOwner.mPeripherals.SetPlayedNote(note, on); }
    void ApplyMpeState(bool, int32_t, int32_t, int32_t) override { mOwner.UpdateMpeStateFromParamCache(); }
    void LogMidiShift(float value) override { CLOG("midi", LogLevel::Warning, "[MidiController] SHIFT ", value); }

private:
    ParamMappingMgr* Mapping() const { return dynamic_cast<ParamMappingMgr*>(mOwner.mParams.GetMappingManager()); }
    // The navigation face over the browser, kept while the browser stays the same one.
    IHardwareNavigationBrowser* Wrap(JuceVelmoraLib::PresetBrowserController* browser)
    {
        if (browser == nullptr)
        {
            mBrowser.reset();
            return nullptr;
        }
        if (!mBrowser || &mBrowser->Browser() != browser)
            mBrowser = std::make_unique<NavigationBrowser>(*browser);
        return mBrowser.get();
    }

    BaseController& mOwner;
    std::unique_ptr<NavigationBrowser> mBrowser;
};

ControllerHardwareDuties& BaseController::GetHardwareDuties()
{
    if (!mDuties)
    {
        mDutiesHost = std::make_shared<DutiesHost>(*this);
        mDuties = std::make_unique<ControllerHardwareDuties>(*mDutiesHost);
    }
    return *mDuties;
}

void BaseController::ReservedListener::ParamChangedNotification(ParamId id, const ParamValue& value, int source)
{
    // MIDI learn keeps its own view of the assign mode.
    if (const auto assign = mOwner.mParams.GetReservedInternalParamId(ReservedInternalIndex::MidiAssign, 0);
        assign && *assign == id && !EditPathOf(source).mNotifyOnly)
        mOwner.mLearn.OnReservedParamChanged(id, value);
    mOwner.GetHardwareDuties().ParamChangedNotification(id, value, source);
}

bool BaseController::UpdateMpeStateFromParamCache()
{
    const ControllerHardwareDuties::MpeState& state = GetHardwareDuties().GetMpeState();
    auto& mpe = mMidi.GetMpe();
    const bool changed = mpe.mEnabled != state.mEnabled || mpe.mGlobalChannel != state.mGlobalChannel ||
                         mpe.mNoteChannels != state.mNoteChannels || mpe.mSlideController != state.mSlideController;
    mpe.mEnabled = state.mEnabled;
    mpe.mGlobalChannel = state.mGlobalChannel;
    mpe.mNoteChannels = state.mNoteChannels;
    mpe.mSlideController = state.mSlideController;
    return changed;
}

void BaseController::ShowHardwareDisplayText(const std::string& text)
{
    GetHardwareDuties().ShowHardwareDisplayText(text);
}

void BaseController::ShowParameterEditOnDisplay(ParamId id, float value)
{
    GetHardwareDuties().ShowParameterEditOnDisplay(id, value);
}

} // namespace WrapperLib
