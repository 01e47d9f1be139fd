// The widget editor's root component and its panel switch.

#include "jucevelmoralib/src/debug/WidgetEditor.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/debug/WidgetEditorWindow.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

namespace JuceVelmoraLib::Debug
{
using DeclarativeUI::SmartComponent;

void ThrowComponentNotFound(const std::string& name)
{
    THROW_CEXCEPTION("Component \"" + name + "\" not found.");
}

WidgetEditor::WidgetEditor(WidgetEditorWindow* window, IPresetManager* presetManager)
    : SmartComponent("Widget Editor Panel"), ISmartComponentListener("Widget Editor Panel Listener"), mWindow(window),
      mPresetManager(presetManager)
{
}

WidgetEditor::~WidgetEditor() = default;

void WidgetEditor::InitAfterAllGUILoaded(BasicShared& context)
{
    auto& shared = static_cast<DeclarativeUI::SShared&>(context);
    const auto find = [&](const std::string& name) {
        const auto found = shared.mComponents.find(name);
        if (found == shared.mComponents.end() || found->second == nullptr)
            ThrowComponentNotFound(name);
        return found->second;
    };
    mTemplatesButton = find("open-templates-panel-button");
    mAdvancedButton = find("open-advanced-editor-panel-button");
    find("advanced-editor-panel");
    find("catalog-panel");
    mTemplatesButton->AddListener(this);
    mAdvancedButton->AddListener(this);
}

void WidgetEditor::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    (void)component;
}
} // namespace JuceVelmoraLib::Debug
