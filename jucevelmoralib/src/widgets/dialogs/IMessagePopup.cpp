/*
 * Drives a message box made of named child components, reusing the same children for each message.
 * InitChildren has to run first: it finds the children through GetComponent and records how much
 * height surrounds the message. A caller then picks a kind with SetType, which wipes the previous
 * message, and only afterwards sets texts and buttons. FitToMessage resizes the popup around the
 * text, and OnButtonClicked runs the stored actions. mTypeGeneration links SetType to
 * OnButtonClicked, telling it whether an action has already put up another message.
 */
#include "jucevelmoralib/src/widgets/dialogs/IMessagePopup.h"

#include "jucevelmoralib/src/widgets/buttons/IButton.h"

#include "basictools/CException.h"

#include <algorithm>
#include <cmath>

namespace JuceVelmoraLib
{
using DeclarativeUI::SmartComponent;

namespace
{
// Default action of a slot: it accepts the click, so a slot with closeOnClick set closes the
// popup.
bool ReturnTrue()
{
    return true;
}
} // namespace

IMessagePopup::~IMessagePopup() = default;

const char* IMessagePopup::KindTitle(std::int32_t kind)
{
    switch (kind)
    {
    case kKindSave: return "Save";
    case kKindDelete: return "Delete";
    case kKindError: return "Error";
    case kKindWarning: return "Warning";
    // Values outside the enum, such as the gaps 2 and 3, are titled "Info" as well.
    default: return "Info";
    }
}

const char* IMessagePopup::KindGlyph(std::int32_t kind)
{
    switch (kind)
    {
    case kKindSave: return "\xEE\xA8\x9C";
    case kKindDelete: return "\xEE\xA8\x8A";
    default: return "\xEE\xA4\x8E";
    }
}

void IMessagePopup::InitChildren()
{
    SmartComponent& owner = *GetComponent();
    const std::string name = owner.GetNameUtf8();
    const std::string type = GetPopupTypeName();
    // Child names are built from the popup's full name. A popup called "Save MessagePopup" passes
    // this test and looks for "Save MessagePopup Title" and "Save MessagePopup Buttons 1".
    if (name.find(type) == std::string::npos)
        THROW_CEXCEPTION("Popup title must have the format \"<some optional string> " + type + "\"");
    mTitleElement = owner.FindChild(name + " Title", true);
    mTitleIconElement = owner.FindChild(name + " Title Icon", true);
    mMessageElement = owner.FindChild(name + " Message", true);
    // Only the title and the message are mandatory. The other children may be null and are tested
    // before use.
    if (mTitleElement == nullptr || mMessageElement == nullptr)
        THROW_CEXCEPTION("Missing mandatory component in IMessagePopup");
    mSeparatorElement = owner.FindChild(name + " Separator", true);
    // The height not taken by the message: a popup of 200 with a message of 100 gives 100. It must
    // be known before SetType below, which already fits the popup.
    mMarginHeight = owner.getHeight() - mMessageElement->getHeight();
    mCheckboxContainer = owner.FindChild(name + " Checkbox Container", true);
    if (mCheckboxContainer != nullptr)
    {
        mCheckbox = dynamic_cast<IButton*>(owner.FindChild(name + " Checkbox", true));
        mCheckboxText = owner.FindChild(name + " Checkbox Text", true);
    }
    auto* listener = dynamic_cast<DeclarativeUI::ISmartComponentListener*>(&owner);
    for (size_t i = 0; i < mButtons.size(); ++i)
    {
        // Names count from 1 while slots count from 0, so "Buttons 1" fills slot 0.
        mButtons[i].button = dynamic_cast<IButton*>(owner.FindChild(name + " Buttons " + std::to_string(i + 1), true));
        if (mButtons[i].button != nullptr && listener != nullptr)
            mButtons[i].button->AddListener(listener);
    }
    SetType(kKindInfo);
}

void IMessagePopup::SetType(std::int32_t kind)
{
    // Tells a running OnButtonClicked that the popup now holds a new message and must not be
    // hidden.
    ++mTypeGeneration;
    if (mTitleElement != nullptr)
    {
        mTitleElement->SetText(KindTitle(kind));
        if (mTitleIconElement != nullptr)
            mTitleIconElement->SetText(KindGlyph(kind));
    }
    if (mMessageElement != nullptr)
    {
        mMessageElement->setVisible(false);
        mMessageElement->SetText("");
        FitToMessage("");
    }
    // All three slots are overwritten, so no action of the previous message can run for this one.
    // Slots 1 and 2 are shown for the moment and hidden again by the last loop.
    SetButton(0, "Ok", ReturnTrue, true, true);
    SetButton(1, "", ReturnTrue, true, true);
    SetButton(2, "", ReturnTrue, true, true);
    // A progress message leaves its button disabled: the next message, whoever shows it, is answered again.
    for (ButtonSlot& slot : mButtons)
        if (slot.button != nullptr)
            slot.button->setEnabled(true);
    mCheckboxEnabled = false;
    if (mCheckboxContainer != nullptr)
        mCheckboxContainer->setVisible(false);
    if (mCheckboxText != nullptr)
        mCheckboxText->SetText("");
    mCheckboxAction = ReturnTrue;
    mCheckboxTriggerButtons.clear();
    // Keeps the first button that exists and hides the later ones. If slot 0 has no component, the
    // button of slot 1 is the one left showing.
    bool firstSeen = false;
    for (ButtonSlot& slot : mButtons)
    {
        if (slot.button == nullptr)
            continue;
        if (firstSeen)
            slot.button->Hide();
        firstSeen = true;
    }
}

void IMessagePopup::SetTitle(const std::string& text)
{
    if (mTitleElement != nullptr)
        mTitleElement->SetText(text);
}

void IMessagePopup::SetMessage(const std::string& text)
{
    if (mMessageElement == nullptr)
        return;
    // An empty text hides the element, but the popup is still refitted, down to its margin and
    // padding.
    mMessageElement->setVisible(!text.empty());
    mMessageElement->SetText(text);
    FitToMessage(text);
}

void IMessagePopup::SetButton(int index, const std::string& text, std::function<bool()> action, bool closeOnClick,
                              bool visible)
{
    if (index < 0 || index >= static_cast<int>(mButtons.size()))
        return;
    ButtonSlot& slot = mButtons[static_cast<size_t>(index)];
    // Layouts may have fewer buttons; setting up an absent one is ignored and its action is
    // dropped.
    if (slot.button == nullptr)
        return;
    slot.button->SetText(text);
    // Show() undoes a Hide() from SetType; the setVisible after it then applies the visibility the
    // caller asked for.
    slot.button->Show();
    slot.button->setVisible(visible);
    slot.action = std::move(action);
    slot.closeOnClick = closeOnClick;
}

float IMessagePopup::MeasureMessageHeight(const std::string& text) const
{
    if (mMessageElement == nullptr)
        return 0.0f;
    const TextDrawable& drawable = mMessageElement->TextElement();
    // Lays the text out off screen at the element's current width, so line wrapping counts towards
    // the height. The text measured is the argument, not what the element shows.
    juce::GlyphArrangement arrangement;
    arrangement.addJustifiedText(drawable.GetFont(), juce::String::fromUTF8(text.c_str()), 0.0f, 0.0f,
                                 static_cast<float>(mMessageElement->getWidth()),
                                 juce::Justification(drawable.GetJustification()));
    // The -1 takes in the glyphs to the end and true includes whitespace.
    return arrangement.getBoundingBox(0, -1, true).getHeight();
}

void IMessagePopup::FitToMessage(const std::string& text)
{
    if (!mAutoResize || mMessageElement == nullptr)
        return;
    SmartComponent& owner = *GetComponent();
    // setSize can trigger a layout. While this flag is set, MessagePopup::LayoutChildren returns
    // early, so the margin is not recomputed from half-changed sizes.
    mResizing = true;
    const float h = MeasureMessageHeight(text);
    // Adds 15% of the margin as padding. With a margin of 100 and a text height of 40 the message
    // becomes 15 + 40 = 55 high, and the popup 155.
    const int messageHeight = static_cast<int>(0.15f * static_cast<float>(mMarginHeight) + h);
    mMessageElement->setSize(mMessageElement->getWidth(), messageHeight);
    // The element keeps its font: handing it back through the point size would drift it.
    mMessageElement->UpdateDrawableBounds();

    const int oldHeight = owner.getHeight();
    // Button distances from the popup's lower edge, taken before it is resized. In a popup 200
    // high, a button at y 160 has distance 40; at the new height of 155 it moves to y 115.
    std::array<int, 3> distances {};
    for (size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i].button != nullptr)
            distances[i] = oldHeight - mButtons[i].button->getY();

    owner.setSize(owner.getWidth(), messageHeight + mMarginHeight);
    // Gives the parent a child's bounds as they are at the time of the call, so it has to run
    // after the child was resized or moved.
    const auto record = [](SmartComponent& parent, SmartComponent* child) {
        if (child != nullptr)
            parent.SetChildRelativeBounds(child, child->getX(), child->getY(), child->getWidth(), child->getHeight());
    };
    if (auto* parent = dynamic_cast<SmartComponent*>(owner.getParentComponent()))
        record(*parent, &owner);
    owner.UpdateDrawableBounds();
    record(owner, mTitleElement);
    record(owner, mSeparatorElement);
    record(owner, mMessageElement);
    const int newHeight = owner.getHeight();
    for (size_t i = 0; i < mButtons.size(); ++i)
    {
        IButton* button = mButtons[i].button;
        if (button == nullptr)
            continue;
        button->setTopLeftPosition(button->getX(), newHeight - distances[i]);
        record(owner, button);
    }
    mResizing = false;
    owner.repaint();
}

void IMessagePopup::UpdateMarginHeight()
{
    const SmartComponent& owner = *GetComponent();
    // Without a message element the whole height counts as margin.
    mMarginHeight = owner.getHeight() - (mMessageElement != nullptr ? mMessageElement->getHeight() : 0);
}

void IMessagePopup::OnButtonClicked(SmartComponent* clicked)
{
    // The slot count stands for "no button matched"; close then stays false, so such a click does
    // not hide the popup.
    size_t index = mButtons.size();
    for (size_t i = 0; i < mButtons.size(); ++i)
        if (mButtons[i].button != nullptr && mButtons[i].button == clicked)
            index = i;
    // Taken before the action runs. If the action calls SetType, the counter moves on, say from 4
    // to 5, and the popup is not hidden. SetMessage alone does not change it.
    const std::uint64_t generation = mTypeGeneration;
    bool close = false;
    if (index < mButtons.size())
    {
        // Copies: the action may set the next message, which replaces the slot's own.
        const std::function<bool()> action = mButtons[index].action;
        const bool closeOnClick = mButtons[index].closeOnClick;
        // An empty action counts as accepted. An action that returns false keeps the popup open
        // even when closeOnClick is set.
        const bool accepted = action ? action() : true;
        close = closeOnClick && accepted;
    }
    // Runs after the button's action, whether or not that accepted the click. An action that
    // called SetType has cleared mCheckboxEnabled, so the check box action is skipped unless it
    // was enabled again.
    if (mCheckboxEnabled && mCheckbox != nullptr && mCheckbox->GetToggleState() &&
        std::find(mCheckboxTriggerButtons.begin(), mCheckboxTriggerButtons.end(), static_cast<std::int32_t>(index)) !=
            mCheckboxTriggerButtons.end())
    {
        // Copied for the same reason as the button's action; its result is ignored.
        const std::function<bool()> checkboxAction = mCheckboxAction;
        if (checkboxAction)
            checkboxAction();
    }
    // A new message set during the action stays shown.
    if (close && generation == mTypeGeneration)
        GetComponent()->Hide();
}
} // namespace JuceVelmoraLib
