/*
 * Joins a text box and a button into a chooser whose menu offers either types with their subtypes
 * or packs. Clicks on the two children arrive through the listener methods and lead to OpenMenu;
 * the answer goes to ApplyMenuResult, which puts the chosen name into the text box and announces
 * it. For types the text is unlocked while a new name is typed, and mType holds the type the name
 * belongs to. Commits of the text box are passed on to this component's own listeners. A second
 * concern is the text width, which gives way to the button while mButtonRoomTaken is set.
 */
#include "jucevelmoralib/src/PresetBrowser/BrowserCombobox.h"

#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/DeclarativeUI/FakeMouseEvent.h"
#include "jucevelmoralib/src/Utils/NameCharacters.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/buttons/ButtonBase.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <memory>

namespace JuceVelmoraLib
{
BrowserCombobox::BrowserCombobox(const std::string& name, IPresetManager* presetManager, bool fixedButtonWidth)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mFixedButtonWidth(fixedButtonWidth),
      mPresetManager(presetManager)
{
    // The chooser cannot work without a controller, so a missing manager or controller throws here
    // and no half-made object remains.
    mBrowserController = presetManager != nullptr ? presetManager->FindPresetBrowserController() : nullptr;
    if (mBrowserController == nullptr)
        THROW_CEXCEPTION("The preset Browser Controller hasn't been created yet");
    RegisterSignal<void(std::int32_t)>("TextIsEditable", &mTextIsEditableSignal);
    RegisterSlot<void()>("SetEllipsis", [this] { SetEllipsis(); });
    RegisterSlot<void()>("SetNoEllipsis", [this] { SetNoEllipsis(); });
}

// The children hold this object as a listener and must let go of it before it is gone. Either
// pointer is null when loading the children failed or found no such child.
BrowserCombobox::~BrowserCombobox()
{
    if (mTextBox != nullptr)
        mTextBox->RemoveListener(this);
    if (mButton != nullptr)
        mButton->RemoveListener(this);
}

BrowserCombobox* BrowserCombobox::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         IPresetManager* presetManager, DeclarativeUI::SShared& context)
{
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    const bool fixedButtonWidth = XMLUtils::GetOptionalBoolAttribute("fixed-button-w", element, style, false,
                                                                     context.mDoubleConstants);
    // The pointer owns the component until release, so the throw for a missing item-type below
    // does not leak it.
    auto combo = std::make_unique<BrowserCombobox>(name, presetManager, fixedButtonWidth);
    const auto* itemType = XMLUtils::FindAttribute("item-type", element, style);
    if (itemType == nullptr)
        THROW_CEXCEPTION("Attribute (item-type) required not defined");
    const std::string value(itemType->value(), itemType->value_size());
    // An unknown value is accepted as kNeither, for which RefreshEntries fills nothing.
    combo->mItemType = value == "Types" ? kTypes : (value == "Packs" ? kPacks : kNeither);
    return combo.release();
}

void BrowserCombobox::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    for (const NamedChild& named : GetNamedChildren())
    {
        SmartComponent* child = named.mChild.get();
        // Children are told apart by a part of their name, and "text" is tested first: a child
        // named "text-button" must be a TextBox, or this throws.
        if (named.mName.find("text") != std::string::npos)
        {
            auto* box = dynamic_cast<TextBox*>(child);
            if (box == nullptr)
                THROW_CEXCEPTION("[BrowserCombobox] Missing mandatory component <textbox> in BrowserCombobox");
            mTextBox = box;
            mTextBox->SetInputRestrictions(0, NameCharacters);
            mTextBox->setEnabled(true);
            mTextBox->AddListener(this);
        }
        else if (named.mName.find("button") != std::string::npos)
        {
            auto* button = dynamic_cast<ButtonBase*>(child);
            if (button == nullptr)
                THROW_CEXCEPTION(
                    "[BrowserCombobox] Missing mandatory component <button> or <ibutton> in BrowserCombobox");
            mButton = button;
            mButton->AddListener(this);
        }
    }
    SetReturnKeyClicks(false);
    if (mTextBox != nullptr)
        mTextBox->SetReturnKeyClicks(false);
}

void BrowserCombobox::SetText(const std::string& text)
{
    // Before the children are loaded there is no text box, and the text goes to the base class.
    if (mTextBox == nullptr)
    {
        SmartComponent::SetText(text);
        return;
    }
    mTextBox->SetTextBoxText(text);
    mTextBox->repaint();
}

bool BrowserCombobox::CreateSignal(const std::string& name)
{
    // The constructor has already registered this signal, so the request is answered without
    // passing it to the base class.
    if (name == "TextIsEditable")
        return true;
    return SmartComponent::CreateSignal(name);
}

// Fills mEntries anew for the next menu. Types come in key order, as the table is a map. Without a
// usable controller the pack list stays as it was.
void BrowserCombobox::RefreshEntries()
{
    if (mItemType == kTypes)
    {
        mEntries.clear();
        for (const auto& [type, subtypes] : InstrumentTypes())
            mEntries.push_back(type);
        return;
    }
    auto* controller = dynamic_cast<PresetBrowserController*>(mBrowserController);
    if (mItemType != kPacks || controller == nullptr)
        return;
    if (mPresetManager != nullptr && mPresetManager->IsSoundDesignModeActive())
        mEntries = controller->GetPackNames(2, 2, PresetBrowserController::kInstrumentId);
    else
        mEntries = controller->GetUserPackNames();
}

void BrowserCombobox::SetTextEditable(bool editable)
{
    if (mTextBox == nullptr)
        return;
    // Locking commits what was typed and ends the editing before the box stops being editable.
    if (!editable)
    {
        mTextBox->CommitText();
        mTextBox->SetEditing(false);
    }
    mTextBox->SetEditable(editable);
    mTextIsEditableSignal(editable ? 1 : 0);
    // A type chooser is unlocked in order to type a new name, so editing starts at once with the
    // text selected. A pack chooser just becomes editable.
    if (mItemType == kTypes && editable)
    {
        mTextBox->SetEditing(true);
        mTextBox->FocusAndSelectAll();
    }
}

// The button opens the menu for both kinds. A click on the text opens it for types alone, and
// while a new entry is being named it returns to typing instead. For packs a click on the text
// does nothing here.
void BrowserCombobox::OpenMenu(DeclarativeUI::SmartComponent* clicked)
{
    if (clicked == nullptr || mTextBox == nullptr)
        return;
    const bool onText = clicked == mTextBox;
    if (onText && mItemType == kTypes && mNewEntryMode)
    {
        SetTextEditable(true);
        return;
    }
    if (clicked != mButton && !(onText && mItemType == kTypes))
        return;
    RefreshEntries();
    juce::PopupMenu menu;
    juce::PopupMenu::Options options = juce::PopupMenu::Options().withTargetComponent(this);
    if (mItemType != kTypes)
    {
        const std::string current = mTextBox->GetText();
        // Item ids start at 1, because a popup menu answers 0 when it is dismissed.
        for (size_t i = 0; i < mEntries.size(); ++i)
            menu.addItem(static_cast<int>(i) + 1, juce::String::fromUTF8(mEntries[i].c_str()), true,
                         mEntries[i] == current);
        options = options.withMinimumWidth(getWidth());
    }
    else
    {
        mSubEntries.clear();
        mSubtypeCounts.clear();
        auto* controller = dynamic_cast<PresetBrowserController*>(mBrowserController);
        std::vector<juce::PopupMenu> subMenus(mEntries.size());
        for (size_t i = 0; i < mEntries.size(); ++i)
        {
            if (controller != nullptr)
                for (const std::string& subtype :
                     controller->GetModel().GetSubtypeNames(mEntries[i], PresetBrowserController::kInstrumentId))
                {
                    mSubEntries.push_back(subtype);
                    subMenus[i].addItem(static_cast<int>(mSubEntries.size()), juce::String::fromUTF8(subtype.c_str()));
                }
            // Stores the running total, not the count of this type. Two types with 3 and 2
            // subtypes give 3 and 5: ids 1 to 3 belong to the first and 4 to 5 to the second.
            mSubtypeCounts.push_back(static_cast<int>(mSubEntries.size()));
        }
        const int total = static_cast<int>(mSubEntries.size());
        for (size_t i = 0; i < mEntries.size(); ++i)
        {
            // The new-entry items are numbered after all subtypes, one for each type: with 5
            // subtypes and 2 types they are 6 and 7. ApplyMenuResult relies on this numbering.
            subMenus[i].addItem(total + 1 + static_cast<int>(i), kNewEntryText);
            menu.addSubMenu(juce::String::fromUTF8(mEntries[i].c_str()), subMenus[i]);
        }
        menu.setLookAndFeel(&getLookAndFeel());
    }
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    // The result is handled in a callback, so an exception is logged there and does not reach the
    // code that runs the menu.
    runner->ShowMenu(std::move(menu), options, DeclarativeUI::WhileAlive(this, [](BrowserCombobox& self, int result) {
                         try
                         {
                             self.ApplyMenuResult(result);
                         }
                         catch (const std::exception& error)
                         {
                             CLOG_AT("gui", LogLevel::Error, "BrowserCombobox: ", error.what());
                         }
                     }));
}

// Turns a menu id back into a choice, using the lists OpenMenu filled. The lists must not change
// between the two; the range checks drop an id that no longer fits.
void BrowserCombobox::ApplyMenuResult(int result)
{
    if (result <= 0 || mTextBox == nullptr)
        return;
    const size_t index = static_cast<size_t>(result - 1);
    if (mItemType != kTypes)
    {
        if (index >= mEntries.size())
            return;
        mSelectedIndex = result - 1;
        AnnounceChoice(mEntries[index]);
        return;
    }
    if (index < mSubEntries.size())
    {
        size_t type = 0;
        // Finds the first running total that reaches the id. With totals 3 and 5, id 4 passes the
        // 3 and stops at the second type. A type without subtypes repeats the total before it and
        // is passed over.
        while (type < mSubtypeCounts.size() && mSubtypeCounts[type] < result)
            ++type;
        if (type >= mEntries.size())
            return;
        mNewEntryMode = false;
        // The type is set before the announcement, so a listener that asks for it finds the one
        // that goes with the new subtype.
        mType = mEntries[type];
        AnnounceChoice(mSubEntries[index]);
        return;
    }
    // What is left after the subtypes is the type's index: id 7 with 5 subtypes gives 6 - 5 = 1,
    // the second type.
    const size_t type = index - mSubEntries.size();
    if (type >= mEntries.size())
        return;
    // Kept so that the former type can be put back when the new name is left empty.
    mRememberedType = mType;
    mType = mEntries[type];
    // The listener is off while the text is cleared. Otherwise onTextCommitted could see the empty
    // text and put the former type back before the user has typed anything.
    mTextBox->RemoveListener(this);
    mTextBox->SetTextBoxText("");
    mTextBox->AddListener(this);
    SetTextEditable(true);
    mNewEntryMode = true;
}

// Sets the text and reports the choice. When the entry equals the present text there is no change
// to report, so the commit is raised by hand and choosing the same entry again still reaches the
// listeners.
void BrowserCombobox::AnnounceChoice(const std::string& text)
{
    // Listeners run during these calls and may delete the text box, so the pointer is tested
    // before each further use.
    const SafePointer<TextBox> box(mTextBox);
    const bool changed = mTextBox->GetText() != text;
    mTextBox->SetTextBoxText(text);
    if (box != nullptr && !changed)
        box->OnTextCommitted();
    if (box != nullptr)
        box->OnEditingFinished(true);
}

void BrowserCombobox::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr || (component != mTextBox && component != mButton))
        return;
    try
    {
        // The click is first passed on as this component's own mouse-up. Whatever reacts to it may
        // delete the component, and the menu is opened only if it is still there.
        const SafePointer<BrowserCombobox> self(this);
        mouseUp(e.getEventRelativeTo(this));
        if (self != nullptr)
            OpenMenu(component);
    }
    catch (const std::exception& error)
    {
        CLOG_AT("gui", LogLevel::Error, "BrowserCombobox: ", error.what());
    }
}

void BrowserCombobox::onTextCommitted(DeclarativeUI::SmartComponent* component)
{
    if (component != mTextBox || mTextBox == nullptr)
        return;
    // Leaving the name of a new entry empty gives it up: the type from before the menu choice
    // returns, ahead of the listeners being told.
    if (mItemType == kTypes && mTextBox->GetText().empty() && !mRememberedType.empty())
        mType = mRememberedType;
    const SafePointer<BrowserCombobox> self(this);
    // Listeners see this component as the sender, not the inner text box. One of them may delete
    // it, hence the check that follows.
    NotifyListeners([&](DeclarativeUI::ISmartComponentListener& l) { l.onTextCommitted(this); });
    if (self == nullptr || mItemType != kTypes)
        return;
    // CommitText could call this method again, so the listener is taken off around it. After that
    // the text of a type chooser is locked until the next new entry.
    mTextBox->RemoveListener(this);
    mTextBox->CommitText();
    mTextBox->AddListener(this);
    mTextBox->SetEditing(false);
    mTextBox->SetEditable(false);
    mTextIsEditableSignal(0);
}

void BrowserCombobox::onEditFinished(DeclarativeUI::SmartComponent* component, bool validated)
{
    // An empty commit changes no text, so no commit notification restores the type: do it here.
    if (!validated || component != mTextBox || mTextBox == nullptr || mItemType != kTypes)
        return;
    if (mTextBox->GetText().empty() && !mRememberedType.empty())
        mType = mRememberedType;
    // When onTextCommitted has already locked the box, this is skipped and the signal is not sent
    // a second time.
    if (mTextBox->IsEditable())
    {
        mTextBox->SetEditing(false);
        mTextBox->SetEditable(false);
        mTextIsEditableSignal(0);
    }
}

void BrowserCombobox::onReturnKey(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr || component != mTextBox)
        return;
    NotifyListeners([&](DeclarativeUI::ISmartComponentListener& l) { l.onReturnKey(this); });
}

// Down on the button opens the menu and is reported as used. Up, or a key from another child, is
// left to the caller.
bool BrowserCombobox::onArrowKey(DeclarativeUI::SmartComponent* component, bool up)
{
    if (up || component == nullptr || component != mButton)
        return false;
    ClickButton();
    return true;
}

void BrowserCombobox::onMouseDoubleClick(DeclarativeUI::SmartComponent*, const juce::MouseEvent& e)
{
    mouseDoubleClick(e.getEventRelativeTo(this));
}

// Plays a press and a release at the button's centre, so a key takes the same path as a mouse
// click. The press may delete the button, so the release is sent only if it still exists.
void BrowserCombobox::ClickButton()
{
    if (mButton == nullptr)
        return;
    const juce::Point<float> centre = mButton->getLocalBounds().getCentre().toFloat();
    const juce::MouseEvent event = MakeFakeMouseEvent({centre, mButton, centre, 0});
    const SafePointer<ButtonBase> button(mButton);
    mButton->mouseDown(event);
    if (button != nullptr)
        button->mouseUp(event);
}

bool BrowserCombobox::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys modifiers = key.getModifiers();
    // Down without modifiers counts as handled even when there is no button or the click fails, so
    // the key goes no further.
    if (key.getKeyCode() == juce::KeyPress::downKey && !modifiers.isShiftDown() && !modifiers.isCtrlDown() &&
        !modifiers.isAltDown())
    {
        try
        {
            ClickButton();
        }
        catch (const std::exception& error)
        {
            CLOG_AT("gui", LogLevel::Error, "BrowserCombobox: ", error.what());
        }
        return true;
    }
    return SmartComponent::keyPressed(key);
}

void BrowserCombobox::focusGained(FocusChangeType cause)
{
    if (mTextBox != nullptr)
        mTextBox->FocusAndSelectAll();
    SmartComponent::focusGained(cause);
}

// Typed text is committed when the focus leaves, so it is not lost.
void BrowserCombobox::focusLost(FocusChangeType cause)
{
    if (mTextBox != nullptr)
        mTextBox->CommitAndStopEditing();
    SmartComponent::focusLost(cause);
}

// Widens or narrows the text by one button width, taken as this component's height: at height 20,
// direction -1 turns a width of 150 into 130. Callers make sure the text box exists.
void BrowserCombobox::ShiftTextEdge(int direction)
{
    mTextBox->setSize(mTextBox->getWidth() + direction * getHeight(), mTextBox->getHeight());
}

// Makes the button as wide as this component is high, unless the layout fixed its width.
void BrowserCombobox::SizeButton()
{
    if (!mFixedButtonWidth && mButton != nullptr)
        mButton->setSize(getHeight(), mButton->getHeight());
}

void BrowserCombobox::SetEllipsis()
{
    // The flag makes a repeated call harmless: without it the text would lose another button width
    // each time.
    if (mTextBox == nullptr || !mTextBox->TextElement().GetEllipsize() || mButtonRoomTaken)
        return;
    mButtonRoomTaken = true;
    ShiftTextEdge(-1);
    SizeButton();
}

void BrowserCombobox::SetNoEllipsis()
{
    // Gives back the room only when it was taken before, so the two slots undo each other.
    if (mTextBox == nullptr || !mTextBox->TextElement().GetEllipsize() || !mButtonRoomTaken)
        return;
    mButtonRoomTaken = false;
    ShiftTextEdge(1);
    SizeButton();
}

void BrowserCombobox::enablementChanged()
{
    if (mTextBox != nullptr && mButton != nullptr)
    {
        const bool ellipsized = mTextBox->TextElement().GetEllipsize();
        // A component that reacts to the mouse while disabled takes the other branch and keeps its
        // button and text active.
        if (!isEnabled() && !mReactToMouseWhenDisabled)
        {
            mTextBox->setEnabled(false);
            mTextBox->SetEditing(false);
            mButton->setEnabled(false);
            mButton->setVisible(false);
            // The button is hidden, so the text gets its room back, but only if it had given it
            // up. The flag is cleared in either case.
            if (ellipsized && mButtonRoomTaken)
            {
                ShiftTextEdge(1);
                SizeButton();
            }
            mButtonRoomTaken = false;
        }
        else
        {
            // Pack names can be edited directly; the text of a type chooser starts locked and is
            // unlocked by its menu.
            SetTextEditable(mItemType != kTypes);
            mTextBox->setEnabled(true);
            mTextBox->ApplyEditingColours(mTextBox->IsEditing());
            mButton->setEnabled(true);
            mButton->setVisible(true);
            // The button is visible again and needs its room. SetEllipsis may have taken it
            // already, and the flag then prevents a second cut.
            if (ellipsized && !mButtonRoomTaken)
            {
                ShiftTextEdge(-1);
                SizeButton();
                mButtonRoomTaken = true;
            }
        }
    }
    SmartComponent::enablementChanged();
}
} // namespace JuceVelmoraLib
