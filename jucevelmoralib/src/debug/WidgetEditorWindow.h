#pragma once

// The widget editor's document window: its GUI is built from "gui_xml/gui-widget-editor-generated.xml" of the
// resources folder by a builder of its own, whose root is the widget editor.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class IPresetManager;
namespace DeclarativeUI
{
class UIBuilder;
}
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::Debug
{
class WidgetEditor;

class WidgetEditorWindow : public juce::DocumentWindow
{
public:
    static constexpr std::uint32_t kBackgroundColour = 0xFF1B1B20u;

    // With notOnTop false the window stays above the other windows.
    WidgetEditorWindow(bool notOnTop, IPresetManager* presetManager);
    ~WidgetEditorWindow() override;

    void closeButtonPressed() override;
    // Shows the built widget editor as the window's content, filling the window.
    void AttachGUI();
    // Shows the named component of the plug-in's GUI description in the advanced panel.
    void LoadComponent(const std::string& name);

    const std::string& GetGuiFilePath() const { return mGuiFilePath; }
    WidgetEditor* GetWidgetEditor() const { return mWidgetEditor.get(); }
    DeclarativeUI::UIBuilder* GetBuilder() const { return mBuilder.get(); }
    bool IsBuilt() const { return mBuilt; }
    // The plug-in GUI's shared parsing context: its constants and where its descriptions are looked up.
    const BasicShared* GetPluginContext() const { return mPluginContext; }
    void SetPluginContext(const BasicShared* context) { mPluginContext = context; }

    std::function<void()> mOnClose;

private:
    std::string mGuiFilePath;
    IPresetManager* mPresetManager = nullptr;
    std::unique_ptr<WidgetEditor> mWidgetEditor;
    std::unique_ptr<DeclarativeUI::UIBuilder> mBuilder;
    bool mBuilt = false;
    const BasicShared* mPluginContext = nullptr;
};
} // namespace JuceVelmoraLib::Debug
