// Labelled fields, titles and buttons of the developer panels.

#include "jucevelmoralib/src/debug/ComponentAttributeEditor.h"

#include "jucevelmoralib/src/Attributes/AColour.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"

namespace JuceVelmoraLib::Debug
{
namespace
{
constexpr std::uint32_t kToggledColour = 0xFF00BCFAu;

juce::Colour NamedColour(const std::string& name)
{
    return AColour::GetInstance()->GetColour(name);
}
} // namespace

ComponentAttributeEditor::ComponentAttributeEditor(const std::string& fieldName)
    : SmartComponent(fieldName), mLabel(fieldName + "_label")
{
    mLabel.SetText(fieldName);
    mLabel.SetTextColour(NamedColour("popupmenu-text"));
    mLabel.setBounds(0, 0, 100, 40);
    addAndMakeVisible(mLabel);
    mTextEditor.setPasswordCharacter(0);
    mTextEditor.setBounds(100, 10, 250, 20);
    addAndMakeVisible(mTextEditor);
}

ComponentAttributeEditor::~ComponentAttributeEditor() = default;

std::string ComponentAttributeEditor::GetFieldText() const
{
    return mTextEditor.getText().toStdString();
}

void ComponentAttributeEditor::SetFieldText(const std::string& text)
{
    mTextEditor.setText(juce::String::fromUTF8(text.c_str()), true);
}

void SetUpDebugTitle(DeclarativeUI::SmartComponent& title, juce::Component& parent, const std::string& text)
{
    title.SetTextColour(NamedColour("popupmenu-text"));
    title.TextElement().SetFontSize(16.0f);
    title.SetText(text);
    title.setVisible(true);
    parent.addAndMakeVisible(title);
}

std::unique_ptr<Button> MakeDebugButton(juce::Component& parent, DeclarativeUI::ISmartComponentListener* listener,
                                        const std::string& name, const std::string& text)
{
    const juce::Colour background = NamedColour("popupmenu-bg");
    const juce::Colour textColour = NamedColour("popupmenu-text");
    auto button = std::make_unique<Button>(name, false);
    // The member is kept inverted: true switches alpha hit testing off.
    button->mAlphaHitTest = true;
    button->SetText(text);
    button->SetUntoggledBackgroundColour(background);
    button->SetToggledColour(juce::Colour(kToggledColour));
    button->SetTextColour(textColour);
    if (listener != nullptr)
        button->AddListener(listener);
    button->setVisible(true);
    parent.addAndMakeVisible(*button);
    return button;
}
} // namespace JuceVelmoraLib::Debug
