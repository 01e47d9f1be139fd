#pragma once

// The pieces every developer panel of the GUI is made of: a labelled one-line text field, the panel titles and
// the panel buttons, all in the popup menu's colours.

#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace JuceVelmoraLib
{
class Button;
}

namespace JuceVelmoraLib::Debug
{
// The component is named by the field name; its label shows that name left of the text field.
class ComponentAttributeEditor : public DeclarativeUI::SmartComponent
{
public:
    explicit ComponentAttributeEditor(const std::string& fieldName);
    ~ComponentAttributeEditor() override;

    DeclarativeUI::SmartComponent& GetLabel() { return mLabel; }
    juce::TextEditor& GetTextEditor() { return mTextEditor; }
    std::string GetFieldText() const;
    // Sets the field's text, telling the field's listeners.
    void SetFieldText(const std::string& text);

private:
    DeclarativeUI::SmartComponent mLabel;
    juce::TextEditor mTextEditor;
};

// A panel title: the text in the popup menu's text colour at size 16, shown and added to the parent.
void SetUpDebugTitle(DeclarativeUI::SmartComponent& title, juce::Component& parent, const std::string& text);

// A push button in the popup menu's colours (toggled: 0xFF00BCFA) whose whole area takes clicks, with the
// listener added, shown and added to the parent.
std::unique_ptr<Button> MakeDebugButton(juce::Component& parent, DeclarativeUI::ISmartComponentListener* listener,
                                        const std::string& name, const std::string& text);
} // namespace JuceVelmoraLib::Debug
