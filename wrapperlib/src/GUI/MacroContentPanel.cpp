/*
 * Shows the destinations of the edited macro as rows of buttons with range knobs and envelope
 * editors, and lets the user add, select and delete them. The widgets are found by name once the
 * GUI is loaded and held as raw pointers, so nothing is filled in before that lookup has
 * succeeded. The manager's tables are the model: adding and deleting change the manager first, and
 * Refresh then copies the tables back into the rows. The selection has no list of its own; it
 * lives in the row buttons' toggle states. Pointers to a mapping family lead into those tables and
 * are looked up again after calls that may rebuild them.
 */
#include "wrapperlib/src/GUI/MacroContentPanel.h"

#include "wrapperlib/src/Macros/MappingIds.h"
#include "wrapperlib/src/Params/IParamManager.h"

#include "jucevelmoralib/src/DeclarativeUI/IViewControlled.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/curves/BasicMultiPointEnvelopEditor.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/text/TextBoxControlled.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <algorithm>

namespace WrapperLib
{
using namespace JuceVelmoraLib;
using DeclarativeUI::SmartComponent;

namespace
{
// For widgets the panel cannot work without: a null component and one of another type both end in
// the exception, so the result is never null.
template <class T>
T* As(SmartComponent* component, const char* error)
{
    T* found = dynamic_cast<T*>(component);
    if (found == nullptr)
        THROW_CEXCEPTION(error);
    return found;
}

// Null stands for both a missing registry and an unknown name; the caller decides whether that is
// an error.
SmartComponent* Registered(DeclarativeUI::SShared* shared, const std::string& name)
{
    if (shared == nullptr)
        return nullptr;
    const auto it = shared->mComponents.find(name);
    return it == shared->mComponents.end() ? nullptr : it->second;
}

// The id must be set before the update, which reads the model's value for that same id. A null
// view is skipped because the macro knobs and names are optional.
void Bind(DeclarativeUI::IViewControlled* view, ParamId id)
{
    if (view == nullptr)
        return;
    view->SetParamIdAt(0, static_cast<std::int32_t>(id));
    view->UpdateViewFromModel(static_cast<std::int32_t>(id));
}

void SetEnabled(ISlider* slider, bool enabled)
{
    if (slider != nullptr)
        slider->setEnabled(enabled);
}
} // namespace

// The manager is given a plain pointer to this panel, which the destructor takes back.
MacroContentPanel::MacroContentPanel(const std::string& name, ParamMappingMgr& manager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mManager(manager)
{
    setWantsKeyboardFocus(true);
    RegisterSignal<void()>("OpenMacroPanel", &mOpenMacroPanel);
    RegisterSignal<void()>("CloseMacroPanel", &mCloseMacroPanel);
    RegisterSignal<void(int)>("OpenEditViewPanel", &mOpenEditViewPanel);
    RegisterSlot<void()>("QuitAssignMode", [this] { QuitAssignMode(); });
    mManager.SetMacroPanel(this);
}

MacroContentPanel::~MacroContentPanel()
{
    // Another panel may have registered itself since, and its registration must survive this one's
    // end.
    if (mManager.GetMacroPanel() == this)
        mManager.SetMacroPanel(nullptr);
    ClearWidgets();
}

// Listeners are detached while the pointers are still held, then the pointers are dropped. The
// anchor is a row index and means nothing once the rows are gone. Calling this twice is harmless,
// as the second call finds nothing to detach.
void MacroContentPanel::ClearWidgets()
{
    for (const MacroRowWidgets& row : mRows)
    {
        if (row.mButton != nullptr)
            row.mButton->RemoveListener(this);
        if (row.mEnvelope != nullptr)
            row.mEnvelope->removeMouseListener(this);
    }
    if (mAddDestination != nullptr)
        mAddDestination->RemoveListener(this);
    mAddDestination = nullptr;
    mRows.clear();
    mMacroWidgets.clear();
    mAnchor = -1;
}

// ---- finding the widgets ----

void MacroContentPanel::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    ClearWidgets();
    // Stays false through the early return and through any exception below, which keeps Refresh
    // from working on a half-built set of rows.
    mInitialised = false;
    const auto edited = mManager.GetEditedMacro();
    // The first slot's tables decide how many rows and macro knobs are looked up; other slots are
    // later shown in these same widgets.
    const SlotMapping& first = mManager.CurrentTables(0);
    const MappingFamily* family = edited ? mManager.FindMacroFamily(first, static_cast<size_t>(*edited)) : nullptr;
    if (family == nullptr)
        return;
    for (size_t i = 0; i < family->mMappingParams.size(); ++i)
    {
        // Widget names count from 1 while the tables count from 0: index 0 belongs to "Macro
        // Container 1".
        const std::string n = std::to_string(i + 1);
        MacroRowWidgets row;
        row.mButton = As<Button>(FindChild("Macro Container " + n, false), "Error in MacroContentPanel mButton");
        row.mMinimum = As<ISlider>(row.mButton->FindChild("Macro Min " + n + " Knob", false),
                                   "Error in MacroContentPanel mMinSlider");
        row.mMaximum = As<ISlider>(row.mButton->FindChild("Macro Max " + n + " Knob", false),
                                   "Error in MacroContentPanel mMaxSlider");
        row.mView = As<ISlider>(FindChild("Macro Envelope " + n + " Macro View", true),
                                "Error in MacroContentPanel mMacroViewSlider");
        row.mEnvelope = As<BasicMultiPointEnvelopEditor>(FindChild("Macro Envelope " + n + " Editor", true),
                                                         "Error in MacroContentPanel mMacroEnv");
        // Listeners are added after the row's last lookup that can throw, and the row is stored
        // right after. A failure in the third row thus leaves two complete rows that ClearWidgets
        // can detach.
        row.mButton->AddListener(this);
        row.mEnvelope->addMouseListener(this, true);
        mRows.push_back(row);
    }
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    SmartComponent* macroPanel = Registered(shared, "macroPanel");
    if (macroPanel == nullptr)
        THROW_CEXCEPTION("Error in MacroContentPanel parent");
    for (size_t i = 0; i < first.mMacros.size(); ++i)
    {
        const std::string n = std::to_string(i + 1);
        // These four may be null without an error; Bind and SetEnabled pass over null widgets.
        MacroKnobWidgets widgets;
        widgets.mKnob = dynamic_cast<ISlider*>(macroPanel->FindChild("Macro " + n + " Knob", true));
        widgets.mName = dynamic_cast<TextBoxControlled*>(macroPanel->FindChild("Macro " + n + " Name", true));
        widgets.mToolbarKnob = dynamic_cast<ISlider*>(Registered(shared, "Toolbar_Macros " + n + " Slider"));
        widgets.mInfoKnob = dynamic_cast<ISlider*>(Registered(shared, "Info Macro " + n + " Knob"));
        mMacroWidgets.push_back(widgets);
    }
    mAddDestination = dynamic_cast<Button*>(macroPanel->FindChild("Panel Macro Add Destination", true));
    if (mAddDestination == nullptr)
        THROW_CEXCEPTION("Error in MacroContentPanel mAddDestination");
    mAddDestination->AddListener(this);
    // When the panel is already showing this also calls Refresh, which returns at once because the
    // flag below is not set yet.
    UpdateMacroKnobsEnabled();
    mInitialised = true;
}

// ---- what the manager calls ----

const MappingFamily* MacroContentPanel::CurrentFamily() const
{
    // Null when the slot is out of range, no macro is being edited or the tables hold no family
    // for it. Callers must check, and must ask again after a call that can rebuild the tables.
    const uint32_t slot = mManager.GetCurrentSlot();
    const auto edited = mManager.GetEditedMacro();
    if (slot >= kControllerSlotCount || !edited)
        return nullptr;
    return mManager.FindMacroFamily(mManager.CurrentTables(slot), static_cast<size_t>(*edited));
}

// A slot's family may have more or fewer sources than there are rows. With 8 rows and 5 sources
// the limit is 5, so neither list is read past its end.
size_t MacroContentPanel::RowLimit(const MappingFamily& family) const
{
    return std::min(family.mSources.size(), mRows.size());
}

// The row must be below RowLimit. An envelope editor takes x ids at even indices, y ids at odd
// ones and the point count after the last pair: with three x values, x goes to 0, 2 and 4, y to 1,
// 3 and 5, and the count to 6.
void MacroContentPanel::BindRow(size_t row, const MappingFamily& family, bool countFirst)
{
    const MacroRowWidgets& widgets = mRows[row];
    Bind(widgets.mMinimum, family.mMinimums[row]);
    Bind(widgets.mMaximum, family.mMaximums[row]);
    Bind(widgets.mView, family.mSources[row]);
    if (row >= family.mEnvelopes.size() || widgets.mEnvelope == nullptr)
        return;
    const MappingEnvelope& envelope = family.mEnvelopes[row];
    const auto pairs = [&] {
        for (uint32_t j = 0; j < envelope.mXCount; ++j)
        {
            widgets.mEnvelope->SetParamIdAt(static_cast<int>(2 * j), static_cast<std::int32_t>(envelope.mX[j]));
            if (j < envelope.mYCount)
                widgets.mEnvelope->SetParamIdAt(static_cast<int>(2 * j + 1), static_cast<std::int32_t>(envelope.mY[j]));
        }
    };
    // The index follows from the number of x ids, even when there are fewer y ids.
    const auto count = [&] {
        widgets.mEnvelope->SetParamIdAt(static_cast<int>(2 * envelope.mXCount),
                                        static_cast<std::int32_t>(envelope.mPointCount));
    };
    if (countFirst)
    {
        count();
        pairs();
    }
    else
    {
        pairs();
        count();
    }
    // Comes after the pairs and the count in either order, so the editor reads its values with the
    // whole set of ids in place.
    widgets.mEnvelope->RefreshAllParams();
}

void MacroContentPanel::Refresh()
{
    // DeleteRow raises mRefreshing while it changes the tables, so a refresh asked for in the
    // middle of a deletion is dropped; the code that started the deletion refreshes afterwards.
    if (!mInitialised || mRefreshing)
        return;
    // The toggle states are set anew below, so an earlier starting point for a Shift range no
    // longer applies.
    mAnchor = -1;
    IMappingPresets* presets = mManager.GetPresets();
    const PresetData* preset = presets != nullptr ? presets->FindCurrentPreset() : nullptr;
    const bool prefixParts = preset != nullptr && preset->mId.IsTwoPartMulti();
    // The notice without a parameter precedes the ones that the rows send for their destinations,
    // and goes out even when there is no family to show.
    mManager.NotifyMacroAssignmentChanged(kNoParamId, false);
    const uint32_t slot = mManager.GetCurrentSlot();
    const MappingFamily* family = CurrentFamily();
    if (family == nullptr)
    {
        for (const MacroRowWidgets& row : mRows)
            row.mButton->setVisible(false);
        return;
    }
    // Outside the first slot, mapping mode is kept only while a part is being edited.
    if (slot != 0 && (presets == nullptr || presets->GetEditedPart() == 0))
        mManager.SetMappingMode(false);
    // The mapping mode may have refreshed the tables' users; look the family up again.
    family = CurrentFamily();
    if (family == nullptr)
        return;
    // The target parameter's id is stored as a float, where -1 means none. A missing value is
    // treated the same way.
    const std::optional<float> targetValue = mManager.GetReservedValue(ParamMappingMgr::kCurrentMapAssignTarget);
    const ParamId target = targetValue && *targetValue != -1.0f ? FloatToId(*targetValue) : kNoParamId;
    const size_t count = RowLimit(*family);
    if (count > 0)
        mManager.SetAssignSource(family->mSources[0]);
    bool anyDestination = false;
    for (size_t i = 0; i < count; ++i)
    {
        BindRow(i, *family, false);
        ParamId destination = kNoParamId;
        const bool found = mManager.GetParamMappingEntry(family->mSources[i], destination, i);
        std::string name = found ? mManager.BuildDisplayName(destination, false) : std::string();
        std::string prefix;
        // Destinations in the first slot keep the manager's display name. In the other controller
        // slots, a destination that is itself a macro with more than one mapping takes the macro's
        // own text, unless that is empty.
        if (found && destination != kNoParamId && GetParamSlot(destination) > 0 &&
            GetParamSlot(destination) < kControllerSlotCount)
        {
            const uint32_t destinationSlot = GetParamSlot(destination);
            const SlotMapping& tables = mManager.CurrentTables(destinationSlot);
            if (const MappableInfo* info = mManager.FindSource(destination); info != nullptr && info->mMappingCount > 1)
            {
                const auto it = std::find(tables.mMacros.begin(), tables.mMacros.end(), destination);
                const size_t index = static_cast<size_t>(it - tables.mMacros.begin());
                if (it != tables.mMacros.end() && index < tables.mMacroTexts.size() &&
                    !tables.mMacroTexts[index].empty())
                    name = tables.mMacroTexts[index];
            }
            // A destination in slot 2 of a two-part multi reads "P2 " followed by its name.
            if (prefixParts)
                prefix = "P" + std::to_string(destinationSlot) + " ";
        }
        Button& button = *mRows[i].mButton;
        button.SetText(prefix + name);
        button.repaint();
        // Visibility goes by the name without the prefix; otherwise a row with only "P2 " would
        // stay on screen.
        button.setVisible(!name.empty());
        // A refresh reduces a multiple selection to rows that hold the assign target. The last
        // test matters for rows without a destination, whose id equals an empty target.
        button.SetToggleState(button.isVisible() && destination == target && target != kNoParamId);
        if (found)
            mManager.NotifyMacroAssignmentChanged(destination, true);
        anyDestination = anyDestination || !name.empty();
    }
    const SlotMapping& tables = mManager.CurrentTables(slot);
    const auto edited = mManager.GetEditedMacro();
    for (size_t i = 0; i < mMacroWidgets.size(); ++i)
    {
        const MacroKnobWidgets& widgets = mMacroWidgets[i];
        if (i < tables.mMacros.size())
            Bind(widgets.mKnob, tables.mMacros[i]);
        if (i < tables.mMacroNames.size())
            Bind(widgets.mName, tables.mMacroNames[i]);
        // Just the edited macro's knobs are switched here, since the rows tell whether it has a
        // destination. The other macros' knobs are left to UpdateMacroKnobsEnabled.
        if (edited && static_cast<size_t>(*edited) == i)
        {
            SetEnabled(widgets.mToolbarKnob, anyDestination);
            SetEnabled(widgets.mInfoKnob, anyDestination);
        }
    }
}

// A macro's toolbar and info knobs work when it is mapped, and also while MIDI assign is on,
// whatever the mapping. A missing MIDI assign value counts as off.
void MacroContentPanel::UpdateMacroKnobsEnabled()
{
    const float midiAssign = mManager.GetReservedInternalValue(ParamMappingMgr::kMidiAssign).value_or(0.0f);
    for (size_t i = 0; i < mMacroWidgets.size(); ++i)
    {
        const bool enabled = mManager.IsMacroMapped(i) || midiAssign > 0.0f;
        SetEnabled(mMacroWidgets[i].mToolbarKnob, enabled);
        SetEnabled(mMacroWidgets[i].mInfoKnob, enabled);
    }
    if (isShowing())
        Refresh();
}

// Points the widgets back at the first slot's parameters when they show the given slot; for slot 0
// or a slot not on display there is nothing to undo. Only bindings change here: button texts,
// visibility and selection wait for the next Refresh.
void MacroContentPanel::RebindToFirstSlot(uint32_t slot)
{
    if (slot == 0 || slot != mManager.GetCurrentSlot())
        return;
    const SlotMapping& first = mManager.CurrentTables(0);
    const auto edited = mManager.GetEditedMacro();
    if (const MappingFamily* family = edited ? mManager.FindMacroFamily(first, static_cast<size_t>(*edited)) : nullptr)
        for (size_t i = 0; i < RowLimit(*family); ++i)
            BindRow(i, *family, true);
    for (size_t i = 0; i < mMacroWidgets.size(); ++i)
    {
        if (i < first.mMacros.size())
            Bind(mMacroWidgets[i].mKnob, first.mMacros[i]);
        if (i < first.mMacroNames.size())
            Bind(mMacroWidgets[i].mName, first.mMacroNames[i]);
    }
}

void MacroContentPanel::RepaintAddDestination()
{
    if (mAddDestination != nullptr)
        mAddDestination->repaint();
}

void MacroContentPanel::UntoggleAddDestination()
{
    if (mAddDestination != nullptr && mAddDestination->GetToggleState())
        mAddDestination->SetToggleState(false);
}

// ---- assign mode and deletion ----

void MacroContentPanel::LeaveAssignMode()
{
    // This does not redraw the rows. QuitAssignMode and the add button refresh afterwards, and a
    // panel being hidden is refreshed when it shows again.
    mManager.SetMappingMode(false);
    mManager.SetCurrentMapAssignTarget(kNoParamId);
    mManager.NotifyMacroAssignmentChanged(kNoParamId, false);
}

void MacroContentPanel::QuitAssignMode()
{
    UntoggleAddDestination();
    LeaveAssignMode();
    Refresh();
}

bool MacroContentPanel::IsRowSelected(size_t row) const
{
    return row < mRows.size() && mRows[row].mButton->GetToggleState();
}

// Assigning no parameter to the row's source removes the mapping. The family may be stale once the
// assignment returns, so the source id is copied first and the family is not touched again. The
// caller has to call Refresh, which is blocked in here.
void MacroContentPanel::DeleteRow(const MappingFamily& family, size_t row)
{
    const ParamId source = family.mSources[row];
    mRefreshing = true;
    mManager.SetCurrentMapAssignTarget(kNoParamId);
    mManager.AssignMacroDestination(source, kNoParamId, static_cast<int64_t>(row));
    mManager.MarkPresetEdited(kNoParamId, 0, -1);
    mRefreshing = false;
}

void MacroContentPanel::DeleteSelectedRows()
{
    const MappingFamily* family = CurrentFamily();
    if (family == nullptr)
        return;
    // Each deletion rebuilds the tables: the family is looked up again for every row.
    const size_t limit = RowLimit(*family);
    // The selection is read in full before the first deletion, so changes to the buttons during
    // deletions cannot alter which rows go.
    std::vector<size_t> selected;
    for (size_t i = 0; i < limit; ++i)
        if (IsRowSelected(i))
            selected.push_back(i);
    for (size_t row : selected)
        if (const MappingFamily* current = CurrentFamily(); current != nullptr && row < current->mSources.size())
            DeleteRow(*current, row);
}

// ---- clicks, keys and the envelope editors' gestures ----

void MacroContentPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr)
        return;
    if (component == mAddDestination)
    {
        // The add button works as a switch: a click during mapping ends it, any other click starts
        // it.
        if (mManager.IsMappingInProgress())
        {
            UntoggleAddDestination();
            LeaveAssignMode();
        }
        else
        {
            const uint32_t slot = mManager.GetCurrentSlot();
            // The part is set before mapping mode starts because the Refresh below checks it: in
            // slot 2, an edited part of 0 would end the mode again at once.
            if (IMappingPresets* presets = mManager.GetPresets())
                presets->SetEditedPart(slot);
            mOpenEditViewPanel(static_cast<int>(slot));
            mManager.SetMappingMode(true);
            mManager.SetCurrentMapAssignTarget(kNoParamId);
            mManager.NotifyMacroAssignmentChanged(kNoParamId, false);
        }
        Refresh();
        return;
    }
    // Both handlers below use the family without checking it first and rely on this test.
    if (CurrentFamily() == nullptr)
        return;
    if (e.mods.isPopupMenu())
        OnRightClick(component);
    else
        OnSelectionClick(component, e);
}

void MacroContentPanel::OnRightClick(SmartComponent* component)
{
    const MappingFamily* family = CurrentFamily();
    // The row count serves as "not found", as with a click on a component that is no row in use.
    size_t row = mRows.size();
    for (size_t i = 0; i < RowLimit(*family); ++i)
        if (mRows[i].mButton == component)
            row = i;
    if (row == mRows.size())
        return;
    juce::PopupMenu menu;
    menu.addItem(1, "Delete");
    const auto options = juce::PopupMenu::Options().withTargetComponent(component).withMinimumWidth(
        component->getWidth());
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    // The callback keeps the row number rather than the family or the button, because the tables
    // may have been rebuilt by the time the user chooses. WhileAlive ties it to the panel's
    // lifetime.
    runner->ShowMenu(std::move(menu), options,
                     DeclarativeUI::WhileAlive(this, [row](MacroContentPanel& self, int result) {
                         self.Guarded("DeleteMenu", [&] {
                             // 1 is the id given to "Delete" above; a menu closed without a choice
                             // yields 0.
                             if (result != 1)
                                 return;
                             CLOG("gui", LogLevel::Info, "Right-Click - Delete Mapping ", row + 1);
                             // Clicking inside the selection deletes the whole selection, clicking
                             // outside it just that row. With rows 1 and 2 selected, a right-click
                             // on row 4 removes row 4 alone.
                             if (self.IsRowSelected(row))
                             {
                                 self.DeleteSelectedRows();
                             }
                             else if (const MappingFamily* current = self.CurrentFamily();
                                      current != nullptr && row < current->mSources.size())
                             {
                                 self.DeleteRow(*current, row);
                             }
                             self.Refresh();
                         });
                     }));
}

// One pass over the rows settles the clicked button, clears the others unless Shift or Ctrl is
// held, and collects what remains selected. The clicked row also becomes the manager's assign
// target, or clears it when switched off. The anchor is then updated and, for Shift, the range is
// filled.
void MacroContentPanel::OnSelectionClick(SmartComponent* component, const juce::MouseEvent& e)
{
    const MappingFamily* family = CurrentFamily();
    const bool shift = e.mods.isShiftDown();
    const bool multi = shift || e.mods.isCtrlDown();
    int clicked = -1;
    bool anySelected = false;
    std::vector<int> selection;
    for (size_t i = 0; i < mRows.size(); ++i)
    {
        Button& button = *mRows[i].mButton;
        if (&button == component)
        {
            clicked = static_cast<int>(i);
            // With Shift the clicked row is an end of the range, so it must be on even if it was
            // selected before.
            if (shift)
                button.SetToggleState(true);
            ParamId destination = kNoParamId;
            if (button.GetToggleState())
            {
                // The panel needs the focus for Delete, Backspace and Ctrl+A to reach keyPressed.
                grabKeyboardFocus();
                if (i < family->mSources.size() && !mManager.GetParamMappingEntry(family->mSources[i], destination, i))
                    destination = kNoParamId;
            }
            mManager.SetCurrentMapAssignTarget(button.GetToggleState() ? destination : kNoParamId);
            anySelected = button.GetToggleState();
            // The assignment may have refreshed the tables.
            family = CurrentFamily();
            if (family == nullptr)
                return;
        }
        else if (!multi)
        {
            button.SetToggleState(false);
        }
        // Read after the changes above, so the list holds the new state, in ascending row order.
        if (button.GetToggleState())
            selection.push_back(static_cast<int>(i));
    }
    if (clicked < 0)
        return;
    if (selection.size() == 1)
    {
        // A lone selected row is where a later Shift range starts.
        mAnchor = selection.front();
        return;
    }
    if (selection.size() < 2)
        return;
    // An anchor that is unset or no longer selected gives way to the clicked row, so the range
    // below never starts from -1.
    if (multi && std::find(selection.begin(), selection.end(), mAnchor) == selection.end())
        mAnchor = clicked;
    if (!shift || !anySelected)
        return;
    const int lo = std::min(clicked, mAnchor);
    const int hi = std::max(clicked, mAnchor);
    // Starting at the first selected row is enough, as the rows before it are off already. With
    // the anchor at 1, row 0 also selected and a Shift click on 4, the loop begins at 0, turns row
    // 0 off, turns 1 to 4 on and turns the rest off.
    for (int r = std::min(selection.front(), lo); r < static_cast<int>(mRows.size()); ++r)
        mRows[static_cast<size_t>(r)].mButton->SetToggleState(r >= lo && r <= hi);
}

bool MacroContentPanel::keyPressed(const juce::KeyPress& key)
{
    const MappingFamily* family = CurrentFamily();
    // Returning false leaves the key to the parent components; true marks it as used.
    if (family == nullptr)
        return false;
    const size_t n = RowLimit(*family);
    if (key.isKeyCode(juce::KeyPress::deleteKey) || key.isKeyCode(juce::KeyPress::backspaceKey))
    {
        DeleteSelectedRows();
        Refresh();
        return true;
    }
    const juce::juce_wchar c = key.getTextCharacter();
    // With Ctrl held, the text character may be a control code instead of the letter, so the key
    // code is compared too.
    if (key.getModifiers().isCtrlDown() && (c == 'a' || c == 'A' || key.getKeyCode() == 'A' || key.getKeyCode() == 'a'))
    {
        if (n > 0)
        {
            // The first row decides for them all: if it is off, the rows in use are switched on,
            // otherwise off. The assign target is left as it is.
            const bool on = !mRows[0].mButton->GetToggleState();
            for (size_t i = 0; i < n; ++i)
                mRows[i].mButton->SetToggleState(on);
        }
        return true;
    }
    return false;
}

// Brackets a drag in an envelope editor as one edit of the row's minimum parameter, begun on mouse
// down and ended on mouse up.
void MacroContentPanel::OnEnvelopeGesture(const juce::MouseEvent& e, bool begin)
{
    // The panel's own mouse events come through the same handlers and are no envelope gesture.
    if (e.eventComponent == nullptr || e.eventComponent == this)
        return;
    BasicMultiPointEnvelopEditor* editor = nullptr;
    // The search starts at the parent, so a press counts when it lands on a component inside the
    // editor; the nearest enclosing editor is taken.
    for (juce::Component* c = e.eventComponent->getParentComponent(); c != nullptr && editor == nullptr;
         c = c->getParentComponent())
        editor = dynamic_cast<BasicMultiPointEnvelopEditor*>(c);
    if (editor == nullptr)
        return;
    for (const MacroRowWidgets& row : mRows)
        if (row.mEnvelope == editor)
        {
            const std::int32_t id = row.mMinimum->GetParamIdFromIdx(0);
            // A negative id means the knob has no parameter bound yet, so there is nothing to
            // edit.
            if (id < 0)
                return;
            IParamManager& params = mManager.GetParamManager();
            if (begin)
                params.BeginParamEdit(kEditSource, static_cast<ParamId>(id));
            else
                params.EndParamEdit(kEditSource, static_cast<ParamId>(id));
            return;
        }
}

void MacroContentPanel::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    Guarded("mouseDown", [&] { OnEnvelopeGesture(e, true); });
}

void MacroContentPanel::mouseUp(const juce::MouseEvent& e)
{
    SmartComponent::mouseUp(e);
    Guarded("mouseUp", [&] { OnEnvelopeGesture(e, false); });
}

void MacroContentPanel::ShowingChanged(bool showing)
{
    SmartComponent::ShowingChanged(showing);
    if (showing)
    {
        Refresh();
        return;
    }
    // Mapping mode must not outlast the visible panel, whose button is the switch for it.
    UntoggleAddDestination();
    LeaveAssignMode();
}

void MacroContentPanel::onComponentBeingDeleted(SmartComponent* component)
{
    // A button being destroyed is forgotten first, so that ClearWidgets does not call into it. The
    // remaining pointers are then dropped whichever component is going, and a later Refresh finds
    // no rows to fill.
    if (component == mAddDestination)
        mAddDestination = nullptr;
    ClearWidgets();
}
} // namespace WrapperLib
