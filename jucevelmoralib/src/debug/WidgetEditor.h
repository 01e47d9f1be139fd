#pragma once

// The widget editor's root component: two panels (the template catalogue and the advanced editor) switched by
// the two buttons of its GUI description.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
}

namespace JuceVelmoraLib::Debug
{
class WidgetEditorWindow;
class WidgetEditorAdvancedPanel;
class WidgetEditorCatalogPanel;

class WidgetEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    WidgetEditor(WidgetEditorWindow* window, IPresetManager* presetManager);
    ~WidgetEditor() override;

    // Looks up the two buttons and the two panel containers (a missing one throws "Component "<name>" not
    // found."), sets up both panels and shows the catalogue.
    void InitAfterAllGUILoaded(BasicShared& context) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    WidgetEditorAdvancedPanel* GetAdvancedPanel() const { return mAdvancedPanel.get(); }
    WidgetEditorCatalogPanel* GetCatalogPanel() const { return mCatalogPanel.get(); }
    WidgetEditorWindow* GetWindow() const { return mWindow; }
    // Shows the advanced panel with these texts (from a template) and previews them.
    void ShowAdvancedPanelWith(const std::string& componentText, const std::vector<std::string>& styleTexts);
    // How a preview component is rebuilt from a component text, its style texts and constants.
    std::function<void(const std::string&, const std::vector<std::string>&, const std::map<std::string, std::string>&)>
    MakePreview(DeclarativeUI::SmartComponent& preview);
    // The plug-in module's stem that names its GUI description ("<stem>_gui.xml"), for the panels and the
    // previews; by default the module's own.
    void SetModuleStem(const std::string& stem);
    // The panels go while the GUI they point into still exists.
    void ReleasePanels();

private:
    DeclarativeUI::SmartComponent* mTemplatesButton = nullptr;
    DeclarativeUI::SmartComponent* mAdvancedButton = nullptr;
    std::unique_ptr<WidgetEditorAdvancedPanel> mAdvancedPanel;
    std::unique_ptr<WidgetEditorCatalogPanel> mCatalogPanel;
    WidgetEditorWindow* mWindow = nullptr;
    IPresetManager* mPresetManager = nullptr;
    std::string mModuleStem;
};

// "Component "<name>" not found." as CException.
[[noreturn]] void ThrowComponentNotFound(const std::string& name);
} // namespace JuceVelmoraLib::Debug
