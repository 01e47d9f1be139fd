// The widget editor's window: its GUI file, its own builder and the attachment of the built editor.

#include "jucevelmoralib/src/debug/WidgetEditorWindow.h"

#include "jucevelmoralib/src/BasicUI/BasicUIBuilder.h"
#include "jucevelmoralib/src/Builder/UIBuilder.h"
#include "jucevelmoralib/src/debug/WidgetEditor.h"
#include "jucevelmoralib/src/debug/WidgetEditorPanel.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"

namespace JuceVelmoraLib::Debug
{
namespace
{
// Only logs; the caller goes on. The line is a parameter because __LINE__ has to be expanded at
// the failing check, while __FILE__ is the same for every caller here.
void LogConditionFailure(const char* condition, int line, const std::string& message)
{
    CLOG("gui", LogLevel::Error, "Condition failed  => ", condition, "\nin file : ", LogShortNameView(__FILE__, "/\\"),
         ":", line, "\n", message);
}
} // namespace

// Does not throw when the GUI build throws a std::exception or reports failure: the result is kept
// in mBuilt, which callers read through IsBuilt().
WidgetEditorWindow::WidgetEditorWindow(bool notOnTop, IPresetManager* presetManager)
    : DocumentWindow("Widget Editor", juce::Colour(kBackgroundColour), juce::DocumentWindow::allButtons, true),
      mPresetManager(presetManager)
{
    setAlwaysOnTop(!notOnTop);
    const std::string resources = Velmora::Resources::GetInstance()->GetResourcesFolder();
    // Without a resources folder the path stays empty, and the && below then skips BuildUI.
    if (!resources.empty())
        mGuiFilePath = resources + "/gui_xml/gui-widget-editor-generated.xml";
    if (mGuiFilePath.empty())
        LogConditionFailure("!mGuiFilePath.empty()", __LINE__, "Gui example file not found on resources");

    // The builder gets a raw pointer to the editor as its root, so the editor is created first and
    // destroyed last.
    mWidgetEditor = std::make_unique<WidgetEditor>(this, presetManager);
    mBuilder = std::make_unique<BasicUIBuilder>(mWidgetEditor.get());
    bool isGuiXmlOK = false;
    // An exception from the build or from InitAfterAllGUILoaded counts as a failed build, so a
    // half-initialised editor is not attached.
    try
    {
        isGuiXmlOK = !mGuiFilePath.empty() && mBuilder->BuildUI(mGuiFilePath, "", "", false, nullptr);
        // The root is not in the builder's registry: it is told the GUI is loaded here.
        if (isGuiXmlOK)
            mWidgetEditor->InitAfterAllGUILoaded(mBuilder->GetContext());
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Widget Editor set-up failed: ", e.what());
        isGuiXmlOK = false;
    }
    mBuilt = isGuiXmlOK;
    if (isGuiXmlOK)
    {
        // Attaching resizes the window to the editor's size, so the centring that follows keeps
        // that size and only moves the window.
        AttachGUI();
        centreWithSize(getWidth(), getHeight());
        return;
    }
    LogConditionFailure("isGuiXmlOK", __LINE__, "Build ui failed for file " + mGuiFilePath);
    if (mOnClose)
        mOnClose();
}

WidgetEditorWindow::~WidgetEditorWindow()
{
    // The content is not owned by the window, so this only detaches the editor; it is deleted
    // below.
    clearContentComponent();
    // The panels first, while the GUI they point into exists; then the builder, which deletes the GUI it
    // built under the editor; then the editor.
    if (mWidgetEditor != nullptr)
        mWidgetEditor->ReleasePanels();
    mBuilder.reset();
    mWidgetEditor.reset();
}

// The window neither hides nor deletes itself: closing is left to mOnClose, and without a callback
// the click has no effect.
void WidgetEditorWindow::closeButtonPressed()
{
    try
    {
        if (mOnClose)
            mOnClose();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Widget Editor close failed: ", e.what());
    }
}

void WidgetEditorWindow::AttachGUI()
{
    if (mWidgetEditor == nullptr)
    {
        CLOG_AT("gui", LogLevel::Error, "can not attach because of nullptr");
        return;
    }
    setVisible(true);
    // Non-owned, because mWidgetEditor keeps the ownership; true makes the window take the
    // editor's current size.
    setContentNonOwned(mWidgetEditor.get(), true);
    mWidgetEditor->SetScaleContextFromParent();
    mWidgetEditor->setBounds(0, 0, getWidth(), getHeight());
}

void WidgetEditorWindow::LoadComponent(const std::string& name)
{
    WidgetEditorAdvancedPanel* panel = mWidgetEditor != nullptr ? mWidgetEditor->GetAdvancedPanel() : nullptr;
    if (panel == nullptr)
        return;
    // The order matters: LoadComponent fills the node that GetLoaded() returns, and its constants
    // feed the preview. An exception skips the remaining steps and is logged.
    try
    {
        panel->Clear();
        panel->LoadComponent(name);
        panel->ShowComponent();
        panel->UpdatePreview(panel->GetLoaded().mConstants);
        panel->GetContainer().repaint();
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "Widget Editor: component ", name, " not loaded: ", e.what());
    }
}
} // namespace JuceVelmoraLib::Debug
