#pragma once

// The content of the debug tool window: picks a component of the running GUI by Alt-click (through the
// listener the UI builder installs on every built component), attaches the mover and the parameter editor to
// it, holds the log level editor, and offers Rebuild, the repaint zones and the widget editor.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/debug/DebugComponentEditor.h"
#include "jucevelmoralib/src/debug/LogLevelEditor.h"

#include <juce_events/juce_events.h>

#include <memory>

namespace JuceVelmoraLib
{
class Button;
class IPresetManager;
namespace DeclarativeUI
{
class BaseView;
}
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::Debug
{
class WidgetEditorWindow;

class DebugController : public DeclarativeUI::ISmartComponentListener,
                        public DeclarativeUI::SmartComponent,
                        public juce::Timer
{
public:
    DebugController(IPresetManager* presetManager, bool openWidgetEditor);
    ~DebugController() override;

    // The plug-in GUI's host view (may be null); set by the UI builder with the listener.
    void SetRootView(DeclarativeUI::BaseView* view) { mRootView = view; }
    DeclarativeUI::BaseView* GetRootView() const { return mRootView; }
    // The plug-in GUI's parsing context, handed to the widget editor; set by the UI builder.
    void SetPluginContext(const BasicShared* context);

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDestroyed(DeclarativeUI::SmartComponent* component);
    void OpenWidgetEditor();
    void ClearSelection();
    // Clears the selection (an Alt-click on the selected component, 20 ms later) and stops.
    void timerCallback() override;
    void LayoutChildren() override;

    DeclarativeUI::SmartComponent* GetSelected() const { return mSelected; }
    SmartComponentMover& GetMover() { return *mMover; }
    SmartComponentParamEditor& GetParamEditor() { return *mParamEditor; }
    LogLevelEditor& GetLogLevelEditor() { return *mLogLevelEditor; }
    Button& GetRebuildButton() { return *mRebuildButton; }
    Button& GetRepaintButton() { return *mRepaintButton; }
    Button& GetWidgetEditorButton() { return *mWidgetEditorButton; }
    WidgetEditorWindow* GetWidgetEditorWindow() const { return mWidgetEditorWindow.get(); }

private:
    void HandleClick(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e);
    void Select(DeclarativeUI::SmartComponent* component);
    void LoadIntoWidgetEditor(DeclarativeUI::SmartComponent& component);

    DeclarativeUI::SmartComponent* mSelected = nullptr;
    DeclarativeUI::BaseView* mRootView = nullptr;
    std::unique_ptr<SmartComponentMover> mMover;
    std::unique_ptr<SmartComponentParamEditor> mParamEditor;
    std::unique_ptr<LogLevelEditor> mLogLevelEditor;
    std::unique_ptr<Button> mRebuildButton;
    std::unique_ptr<Button> mRepaintButton;
    std::unique_ptr<Button> mWidgetEditorButton;
    std::unique_ptr<WidgetEditorWindow> mWidgetEditorWindow;
    IPresetManager* mPresetManager = nullptr;
    const BasicShared* mPluginContext = nullptr;
};
} // namespace JuceVelmoraLib::Debug
