// The widget editor's panel base and its advanced editor.

#include "jucevelmoralib/src/debug/WidgetEditorPanel.h"

#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/debug/WidgetEditorWindow.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/text/CodeBox.h"

#include "basictools/CLog.h"
#include "basictools/ModulePaths.h"
#include "basictools/PathTools.h"
#include "basictools/Resources.h"
#include "basictools/XmlPrinter.h"
#include "basictools/stlutils.h"

#include <filesystem>

namespace JuceVelmoraLib::Debug
{
using DeclarativeUI::SmartComponent;
namespace fs = std::filesystem;

namespace
{
// Provides the base of the widget editor's panels and the advanced panel, which edits a
// component's XML next to the predefined styles it uses. LoadComponent finds the component in the
// GUI description and collects its styles, and ShowComponent puts the texts on screen. Return
// takes the edits into memory and refreshes the preview; the save buttons write one element to its
// file through WriteElementBack. Loaded style texts and style entries run in parallel under
// mStyleIndex, but texts from a template have no entries, so code reading an entry checks the size
// first.
const char* const kButtonNames[] = {"style-editor-previous", "style-editor-next", "component-editor-save",
                                    "style-editor-save", "erase-all-button"};

std::string ResourcesFolder()
{
    return Velmora::Resources::GetInstance()->GetResourcesFolder();
}

std::string Printed(const rapidxml::xml_node<char>* node)
{
    return xml_tools::PrintNodeToString(node);
}

// The style a node refers to: a style's own title, else its "predefined-style" attribute.
constexpr int kMaxStyleChain = 16;

std::string StyleReference(const rapidxml::xml_node<char>* node)
{
    return xml_tools::GetPredefinedStyleName(node);
}
} // namespace

// ---- WidgetEditorPanel ----

WidgetEditorPanel::WidgetEditorPanel(WidgetEditor& editor, SmartComponent& container, IPresetManager* presetManager)
    : ISmartComponentListener("Widget Editor Catalog Listener"),
      mModuleStem(stlutils::RemoveExtension(stlutils::GetFileName(Velmora::GetDyLibFullPath()))),
      mPresetManager(presetManager), mContainer(container), mEditor(editor)
{
}

WidgetEditorPanel::~WidgetEditorPanel() = default;

void WidgetEditorPanel::Init()
{
    // FindComponent throws rather than returning null, so Init fails if the description lacks this
    // component.
    mSidePanel = FindComponent("side-panel");
}

void WidgetEditorPanel::SetShown(bool show)
{
    // Switching closes the side panel in both directions; the pointer is null until Init has run.
    if (mSidePanel != nullptr)
        mSidePanel->Hide();
    if (show)
        mContainer.Show();
    else
        mContainer.Hide();
}

const BasicShared& WidgetEditorPanel::PluginContext() const
{
    // The last resort when neither the preset manager's UI builder nor the window supplies a
    // context. It is static so that the returned reference stays valid after the call.
    static const DeclarativeUI::SShared kNoContext;
    if (DeclarativeUI::UIBuilder* plugin = mPresetManager != nullptr ? mPresetManager->GetUIBuilder() : nullptr)
        return plugin->GetContext();
    WidgetEditorWindow* window = mEditor.GetWindow();
    const BasicShared* context = window != nullptr ? window->GetPluginContext() : nullptr;
    return context != nullptr ? *context : kNoContext;
}

SmartComponent* WidgetEditorPanel::FindComponent(const std::string& name) const
{
    WidgetEditorWindow* window = mEditor.GetWindow();
    DeclarativeUI::UIBuilder* builder = window != nullptr ? window->GetBuilder() : nullptr;
    SmartComponent* found = builder != nullptr ? builder->FindComponent(name) : nullptr;
    // A missing window, a missing builder and an unknown name all end in the same exception, so
    // callers need no null test.
    if (found == nullptr)
        ThrowComponentNotFound(name);
    return found;
}

// ---- WidgetEditorAdvancedPanel ----

WidgetEditorAdvancedPanel::WidgetEditorAdvancedPanel(WidgetEditor& editor, SmartComponent& container,
                                                     IPresetManager* presetManager)
    : WidgetEditorPanel(editor, container, presetManager)
{
}

WidgetEditorAdvancedPanel::~WidgetEditorAdvancedPanel()
{
    // Either box is still null if Init did not get as far as looking it up.
    for (CodeBox* box : {mComponentEditor, mStyleEditor})
        if (box != nullptr)
            box->GetEditor().removeListener(this);
}

void WidgetEditorAdvancedPanel::Init()
{
    WidgetEditorPanel::Init();
    mPreviewer = FindComponent("widget-previewer");
    mPreviewer->SetTextColour(juce::Colour(0xFFD3D3D3u));
    mComponentEditor = FindComponentAs<CodeBox>("component-editor");
    mStyleEditor = FindComponentAs<CodeBox>("style-editor");
    mComponentFileLabel = FindComponent("component-editor-filename");
    mStyleFileLabel = FindComponent("style-editor-filename");
    mStyleCountLabel = FindComponent("style-editor-button-notifications");
    mPreviousButton = FindComponentAs<Button>("style-editor-previous");
    mNextButton = FindComponentAs<Button>("style-editor-next");
    mComponentSaveButton = FindComponentAs<Button>("component-editor-save");
    mStyleSaveButton = FindComponentAs<Button>("style-editor-save");
    mEraseButton = FindComponentAs<Button>("erase-all-button");
    mComponentEditor->GetEditor().addListener(this);
    mStyleEditor->GetEditor().addListener(this);
    // GetButton compares with the names of the components found above, so the entries of
    // kButtonNames have to match those lookups.
    for (const char* name : kButtonNames)
        GetButton(name).AddListener(this);
    // Comes last because Clear uses the editors, labels, buttons and previewer without testing
    // them for null.
    Clear();
}

Button& WidgetEditorAdvancedPanel::GetButton(const std::string& name) const
{
    for (Button* button : {mPreviousButton, mNextButton, mComponentSaveButton, mStyleSaveButton, mEraseButton})
        if (button != nullptr && button->GetNameUtf8() == name)
            return *button;
    // The call does not return, so no value is needed after it.
    ThrowComponentNotFound(name);
}

void WidgetEditorAdvancedPanel::Clear()
{
    mComponentEditor->SetHighlightedText("");
    mStyleEditor->SetHighlightedText("");
    mComponentFileLabel->SetText("");
    mStyleFileLabel->SetText("");
    mStyleCountLabel->Hide();
    for (const char* name : kButtonNames)
        GetButton(name).Hide();
    mStyleTexts.clear();
    mComponentText.clear();
    // The style entries and mLoaded hold pointers to nodes that belong to the parsed documents, so
    // they are emptied before mDocuments.
    mStyleEntries.clear();
    mLoaded = {};
    mDocuments.clear();
    mStyleIndex = 0;
    mPreviewer->ClearNamedChildren();
    mPreviewer->SetText("");
}

void WidgetEditorAdvancedPanel::LoadComponent(const std::string& name)
{
    const BasicShared& context = PluginContext();
    // The styles found below are appended to the lists, so Clear has to be called before another
    // component is loaded.
    mLoaded = XMLUtils::FindGuiNode(ResourcesFolder() + "/", GetDescriptionFileName(), name, "components", mDocuments,
                                    context);
    if (mLoaded.mNode == nullptr)
        return;
    mComponentText = Printed(mLoaded.mNode);
    // The component's own style comes first and therefore is the one ShowComponent displays.
    CollectStyles(mLoaded.mNode);
    if (const auto* child = mLoaded.mNode->first_node())
    {
        // Walk does not visit the siblings of the node it starts from, so the second child gets a
        // walk of its own.
        Walk(child);
        if (const auto* sibling = child->next_sibling())
            Walk(sibling);
    }
}

void WidgetEditorAdvancedPanel::Walk(const rapidxml::xml_node<char>* node)
{
    // Down the first children only; a node without children ends the walk, its later siblings unvisited.
    for (int depth = 0; node != nullptr && depth < static_cast<int>(xml_tools::kMaxXmlDepth); ++depth)
    {
        // Text nodes carry no style; they have no children either, so the walk ends at one.
        if (node->type() == rapidxml::node_element)
            CollectStyles(node);
        const auto* child = node->first_node();
        if (child == nullptr)
            return;
        if (child->type() == rapidxml::node_element)
            CollectStyles(child);
        // Goes on with the second child. For a node B with children C and D, where D has children
        // E and F, styles are collected in the order B, C, D, E, F.
        node = child->next_sibling();
    }
}

void WidgetEditorAdvancedPanel::CollectStyles(const rapidxml::xml_node<char>* node)
{
    const BasicShared& context = PluginContext();
    std::string reference = StyleReference(node);
    // A chain that comes back to a style already collected ends there. Every lookup reads the file again, so a
    // style is known by its file and title; a chain longer than 16 styles ends too.
    for (int depth = 0; !reference.empty() && depth < kMaxStyleChain; ++depth)
    {
        // A style matches by its title up to the first ":", so a reference that holds one finds none and the
        // chain goes on with the part after it.
        XMLUtils::GuiNode style = XMLUtils::FindGuiNode(ResourcesFolder() + "/", GetDescriptionFileName(), reference,
                                                        "predefined-styles", mDocuments, context);
        if (style.mNode != nullptr)
        {
            bool seen = false;
            const std::string title = StyleReference(style.mNode);
            for (const XMLUtils::GuiNode& entry : mStyleEntries)
                seen = seen || (entry.mFileName == style.mFileName && StyleReference(entry.mNode) == title);
            if (seen)
                return;
            // Text and entry are added in the same step, which keeps the two lists at matching
            // indexes.
            mStyleTexts.push_back(Printed(style.mNode));
            reference = StyleReference(style.mNode);
            mStyleEntries.push_back(std::move(style));
        }
        const size_t colon = reference.find(':');
        if (colon == std::string::npos)
            return;
        // Example: the reference "big" finds the style titled "big:base"; its title becomes the
        // reference, and the part after the colon, "base", is looked up next. If that style's
        // title has no colon, the chain ends there.
        reference = reference.substr(colon + 1);
    }
}

void WidgetEditorAdvancedPanel::ShowComponent()
{
    mComponentEditor->SetHighlightedText(mComponentText);
    // Texts handed over from a template come without a loaded node, so there is no file to name
    // and no save button to offer.
    if (mLoaded.mNode != nullptr)
    {
        mComponentFileLabel->SetText(mLoaded.mFileName);
        mComponentSaveButton->Show();
    }
    if (!mStyleTexts.empty())
    {
        mStyleEditor->SetHighlightedText(mStyleTexts.front());
        mStyleCountLabel->SetText(std::to_string(mStyleTexts.size()));
        mStyleCountLabel->Show();
        if (mStyleTexts.size() >= 2)
        {
            mPreviousButton->Show();
            mNextButton->Show();
        }
        // Style texts without entries have no file either, so their label stays unset and the save
        // button is not shown.
        if (!mStyleEntries.empty())
        {
            mStyleFileLabel->SetText(mStyleEntries.front().mFileName);
            mStyleSaveButton->Show();
        }
    }
    mEraseButton->Show();
}

void WidgetEditorAdvancedPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    try
    {
        if (component == mEraseButton)
        {
            Clear();
            mContainer.repaint();
        }
        else if (component == mPreviousButton || component == mNextButton)
        {
            // The buttons stop at the ends instead of wrapping: with 3 styles, index 2 fails 2 + 1
            // < 3. Adding on the left also avoids subtracting from an unsigned size of 0 when the
            // list is empty.
            if (component == mPreviousButton && mStyleIndex > 0)
                ShowStyleAt(mStyleIndex - 1);
            else if (component == mNextButton && mStyleIndex + 1 < mStyleTexts.size())
                ShowStyleAt(mStyleIndex + 1);
        }
        else if (component == mComponentSaveButton)
            Save(false);
        else if (component == mStyleSaveButton)
            Save(true);
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Widget Editor click failed: ", e.what());
    }
}

void WidgetEditorAdvancedPanel::ShowStyleAt(size_t index)
{
    // The index must be below the number of style texts, as the access below is unchecked. The
    // stored text is shown, so switching keeps those edits that ApplyEdits has taken over.
    mStyleIndex = index;
    mStyleEditor->SetHighlightedText(mStyleTexts[index]);
    if (index < mStyleEntries.size())
        mStyleFileLabel->SetText(mStyleEntries[index].mFileName);
}

bool WidgetEditorAdvancedPanel::Save(bool style)
{
    std::string fileName;
    std::string text;
    if (style)
    {
        // Covers both an empty style list and template styles, which have texts but no entries.
        if (mStyleIndex >= mStyleEntries.size())
            return false;
        fileName = mStyleEntries[mStyleIndex].mFileName;
        // Reads the editor rather than the stored text, so edits not yet confirmed with Return are
        // saved too.
        text = mStyleEditor->GetEditor().getText().toStdString();
    }
    else
    {
        // With nothing loaded the name is empty, and WriteElementBack refuses it.
        fileName = mLoaded.mFileName;
        text = mComponentEditor->GetEditor().getText().toStdString();
    }
    return WriteElementBack(fileName, text);
}

void WidgetEditorAdvancedPanel::textEditorReturnKeyPressed(juce::TextEditor&)
{
    try
    {
        ApplyEdits();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Widget Editor edit failed: ", e.what());
    }
}

void WidgetEditorAdvancedPanel::ApplyEdits()
{
    // Without style texts the index 0 is not below the size 0, so the style part is skipped and
    // the component text is still applied.
    if (mStyleIndex < mStyleTexts.size())
    {
        mStyleTexts[mStyleIndex] = mStyleEditor->GetEditor().getText().toStdString();
        mStyleEditor->SetHighlightedText(mStyleTexts[mStyleIndex]);
    }
    mComponentText = mComponentEditor->GetEditor().getText().toStdString();
    mComponentEditor->SetHighlightedText(mComponentText);
    UpdatePreview(mLoaded.mConstants);
}

void WidgetEditorAdvancedPanel::UpdatePreview(const std::map<std::string, std::string>& constants)
{
    // The callback is installed by WidgetEditor after Init; calling an empty std::function would
    // throw.
    if (mPreviewUpdate)
        mPreviewUpdate(mComponentText, mStyleTexts, constants);
}

// Puts one edited XML element into a file of the resources folder. The checks run before the file
// is changed; each refusal, and each std::exception, is logged and reported as false, so callers
// need no handler of their own.
bool WriteElementBack(const std::string& fileName, const std::string& text)
{
    try
    {
        if (!DeclarativeUI::IsModeEnabled("debug"))
        {
            CLOG("gui", LogLevel::Error, "Widget Editor: not saved, the developer mode is off");
            return false;
        }
        const std::string resources = ResourcesFolder();
        const fs::path target = fs::path(resources) / fileName;
        // An absolute name is refused separately because joining paths drops the left side when
        // the right one is absolute. The last argument makes the resources folder itself count as
        // outside.
        if (resources.empty() || fileName.empty() || fs::path(fileName).is_absolute() ||
            !Velmora::PathLiesInside(target, resources, Velmora::RootItself::Outside))
        {
            CLOG("gui", LogLevel::Error, "Widget Editor: refused to write outside the resources folder: ", fileName);
            return false;
        }
        // symlink_status does not follow links, so a symbolic link is refused along with a folder
        // or a file that does not exist.
        if (!fs::is_regular_file(fs::symlink_status(target)))
        {
            CLOG("gui", LogLevel::Error, "Widget Editor: refused to write ", fileName, ": not a regular file");
            return false;
        }
        // Parsed before the file is touched, so text without a root element leaves it unchanged.
        // The document has to stay alive through the replacement, since mRoot points into it.
        const std::unique_ptr<xml_tools::XmlDocument> parsed = xml_tools::LoadXmlFromString(text, false);
        if (parsed->mRoot == nullptr || parsed->mRoot->type() != rapidxml::node_element)
        {
            CLOG("gui", LogLevel::Error, "Widget Editor: nothing to save into ", fileName);
            return false;
        }
        if (!xml_tools::ReplaceElementInFile(target.string(), parsed->mRoot))
        {
            CLOG("gui", LogLevel::Error, "Widget Editor: element not written into ", fileName);
            return false;
        }
        return true;
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Widget Editor: not saved into ", fileName, ": ", e.what());
        return false;
    }
}
} // namespace JuceVelmoraLib::Debug
