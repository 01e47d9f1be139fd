// The preset browser controller as the keyboards drive it.
#include "wrapperlib/src/Midi/PresetBrowserHardwareLink.h"

#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

namespace WrapperLib
{
bool PresetBrowserHardwareLink::IsPlaylistMode()
{
    return mBrowser.IsLivePlaylistActive();
}

bool PresetBrowserHardwareLink::IsFilterBrowsing()
{
    return mBrowser.IsFilterBrowsingActive();
}

std::optional<std::pair<std::string, int>> PresetBrowserHardwareLink::GetCurrentFilterNode()
{
    const JuceVelmoraLib::BrowseNode* node = mBrowser.GetCurrentBrowseNode();
    if (node == nullptr)
        return std::nullopt;
    return std::make_pair(node->mParent == nullptr ? std::string("Root") : node->mName, node->mIsList ? 2 : 1);
}

FilterInfo PresetBrowserHardwareLink::GetFilterLine(int steps, float value, bool /*show*/)
{
    if (steps == 0 && value == 0.0f)
        return mBrowser.GetBrowsingTexts();
    return mBrowser.BrowseFilter(steps, value, true);
}

JuceVelmoraLib::PresetData PresetBrowserHardwareLink::BrowsePreset(int steps, float value)
{
    JuceVelmoraLib::PresetData preset;
    preset.mId = steps == 0 && value == 0.0f ? mBrowser.GetHighlightedPresetId() : mBrowser.StepPreset(steps, value);
    return preset;
}

void PresetBrowserHardwareLink::LoadHighlightedPresetDelayed()
{
    mBrowser.ValidatePreset();
}

void PresetBrowserHardwareLink::LeaveFilterBrowsing()
{
    mBrowser.ResetBrowsing(false);
}

void PresetBrowserHardwareLink::GoUpOneFilterLevel()
{
    mBrowser.LeaveBrowsing();
}

void PresetBrowserHardwareLink::ClearFilters(bool keepGenres)
{
    mBrowser.ClearFilters(!keepGenres);
}

void PresetBrowserHardwareLink::SetFilterCategory(int category)
{
    mBrowser.SetCurrentFilterCategory(category);
}

bool PresetBrowserHardwareLink::HasCurrentEntry()
{
    return mBrowser.GetFilterDatabase() != nullptr && mBrowser.GetModel().GetCurrentIndex() >= 0;
}

bool PresetBrowserHardwareLink::IsResultListEmpty()
{
    return mBrowser.GetFilterDatabase() == nullptr || mBrowser.GetModel().GetResultList().empty();
}

void PresetBrowserHardwareLink::SelectFirstPreset()
{
    mBrowser.SelectFirstPreset();
}

bool PresetBrowserHardwareLink::HasView()
{
    return mBrowser.HasView();
}
} // namespace WrapperLib
