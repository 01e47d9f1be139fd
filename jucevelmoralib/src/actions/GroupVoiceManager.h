#pragma once

// An action that assigns voices to groups. Each voice shows a combo box (its parameter holds the voice's
// group) and an edit button; the edit buttons of the voices in the edited group are on. A click on an edit
// button edits that voice's group; a click on a combo box opens a menu that moves the voice to a group in use
// or to a new one, which starts as a copy of the edited group.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/Signals.h"
#include "jucevelmoralib/src/DeclarativeUI/Slots.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class Button;
class Combobox;
class IPresetManager;
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::DeclarativeUI
{
class SShared;
}

namespace JuceVelmoraLib
{
class GroupVoiceManager : public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::Signals,
                          public DeclarativeUI::Slots,
                          public DeclarativeUI::IViewControlled
{
public:
    struct Voice
    {
        int mIndex = 0;
        Button* mEditButton = nullptr;
        Combobox* mGroupCombobox = nullptr;
    };

    static std::unique_ptr<GroupVoiceManager> Create(const rapidxml::xml_node<char>* element, const std::string& title,
                                                     IPresetManager* presets, DeclarativeUI::SShared& context);
    GroupVoiceManager(const std::string& name, IPresetManager* presets,
                      DeclarativeUI::IParameterControllerGenerator* generator, std::int32_t paramId, int nbVoices);
    ~GroupVoiceManager() override;

    // Throws CException when there are more voices than groups.
    void AddVoice(Combobox* combobox, Button* button);
    int GetVoiceGroupIdx(int voice);
    void GroupChanged();
    std::set<int> GetUsedGroups();

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void onAllGUILoaded() override;
    void UpdateViewFromModel(std::int32_t paramId) override;

    // The menu's answer for voice i (0 when dismissed).
    void ApplyMenuChoice(int voice, int choice);

    std::string mGroupPrefix = "G";
    int GetEditedGroup() const { return mEditedGroup; }

private:
    void ShowGroupMenu(int voice);

    IPresetManager* mPresetManager;
    int mNbVoices;
    std::int32_t mParamId;
    std::vector<Voice> mVoices;
    int mEditedGroup = -1;
    DeclarativeUI::Signal<void(std::int32_t)> mEditedGroupChanged;
    // Lets a menu answered after this action is gone do nothing.
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
} // namespace JuceVelmoraLib
