/*
 * Adapts hardware navigation requests to a preset browser controller that is held by reference.
 * The highlight, the filters and the loading stay in the browser: a step moves its highlight, and
 * a later validation acts on that highlight, so the order of calls matters. Only the announcement
 * prefix, the shift state and three tab states are kept here. PresetManager::GetNavigationBrowser
 * makes the object and replaces it when the browser controller changes.
 */
#pragma once
// The plug-in's preset browser controller as hardware navigation drives it. The flags the keyboard holds
// (shift, tabs) live here; the held keys in the browser controller, where the keyboard screens read them.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "wrapperlib/src/VST3/IHardwareNavigationBrowser.h"

#include <array>
#include <string>

namespace WrapperLib
{
class PresetBrowserNavigation final : public IHardwareNavigationBrowser
{
    using Keys = JuceVelmoraLib::PresetBrowserController;

public:
    // The browser is not owned, so it has to outlive this object.
    explicit PresetBrowserNavigation(JuceVelmoraLib::PresetBrowserController& browser) : mBrowser(browser) {}
    // Lets the owner compare this address with its present browser controller and rebuild the
    // adapter when the two differ.
    JuceVelmoraLib::PresetBrowserController& Browser() { return mBrowser; }

    void WaitForDatabasePopulation() override { mBrowser.WaitForDatabasePopulation(); }
    bool CanLikeHighlighted() override
    {
        // Outside filter browsing the answer is true without looking at a node. While filters are
        // browsed, a node of category Item is needed, and having no node gives false.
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
        // With no current node the state is still announced, under category 0.
        mBrowser.AnnounceBrowsingState(state, node != nullptr ? node->mCategory : 0);
    }
    JuceVelmoraLib::PresetDataId BrowsePreset(const HardwareStep& step) override
    {
        // A step that is not a move only reads the highlight, so asking for the current preset
        // this way leaves the browser where it was.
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
        // The reset comes first because the validation acts on the highlight the reset leaves
        // behind. The id returned is the one the reset answered.
        const JuceVelmoraLib::PresetDataId id = mBrowser.ResetBrowsing(true);
        mBrowser.ValidatePreset();
        return id;
    }
    void SetPreviousHeld(bool held) override { mBrowser.SetHardwareKeyHeld(Keys::kPreviousKey, held); }
    void SetNextHeld(bool held) override { mBrowser.SetHardwareKeyHeld(Keys::kNextKey, held); }
    // The browser receives false in one case only: shift is held and ignoreShift is false. With
    // ignoreShift set, the held shift has no influence. NextPreset follows the same rule.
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
        // Tabs other than 0, 1 and 2 are ignored. The check has to come before the cast, since -1
        // would turn into a huge index.
        if (tab >= 0 && tab < 3)
            mTabs[static_cast<size_t>(tab)] = held;
    }
    void ClearFilters() override { mBrowser.ClearFilters(false); }
    void SwitchToCategoryBrowsing() override { mBrowser.EnterBrowsing(); }
    void RefreshMidiActivity() override { mBrowser.OnControllerMessage(); }
    void ApplyControllerFlags(uint32_t flags) override
    {
        namespace F = HardwareControllerFlags;
        // Each option is rewritten from its bit, so a clear bit switches that option off. Callers
        // must pass the complete set of flags on every call, not just the ones that changed.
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
    // The toolbar saves in place; it asks for a name itself when the preset cannot be saved where it is.
    void RunToolbarSave() override { mBrowser.SaveCurrentPreset(false); }

private:
    JuceVelmoraLib::PresetBrowserController& mBrowser;
    std::string mPrefix;
    bool mShift = false;
    std::array<bool, 3> mTabs {};
};
} // namespace WrapperLib
