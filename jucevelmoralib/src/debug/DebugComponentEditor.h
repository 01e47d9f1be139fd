#pragma once

// The editors of the component picked in the debug tool: the mover, which shows and changes the component's
// name, position and size (Shift-drag, arrow keys, typed expressions), and the parameter editor, which shows
// the parameter the component is bound to. Each listens to the component it is attached to.

#include "jucevelmoralib/src/DeclarativeUI/ISmartComponentListener.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/debug/ComponentAttributeEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib::Debug
{
class DebugComponentEditor : public DeclarativeUI::ISmartComponentListener,
                             public DeclarativeUI::SmartComponent,
                             public juce::TextEditor::Listener
{
public:
    explicit DebugComponentEditor(const std::string& name);
    ~DebugComponentEditor() override;

    // Attaches to the component (listening to it), or detaches with null; the fields are refilled either way.
    void SetComponent(DeclarativeUI::SmartComponent* component);
    DeclarativeUI::SmartComponent* GetComponent() const { return mComponent; }
    // The first field of that name, or null.
    ComponentAttributeEditor* FindField(const std::string& name) const;
    // The field's text as an arithmetic expression, truncated to an int; 0 for a missing or empty field. A
    // text that does not read, or whose value is not finite or not within int, throws CException.
    int EvaluateField(const std::string& name) const;
    // Refills the fields from the attached component.
    virtual void RefreshFields() = 0;

    // Drops the component without touching it (it is being destroyed) and empties the fields.
    void Forget();
    void onComponentBeingDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    ComponentAttributeEditor& AddField(const std::string& name);
    // Title at (25, 0, W, 50), then the fields one below the other from y 50.
    void LayoutRows(DeclarativeUI::SmartComponent& title, bool showFields);

    DeclarativeUI::SmartComponent* mComponent = nullptr;
    std::vector<std::unique_ptr<ComponentAttributeEditor>> mFields;
};

class SmartComponentMover : public DebugComponentEditor
{
public:
    explicit SmartComponentMover(const std::string& name);
    ~SmartComponentMover() override;

    void onMouseDown(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void RefreshFields() override;
    // Arrow keys move the attached component by one pixel, kept inside its parent.
    bool keyPressed(const juce::KeyPress& key) override;
    void LayoutChildren() override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

    // With Shift held, moves the component by the drag's offset from the press, kept inside its parent.
    void MoveByDrag(const juce::MouseEvent& e);
    // The component takes the bounds the "x", "y", "w" and "h" fields evaluate to. A field that does not
    // evaluate is logged and the component stays where it was.
    void ApplyFields();

    DeclarativeUI::SmartComponent& GetTitle() { return mTitle; }

private:
    // Moves the component to (x, y) clamped into its smart parent, which records the relative bounds.
    void MoveClamped(int x, int y);

    DeclarativeUI::SmartComponent mTitle;
    int mOriginX = 0;
    int mOriginY = 0;
};

class SmartComponentParamEditor : public DebugComponentEditor
{
public:
    explicit SmartComponentParamEditor(const std::string& name);
    ~SmartComponentParamEditor() override;

    void RefreshFields() override;
    void LayoutChildren() override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;
    void textEditorFocusLost(juce::TextEditor& editor) override;

    // Remembers the "display_name" text for the current parameter, unless a text is remembered already.
    void StoreDisplayName();
    const std::map<std::string, std::string>& GetDisplayNames() const { return mDisplayNames; }

private:
    std::string mCurrentParamName;
    std::map<std::string, std::string> mDisplayNames;
    DeclarativeUI::SmartComponent mTitle;
};
} // namespace JuceVelmoraLib::Debug
