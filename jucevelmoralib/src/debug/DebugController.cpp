// Selection, the three buttons and the layout of the debug tool.

#include "jucevelmoralib/src/debug/DebugController.h"

#include "jucevelmoralib/src/Builder/BaseView.h"
#include "jucevelmoralib/src/Builder/ViewComp.h"
#include "jucevelmoralib/src/debug/ComponentAttributeEditor.h"
#include "jucevelmoralib/src/debug/WidgetEditorWindow.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

#include "basictools/CLog.h"

namespace JuceVelmoraLib::Debug
{
using DeclarativeUI::SmartComponent;

namespace
{
// Turns Alt-clicks on watched components into one current selection, which the mover, the
// parameter editor and an open widget editor window all work on. Clicks arrive in
// onSmartComponentClicked, which logs exceptions and leaves the work to HandleClick; that one
// serves the tool's own three buttons first and treats other components as candidates for
// selection. The selected component is not owned. While it is alive the selection is dropped
// through ClearSelection, which resets its highlight; once it is being destroyed,
// OnComponentDestroyed drops the pointer without touching it.
constexpr int kDeselectDelayMs = 20;
constexpr int kRebuildDelayMs = 200;
} // namespace

DebugController::DebugController(IPresetManager* presetManager, bool openWidgetEditor)
    : ISmartComponentListener("Debug Tool Listener"), SmartComponent("Debug Tool"), mPresetManager(presetManager)
{
    mRebuildButton = MakeDebugButton(*this, this, "Rebuild_Button", "Rebuild");
    mRepaintButton = MakeDebugButton(*this, this, "Debug Repaint", "Show Repaint Zones");
    mWidgetEditorButton = MakeDebugButton(*this, this, "Widget Editor", "Widget Editor");
    // Each click flips the toggle before the listener is told.
    mRepaintButton->mIsToggle = true;

    mMover = std::make_unique<SmartComponentMover>("Component Mover");
    mParamEditor = std::make_unique<SmartComponentParamEditor>("Component Param Editor");
    mLogLevelEditor = std::make_unique<LogLevelEditor>("Log Level Editor");
    addAndMakeVisible(*mMover);
    addAndMakeVisible(*mParamEditor);
    addAndMakeVisible(*mLogLevelEditor);

    if (openWidgetEditor)
        OpenWidgetEditor();
}

DebugController::~DebugController()
{
    // Comes first, while both editors and the selected component still exist, so that the editors
    // can detach from it and its highlight flags are reset.
    ClearSelection();
    mWidgetEditorWindow.reset();
    // The buttons hold this object as a listener, so it is taken off them before they are
    // destroyed.
    for (Button* button : {mRebuildButton.get(), mRepaintButton.get(), mWidgetEditorButton.get()})
        button->RemoveListener(this);
    mRebuildButton.reset();
    mRepaintButton.reset();
    mWidgetEditorButton.reset();
    mMover.reset();
    mParamEditor.reset();
    mLogLevelEditor.reset();
    stopTimer();
}

void DebugController::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    try
    {
        HandleClick(component, e);
    }
    catch (const std::exception& error)
    {
        // HandleClick accepts a null component, so the name is read here only when there is one.
        CLOG("gui", LogLevel::Error, "Debug Tool click on ", component != nullptr ? component->GetNameUtf8() : "",
             " failed: ", error.what());
    }
}

void DebugController::HandleClick(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr)
        return;
    // The tool's own buttons are compared before the Alt key is looked at, so they answer to plain
    // clicks and do not reach the selection step.
    if (component == mRebuildButton.get())
    {
        if (mRootView == nullptr)
            return;
        // Copies the edited files and announces the rebuild; the view's rebuild timer rebuilds when it fires.
        mRootView->RequestRebuild(kRebuildDelayMs);
        return;
    }
    if (component == mRepaintButton.get())
    {
        if (mRootView == nullptr)
            return;
        // Turning the zones off repaints the view once, so the drawn zones go.
        if (DeclarativeUI::ViewComp* view = mRootView->GetRootView())
            view->SetDebugOverlay(mRepaintButton->GetToggleState());
        return;
    }
    if (component == mWidgetEditorButton.get())
    {
        OpenWidgetEditor();
        return;
    }
    // A plain click on a component leaves the current selection as it is.
    if (!e.mods.isAltDown())
        return;
    if (mSelected != nullptr)
    {
        if (mSelected == component)
        {
            // The selection stays in place until timerCallback runs, which is after this click
            // handler has returned.
            startTimer(kDeselectDelayMs);
            return;
        }
        ClearSelection();
    }
    Select(component);
}

void DebugController::Select(SmartComponent* component)
{
    // Expects a non-null component and no other selection: HandleClick clears the previous one
    // first, otherwise its highlight flags would stay set.
    mSelected = component;
    component->mDebugToolSelected = true;
    component->mEditorHighlight = true;
    component->repaint();
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
    mParamEditor->SetComponent(component);
    mMover->SetComponent(component);
    if (mWidgetEditorWindow != nullptr)
        LoadIntoWidgetEditor(*component);
}

void DebugController::LoadIntoWidgetEditor(SmartComponent& component)
{
    mWidgetEditorWindow->LoadComponent(component.GetNameUtf8());
}

void DebugController::ClearSelection()
{
    // Without a selection only the highlight step is skipped; the editors are detached in either
    // case.
    if (mSelected != nullptr)
    {
        mSelected->mDebugToolSelected = false;
        mSelected->mEditorHighlight = false;
        mSelected->repaint();
    }
    if (mParamEditor != nullptr)
        mParamEditor->SetComponent(nullptr);
    if (mMover != nullptr)
        mMover->SetComponent(nullptr);
    mSelected = nullptr;
}

void DebugController::timerCallback()
{
    ClearSelection();
    // A juce::Timer repeats until it is stopped, so this makes the delayed deselection happen
    // once.
    stopTimer();
}

void DebugController::onComponentBeingDeleted(SmartComponent* component)
{
    OnComponentDestroyed(component);
}

void DebugController::OnComponentDestroyed(SmartComponent* component)
{
    if (component == nullptr || component != mSelected)
        return;
    // Forget is used instead of ClearSelection because the component is already being destroyed
    // and must not be repainted or have its flags written.
    mParamEditor->Forget();
    mMover->Forget();
    mSelected = nullptr;
}

void DebugController::SetPluginContext(const BasicShared* context)
{
    // Stored as well as passed on, so a widget editor window opened later still gets it in
    // OpenWidgetEditor.
    mPluginContext = context;
    if (mWidgetEditorWindow != nullptr)
        mWidgetEditorWindow->SetPluginContext(context);
}

void DebugController::OpenWidgetEditor()
{
    if (mWidgetEditorWindow != nullptr)
        return;
    mWidgetEditorWindow = std::make_unique<WidgetEditorWindow>(true, mPresetManager);
    mWidgetEditorWindow->SetPluginContext(mPluginContext);
    // The toolkit's buttons allow their window to go during the click.
    mWidgetEditorWindow->mOnClose = [this] { mWidgetEditorWindow.reset(); };
    mWidgetEditorWindow->setUsingNativeTitleBar(true);
}

void DebugController::LayoutChildren()
{
    // The sections are stacked at fixed heights, and the buttons are centred on 1/5, 1/2 and 4/5
    // of the width. At a width of 500 they start at 30, 180 and 330, which leaves 10 pixels
    // between them.
    const int w = getWidth();
    mMover->setBounds(0, 0, w, 250);
    mParamEditor->setBounds(0, 250, w, 180);
    mLogLevelEditor->setBounds(0, 430, w, 180);
    mRebuildButton->setBounds(w / 5 - 70, 630, 140, 35);
    mRepaintButton->setBounds(w / 2 - 70, 630, 140, 35);
    mWidgetEditorButton->setBounds(4 * w / 5 - 70, 630, 140, 35);
    for (Button* button : {mRebuildButton.get(), mRepaintButton.get(), mWidgetEditorButton.get()})
        button->TextElement().SetFontSize(12.0f);
    mParamEditor->LayoutChildren();
    mMover->LayoutChildren();
    mParamEditor->repaint();
    mMover->repaint();
}
} // namespace JuceVelmoraLib::Debug
