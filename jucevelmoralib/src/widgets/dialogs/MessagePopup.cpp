/*
 * Combines a top-level window with the message logic of IMessagePopup and adds a details text box.
 * Once the children are loaded, InitChildren finds them and registers this popup as listener of
 * its buttons, whose clicks then reach OnButtonClicked. SetType clears the details too, so
 * SetDetails belongs after it. LayoutChildren and FitToMessage share mResizing and mMarginHeight,
 * which keeps an ordinary layout apart from a fit to the text.
 */
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"

#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include <memory>

namespace JuceVelmoraLib
{
MessagePopup::MessagePopup(const std::string& name) : ATopLevelComponent(name, DarkeningParent | CenterOnOpening) {}

MessagePopup::~MessagePopup()
{
    // Undoes the registration made in InitChildren; slots without a button were never registered.
    for (ButtonSlot& slot : mButtons)
        if (slot.button != nullptr)
            slot.button->RemoveListener(this);
}

MessagePopup* MessagePopup::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                   DeclarativeUI::SShared& context)
{
    return CreateHiddenPopup<MessagePopup>(element, name, context);
}

void MessagePopup::ReadWidgetAttributes(const rapidxml::xml_node<char>* element, const rapidxml::xml_node<char>* style,
                                        BasicShared& context)
{
    ATopLevelComponent::ReadWidgetAttributes(element, style, context);
    // Without the attribute mAutoResize keeps its default of true. When it is false, FitToMessage
    // leaves the popup's size alone.
    if (const auto* autoResize = XMLUtils::FindAttribute("auto-resize", element, style))
        mAutoResize = xml_tools::AttributeToBool(autoResize, GetNameUtf8(), context.mDoubleConstants,
                                                 context.mStringConstants, context.mDollarSyntax);
}

void MessagePopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    InitChildren();
}

void MessagePopup::InitChildren()
{
    // The base call ends in the virtual SetType, which lands in the override below. On the first
    // run mDetailsBox is still null there, so the override's null check is needed.
    IMessagePopup::InitChildren();
    mDetailsBox = dynamic_cast<TextBox*>(FindChild(GetNameUtf8() + "_Message_Details", true));
}

void MessagePopup::SetType(std::int32_t kind)
{
    IMessagePopup::SetType(kind);
    if (mDetailsBox != nullptr)
    {
        mDetailsBox->setVisible(false);
        mDetailsBox->SetTextBoxText("");
    }
}

void MessagePopup::SetDetails(const std::string& text)
{
    if (mDetailsBox == nullptr)
        return;
    mDetailsBox->setVisible(!text.empty());
    mDetailsBox->SetTextBoxText(text);
}

void MessagePopup::LayoutChildren()
{
    // FitToMessage is resizing the popup and places the children itself; a layout now would
    // interfere with that.
    if (mResizing)
        return;
    ATopLevelComponent::LayoutChildren();
    // The layout may have changed the sizes, so the margin is taken again for the next fit.
    UpdateMarginHeight();
}

void MessagePopup::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    OnButtonClicked(component);
}
} // namespace JuceVelmoraLib
