/*
 * Builds nested popup menus of presets, grouped by pack, type, subtype or characteristic, and
 * turns the item the user picks back into a preset and a part. ShowPopupMenu empties mEntries,
 * sets the filters from the current preset and runs one of the two top builders; these descend
 * through the type and group builders to AddPresetItems and AddFilterItems, which add the
 * clickable items. The item id is the shared state: entry n of mEntries belongs to id n + 1 across
 * all submenus, so an entry and its id must advance together. ApplyChoice reverses that mapping,
 * and the selection it stores decides the ticks of the next menu.
 */
#include "jucevelmoralib/src/PresetBrowser/PresetPopupMenu.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/UserPresets/PlaylistSources.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"
#include "basictools/stlutils.h"

#include <algorithm>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
// Instrument filter used when the current preset has instrument id 0. BuildTypeMenus looks up an
// instrument category only for values below it.
constexpr int kEveryInstrument = 105;

// In group labels '+' joins several names, so "Warm+Soft" is shown as "Warm Soft".
std::string PlusToSpace(std::string text)
{
    std::replace(text.begin(), text.end(), '+', ' ');
    return text;
}

// Decides the tick of a preset item by type, name and pack name. Two ids that differ in other
// fields, such as the factory flag, count as the same choice.
bool SameChoice(const PresetDataId& a, const PresetDataId& b)
{
    return a.mType == b.mType && a.mName == b.mName && a.mPackName == b.mPackName;
}
} // namespace

// Registers this object with the manager as a listener; the destructor takes it off again, so the
// manager must outlive the menu.
PresetPopupMenu::PresetPopupMenu(IPresetManager* presetManager, int loaderMode, bool displayMultiChild)
    : mPresetManager(presetManager), mLoaderMode(loaderMode), mDisplayMultiChild(displayMultiChild)
{
    if (mPresetManager != nullptr)
        mPresetManager->AddListener(this);
}

PresetPopupMenu::~PresetPopupMenu()
{
    if (mPresetManager != nullptr)
        mPresetManager->RemoveListener(this);
}

PresetBrowserController& PresetPopupMenu::Controller() const
{
    return RequireBrowserController(mPresetManager);
}

// Parses the group text: ';' separates groups, '[' starts each sub-entry of a group, and what
// follows '|' is the default sub-entry list. "Bass;Lead[Soft[Hard|Warm;Dark" gives Bass the
// sub-entries Warm and Dark, and Lead its own Soft and Hard. Without groups, BuildTypesMenu falls
// back to menus by type.
void PresetPopupMenu::SetPopupOptions(bool showSubtypes, const std::string& characteristicGroups,
                                      bool preserveTypeOrder)
{
    mShowSubtypes = showSubtypes;
    mPreserveTypeOrder = preserveTypeOrder;
    const std::vector<std::string> pieces = stlutils::Split(characteristicGroups, "|", false);
    std::vector<std::string> defaults;
    if (pieces.size() > 1)
        defaults = stlutils::Split(pieces[1], ";", false);
    std::vector<CharacteristicGroup> groups;
    if (!pieces.empty())
        for (const std::string& groupText : stlutils::Split(pieces[0], ";", false))
        {
            std::vector<std::string> parts = stlutils::Split(groupText, "[", false);
            if (parts.empty())
                continue;
            CharacteristicGroup group;
            group.mLabel = parts[0];
            if (parts.size() > 1)
                group.mSubEntries.assign(parts.begin() + 1, parts.end());
            else
                group.mSubEntries = defaults;
            groups.push_back(std::move(group));
        }
    // Replaces the whole old list, so an empty text switches the group menus off.
    mCharacteristicGroups = std::move(groups);
}

// Derives the instrument and mode filters from the preset being edited. Without a manager the
// previous filters stay.
void PresetPopupMenu::UpdateFiltersFromCurrentPreset()
{
    if (mPresetManager == nullptr)
        return;
    const PresetData& current = mPresetManager->GetCurrentPreset();
    const PresetDataId* id = &current.mId;
    const int instrument = current.mId.mInstrumentId;
    const unsigned slot = mPresetManager->GetCurrentPart();
    // The current part counts from 1 and 0 means the preset itself, so part 2 reads mChildren[1].
    // The test for 0 must come before the subtraction, because slot is unsigned and would wrap. A
    // part beyond the children falls back to the preset's own id.
    if ((instrument == 1 || instrument == 50 || instrument == 60) && slot > 0 && slot - 1 < current.mChildren.size())
        id = &current.mChildren[slot - 1];
    const int d = id->mInstrumentId;
    if (d != 0)
    {
        mInstrumentFilter = d;
        mModeFilter = d == 26 ? 1 : 2;
    }
    else
    {
        mInstrumentFilter = kEveryInstrument;
        mModeFilter = 2;
    }
}

// Builds the menu and, if show is set, opens it. Returns -1 when it was only built and 0
// otherwise; the choice itself arrives through onChosen, not through the return value. An unknown
// kind leaves the menu empty.
int PresetPopupMenu::ShowPopupMenu(int kind, bool show, std::function<void(int)> onChosen)
{
    // Must happen before building, since ids are computed from the size of mEntries. Ids of an
    // earlier menu lose their meaning here.
    mEntries.clear();
    UpdateFiltersFromCurrentPreset();
    juce::PopupMenu menu;
    if (kind == kPackMenu)
        BuildPacksMenu(menu);
    else if (kind == kTypesMenu)
        BuildTypesMenu("", 2, menu);
    // Copied before the early return and before the menu is moved into the runner, so the last
    // built menu stays available in both cases.
    mLastMenu = menu;
    if (!show)
        return -1;
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return 0;
    juce::PopupMenu::Options options;
    if (mTargetComponent != nullptr)
        options = options.withTargetComponent(mTargetComponent)
                      .withMinimumWidth(mTargetComponent->getWidth())
                      .withMaximumNumColumns(5);
    else
        options = options.withMousePosition();
    runner->ShowMenu(std::move(menu), options,
                     [alive = std::weak_ptr<char>(mAlive), this, onChosen = std::move(onChosen)](int result) {
                         // The answer may come after this object is gone; the weak pointer is
                         // checked before anything is reached through this.
                         if (alive.expired())
                             return;
                         // Keeps standard exceptions from the choice or from onChosen out of the
                         // runner's callback. onChosen also runs with 0 when nothing valid was
                         // chosen.
                         try
                         {
                             const int chosen = ApplyChoice(result);
                             if (onChosen)
                                 onChosen(chosen);
                         }
                         catch (const std::exception& error)
                         {
                             CLOG("gui", LogLevel::Error, std::string("preset menu choice failed: ") + error.what());
                         }
                     });
    return 0;
}

// Maps an item id to its entry and stores it as the selection: id 3 picks mEntries[2]. Zero, a
// negative or a too large id returns 0 and leaves the old selection untouched.
int PresetPopupMenu::ApplyChoice(int result)
{
    if (result <= 0)
        return 0;
    if (static_cast<size_t>(result) > mEntries.size())
    {
        CLOG_AT("gui", LogLevel::Error, "could not find the preset from index ", result);
        return 0;
    }
    const Entry& entry = mEntries[static_cast<size_t>(result - 1)];
    mSelectedPreset = entry.mId;
    mSelectedPart = entry.mPart;
    CLOG("gui", LogLevel::Notice,
         "presetselected on popupmenu : Name [ " + mSelectedPreset.mName + " ] - Pack [ " + mSelectedPreset.mPackName +
             " ] - Idx [ " + std::to_string(mSelectedPart) + " ]");
    return result;
}

// Fills out with the presets of one pack: "All Presets", the optional filter results, then groups
// or types. An empty name with source 2 puts no limit on the pack. BuildPacksMenu calls this
// repeatedly, so it appends to mEntries and must not clear it.
void PresetPopupMenu::BuildTypesMenu(const std::string& packName, int packSource, juce::PopupMenu& out)
{
    Velmora::CTiming timing("Popup Menu : Types", LogLevel::Info, "timing");
    PresetBrowserController& controller = Controller();
    std::vector<std::string> typeNames = controller.GetTypeNamesForPack(mModeFilter, packName, packSource,
                                                                        mInstrumentFilter);
    const bool typesSelected = !controller.GetTypesList().GetSelectedItems().empty();
    const bool subtypesSelected = !controller.GetSubtypesList().GetSelectedItems().empty();
    const int category = controller.GetModel().mListFilter.category;
    const bool filtered = category == 1 || category == 2 || controller.HasActiveFilters();

    juce::PopupMenu menu;
    juce::PopupMenu all;
    AddPresetsToMenu(packName, packSource, "", "", {}, all);
    // A submenu without an enabled item is left out. Entries it may have added stay in mEntries,
    // which keeps later ids valid.
    if (all.containsAnyActiveItems())
        menu.addSubMenu("All Presets", all, true, nullptr, !typesSelected && !filtered);
    menu.addSeparator();
    mAllPresetsSectionCount = static_cast<int>(mEntries.size());

    if (mShowFilterSection)
    {
        juce::PopupMenu filter;
        AddFilterItems(filter);
        if (filter.containsAnyActiveItems())
            menu.addSubMenu("Filter", filter, true, nullptr, filtered);
    }
    menu.addSeparator();
    // Entries added since the previous count: with 40 entries before the filter section and 52
    // after it, this is 12.
    mFilterSectionCount = static_cast<int>(mEntries.size()) - mAllPresetsSectionCount;

    if (!mCharacteristicGroups.empty())
        BuildGroupMenus(packName, packSource, typesSelected, menu);
    else
        BuildTypeMenus(packName, packSource, filtered, typesSelected, subtypesSelected, typeNames, menu);
    out = menu;
}

// Collects one entry per type or subtype, sorts them unless the given order is to be kept, and
// adds a submenu for each that has presets. Entries carry no tick while a filter is active.
void PresetPopupMenu::BuildTypeMenus(const std::string& packName, int packSource, bool filtered, bool typesSelected,
                                     bool subtypesSelected, const std::vector<std::string>& typeNamesIn,
                                     juce::PopupMenu& menu)
{
    // The comparison comes first so that the value for all instruments never reaches the category
    // lookup.
    const bool effect = mInstrumentFilter < kEveryInstrument && PresetCatalog::GetCategory(mInstrumentFilter) == 9;
    const PresetCatalog::TypeTable& taxonomy = PresetCatalog::PresetTypeTable(effect);
    std::vector<std::string> typeNames = typeNamesIn;
    std::vector<TypeEntry> entries;
    // Adds one entry per subtype of the type; a type the table lacks adds none.
    const auto addSubtypes = [&](const std::string& type, bool selected) {
        const auto found = taxonomy.find(type);
        if (found == taxonomy.end())
            return;
        for (const std::string& subtype : found->second)
            entries.push_back({!filtered && selected && subtype == mSelectedPreset.mSubtype, subtype, type, subtype});
    };
    if (mShowSubtypes)
        for (const std::string& type : typeNames)
            addSubtypes(type, subtypesSelected);
    else
    {
        // Types listed in mSubtypeTypes are replaced by their subtypes, and the rest stay whole.
        // With Bass and Keys available, Keys listed and split into Piano and Organ, the sorted
        // menu reads Bass, Organ, Piano. The erase prevents Keys from appearing as well.
        for (const std::string& type : mSubtypeTypes)
        {
            const auto found = std::find(typeNames.begin(), typeNames.end(), type);
            if (found == typeNames.end())
                continue;
            addSubtypes(type, typesSelected);
            typeNames.erase(found);
        }
        for (const std::string& type : typeNames)
            entries.push_back({!filtered && typesSelected && type == mSelectedPreset.mType, "", type, type});
    }
    // Stable, so equal labels from different types keep their collected order. The comparison is
    // by character code, which puts capitals before small letters.
    if (!mPreserveTypeOrder)
        std::stable_sort(entries.begin(), entries.end(),
                         [](const TypeEntry& a, const TypeEntry& b) { return a.mLabel < b.mLabel; });
    for (const TypeEntry& entry : entries)
    {
        juce::PopupMenu sub;
        AddPresetsToMenu(packName, packSource, entry.mType, entry.mSubtype, {}, sub);
        if (sub.containsAnyActiveItems())
            menu.addSubMenu(entry.mLabel, sub, true, nullptr, entry.mTicked);
    }
}

// Builds one submenu per characteristic group. A group without sub-entries lists its presets
// directly; otherwise it gets "All Presets" and one submenu per sub-entry.
void PresetPopupMenu::BuildGroupMenus(const std::string& packName, int packSource, bool typesSelected,
                                      juce::PopupMenu& menu)
{
    for (const CharacteristicGroup& group : mCharacteristicGroups)
    {
        const std::vector<std::string> names = stlutils::Split(group.mLabel, "+", false);
        juce::PopupMenu groupMenu;
        if (group.mSubEntries.empty())
            AddPresetsToMenu(packName, packSource, "", "", names, groupMenu);
        else
        {
            juce::PopupMenu all;
            AddPresetsToMenu(packName, packSource, "", "", names, all);
            if (all.containsAnyActiveItems())
                groupMenu.addSubMenu("All Presets", all, true, nullptr, !typesSelected);
            for (const std::string& subEntry : group.mSubEntries)
            {
                std::vector<std::string> list = stlutils::Split(subEntry, "+", false);
                // The group's own names are added to those of the sub-entry: "Soft+Slow" in the
                // group "Bass" queries Soft, Slow and Bass.
                list.insert(list.end(), names.begin(), names.end());
                juce::PopupMenu sub;
                AddPresetsToMenu(packName, packSource, "", "", list, sub);
                if (sub.containsAnyActiveItems())
                    groupMenu.addSubMenu(PlusToSpace(subEntry), sub, true, nullptr, false);
            }
        }
        if (groupMenu.containsAnyActiveItems())
            menu.addSubMenu(PlusToSpace(group.mLabel), groupMenu, true, nullptr, false);
    }
}

// Puts a complete types menu under each pack. The same preset can therefore appear several times,
// each time with its own id and entry.
void PresetPopupMenu::BuildPacksMenu(juce::PopupMenu& out)
{
    Velmora::CTiming timing("Popup Menu : Pack", LogLevel::Info, "timing");
    PresetBrowserController& controller = Controller();
    const std::vector<std::string> factoryPacks = controller.GetPackNames(0, mModeFilter, mInstrumentFilter);
    const std::vector<std::string> userPacks = controller.GetPackNames(1, mModeFilter, mInstrumentFilter);
    juce::PopupMenu menu;
    juce::PopupMenu all;
    BuildTypesMenu("", 2, all);
    if (all.containsAnyActiveItems())
        menu.addSubMenu("All Packs", all, true, nullptr, false);
    menu.addSeparator();
    for (const std::string& pack : factoryPacks)
    {
        juce::PopupMenu sub;
        BuildTypesMenu(pack, 0, sub);
        // A factory and a user pack may share a name, so the tick also compares the factory flag.
        if (sub.containsAnyActiveItems())
            menu.addSubMenu(pack, sub, true, nullptr, mSelectedPreset.mPackName == pack && mSelectedPreset.mIsFactory);
    }
    menu.addSeparator();
    for (const std::string& pack : userPacks)
    {
        juce::PopupMenu sub;
        BuildTypesMenu(pack, 1, sub);
        if (sub.containsAnyActiveItems())
            menu.addSubMenu(pack, sub, true, nullptr, mSelectedPreset.mPackName == pack && !mSelectedPreset.mIsFactory);
    }
    out = menu;
}

// Queries the presets that match the given limits and adds them as items. Empty strings, source 2
// and an empty characteristics list stand for no limit; if all of them are unset, the plain query
// by mode and instrument is used.
void PresetPopupMenu::AddPresetsToMenu(const std::string& packName, int packSource, const std::string& typeName,
                                       const std::string& subtypeName, const std::vector<std::string>& characteristics,
                                       juce::PopupMenu& out)
{
    PresetBrowserController& controller = Controller();
    std::vector<PresetDataId> presets;
    if (packName.empty() && typeName.empty() && subtypeName.empty() && packSource == 2 && characteristics.empty())
        presets = controller.GetPresets(mModeFilter, mInstrumentFilter);
    else
        presets = controller.GetPresetsByTypesAndPacks(mModeFilter, packName, packSource, typeName, mInstrumentFilter,
                                                       subtypeName, characteristics, true);
    // Hidden presets go before ids are handed out, so they take up neither an item nor an entry.
    presets.erase(
        std::remove_if(presets.begin(), presets.end(), [](const PresetDataId& id) { return id.mHiddenInBrowser != 0; }),
        presets.end());
    AddPresetItems(presets, out);
}

// Replaces out with one item per preset. In loader mode 0 a multi preset becomes a submenu of its
// parts, or is skipped without using an id when mDisplayMultiChild is off.
void PresetPopupMenu::AddPresetItems(const std::vector<PresetDataId>& presets, juce::PopupMenu& out)
{
    int id = static_cast<int>(mEntries.size()) + 1;
    out = juce::PopupMenu();
    for (const PresetDataId& preset : presets)
    {
        const bool multi = preset.mMode == PresetDataId::eMode_Multi;
        if (preset.mName.empty())
        {
            // A nameless preset gets no item but still uses an entry and an id, so both counters
            // stay in step.
            mEntries.push_back({preset, 0});
            ++id;
        }
        else if (mLoaderMode != 0 || !multi)
        {
            out.addItem(id, preset.mName, true, SameChoice(preset, mSelectedPreset));
            mEntries.push_back({preset, 0});
            ++id;
        }
        else if (mDisplayMultiChild)
        {
            juce::PopupMenu parts;
            const unsigned count = GetSlotCountForInstrument(static_cast<uint32_t>(mInstrumentFilter));
            // Each part is an item of its own. With 10 entries present, a multi preset of two
            // parts gets ids 11 and 12, and id 12 leads to mEntries[11] with part 1.
            for (unsigned i = 0; i < count; ++i)
            {
                const SlotNaming naming = GetSlotNaming(i, static_cast<uint32_t>(mInstrumentFilter));
                parts.addItem(id, naming.label, true,
                              preset.mName == mSelectedPreset.mName && static_cast<int>(i) == mSelectedPart);
                mEntries.push_back({preset, static_cast<int>(i)});
                ++id;
            }
            out.addSubMenu(preset.mName, parts, true, nullptr, preset.mName == mSelectedPreset.mName);
        }
    }
}

// Lists the controller's current result rows. Their entries carry part -1, where whole presets
// from AddPresetItems carry 0.
void PresetPopupMenu::AddFilterItems(juce::PopupMenu& out)
{
    PresetBrowserController& controller = Controller();
    int id = static_cast<int>(mEntries.size()) + 1;
    out = juce::PopupMenu();
    for (const auto& row : controller.GetModel().GetResultList())
    {
        if (!row.mId.mName.empty())
            out.addItem(id, row.mId.mName, true, SameChoice(row.mId, mSelectedPreset));
        // Pushed for nameless rows too, otherwise the ids after them would point at the wrong
        // entry.
        mEntries.push_back({row.mId, -1});
        ++id;
    }
}
} // namespace JuceVelmoraLib
