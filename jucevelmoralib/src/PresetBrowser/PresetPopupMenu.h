#pragma once

// The drop-down menus a preset is picked from without the full browser: the "Types" menu (presets by type,
// subtype or characteristic groups, with an "All Presets" and a "Filter" section) and the "Pack" menu (one
// Types menu per pack). It keeps the presets of the last built menu so that a chosen item id maps back to a
// preset, and remembers the chosen preset and part. Not a widget: widgets own one.

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetData.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class PresetBrowserController;

class PresetPopupMenu : public IPresetManager::IListener
{
public:
    struct Entry
    {
        PresetDataId mId;
        // The part of a multi preset the item stands for; 0 for a whole preset, -1 in the "Filter" section.
        int mPart = 0;
    };
    struct CharacteristicGroup
    {
        std::string mLabel;
        std::vector<std::string> mSubEntries;
    };
    struct TypeEntry
    {
        bool mTicked = false;
        std::string mSubtype;
        std::string mType;
        std::string mLabel;
    };

    enum Kind
    {
        kPackMenu = 0,
        kTypesMenu = 1
    };

    // loaderMode: 0 single, 1 multi, 2 all.
    PresetPopupMenu(IPresetManager* presetManager, int loaderMode, bool displayMultiChild);
    ~PresetPopupMenu() override;
    PresetPopupMenu(const PresetPopupMenu&) = delete;
    PresetPopupMenu& operator=(const PresetPopupMenu&) = delete;

    void OnPresetListChanged() override { mEntries.clear(); }
    void OnPresetLoaded() override {}

    // characteristicGroups: "label[sub;sub;label2|default;defaults", names within a label joined by "+".
    void SetPopupOptions(bool showSubtypes, const std::string& characteristicGroups, bool preserveTypeOrder);

    // Builds the menu of the kind (any other kind: an empty menu). With show false answers -1 and only fills
    // the entries; with show true hands the menu to the modal runner and answers 0: onChosen later gets the
    // result of ApplyChoice, and only while this menu exists. Builders throw std::runtime_error without the
    // browser controller.
    int ShowPopupMenu(int kind, bool show, std::function<void(int)> onChosen = {});
    // Takes the chosen item id: selects its preset and part and answers the id, or 0 when nothing was chosen
    // or the id names no entry.
    int ApplyChoice(int result);
    // The menu last built by ShowPopupMenu.
    const juce::PopupMenu& GetLastMenu() const { return mLastMenu; }

    void BuildTypesMenu(const std::string& packName, int packSource, juce::PopupMenu& out);
    void BuildPacksMenu(juce::PopupMenu& out);
    void AddPresetsToMenu(const std::string& packName, int packSource, const std::string& typeName,
                          const std::string& subtypeName, const std::vector<std::string>& characteristics,
                          juce::PopupMenu& out);
    void AddPresetItems(const std::vector<PresetDataId>& presets, juce::PopupMenu& out);
    void AddFilterItems(juce::PopupMenu& out);

    IPresetManager* mPresetManager = nullptr;
    int mLoaderMode = 2;
    bool mDisplayMultiChild = true;
    int mInstrumentFilter = 60;
    int mModeFilter = 2;
    bool mShowFilterSection = true;
    bool mShowSubtypes = false;
    std::vector<CharacteristicGroup> mCharacteristicGroups;
    std::vector<std::string> mSubtypeTypes;
    bool mPreserveTypeOrder = false;
    PresetDataId mSelectedPreset;
    int mSelectedPart = 0;
    std::vector<Entry> mEntries;
    int mFilterSectionCount = 0;
    int mAllPresetsSectionCount = 0;
    juce::Component* mTargetComponent = nullptr;

private:
    PresetBrowserController& Controller() const;
    void UpdateFiltersFromCurrentPreset();
    void BuildGroupMenus(const std::string& packName, int packSource, bool typesSelected, juce::PopupMenu& menu);
    void BuildTypeMenus(const std::string& packName, int packSource, bool filtered, bool typesSelected,
                        bool subtypesSelected, const std::vector<std::string>& typeNames, juce::PopupMenu& menu);

    juce::PopupMenu mLastMenu;
    // Callbacks of shown menus run only while it is set.
    std::shared_ptr<char> mAlive = std::make_shared<char>(0);
};
} // namespace JuceVelmoraLib
