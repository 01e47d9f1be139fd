#pragma once

// The panel for editing a preset made of several parts, "presetmultiloader": one row of children per part (a
// preset loader, optional enable toggle, previous, next, save and reset buttons and a group label). Parts
// that hold presets of the same name form a group; a preset chosen in one row goes to every part of its
// group. The panel keeps a current group and tells the GUI which parts belong to it. Its part actions
// (load, step, assign to a group, rename, save, reset) go through the preset manager, and the undoable ones
// are recorded in the manager's undo history; a step undone after the panel is gone does nothing.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetMultiLoaderGroupSearch.h"
#include "jucevelmoralib/src/PresetBrowser/PresetSavePopup.h"
#include "jucevelmoralib/src/PresetBrowser/SavePopupListener.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}
class ButtonBase;
class PresetLoaderComponent;

struct PresetMultiLoaderAttributes
{
    // Throws CException for a missing "nb-child" or one above the largest int.
    void Read(const rapidxml::xml_node<char>* element, DeclarativeUI::SShared& context);

    int nbChild = 0;
    // The word the reset question uses for one part.
    std::string singleType = "single";
    // The factory preset a reset loads; empty: the part's parameters go back to their defaults.
    std::string resetPresetName;
};

class PresetMultiLoaderComponent : public DeclarativeUI::SmartComponent,
                                   public DeclarativeUI::ISmartComponentListener,
                                   public IPresetManager::IListener,
                                   public SavePopupListener,
                                   public PresetMultiLoaderAttributes
{
public:
    struct Part
    {
        int index = -1;
        ButtonBase* next = nullptr;
        ButtonBase* previous = nullptr;
        ButtonBase* save = nullptr;
        ButtonBase* reset = nullptr;
        ButtonBase* single = nullptr;
        PresetLoaderComponent* loader = nullptr;
        PresetDataId preset;
        DeclarativeUI::SmartComponent* group = nullptr;
        int groupId = -1;
        // The preset name carries a group suffix " (n)".
        bool nameSuffixed = false;
    };

    PresetMultiLoaderComponent(const std::string& name, IPresetManager* presetManager,
                               const PresetMultiLoaderAttributes& attributes, int slot);
    ~PresetMultiLoaderComponent() override;

    static PresetMultiLoaderComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                              IPresetManager* presetManager, DeclarativeUI::SShared& context);

    // Collects the rows; throws CException for a row without its loader.
    void UpdateAfterChildrenLoading() override;
    // Finds the shared save popup (and the message popup when a row has a reset button), then reads the parts.
    void InitAfterAllGUILoaded(BasicShared& context) override;

    void OnPresetListChanged() override;
    void OnPresetLoaded() override;
    void OnEditedPresetChanged(const PresetDataId& id, int slot, int part) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void PopupSaveOk(const PresetDataId& savedIdentity, bool fromPopup) override;

    // ---- groups ----
    // The identity shown by part n's loader; a default identity outside the parts.
    PresetDataId GetPartPresetId(int n) const;
    void SendSingleStateChanged();
    void RebuildGroups();
    // One record per group number: the group's first part, enabled when any of its parts is.
    PresetMultiLoaderGroupSearch::Table BuildGroupList() const;
    // The first enabled record of the group, else the next enabled group after it; the end when none.
    static PresetMultiLoaderGroupSearch::Iterator
    FindEnabledPartOfGroup(int group, const PresetMultiLoaderGroupSearch::Table& list);
    // From the position on, then from the start, the first enabled record of another group; the end when none.
    static PresetMultiLoaderGroupSearch::Iterator FindNextEnabledGroup(PresetMultiLoaderGroupSearch::Iterator position,
                                                                       const PresetMultiLoaderGroupSearch::Table& list);
    // 0: the current group, or the next enabled one when it has none; positive next, negative previous.
    void SelectGroup(int direction);

    // ---- part actions ----
    void LoadPresetIntoGroup(const std::string& loaderName);
    // The previous or next entry of the part's loader menu, loaded into its group; no wrap-around.
    void StepPreset(int part, bool forward);
    // The "Assign To" menu of a part's group label, answered through the modal runner.
    void ShowAssignMenu(int part);
    void AssignVoiceToGroup(int part, int group);
    void RenameGroup(const std::string& name, int part);
    void OpenSavePopup(int part);
    void SavePartPreset(PresetData& data);
    // Asks before the reset; throws std::runtime_error without the shared message popup.
    void ConfirmReset(int part);
    void ResetPart(int part);
    void OnPartModified(int part);
    void RefreshPartModified(int part);
    void StorePartsInPreset();

    const std::vector<Part>& GetParts() const { return mParts; }
    int GetCurrentGroup() const { return mCurrentGroup; }

private:
    PresetDataId SlotPreset() const;
    std::vector<PresetDataId> SlotParts() const;
    std::vector<PresetMultiLoaderGroupSearch::Voice> Voices() const;
    void ShowOnLoader(Part& part, const PresetDataId& id);

    IPresetManager* mPresetManager = nullptr;
    // The shared popups may go before the panel when the GUI is taken down.
    juce::Component::SafePointer<PresetSavePopup> mSavePopup;
    juce::Component::SafePointer<MessagePopup> mMessagePopup;
    int mSavedPart = -1;
    int mSlot = 0;
    std::vector<Part> mParts;
    int mCurrentGroup = -1;
    DeclarativeUI::Signal<void(std::int32_t, std::int32_t)> mChildrenStateChanged;
    DeclarativeUI::Signal<void(const std::string&)> mCurrentGroupPresetName;
    DeclarativeUI::Signal<void(const std::string&)> mCurrentGroupId;
    DeclarativeUI::Signal<void(std::int32_t)> mSingleWasReset;
};
} // namespace JuceVelmoraLib
