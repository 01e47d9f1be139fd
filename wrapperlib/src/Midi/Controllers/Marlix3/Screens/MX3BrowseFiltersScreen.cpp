/*
 * Shows the filter entries of the current mode and keeps the cursor on the entry the preset
 * browser highlights. A highlight first sets the mode from the record's category, which may refill
 * the list, and then selects the record's label. With a browser present, encoder events go to the
 * output manager and not to the list, so the cursor follows only when a highlight comes back. The
 * manager's mFilterModeChanged and mRememberedFilterEntries are shared state: together they bring
 * back the entry last pressed in a category after a change of mode.
 */
#include "wrapperlib/src/Midi/Controllers/Marlix3/Screens/MX3BrowseFiltersScreen.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "wrapperlib/src/Midi/OutputHWManager.h"

#include <algorithm>

namespace WrapperLib
{
namespace
{
struct ModeRow
{
    const char* title;
    // Several category names may select one mode: "Genres" and "Characteristics" both lead to
    // kGenres.
    std::vector<std::string_view> names;
};

// The mode is the row index, so the rows must stay in the order of FilteringMode. A mode outside 0
// to 4 takes the nearest row: 7 gives the "BANKS" row.
const ModeRow& ModeOf(int32_t mode)
{
    // The empty second row stands for kSubtypes: its title is the selected type, and no category
    // name selects it directly.
    static const ModeRow rows[] = {{"TYPES", {"Types"}},
                                   {"", {}},
                                   {"INSTRUMENTS", {"Instruments"}},
                                   {"GENRES", {"Genres", "Characteristics"}},
                                   {"BANKS", {"Sound Banks"}}};
    return rows[std::clamp(mode, 0, 4)];
}
} // namespace

MX3BrowseFiltersScreen::MX3BrowseFiltersScreen(std::string name, OutputHWManager* manager)
    : MX3ListView(std::move(name), "TYPES", manager), mOutputHWManager(manager)
{
    mShownConnection = mShown.connect([this] { UpdateScreenContent(false); });
    mFilterEntry = mBrowser->mFilterEntryNotification.connect(
        [this](const FilterInfo& record) { OnFilterEntryHighlighted(record); });
}

MX3BrowseFiltersScreen::~MX3BrowseFiltersScreen()
{
    // Both handlers capture this, so they are cut before the screen's members are destroyed.
    mShownConnection.disconnect();
    mFilterEntry.disconnect();
}

std::optional<std::vector<std::string>> MX3BrowseFiltersScreen::GetSourceNames()
{
    if (mMode < kTypes || mMode > kBanks)
        return std::nullopt;
    IHardwareBrowser& browser = mOutputHWManager->RequireBrowser();
    if (mMode == kSubtypes)
        return browser.GetSubtypeNames(mSelectedType);
    return browser.GetFilterNames(mMode);
}

// Category names are tried first. In kTypes, a text that matches none is taken as the name of a
// type and opens its subtypes; in kSubtypes such a text is ignored; in the other modes it is
// logged as an error. An empty text changes nothing.
void MX3BrowseFiltersScreen::SetFilteringModeFromString(std::string_view text)
{
    if (text.empty())
        return;
    std::optional<FilteringMode> mode;
    for (int32_t m : {kTypes, kInstruments, kGenres, kBanks})
        for (std::string_view name : ModeOf(m).names)
            if (name == text)
                mode = static_cast<FilteringMode>(m);
    if (!mode)
    {
        if (mMode == kTypes)
        {
            // In kTypes the source names are the types themselves, so this accepts only a type the
            // browser currently offers.
            const std::vector<std::string> names = GetSourceNames().value_or(std::vector<std::string>());
            if (std::find(names.begin(), names.end(), text) == names.end())
            {
                CLOG_AT("controllers", LogLevel::Error, "Cannot set filtering mode to ", text, ": unknown type");
                return;
            }
            CLOG_AT("controllers", LogLevel::Debug, "Setting selected type: ", text);
            // The type must be stored before the refill below, which uses it for the title, the
            // default icon and the lookup of subtypes.
            mSelectedType = std::string(text);
            mode = kSubtypes;
        }
        else if (mMode == kSubtypes)
            return;
        else
        {
            CLOG_AT("controllers", LogLevel::Error, "Cannot set filtering mode to ", text, ": unknown mode");
            return;
        }
    }
    if (*mode == mMode)
        return;
    const FilteringMode old = mMode;
    mMode = *mode;
    UpdateScreenContent(true);
    // Going back from subtypes to types does not raise the flag, so the next highlight is not
    // replaced by the remembered entry on that account.
    if (mBrowser != nullptr && !(old == kSubtypes && mMode == kTypes))
        mOutputHWManager->mFilterModeChanged = true;
}

void MX3BrowseFiltersScreen::UpdateScreenContent(bool display)
{
    mList.mTitle = mMode == kSubtypes ? mSelectedType : std::string(ModeOf(mMode).title);
    // Refreshing stays off while the rows are rebuilt. It has to be switched on again on both ways
    // out, since Refill can throw when there is no browser and the flag would then stay off.
    mList.mRefreshEnabled = false;
    try
    {
        Refill();
    }
    catch (...)
    {
        mList.mRefreshEnabled = true;
        throw;
    }
    mList.mRefreshEnabled = true;
    if (display)
        Display(false);
}

void MX3BrowseFiltersScreen::Refill()
{
    // The text is copied because Clear drops the row that holds it.
    const std::string remembered = mList.mItems.empty() ? std::string() : mList.mItems[mList.GetCurrent()].text;
    mList.Clear();
    mList.mDefaultIcon = mMode == kSubtypes ? std::optional<MX3Format::Icon>(MX3Format::IconFromCategory(mSelectedType))
                                            : std::nullopt;
    bool added = false;
    for (const std::string& name : GetSourceNames().value_or(std::vector<std::string>()))
    {
        // Skipped names make the list shorter than the source, so a row number is not a position
        // in the source names.
        if (name.empty())
            continue;
        std::optional<MX3Format::Icon> icon;
        if (mMode == kTypes)
            icon = MX3Format::IconFromCategory(name);
        else if (mMode == kInstruments)
            icon = MX3Format::IconFromInstrument(static_cast<int32_t>(JuceVelmoraLib::InstrumentCatalog::FindIdByName(
                JuceVelmoraLib::InstrumentCatalog::ResolveOverrideName(name))));
        mList.AddItem({name, {}, icon});
        added = true;
        // mHasResults still describes the previous fill here, as it is assigned after the loop.
        // The cursor therefore returns to its old text only if the earlier fill had rows and the
        // new one contains the same name.
        if (mHasResults && !remembered.empty() && remembered == name)
            SetSelected(name);
    }
    mHasResults = added;
}

// Selects the first row with this text; with no such row the cursor stays where it is and an error
// is logged.
void MX3BrowseFiltersScreen::SetSelected(std::string_view name)
{
    if (name.empty())
        return;
    for (size_t i = 0; i < mList.mItems.size(); ++i)
        if (mList.mItems[i].text == name)
        {
            mList.SetCurrent(i);
            return;
        }
    CLOG_AT("controllers", LogLevel::Error, "Filter ", name, " not found in list view");
}

void MX3BrowseFiltersScreen::OnFilterEntryHighlighted(const FilterInfo& record)
{
    SetFilteringModeFromString(record.category);
    OutputHWManager& m = *mOutputHWManager;
    if (mBrowser != nullptr && m.mFilterModeChanged)
    {
        // Cleared before BrowseFilter is called, so a highlight which that call brings about is
        // followed plainly and not restored a second time.
        m.mFilterModeChanged = false;
        const int32_t category = m.mFilterCategory;
        const std::string remembered = category >= 0 &&
                                               category < static_cast<int32_t>(m.mRememberedFilterEntries.size())
                                           ? m.mRememberedFilterEntries[static_cast<size_t>(category)].label
                                           : std::string();
        if (!remembered.empty() && remembered != record.label)
        {
            // If "A" is remembered and the highlight says "B", the cursor goes to "A" and the
            // manager is told the position of "A". If both are the same, the plain selection at
            // the end is enough.
            SetSelected(remembered);
            // The remembered entry's place in the source; not held: -1; no source: 0.
            int steps = 0;
            if (const auto names = GetSourceNames())
            {
                const auto found = std::find(names->begin(), names->end(), remembered);
                steps = found == names->end() ? -1 : static_cast<int>(found - names->begin());
            }
            m.BrowseFilter(steps, 0.0f, 0);
            return;
        }
    }
    SetSelected(record.label);
}

bool MX3BrowseFiltersScreen::HandleEvent(const HardwareEvent* event)
{
    if (mBrowser == nullptr)
        return HandleListEvent(event);
    if (event == nullptr)
        return false;
    OutputHWManager& m = *mOutputHWManager;
    switch (event->kind)
    {
    case HardwareEvent::kEncoderTurn: m.BrowseFilter(event->steps, event->value, 1); return true;
    case HardwareEvent::kEncoderPress:
        m.ValidateFilter(event->encoderPressed ? 1 : 0);
        // Subtypes are not remembered, so a category's stored label remains the type that was
        // pressed and not one of its subtypes.
        if (mMode != kSubtypes && !mList.mItems.empty())
        {
            const std::string& text = mList.mItems[mList.GetCurrent()].text;
            const int32_t category = m.mFilterCategory;
            if (!text.empty() && category >= 0 && category < static_cast<int32_t>(m.mRememberedFilterEntries.size()))
                m.mRememberedFilterEntries[static_cast<size_t>(category)].label = text;
        }
        return true;
    case HardwareEvent::kBackKey:
        if (event->backPressed == 0)
            return false;
        // With an empty list the back key undoes the browser state instead of going up a level,
        // which matches the hint DisplayImpl shows in that case.
        if (!mHasResults)
        {
            mBrowser->SetState(0, true);
            mBrowser->UndoState();
            return true;
        }
        // When BrowseBack has nothing to handle, the preset list is refreshed and false is
        // returned, leaving the key unhandled for the caller.
        if (m.BrowseBack())
            return true;
        m.RequireBrowser().RefreshPresetList();
        return false;
    default: return false;
    }
}

void MX3BrowseFiltersScreen::DisplayImpl()
{
    if (mHasResults)
    {
        mList.FullRefresh();
        return;
    }
    // The lines outlive the message, whose texts are views of them.
    const MX3Format::TextLine notice {"No presets found", 0x000000, true};
    const MX3Format::TextLine hint {"CLEAR BROWSING FILTERS", 0, false};
    MX3Format::Message message(13);
    MX3Format::SetTextLine(message, 0, notice);
    MX3Format::SetTextLine(message, 3, hint);
    Send(message.Serialize());
}
} // namespace WrapperLib
