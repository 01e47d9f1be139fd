/*
 * Builds the editing panel for the controller's current step: one row per substep, a title field,
 * signal slots, pick-mode toggles and a spell-check list. Refresh reads the step into the widgets,
 * and the listener callbacks write edits straight back to the step or the controller, so both hold
 * no copy of the step's data. Changes to the number of substeps rebuild the rows, whose indexes
 * are positions in the step's list. Because a rebuild can start inside a row's own callback,
 * replaced widgets are detached at once and destroyed by a later message. The pick mode and
 * selected slot are shared through the controller, and leaving zone mode here commits the
 * overlay's zones to the step.
 */
#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoStepEditor.h"

#include "jucevelmoralib/src/Tutorials/TutoEditor/TutoEditorController.h"

#include <cmath>

namespace JuceVelmoraLib::TutoEditor
{
namespace
{
const juce::Colour kGreen(0xFF008000);
const juce::Colour kDarkBlue(0xFF00008B);
const juce::Colour kDarkGreen(0xFF006400);
const juce::Colour kDarkRed(0xFF8B0000);

// Rounds up so that a fractional width never makes the bounds narrower than the text: 71.2 gives
// 72.
int TextWidth(const juce::Label& label)
{
    return static_cast<int>(std::ceil(label.getFont().getStringWidthFloat(label.getText())));
}

// Rows and labels replaced inside one of their own callbacks are deleted once that callback has returned.
template <class T>
void DeleteLater(std::vector<std::unique_ptr<T>>& items)
{
    if (items.empty())
        return;
    // Held by a shared pointer because callAsync stores its callback in a copyable function
    // object, and a vector of unique pointers can't be copied.
    auto retired = std::make_shared<std::vector<std::unique_ptr<T>>>(std::move(items));
    // A moved-from vector has an unspecified content, and callers refill this one straight away,
    // so it is emptied explicitly.
    items.clear();
    // Detaching now takes the items off the screen before their deletion. It also makes
    // getParentComponent() null, which is the sign the row callbacks use to ignore messages that
    // arrive for a retired row.
    for (auto& item : *retired)
        if (auto* parent = item->getParentComponent())
            parent->removeChildComponent(item.get());
    // Runs on the message thread after the current callback has unwound, so a button or editor
    // that started the rebuild is still alive while its own listener call returns.
    juce::MessageManager::callAsync([retired] { retired->clear(); });
}
} // namespace

// ---- substep row ----

SubstepComponent::SubstepComponent(int index, TutoEditorController& controller) : mIndex(index), mController(controller)
{
    mText.setMultiLine(true, true);
    mText.setReturnKeyStartsNewLine(true);
    // The style number doubles as the combo box item id, so comboBoxChanged can store the selected
    // id without a lookup. JUCE reserves id 0 for "nothing selected", so the numbers used here
    // must not include it.
    for (int style = kTutoStyleHeader; style < kTutoStyleCount; ++style)
        mStyle.addItem(juce::String(std::string(TutoTextStyleName(static_cast<TutoTextStyle>(style)))), style);
    mStyle.setSelectedId(kTutoStyleHeader, juce::dontSendNotification);
    mRemove.setColour(juce::TextButton::buttonColourId, kDarkRed);
    mRemove.setLookAndFeel(&mLook);
    for (juce::Component* child : {static_cast<juce::Component*>(&mText), static_cast<juce::Component*>(&mStyle),
                                   static_cast<juce::Component*>(&mRemove)})
        addAndMakeVisible(child);
    // Listeners are attached after the initial style is set, so building a row writes nothing to
    // the step.
    mText.addListener(this);
    mStyle.addListener(this);
    mRemove.addListener(this);
}

SubstepComponent::~SubstepComponent()
{
    // JUCE expects no component to be using a look and feel when that object is destroyed, so the
    // button lets go of mLook before the members go.
    mRemove.setLookAndFeel(nullptr);
}

// Splits the width into 7/8 text, 1/16 style and 1/16 remove, with the two controls at half height
// and centred. At 800 by 60 the text is 700 wide, the style box starts at 700 and the button at
// 750, both 50 wide, 30 high and 15 from the top.
void SubstepComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    mText.setBounds(0, 0, w * 7 / 8, h);
    mStyle.setBounds(w * 7 / 8, h / 4, w / 16, h / 2);
    mRemove.setBounds(w * 15 / 16, h / 4, w / 16, h / 2);
}

void SubstepComponent::textEditorTextChanged(juce::TextEditor& editor)
{
    // A row already replaced by a rebuild may still hear a late notification: it no longer has a place.
    if (getParentComponent() == nullptr)
        return;
    StepController* step = mController.CurrentStep();
    // The step is looked up again on each notification because the current step can change while
    // the row exists. The index is checked against the present list, since a removal may have
    // shortened it.
    if (!mController.IsLoaded() || step == nullptr || mIndex < 0 ||
        static_cast<size_t>(mIndex) >= step->substeps.size())
        return;
    step->substeps[static_cast<size_t>(mIndex)].text = editor.getText().toStdString();
}

void SubstepComponent::comboBoxChanged(juce::ComboBox* box)
{
    // Refresh selects the style with an asynchronous notification, so the row can have been
    // retired by the time it arrives.
    if (getParentComponent() == nullptr)
        return;
    StepController* step = mController.CurrentStep();
    if (!mController.IsLoaded() || step == nullptr || mIndex < 0 ||
        static_cast<size_t>(mIndex) >= step->substeps.size())
        return;
    step->substeps[static_cast<size_t>(mIndex)].style = box->getSelectedId();
}

// Erases this row's substep and has the panel rebuilt. Later substeps move down one place, so the
// old rows' indexes no longer match and new rows are needed: removing index 1 of three makes the
// former index 2 the new index 1.
void SubstepComponent::buttonClicked(juce::Button* button)
{
    if (button != &mRemove || getParentComponent() == nullptr)
        return;
    StepController* step = mController.CurrentStep();
    if (!mController.IsLoaded() || step == nullptr)
        return;
    if (mIndex >= 0 && static_cast<size_t>(mIndex) < step->substeps.size())
        step->substeps.erase(step->substeps.begin() + mIndex);
    // Taken into a local so that the second call doesn't read a member of a row that the first
    // call may have retired.
    TutoEditorController& controller = mController;
    // The rebuild replaces this row: nothing of it is used afterwards.
    controller.NotifyObservers();
    controller.RefreshStepComponents();
}

// ---- step editor ----

TutoStepEditor::TutoStepEditor(TutoEditorController& controller) : mController(controller)
{
    // Each slot from 0 to kSignalSlotCount - 1 gets both a button and a value box here.
    // RefreshSlots and resized dereference the map entries without a null check and rely on this.
    for (int slot = 0; slot < kSignalSlotCount; ++slot)
    {
        mSlotButtons[slot] = std::make_unique<juce::TextButton>("Select Component");
        auto box = std::make_unique<juce::ComboBox>();
        box->addItem("SwitchOn", kSignalSwitchOn);
        box->addItem("SwitchOff", kSignalSwitchOff);
        box->setSelectedId(kSignalSwitchOn, juce::dontSendNotification);
        mValueBoxes[slot] = std::move(box);
    }
    mAddText.setColour(juce::TextButton::buttonColourId, kGreen);
    mAddText.setColour(juce::TextButton::buttonOnColourId, kGreen);
    for (juce::TextButton* toggle : {&mZones, &mComponentSelection})
    {
        // With this set, JUCE flips the toggle state before it calls the listeners, so
        // buttonClicked sees the new state.
        toggle->setClickingTogglesState(true);
        toggle->setColour(juce::TextButton::buttonColourId, kDarkBlue);
    }
    for (auto& [slot, button] : mSlotButtons)
    {
        button->setClickingTogglesState(true);
        button->setColour(juce::TextButton::buttonColourId, kDarkGreen);
    }
    for (juce::TextButton* button : {&mAddText, &mZones, &mComponentSelection})
        button->setLookAndFeel(&mLook);
    for (auto& [slot, button] : mSlotButtons)
        button->setLookAndFeel(&mLook);

    for (juce::TextButton* button : {&mSavePreset, &mAddText, &mComponentSelection, &mZones, &mCheckSpell})
        button->addListener(this);
    for (auto& [slot, button] : mSlotButtons)
        button->addListener(this);
    mTitleEditor.addListener(this);
    for (auto& [slot, box] : mValueBoxes)
        box->addListener(this);

    for (juce::Component* child :
         {static_cast<juce::Component*>(&mTitleLabel), static_cast<juce::Component*>(&mTitleEditor),
          static_cast<juce::Component*>(&mPresetLabel), static_cast<juce::Component*>(&mSavePreset),
          static_cast<juce::Component*>(&mSubstepViewport), static_cast<juce::Component*>(&mAddText),
          static_cast<juce::Component*>(&mWarningViewport), static_cast<juce::Component*>(&mSpellLabel),
          static_cast<juce::Component*>(&mComponentSelection), static_cast<juce::Component*>(&mZones),
          static_cast<juce::Component*>(&mCheckSpell)})
        addAndMakeVisible(child);
    for (auto& [slot, button] : mSlotButtons)
        addAndMakeVisible(*button);
    // Added without being shown: a value box appears when RefreshSlots finds a signal in its slot.
    for (auto& [slot, box] : mValueBoxes)
        addChildComponent(*box);
    mSubstepViewport.setScrollBarThickness(5);
    // False leaves ownership with this panel, as the list is a member and must not be deleted by
    // the viewport.
    mSubstepViewport.setViewedComponent(&mSubstepList, false);
    mWarningViewport.setScrollBarThickness(4);
    mWarningViewport.setScrollBarsShown(true, false);
    mWarningViewport.setViewedComponent(&mWarningList, false);

    // Done last, so that a notification meets a panel whose children are all built and wired.
    mController.AddObserver(this);
}

TutoStepEditor::~TutoStepEditor()
{
    // Unregisters first, so the controller can't notify a panel that is being taken apart.
    mController.RemoveObserver(this);
    for (juce::TextButton* button : {&mAddText, &mZones, &mComponentSelection})
        button->setLookAndFeel(nullptr);
    for (auto& [slot, button] : mSlotButtons)
        button->setLookAndFeel(nullptr);
}

// The pointers stay owned by mRows. A Refresh retires these rows and deletes them soon after, so
// callers should fetch the list again instead of keeping it.
std::vector<SubstepComponent*> TutoStepEditor::GetSubstepRows() const
{
    std::vector<SubstepComponent*> rows;
    for (const auto& row : mRows)
        rows.push_back(row.get());
    return rows;
}

std::vector<juce::Label*> TutoStepEditor::GetWarningLabels() const
{
    std::vector<juce::Label*> labels;
    for (const auto& label : mWarningLabels)
        labels.push_back(label.get());
    return labels;
}

void TutoStepEditor::paint(juce::Graphics& g)
{
    g.fillAll(mBackground);
}

// Replaces the rows with new ones made from the current step, then updates the title, preset label
// and slots. Without a current step the row list stays empty and the controller's empty title is
// shown.
void TutoStepEditor::Refresh()
{
    DeleteLater(mRows);
    StepController* step = mController.CurrentStep();
    if (step != nullptr)
        for (size_t i = 0; i < step->substeps.size(); ++i)
        {
            auto row = std::make_unique<SubstepComponent>(static_cast<int>(i), mController);
            // The change notifications of this text and of the style below are delivered later.
            // They then write the values just read back to the same substep, or are ignored if the
            // row has been retired.
            row->GetTextEditor().setText(juce::String::fromUTF8(step->substeps[i].text.c_str()), true);
            row->GetStyleBox().setSelectedId(step->substeps[i].style, juce::sendNotificationAsync);
            row->setSize(getWidth(), mSubstepRowHeight);
            row->setName("Substep " + juce::String(static_cast<int>(i)));
            mSubstepList.addAndMakeVisible(*row);
            mRows.push_back(std::move(row));
        }
    // Places the new rows and resizes their list, whose height depends on the row count.
    resized();

    const juce::String title = step != nullptr ? juce::String::fromUTF8(step->title.c_str())
                                               : mController.GetEmptyTitle();
    // Line breaks are dropped because the title field holds a single line.
    mTitleEditor.setText(title.removeCharacters("\r\n"), true);
    // The position counts from 0 and the label from 1, so position 0 reads "Step 1 title ".
    mTitleLabel.setText("Step " + juce::String(static_cast<int>(mController.CurrentStepPosition() + 1)) + " title ",
                        juce::dontSendNotification);
    mPresetLabel.setText(step != nullptr && !step->preset.empty()
                             ? "Preload preset: " + juce::String::fromUTF8(step->preset.c_str())
                             : juce::String(),
                         juce::dontSendNotification);
    RefreshSlots();
}

// Brings the slot buttons and value boxes in line with the controller's slots. An empty slot gets
// its prompt back and hides its box, which keeps its last selection.
void TutoStepEditor::RefreshSlots()
{
    for (int slot = 0; slot < kSignalSlotCount; ++slot)
    {
        const SignalSlot* record = mController.GetSignalSlot(slot);
        juce::ComboBox& box = *mValueBoxes[slot];
        if (record != nullptr)
        {
            mSlotButtons[slot]->setButtonText(juce::String::fromUTF8(record->name.c_str()));
            box.setVisible(true);
            // If this changes the selection, comboBoxChanged runs later and looks the slot up
            // again, so it acts on the slot's content at that time.
            box.setSelectedId(record->value, juce::sendNotificationAsync);
        }
        else
        {
            mSlotButtons[slot]->setButtonText("Select Component");
            box.setVisible(false);
        }
    }
}

// Copies the overlay's zones into the current step and puts the zone button back to its released
// look. It is called when zone mode is switched off and when another pick mode takes over, so
// drawn zones aren't left behind in the overlay.
void TutoStepEditor::CommitZones()
{
    StepController* step = mController.CurrentStep();
    if (TutoZoneSelection* overlay = mController.GetZoneOverlay(); overlay != nullptr && step != nullptr)
        if (&step->zones != &overlay->GetZones())
            step->zones = overlay->GetZones();
    mZones.setButtonText("Zones Selection");
    mZones.setToggleState(false, juce::dontSendNotification);
}

void TutoStepEditor::ReleaseSlotButtons()
{
    for (auto& [slot, button] : mSlotButtons)
        button->setToggleState(false, juce::dontSendNotification);
}

void TutoStepEditor::textEditorTextChanged(juce::TextEditor& editor)
{
    if (&editor != &mTitleEditor)
        return;
    const std::string text = editor.getText().toStdString();
    // A rejected title never reaches the step, which keeps its last accepted one.
    if (!HasOnlyAllowedNameCharacters(text))
    {
        // False suppresses the change message, so this notice isn't taken as a new title.
        mTitleEditor.setText("Wrong character in step name !", false);
        return;
    }
    if (StepController* step = mController.CurrentStep(); mController.IsLoaded() && step != nullptr)
        step->SetTitle(text, mController.GetDocument());
}

void TutoStepEditor::comboBoxChanged(juce::ComboBox* box)
{
    for (auto& [slot, valueBox] : mValueBoxes)
    {
        if (valueBox.get() != box)
            continue;
        const SignalSlot* record = mController.GetSignalSlot(slot);
        if (record == nullptr)
            return;
        // A copy, so the name doesn't depend on the controller's record while the signals are
        // changed below.
        const std::string name = record->name;
        const std::string text = box->getText().toStdString();
        // Id 0 or an empty text means that no item is selected, so there is no value to store.
        if (box->getSelectedId() == 0 || text.empty())
            return;
        // The old entry goes first, then the controller sets the new value. Erasing a name that
        // the step doesn't have does nothing.
        if (StepController* step = mController.CurrentStep(); mController.IsLoaded() && step != nullptr)
            step->signals.erase(name);
        if (const std::optional<int> value = SignalValueFromName(text))
            mController.SetSignalValue(name, *value);
        return;
    }
}

void TutoStepEditor::buttonClicked(juce::Button* button)
{
    if (button == &mAddText)
    {
        if (StepController* step = mController.CurrentStep(); mController.IsLoaded() && step != nullptr)
        {
            // A new text starts empty and in the header style, at the end of the step's list.
            step->substeps.push_back({std::string(), kTutoStyleHeader});
            mController.NotifyObservers();
            mController.RefreshStepComponents();
        }
        Refresh();
        return;
    }
    if (button == &mSavePreset)
    {
        mController.SaveStateAsStepPreset();
        Refresh();
        return;
    }
    if (button == &mComponentSelection)
    {
        // A second click on the active mode returns to None, while a click from another mode
        // switches directly to Components.
        mController.mPickMode = mController.mPickMode == PickMode::Components ? PickMode::None : PickMode::Components;
        mController.mSelectedSignalSlot = 0;
        mController.ApplyPickMode();
        ReleaseSlotButtons();
        RefreshSlots();
        // Zone mode may have been active until now, so its zones are stored and its button is
        // released.
        CommitZones();
        return;
    }
    if (button == &mZones)
    {
        // The toggle state, already flipped by the click, decides between starting and committing.
        // The first click shows "Save Zones"; the second finds the state off and copies the zones
        // into the step.
        const bool on = mZones.getToggleState();
        mController.mPickMode = mController.mPickMode == PickMode::Zones ? PickMode::None : PickMode::Zones;
        mController.mSelectedSignalSlot = 0;
        mController.ApplyPickMode();
        if (on)
        {
            mZones.setButtonText("Save Zones");
            mComponentSelection.setToggleState(false, juce::dontSendNotification);
            ReleaseSlotButtons();
            RefreshSlots();
        }
        else
            CommitZones();
        return;
    }
    if (button == &mCheckSpell)
    {
        // Cleared first so that lines from an earlier check don't show up again.
        mController.SpellWarnings().clear();
        // Checks the texts as they stand in the row editors, not the step's stored copies.
        for (juce::Component* child : mSubstepList.getChildren())
            if (auto* row = dynamic_cast<SubstepComponent*>(child))
                mController.SpellCheck(row->GetTextEditor().getText());
        DeleteLater(mWarningLabels);
        for (const std::string& line : mController.SpellWarnings())
        {
            auto label = std::make_unique<juce::Label>();
            label->setText(juce::String::fromUTF8(line.c_str()), juce::dontSendNotification);
            label->setFont(juce::Font(16.0f));
            mWarningList.addAndMakeVisible(*label);
            mWarningLabels.push_back(std::move(label));
        }
        // Sizes the warning list for the new number of labels and places them.
        resized();
        repaint();
        return;
    }
    // Walks through all slot buttons without stopping at the clicked one, because the others have
    // to be released as well.
    for (auto& [slot, slotButton] : mSlotButtons)
    {
        if (slotButton.get() == button)
        {
            // Must be worked out before the selected slot is overwritten. With slot 2 already
            // being picked, clicking slot 2 ends the mode, while clicking slot 1 keeps the mode
            // and moves it to slot 1.
            const bool again = mController.mPickMode == PickMode::SignalTarget &&
                               mController.mSelectedSignalSlot == slot;
            mController.mPickMode = again ? PickMode::None : PickMode::SignalTarget;
            mController.mSelectedSignalSlot = slot;
            mController.ApplyPickMode();
            mComponentSelection.setToggleState(false, juce::dontSendNotification);
            CommitZones();
            RefreshSlots();
        }
        else
            slotButton->setToggleState(false, juce::dontSendNotification);
    }
}

void TutoStepEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    const int m = mMargin;
    const int r = mRowHeight;
    const int f = mFieldWidth;
    const int b = mBottomButtonHeight;
    const int s = mSubstepRowHeight;
    const int l = mWarningLineHeight;
    mButtonWidth = w / 6;

    // The label's width follows its text, so the title field moves right as the step number gets
    // longer.
    const int titleWidth = TextWidth(mTitleLabel) + m;
    mTitleLabel.setBounds(m, 0, titleWidth, r);
    mTitleEditor.setBounds(titleWidth + 2 * m, 0, f, r);
    mPresetLabel.setBounds((w - f) / 2, 0, f, r);
    mSavePreset.setBounds(w - f, 0, f, r);
    for (int k = 0; k < kSignalSlotCount; ++k)
    {
        // With a width of 800 and a margin of 10, slots are 100 wide and start at 20, 130 and 240;
        // each value box sits directly under its button.
        const int x = 2 * m + k * (w / 8 + m);
        mSlotButtons[k]->setBounds(x, r + 2 * m, w / 8, 30);
        mValueBoxes[k]->setBounds(x, r + 2 * m + 30, w / 8, 30);
    }
    const int y1 = r + 2 * m + 60 + mGap;
    // The texts end near five sixths of the height. For a height of 600, y1 is 115 and the result
    // is 499 - 20 - 30 - 115 = 334, the product being truncated to 499.
    const int viewportHeight = static_cast<int>(static_cast<double>(h) * 0.8333333) - 2 * m - b - y1;
    mSubstepViewport.setBounds(2 * m, y1, w - 3 * m, viewportHeight);
    // Three rows need 3 * 65 = 195 and fit into a viewport of 334; six need 390 and scroll. The
    // list is one margin narrower than the viewport, which leaves room for the scroll bar.
    mSubstepList.setBounds(2 * m, y1, w - 4 * m, static_cast<int>(mRows.size()) * (s + mGap));
    for (size_t i = 0; i < mRows.size(); ++i)
        mRows[i]->setBounds(0, static_cast<int>(i) * (s + mGap), w - 4 * m, s);
    const int y2 = y1 + mSubstepViewport.getHeight();
    const int spellWidth = TextWidth(mSpellLabel);
    mSpellLabel.setBounds(0, y2 + m, spellWidth, 20);
    mCheckSpell.setBounds(spellWidth + m, y2 + m, spellWidth, 20);
    // Fills what is left above the bottom buttons. At a height of 600, y2 is 449, so it runs from
    // 479 for 81 and ends at 560, one margin above the buttons at 570.
    mWarningViewport.setBounds(0, y2 + m + 20, w - 2 * m, h - 2 * m - b - y2 - 20);
    mWarningList.setBounds(0, y2 + m + 20, w, static_cast<int>(mWarningLabels.size()) * l);
    for (size_t j = 0; j < mWarningLabels.size(); ++j)
        mWarningLabels[j]->setBounds(0, static_cast<int>(j) * l, w - 4 * m, l);
    mAddText.setBounds(0, h - b, w / 6, b);
    // Measured from the right edge, so the rounding of w / 6 doesn't leave a gap there: at 800 the
    // two buttons start at 534 and 667.
    mComponentSelection.setBounds(w - 2 * (w / 6), h - b, w / 6, b);
    mZones.setBounds(w - w / 6, h - b, w / 6, b);
}
} // namespace JuceVelmoraLib::TutoEditor
