// The widget editor's root component and its panel switch.

#include "jucevelmoralib/src/debug/WidgetEditor.h"

#include "jucevelmoralib/src/BasicUI/WidgetPreviewBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/debug/WidgetEditorPanel.h"
#include "jucevelmoralib/src/debug/WidgetEditorWindow.h"
#include "jucevelmoralib/src/debug/WidgetTemplateCatalog.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

namespace JuceVelmoraLib::Debug
{
using DeclarativeUI::SmartComponent;

// Switches between the template catalogue and the advanced editor inside an already built GUI.
// InitAfterAllGUILoaded has to run once that GUI exists: it finds the named parts, creates both
// panels and starts with the catalogue. Before that, and after ReleasePanels, clicks and
// ShowAdvancedPanelWith do nothing because the panels are null. The panels point into the built
// components, so they have to go before those do.
void ThrowComponentNotFound(const std::string& name)
{
    THROW_CEXCEPTION("Component \"" + name + "\" not found.");
}

WidgetEditor::WidgetEditor(WidgetEditorWindow* window, IPresetManager* presetManager)
    : SmartComponent("Widget Editor Panel"), ISmartComponentListener("Widget Editor Panel Listener"), mWindow(window),
      mPresetManager(presetManager)
{
}

// The panels (and the catalogue's tiles) go before the built GUI they point into.
WidgetEditor::~WidgetEditor()
{
    mCatalogPanel.reset();
    mAdvancedPanel.reset();
}

void WidgetEditor::InitAfterAllGUILoaded(BasicShared& context)
{
    // The cast is unchecked: the context passed in must really be an SShared.
    auto& shared = static_cast<DeclarativeUI::SShared&>(context);
    const auto find = [&](const std::string& name) {
        const auto found = shared.mComponents.find(name);
        // An entry that exists but holds null counts as missing, so the pointers used below are
        // not null.
        if (found == shared.mComponents.end() || found->second == nullptr)
            ThrowComponentNotFound(name);
        return found->second;
    };
    mTemplatesButton = find("open-templates-panel-button");
    mAdvancedButton = find("open-advanced-editor-panel-button");
    SmartComponent* advanced = find("advanced-editor-panel");
    SmartComponent* catalog = find("catalog-panel");
    mAdvancedPanel = std::make_unique<WidgetEditorAdvancedPanel>(*this, *advanced, mPresetManager);
    mAdvancedPanel->Init();
    // Follows Init because that is where the panel looks up the previewer the builder draws into.
    mAdvancedPanel->mPreviewUpdate = MakePreview(mAdvancedPanel->GetPreviewer());
    mCatalogPanel = std::make_unique<WidgetEditorCatalogPanel>(*this, *catalog, mPresetManager);
    mCatalogPanel->Init();
    // Listening starts after the lookups and both Init calls, so an exception from one of them
    // leaves the buttons without this listener.
    mTemplatesButton->AddListener(this);
    mAdvancedButton->AddListener(this);
    mCatalogPanel->SetShown(true);
    mAdvancedPanel->SetShown(false);
}

void WidgetEditor::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    try
    {
        if (mAdvancedPanel == nullptr || mCatalogPanel == nullptr)
            return;
        if (component == mTemplatesButton)
        {
            mCatalogPanel->SetShown(true);
            mAdvancedPanel->SetShown(false);
        }
        else if (component == mAdvancedButton)
        {
            mAdvancedPanel->SetShown(true);
            mCatalogPanel->SetShown(false);
        }
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Widget Editor click failed: ", e.what());
    }
}

void WidgetEditor::ShowAdvancedPanelWith(const std::string& componentText, const std::vector<std::string>& styleTexts)
{
    if (mAdvancedPanel == nullptr || mCatalogPanel == nullptr)
        return;
    mAdvancedPanel->SetShown(true);
    mCatalogPanel->SetShown(false);
    // ShowComponent and UpdatePreview work from the stored texts, so both have to be set first.
    // The empty map means the preview gets no constants.
    mAdvancedPanel->SetComponentText(componentText);
    mAdvancedPanel->SetStyleTexts(styleTexts);
    mAdvancedPanel->ShowComponent();
    mAdvancedPanel->UpdatePreview({});
}

std::function<void(const std::string&, const std::vector<std::string>&, const std::map<std::string, std::string>&)>
WidgetEditor::MakePreview(SmartComponent& preview)
{
    // The builder is shared by all copies of the returned function and lives as long as the last
    // of them. The function also captures this editor and the builder was given the preview's
    // address, so it must not be called once either is gone.
    auto builder = std::make_shared<WidgetPreviewBuilder>(mPresetManager, &preview);
    return [this, builder](const std::string& text, const std::vector<std::string>& styles,
                           const std::map<std::string, std::string>& constants) {
        // The stem is read at each update, so a later SetModuleStem reaches previews made earlier;
        // while it is empty the builder's own stem is left alone.
        if (!mModuleStem.empty())
            builder->SetModuleStem(mModuleStem);
        builder->Update(text, styles, constants);
    };
}

void WidgetEditor::SetModuleStem(const std::string& stem)
{
    mModuleStem = stem;
    if (mAdvancedPanel != nullptr)
        mAdvancedPanel->SetModuleStem(stem);
    if (mCatalogPanel != nullptr)
        mCatalogPanel->SetModuleStem(stem);
}

void WidgetEditor::ReleasePanels()
{
    mCatalogPanel.reset();
    mAdvancedPanel.reset();
}
} // namespace JuceVelmoraLib::Debug
