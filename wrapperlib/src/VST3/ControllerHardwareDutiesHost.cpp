// What the hardware duties reach of the controller's parts, and the preset browser as hardware navigation
// drives it.
#include "wrapperlib/src/VST3/ControllerHardwareDutiesHost.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Midi/IMidiConfigManager.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/StandaloneHostNotifier.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/GUI/IControllerGui.h"
#include "wrapperlib/src/GUI/JucedViewComp.h"
#include "wrapperlib/src/Macros/ParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ControllerEditor.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VST3/IControllerHardware.h"
#include "wrapperlib/src/VST3/PresetPeers.h"

namespace WrapperLib
{
// The plug-in's preset browser controller as hardware navigation drives it. The flags the keyboard holds
// (shift, tabs) live here; the held keys in the browser controller, where the keyboard screens read them.
class ControllerHardwareDutiesHost::NavigationBrowser : public IHardwareNavigationBrowser
{
    using Keys = JuceVelmoraLib::PresetBrowserController;

public:
    // Only a reference is kept, so the browser controller has to outlive this wrapper. The host
    // owns the wrapper and swaps it in Wrap when the browser changes.
    explicit NavigationBrowser(JuceVelmoraLib::PresetBrowserController& browser) : mBrowser(browser) {}
    // Exposes the browser's identity: Wrap compares this address to decide whether the existing
    // wrapper can stay.
    JuceVelmoraLib::PresetBrowserController& Browser() { return mBrowser; }

    void WaitForDatabasePopulation() override { mBrowser.WaitForDatabasePopulation(); }
    bool CanLikeHighlighted() override
    {
        // Outside filter browsing the answer is yes without looking at a node. While filters are
        // browsed the current node may be a category rather than a preset, so only an Item node
        // qualifies, and having no node counts as no.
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
        // There may be no current node; category 0 is then announced with the state.
        const auto* node = mBrowser.GetCurrentBrowseNode();
        mBrowser.AnnounceBrowsingState(state, node != nullptr ? node->mCategory : 0);
    }
    JuceVelmoraLib::PresetDataId BrowsePreset(const HardwareStep& step) override
    {
        // A step that is no move leaves the highlight where it is and just reports it, so the
        // caller gets a preset id in both cases.
        return step.IsMove() ? mBrowser.StepPreset(step.mSteps, step.mFraction) : mBrowser.GetHighlightedPresetId();
    }
    // The browser's highlight is the preset its steps answered.
    void LoadPreset(const JuceVelmoraLib::PresetDataId&) override { mBrowser.ValidatePreset(); }
    // ValidatePreset takes no id and acts on the browser's own highlight, so this, LoadPreset and
    // LoadHighlightedPreset all come down to the same call.
    void ValidateHighlightedPreset() override { mBrowser.ValidatePreset(); }
    void LoadHighlightedPreset() override { mBrowser.ValidatePreset(); }
    std::string GetAnnouncementPrefix() override { return mPrefix; }
    void SetAnnouncementPrefix(const std::string& prefix) override { mPrefix = prefix; }
    void SetValidateHeld(bool held) override { mBrowser.SetHardwareKeyHeld(Keys::kValidateKey, held); }
    void MoveHighlightAndValidate(int steps) override { mBrowser.SelectPresetAt(steps); }
    JuceVelmoraLib::PresetDataId ResetFiltersAndLoadHighlighted() override
    {
        // The reset comes first because it answers the id that is returned, and the validation
        // after it works on the highlight as the reset left it.
        const JuceVelmoraLib::PresetDataId id = mBrowser.ResetBrowsing(true);
        mBrowser.ValidatePreset();
        return id;
    }
    void SetPreviousHeld(bool held) override { mBrowser.SetHardwareKeyHeld(Keys::kPreviousKey, held); }
    void SetNextHeld(bool held) override { mBrowser.SetHardwareKeyHeld(Keys::kNextKey, held); }
    // The argument is false only when shift is held and the caller respects it. With mShift true,
    // ignoreShift false gives false and ignoreShift true gives true; with mShift false it is true
    // either way. NextPreset follows the same rule.
    void PreviousPreset(bool ignoreShift) override { mBrowser.BrowsePrevious(ignoreShift || !mShift); }
    void NextPreset(bool ignoreShift) override { mBrowser.BrowseNext(ignoreShift || !mShift); }
    bool IsShiftHeld() override { return mShift; }
    void SetShiftHeld(bool held) override { mShift = held; }
    void RefreshView() override
    {
        // Without an attached view there is nothing to refresh and the request is dropped.
        if (mBrowser.HasView())
            mBrowser.TriggerViewUpdate();
    }
    void SetTabHeld(int tab, bool held) override
    {
        // Tabs 0 to 2 are accepted and other numbers are ignored. The test has to precede the
        // cast, since -1 as size_t would index far outside the array.
        if (tab >= 0 && tab < 3)
            mTabs[static_cast<size_t>(tab)] = held;
    }
    void ClearFilters() override { mBrowser.ClearFilters(false); }
    void SwitchToCategoryBrowsing() override { mBrowser.EnterBrowsing(); }
    void RefreshMidiActivity() override { mBrowser.OnControllerMessage(); }
    void ApplyControllerFlags(uint32_t flags) override
    {
        namespace F = HardwareControllerFlags;
        // The options are written straight into the browser and every one is assigned, set or
        // cleared. Flags of 0 therefore switch them all off, and nothing carries over from the
        // previous controller.
        JuceVelmoraLib::BrowseOptions& options = mBrowser.mBrowseOptions;
        options.mCanSelectFilteringMode = (flags & F::CanSelectFilteringMode) != 0;
        options.mLockInCategory = (flags & F::LockInCategory) != 0;
        options.mAddBackButtonInCategory = (flags & F::AddBackButtonInCategory) != 0;
        options.mSelectFirstPresetOnCategoryChange = (flags & F::SelectFirstPresetOnCategoryChange) != 0;
        options.mIncludeAllTypeSubtypeOnlyOnController = (flags & F::IncludeAllTypeSubtypeOnlyOnController) != 0;
        options.mSingleInstanceLink = (flags & F::SingleInstanceLink) != 0;
        // The subtype list gets its two bits separately. IncludeAllTypeSubtypeOnlyOnController
        // goes both here and into the options above, so the two places have to stay in step.
        mBrowser.GetSubtypesList().SetAllEntry((flags & F::IncludeAllTypeSubtype) != 0,
                                               (flags & F::IncludeAllTypeSubtypeOnlyOnController) != 0);
    }
    void SetControllerName(const std::string& name) override { mBrowser.SetBrowserText(name); }

private:
    JuceVelmoraLib::PresetBrowserController& mBrowser;
    // The prefix and the held flags belong to the wrapper, not to the browser: they last across
    // calls and start empty or released whenever Wrap builds a new wrapper.
    std::string mPrefix;
    bool mShift = false;
    std::array<bool, 3> mTabs {};
};

ControllerHardwareDutiesHost::ControllerHardwareDutiesHost(IControllerCore& core, IControllerHardware& ops,
                                                           ControllerParamRegistry& registry,
                                                           ControllerParamManager& params, ControllerEditor& editor)
    : mCore(core), mOps(ops), mRegistry(registry), mParams(params), mEditor(editor)
{
}

// Two preset pointers are kept apart: mPresets serves usage events and navigation, mOwnedPresets
// the questions about the current preset and its like state. The cached browser wrapper is not
// touched here; the next GetBrowser or GetLikeBrowser call checks it against the browser it finds.
void ControllerHardwareDutiesHost::SetManagers(const ControllerManagers& managers)
{
    mPresets = managers.mPresets;
    mOwnedPresets = managers.mOwnedPresets;
    mMessageListener = managers.mListener;
}

// Defined here, where NavigationBrowser is a complete type, because destroying the owned wrapper
// needs its full definition.
ControllerHardwareDutiesHost::~ControllerHardwareDutiesHost() = default;

std::optional<ParamId> ControllerHardwareDutiesHost::FindSlot0Param(const std::string& name) const
{
    // The name is resolved for the instrument that slot 0 holds in the set in use, so the same
    // name can give another id, or none, after the instrument or the set changes.
    return InstrumentParamDescArray::GetInstance()->FindParamIdByName(
        mRegistry.GetSlotInstrumentId(0, mCore.UseShadowSet()), 0, name);
}

bool ControllerHardwareDutiesHost::HasParam(ParamId id) const
{
    return ControllerParamRegistry::FindParameter(id, mRegistry.GetSlotView(id, mCore.UseShadowSet())) != nullptr;
}

std::string ControllerHardwareDutiesHost::GetName(ParamId id) const
{
    // Descriptors are read with a fixed false, whereas values, data sizes and parameter lookups
    // follow UseShadowSet. The same holds for the display name and the item texts.
    return mRegistry.GetDescriptor(id, false).mName;
}

std::string ControllerHardwareDutiesHost::GetDisplayName(ParamId id) const
{
    return mRegistry.GetDescriptor(id, false).mDisplayName;
}

std::vector<std::string> ControllerHardwareDutiesHost::GetItemTexts(ParamId id) const
{
    return mRegistry.GetDescriptor(id, false).GetItemList().mTexts;
}

float ControllerHardwareDutiesHost::GetFloat(ParamId id) const
{
    return mRegistry.GetHostFloat(id, mCore.UseShadowSet());
}

size_t ControllerHardwareDutiesHost::GetDataSize(ParamId id) const
{
    const auto view = mRegistry.GetDataView(id, mCore.UseShadowSet());
    // Size 0 covers both a parameter without a data view and one whose data is empty.
    return view ? view->second : 0;
}

void ControllerHardwareDutiesHost::SetAndNotify(int source, ParamId id, float value)
{
    // An id that the slot's view does not hold is skipped silently: no value is set and no
    // listener hears of it.
    if (BaseParameter* parameter = ControllerParamRegistry::FindParameter(
            id, mRegistry.GetSlotView(id, mCore.UseShadowSet())))
        parameter->SetValue(ParamValue(value), source, NotifyMode::Always);
}

bool ControllerHardwareDutiesHost::HasPresetManager() const
{
    // This tests the link only. A true answer does not promise that mOwnedPresets is set, which is
    // why the queries on the current preset check for themselves.
    return mPresets != nullptr;
}

void ControllerHardwareDutiesHost::RecordUsageEvent(const std::string& action, int value)
{
    // Events are dropped when there is no link, so callers need no check of their own.
    if (mPresets != nullptr)
        mPresets->RecordUsageEvent("HW", action, value);
}

void ControllerHardwareDutiesHost::RecordUsageEventText(const std::string& action, const std::string& value)
{
    if (mPresets != nullptr)
        mPresets->RecordUsageEventText("HW", action, value);
}

IHardwareNavigationBrowser* ControllerHardwareDutiesHost::GetBrowser()
{
    if (mPresets == nullptr)
        return nullptr;
    // A browser of another type, or none, turns into null in the cast, and Wrap then discards the
    // cached wrapper. The early return above leaves that wrapper in place.
    return Wrap(dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(mPresets->GetBrowserController()));
}

bool ControllerHardwareDutiesHost::IsCurrentPresetSavable() const
{
    // The cast gives null for a null pointer as well as for an object that is no IPresetManager,
    // so one check covers both.
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwnedPresets);
    return manager != nullptr && manager->CanSaveCurrentPreset();
}

bool ControllerHardwareDutiesHost::IsTwoPartPreset() const
{
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwnedPresets);
    if (manager == nullptr)
        return false;
    const JuceVelmoraLib::PresetData& preset = manager->GetCurrentPreset();
    const int32_t kind = preset.mId.mInstrumentId;
    // The size test must come before the two index accesses. Both leading children need an
    // instrument: child ids 5, 0, 7 fail here because the second is 0, although HasAnyPartEntry
    // accepts them.
    return preset.mId.mMode == 1 && (kind == 1 || kind == 60) && preset.mChildren.size() >= 2 &&
           preset.mChildren[0].mInstrumentId != 0 && preset.mChildren[1].mInstrumentId != 0;
}

bool ControllerHardwareDutiesHost::HasAnyPartEntry() const
{
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwnedPresets);
    if (manager == nullptr)
        return false;
    // One child with a non-zero instrument id in any position is enough; an empty child list gives
    // false.
    for (const auto& child : manager->GetCurrentPreset().mChildren)
        if (child.mInstrumentId != 0)
            return true;
    return false;
}

bool ControllerHardwareDutiesHost::IsPartButtonHeld(int part) const
{
    const ParamMappingMgr* mapping = Mapping();
    return mapping != nullptr && mapping->IsSlotButtonHeld(static_cast<uint32_t>(part));
}

bool ControllerHardwareDutiesHost::IsInHeldList(ParamId id) const
{
    const ParamMappingMgr* mapping = Mapping();
    return mapping != nullptr && mapping->IsInHeldList(id);
}

void ControllerHardwareDutiesHost::AddToHeldList(ParamId id)
{
    if (ParamMappingMgr* mapping = Mapping())
        mapping->AddToHeldList(id);
}

void ControllerHardwareDutiesHost::SetHoldUsed()
{
    if (ParamMappingMgr* mapping = Mapping())
        mapping->SetHoldUsed();
}

int ControllerHardwareDutiesHost::GetShownPart() const
{
    const ParamMappingMgr* mapping = Mapping();
    // Without a mapping the answer is 0, which callers cannot tell from slot 0 being the current
    // one.
    return mapping != nullptr ? static_cast<int>(mapping->GetCurrentSlot()) : 0;
}

void ControllerHardwareDutiesHost::SelectPartThroughMapping(int current, int next)
{
    if (ParamMappingMgr* mapping = Mapping())
        mapping->ProcessHwSlotSelection(static_cast<uint32_t>(current), static_cast<uint32_t>(next));
}

void ControllerHardwareDutiesHost::StartTimer(int timer, int milliseconds)
{
    // Without a listener no timer starts, and IsTimerRunning then reports false, so a long press
    // never fires.
    if (mMessageListener)
        mMessageListener->startTimer(timer, milliseconds);
}

void ControllerHardwareDutiesHost::StopTimer(int timer)
{
    if (mMessageListener)
        mMessageListener->stopTimer(timer);
}

bool ControllerHardwareDutiesHost::IsTimerRunning(int timer) const
{
    return mMessageListener && mMessageListener->isTimerRunning(timer);
}

std::optional<std::pair<bool, std::string>> ControllerHardwareDutiesHost::GetCurrentPresetLike() const
{
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwnedPresets);
    if (manager == nullptr)
        return std::nullopt;
    const JuceVelmoraLib::PresetData& preset = manager->GetCurrentPreset();
    // The name is copied into the pair, so the answer stays valid after the current preset
    // changes.
    return std::make_pair(preset.mId.mFavorite, preset.mId.mName);
}

std::optional<IHardwareNavigationBrowser*> ControllerHardwareDutiesHost::GetLikeBrowser()
{
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mOwnedPresets);
    if (manager == nullptr)
        return std::nullopt;
    // Three outcomes are possible: nullopt without a preset manager, a contained null when the
    // manager has no usable browser, and otherwise the wrapper. Test the optional first, then the
    // pointer. The wrapper is the same one GetBrowser uses, so finding a different browser here
    // replaces it and ends pointers handed out earlier.
    return Wrap(dynamic_cast<JuceVelmoraLib::PresetBrowserController*>(manager->FindPresetBrowserController()));
}

void ControllerHardwareDutiesHost::NotifyStandaloneHost(int type, const std::string& bytes, bool queue)
{
    JuceVelmoraLib::StandaloneHostNotifier* link = mOps.GetStandaloneHostLink();
    // With queue false a message is sent only if a listener is attached at that moment; with queue
    // true a link is enough. Without a link nothing is sent.
    if (link == nullptr || (!queue && link->GetListener() == nullptr))
        return;
    // An empty message goes out as a null pointer with size 0.
    link->Send(type, bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

void ControllerHardwareDutiesHost::SetGuiSize(const std::string& name)
{
    // The second argument is true only while an editor view exists; the resolution is applied
    // either way.
    mEditor.ApplyResolution(name, mEditor.GetView() != nullptr);
}

void ControllerHardwareDutiesHost::SetAntiAliasing(bool on)
{
    // Without an editor root the call does nothing and the value is not remembered here.
    // SetFrameLimit behaves the same way.
    if (JucedViewComp* root = mEditor.GetEditorRoot())
        root->SetMultisampling(on);
}

void ControllerHardwareDutiesHost::SetFrameLimit(int framesPerSecond)
{
    if (JucedViewComp* root = mEditor.GetEditorRoot())
        root->SetFrameRate(framesPerSecond);
}

ParamMappingMgr* ControllerHardwareDutiesHost::Mapping() const
{
    // The manager is looked up on every call rather than cached, and the result is null when there
    // is none or it is of another type. Callers therefore check it each time.
    return dynamic_cast<ParamMappingMgr*>(mParams.GetMappingManager());
}

// The navigation face over the browser, kept while the browser stays the same one.
IHardwareNavigationBrowser* ControllerHardwareDutiesHost::Wrap(JuceVelmoraLib::PresetBrowserController* browser)
{
    if (browser == nullptr)
    {
        // Losing the browser destroys the wrapper, so the held shift, the tabs and the prefix go
        // with it.
        mBrowser.reset();
        return nullptr;
    }
    // Identity is the browser's address. Keeping the wrapper is what lets shift work across calls:
    // SetShiftHeld(true) after one GetBrowser and NextPreset(false) after the next reach the same
    // object, so BrowseNext receives false. A fresh wrapper each time would have lost the flag.
    if (!mBrowser || &mBrowser->Browser() != browser)
        mBrowser = std::make_unique<NavigationBrowser>(*browser);
    // The host keeps ownership. The pointer is good only until a later Wrap call replaces or drops
    // the wrapper, so fetch it again instead of storing it.
    return mBrowser.get();
}
} // namespace WrapperLib
