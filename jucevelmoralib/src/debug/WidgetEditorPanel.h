#pragma once

// The two panels of the widget editor. The advanced panel shows the XML of one component of the plug-in's GUI
// description and of the predefined styles it uses, lets the developer edit them with a live preview, and
// writes an edited element back into the description file it came from: only in the developer mode, only
// into a regular file inside the resources folder, atomically.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Utils/GuiNodeLookup.h"
#include "jucevelmoralib/src/debug/WidgetEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class Button;
class CodeBox;
class IPresetManager;
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::Debug
{
class WidgetEditor;
class WidgetEditorWindow;

// Rebuilds a preview from a component text, its style texts and a constants map.
using PreviewUpdate =
    std::function<void(const std::string&, const std::vector<std::string>&, const std::map<std::string, std::string>&)>;

class WidgetEditorPanel : public DeclarativeUI::ISmartComponentListener
{
public:
    WidgetEditorPanel(WidgetEditor& editor, DeclarativeUI::SmartComponent& container, IPresetManager* presetManager);
    ~WidgetEditorPanel() override;

    // The GUI is built: looks up the panel's components.
    virtual void Init();
    virtual void SetShown(bool show);
    // The named component of the widget editor's GUI; a missing one throws "Component "<name>" not found.".
    DeclarativeUI::SmartComponent* FindComponent(const std::string& name) const;
    template <class T>
    T* FindComponentAs(const std::string& name) const;

    DeclarativeUI::SmartComponent& GetContainer() const { return mContainer; }
    // The shared parsing context of the plug-in GUI that opened the tool (an empty one without it).
    const BasicShared& PluginContext() const;
    void SetModuleStem(const std::string& stem) { mModuleStem = stem; }

protected:
    std::string mModuleStem;
    IPresetManager* mPresetManager = nullptr;
    DeclarativeUI::SmartComponent& mContainer;
    WidgetEditor& mEditor;
    DeclarativeUI::SmartComponent* mSidePanel = nullptr;
};

class WidgetEditorAdvancedPanel : public WidgetEditorPanel, public juce::TextEditor::Listener
{
public:
    WidgetEditorAdvancedPanel(WidgetEditor& editor, DeclarativeUI::SmartComponent& container,
                              IPresetManager* presetManager);
    ~WidgetEditorAdvancedPanel() override;

    void Init() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

    // Looks the component up in the plug-in's GUI description and collects the styles it uses.
    void LoadComponent(const std::string& name);
    // Appends the node's style chain (stopping at a style already collected).
    void CollectStyles(const rapidxml::xml_node<char>* node);
    void ShowComponent();
    void Clear();
    // Writes the edited style (or component) back into its file; answers whether the file was written.
    bool Save(bool style);
    void ApplyEdits();
    // Rebuilds the preview from the texts held.
    void UpdatePreview(const std::map<std::string, std::string>& constants);

    // The plug-in's GUI description, relative to the resources folder.
    std::string GetDescriptionFileName() const { return mModuleStem + "_gui.xml"; }
    const std::string& GetComponentText() const { return mComponentText; }
    void SetComponentText(const std::string& text) { mComponentText = text; }
    const std::vector<std::string>& GetStyleTexts() const { return mStyleTexts; }
    void SetStyleTexts(std::vector<std::string> texts) { mStyleTexts = std::move(texts); }
    const XMLUtils::GuiNode& GetLoaded() const { return mLoaded; }
    size_t GetStyleIndex() const { return mStyleIndex; }
    CodeBox& GetComponentEditor() const { return *mComponentEditor; }
    CodeBox& GetStyleEditor() const { return *mStyleEditor; }
    Button& GetButton(const std::string& name) const;
    DeclarativeUI::SmartComponent& GetPreviewer() const { return *mPreviewer; }
    // Where the preview is rebuilt; set up by Init.
    PreviewUpdate mPreviewUpdate;

private:
    void Walk(const rapidxml::xml_node<char>* node);
    void ShowStyleAt(size_t index);

    DeclarativeUI::SmartComponent* mPreviewer = nullptr;
    CodeBox* mComponentEditor = nullptr;
    CodeBox* mStyleEditor = nullptr;
    DeclarativeUI::SmartComponent* mComponentFileLabel = nullptr;
    DeclarativeUI::SmartComponent* mStyleFileLabel = nullptr;
    DeclarativeUI::SmartComponent* mStyleCountLabel = nullptr;
    Button* mPreviousButton = nullptr;
    Button* mNextButton = nullptr;
    Button* mComponentSaveButton = nullptr;
    Button* mStyleSaveButton = nullptr;
    Button* mEraseButton = nullptr;
    XMLUtils::GuiNode mLoaded;
    std::string mComponentText;
    std::vector<std::string> mStyleTexts;
    std::vector<XMLUtils::GuiNode> mStyleEntries;
    size_t mStyleIndex = 0;
    // The parsed description files the loaded nodes point into.
    std::vector<std::unique_ptr<xml_tools::XmlDocument>> mDocuments;
};

// Replaces the element of the same title in the file (relative to the resources folder) by the parsed text,
// atomically. Nothing is written outside the developer mode, for a file outside the resources folder, for a
// link or anything but a regular file, or for text that is not well-formed XML; each refusal is logged.
bool WriteElementBack(const std::string& fileName, const std::string& text);

template <class T>
T* WidgetEditorPanel::FindComponentAs(const std::string& name) const
{
    auto* typed = dynamic_cast<T*>(FindComponent(name));
    if (typed == nullptr)
        ThrowComponentNotFound(name);
    return typed;
}
} // namespace JuceVelmoraLib::Debug
