#pragma once

// The widget editor's root component: two panels (the template catalogue and the advanced editor) switched by
// the two buttons of its GUI description.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <memory>
#include <string>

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

    WidgetEditorWindow* GetWindow() const { return mWindow; }
    DeclarativeUI::SmartComponent* GetTemplatesButton() const { return mTemplatesButton; }
    DeclarativeUI::SmartComponent* GetAdvancedButton() const { return mAdvancedButton; }

private:
    DeclarativeUI::SmartComponent* mTemplatesButton = nullptr;
    DeclarativeUI::SmartComponent* mAdvancedButton = nullptr;
    WidgetEditorWindow* mWindow = nullptr;
    IPresetManager* mPresetManager = nullptr;
};

// "Component "<name>" not found." as CException.
[[noreturn]] void ThrowComponentNotFound(const std::string& name);
} // namespace JuceVelmoraLib::Debug
