#pragma once

// A text field that shows one preset's name and, on a press, opens the Pack menu to pick another. It loads
// nothing itself: a choice shows the new name and emits "ComponentChanged" with the component's name.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/PresetBrowser/PresetPopupMenu.h"

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace JuceVelmoraLib
{
namespace DeclarativeUI
{
class SShared;
}

class PresetLoaderComponent : public DeclarativeUI::SmartComponent
{
public:
    PresetLoaderComponent(const std::string& name, IPresetManager* presetManager, int mode, bool displayMultiChild);
    ~PresetLoaderComponent() override;

    // The "presetloader" element; an unreadable boolean attribute throws CException.
    static PresetLoaderComponent* Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         IPresetManager* presetManager, DeclarativeUI::SShared& context);
    // "single" 0, "multi" 1, anything else 2 ("all").
    static int ModeFromText(const std::string& text);

    // Shows the preset (the part index stays); notify emits "ComponentChanged".
    void SetPreset(const PresetDataId& id, bool notify);
    // Appends the manager's modified indicator to the shown name once; never removes it.
    void RefreshModifiedIndicator();

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseEnter(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void enablementChanged() override;

    IPresetManager* mPresetManager = nullptr;
    bool mDisplayPresetName = true;
    PresetPopupMenu mPopupMenu;

private:
    void ApplyEnablementColour();

    DeclarativeUI::Signal<void(const std::string&)> mOpenPopup;
    DeclarativeUI::Signal<void(const std::string&)> mHoveredName;
    juce::Colour mAppliedTextColour {0u};
    bool mTextColourApplied = false;
};
} // namespace JuceVelmoraLib
