/*
 * Runs the toolbar's MIDI configuration menu: it shows the current name and selects, saves,
 * deletes, imports and exports configurations through the manager. The toolbar's own children are
 * bound in UpdateAfterChildrenLoading; the save dialog, message popup and controller combo are
 * looked up by name in InitAfterAllGUILoaded. Selecting, importing and deleting clear the
 * published assignment records while the old configuration is still current, and publish the new
 * ones after the change. Choosing a configuration, importing and picking a controller first pass
 * through WithUnsavedChangesQuestion, which may hold the action back until a popup is answered.
 */
#include "jucevelmoralib/src/widgets/midi/VelmoraToolbarMidiConfig.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/DeclarativeUI/IParameterController.h"
#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponentSeams.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Utils/BasicShared.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/Button.h"
#include "jucevelmoralib/src/widgets/combos/Combobox.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace JuceVelmoraLib
{
namespace
{
const char* const kEmptyNameText = "Please enter a name for this config";
const char* const kSaveAsTitle = "Save Current Config As... ";

// A missing optional component gives null, so callers must test for it. One that exists with
// another type throws even when it is optional.
template <class T>
T* FindAs(DeclarativeUI::SShared& shared, const std::string& name, bool required)
{
    DeclarativeUI::SmartComponent* found = required ? shared.GetRequiredComponent(name, "VelmoraToolbarMidiConfig", "")
                                                    : [&]() -> DeclarativeUI::SmartComponent* {
        const auto found = shared.mComponents.find(name);
        return found != shared.mComponents.end() ? found->second : nullptr;
    }();
    // dynamic_cast of a null pointer is null, so the type test has to look at found as well to
    // tell a missing component from a wrong one.
    auto* typed = dynamic_cast<T*>(found);
    if (found != nullptr && typed == nullptr)
        THROW_CEXCEPTION("Mandatory component " + name + " has wrong type.");
    return typed;
}
} // namespace

VelmoraToolbarMidiConfig::VelmoraToolbarMidiConfig(const std::string& name, std::string extension,
                                                   MidiConfigManager* manager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mExtension(std::move(extension)),
      mManager(manager)
{
    // Registration comes before the widgets are bound, so a notification may find them still null;
    // RefreshNameDisplay tests for that.
    if (mManager != nullptr)
        mManager->AddListener(this);
}

VelmoraToolbarMidiConfig::~VelmoraToolbarMidiConfig()
{
    // The timers stop first, so no callback reaches a toolbar that is being taken down.
    stopTimer(kEditorFocusTimer);
    stopTimer(kHoverResetTimer);
    if (mManager != nullptr)
        mManager->RemoveListener(this);
    // Widgets whose deletion was announced are null by now, so listeners are removed just from
    // those still bound.
    for (Button* button : {mMenuButton, mOkButton, mCancelButton, mDiscardButton})
        if (button != nullptr)
            button->RemoveListener(this);
    if (mNameEditor != nullptr)
        mNameEditor->GetEditor().removeListener(this);
}

DeclarativeUI::SmartComponent* VelmoraToolbarMidiConfig::Create(const rapidxml::xml_node<char>* element,
                                                                const std::string& name,
                                                                DeclarativeUI::SShared& context)
{
    const std::string extension = XMLUtils::GetOptionalStringAttribute(context, "extension", element, nullptr, "");
    // A context without a manager of this type gives null here. The toolbar still exists then, but
    // shows no name and opens no menu.
    auto* toolbar = new VelmoraToolbarMidiConfig(name, extension,
                                                 dynamic_cast<MidiConfigManager*>(context.mMidiConfigManager));
    toolbar->mGenerator = context.mParamControllerGenerator;
    return toolbar;
}

// Ties each signal name to the member that raises it, both carrying one integer. Other names go on
// to the base class.
bool VelmoraToolbarMidiConfig::CreateSignal(const std::string& name)
{
    if (name == "ShowHideFader")
    {
        RegisterSignal<void(std::int32_t)>(name, &mShowHideFader);
        return true;
    }
    if (name == "ShowHideMidiAssign")
    {
        RegisterSignal<void(std::int32_t)>(name, &mShowHideMidiAssign);
        return true;
    }
    return SmartComponent::CreateSignal(name);
}

// Binds what lies inside the toolbar. The dialog widgets lie elsewhere and wait until the whole
// GUI has been loaded.
void VelmoraToolbarMidiConfig::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mMenuButton = GetRequiredChildAs<Button>("Toolbar_MidiConfig_MidiMenu");
    mMenuButton->AddListener(this);
    mNameDisplay = GetRequiredChild("Toolbar_MidiConfig_ConfigName", true);
}

void VelmoraToolbarMidiConfig::InitAfterAllGUILoaded(BasicShared& context)
{
    SmartComponent::InitAfterAllGUILoaded(context);
    auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context);
    if (shared == nullptr)
        return;
    // True marks a component the toolbar insists on: the dialog, the name label and the message
    // popup. The others may be null, and their later uses test for it.
    mSaveDialog = FindAs<DeclarativeUI::SmartComponent>(*shared, "MidiSavePopup", true);
    mNameEditor = FindAs<TextBox>(*shared, "Save MidiConfig Name Editor", false);
    if (mNameEditor != nullptr)
        mNameEditor->GetEditor().addListener(this);
    mOkButton = FindAs<Button>(*shared, "MidiConfig Save Buttons Ok", false);
    mCancelButton = FindAs<Button>(*shared, "MidiConfig Save Buttons Cancel", false);
    mDiscardButton = FindAs<Button>(*shared, "MidiConfig Save Buttons Discard", false);
    for (Button* button : {mOkButton, mCancelButton, mDiscardButton})
        if (button != nullptr)
            button->AddListener(this);
    mNameLabel = FindAs<DeclarativeUI::SmartComponent>(*shared, "Save MidiConfig Name Label", true);
    mDialogTitle = FindAs<DeclarativeUI::SmartComponent>(*shared, "MidiConfig_Save Title", false);
    // The label's own text is kept because SaveFromDialog writes its refusals into the same label;
    // OpenSaveDialog puts this text back.
    mSavedLabel = mNameLabel->GetText();
    mNameLabel->setVisible(!mSavedLabel.empty());
    if (mDialogTitle != nullptr)
        mSavedTitle = mDialogTitle->GetText();
    mMessagePopup = FindAs<MessagePopup>(*shared, "MessagePopup", true);
    mControllerCombo = FindAs<Combobox>(*shared, "Midi_Settings_Select_MidiController", false);
    if (mControllerCombo != nullptr)
    {
        mControllerCombo->AddListener(this);
        // The product's own standalone application keeps the list as it is.
        const std::vector<std::string> items = mControllerCombo->GetItemTexts();
        // A list with fewer than two items has nothing to sort and would lack models that
        // ControllerDisplayOrder insists on.
        if (items.size() >= 2 && !shared->mStandaloneHost)
            mControllerCombo->SetDisplayOrder(ControllerDisplayOrder(items));
    }
    // The record parameter must be bound before PublishAssignments below, because WriteRecord does
    // nothing without it.
    if (mGenerator != nullptr && mManager != nullptr && mManager->GetAssignmentHost() != nullptr)
        mRecordController = mGenerator->CreateParamController(
            mManager->GetAssignmentHost()->GetMidiAssignmentChangedParamId(), this, nullptr);
    RefreshNameDisplay();
    PublishAssignments();
    // Called by hand once, so the fader signal carries the state of the controller already chosen
    // and does not wait for the next change.
    OnFallbackConfigChanged();
}

// ---------------------------------------------------------------------------------------------------------
// The name and the published records
void VelmoraToolbarMidiConfig::RefreshNameDisplay()
{
    if (mNameDisplay == nullptr || mManager == nullptr)
        return;
    // The star marks unsaved edits: a modified "Lead" is shown as "Lead*".
    const bool modified = mManager->GetCurrentMidiConfig(false).mModified;
    mNameDisplay->SetText(mManager->GetCurrentMidiConfigName() + (modified ? "*" : ""));
    mNameDisplay->repaint();
}

// Packs one assignment into the record parameter at fixed offsets: parameter 0, CC 4, channel 8,
// minimum 12, maximum 16, relative flag 20. Numbers are in the machine's byte order, and bytes 21
// to 23 stay zero. Whoever reads the parameter depends on this layout.
void VelmoraToolbarMidiConfig::WriteRecord(std::int32_t paramId, std::int32_t cc, std::int32_t channel, float min,
                                           float max, bool relative)
{
    if (mRecordController == nullptr)
        return;
    std::array<std::uint8_t, 24> record {};
    std::memcpy(record.data(), &paramId, 4);
    std::memcpy(record.data() + 4, &cc, 4);
    std::memcpy(record.data() + 8, &channel, 4);
    std::memcpy(record.data() + 12, &min, 4);
    std::memcpy(record.data() + 16, &max, 4);
    record[20] = relative ? 1 : 0;
    mRecordController->SetData(record.data(), record.size(), true);
}

// Sends one record per assigned slot, channel by channel, through the same parameter, so each
// record replaces the one before it. The manager's listeners are told once, after the last record.
void VelmoraToolbarMidiConfig::PublishAssignments()
{
    if (mManager == nullptr)
        return;
    for (std::int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
        for (std::int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
        {
            const MidiAssignment assignment = mManager->GetAssignment(cc, channel, false);
            if (assignment.mFound && assignment.mParamId != -1)
                WriteRecord(assignment.mParamId, cc, channel, assignment.mMin, assignment.mMax, assignment.mRelative);
        }
    mManager->NotifyMidiConfigChanged();
}

// Must run while the old configuration is still current, since it asks the manager which slots to
// clear.
void VelmoraToolbarMidiConfig::ClearPublishedAssignments()
{
    if (mManager == nullptr)
        return;
    for (std::int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
        for (std::int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
        {
            const MidiAssignment assignment = mManager->GetAssignment(cc, channel, false);
            // CC -1 stands for no assignment: parameter 7 on CC 21 of channel 0 goes out as
            // parameter 7, CC -1, channel 0, range 0..1.
            if (assignment.mFound && assignment.mParamId != -1)
                WriteRecord(assignment.mParamId, -1, channel, 0.0f, 1.0f, false);
        }
    // The closing record names no parameter at all, so the record parameter is not left holding
    // the last one cleared.
    WriteRecord(-1, -1, -1, 0.0f, 1.0f, false);
}

// The row of the current controller in the manager's list of choices. A controller without a model
// index falls back to row 0. The manager must not be null; the callers have tested it.
size_t VelmoraToolbarMidiConfig::ControllerRow() const
{
    const int row = GetMidiControllerModelIndex(mManager->GetCurrentFallbackMidiConfigName());
    return row < 0 ? 0 : static_cast<size_t>(row);
}

// ---------------------------------------------------------------------------------------------------------
// The menu
juce::PopupMenu VelmoraToolbarMidiConfig::BuildMenu(std::vector<MidiConfigId>& configs)
{
    juce::PopupMenu menu;
    // configs is filled in step with the menu: the item with id kFirstConfig + i stands for
    // configs[i], and RunMenuChoice relies on that.
    configs.clear();
    if (mManager == nullptr)
        return menu;
    const MidiAssignmentConfig& current = mManager->GetCurrentMidiConfig(false);
    const std::string& name = mManager->GetCurrentMidiConfigName();
    const bool factory = current.mFactory;
    // A user configuration the manager does not hold under its name counts as unsaved. Save,
    // Delete and Set As Default are then greyed, and Save As stays open to it.
    const bool unsaved = !factory && !mManager->MidiConfigExists({name, false});
    const bool anyUser = !mManager->GetMidiConfigNames(false).empty();
    // The user configuration chosen as default for this controller, empty when none is chosen.
    const std::string& choice = mManager->GetControllerConfigChoices()[ControllerRow()];
    menu.addSectionHeader("MIDI Controller Configs");
    menu.addItem(kSaveAs, kSaveAsTitle);
    // Enabled for a stored user configuration with edits; a factory one can be kept through Save
    // As.
    menu.addItem(kSave, "Save Current Config", current.mModified && !factory && !unsaved);
    menu.addItem(kDelete, "Delete Current Config", anyUser && !factory && !unsaved);
    menu.addSeparator();
    // Greyed when the current configuration already is the default.
    menu.addItem(kSetDefault, "Set User Config As Default", !factory && !unsaved && name != choice);
    menu.addItem(kResetDefault, "Reset Factory Default Config", !choice.empty());
    menu.addSeparator();
    menu.addItem(kImport, "Import Config");
    menu.addItem(kExport, "Export Current Config", anyUser);
    menu.addSeparator();
    // The factory configuration that belongs to the current controller's layout.
    const std::string layout =
        kMidiConfigLayouts[static_cast<size_t>(GetMidiControllerLayout(mManager->GetCurrentFallbackMidiConfigName()))];
    for (const bool factorySection : {true, false})
    {
        std::vector<std::string> names = mManager->GetMidiConfigNames(factorySection);
        // Factory configurations made for other layouts are left out; the controller's own,
        // "Generic" and "Empty" remain.
        if (factorySection)
            names.erase(
                std::remove_if(names.begin(), names.end(),
                               [&](const std::string& n) { return n != layout && n != "Generic" && n != "Empty"; }),
                names.end());
        if (names.empty())
            continue;
        menu.addSectionHeader(factorySection ? "Factory" : "User");
        for (const std::string& configName : names)
        {
            // One default is marked at a time by section: with no user choice it is the factory
            // entry of the layout, otherwise the user entry with the chosen name.
            const bool isDefault = factorySection ? (choice.empty() && configName == layout) : configName == choice;
            // A user and a factory configuration may share a name, so the tick compares the
            // section too.
            const bool ticked = configName == name && factorySection == factory;
            configs.push_back({configName, factorySection});
            // The entry has just been added, hence the -1: the first one gets kFirstConfig itself.
            menu.addItem(kFirstConfig + static_cast<int>(configs.size()) - 1,
                         juce::String::fromUTF8((configName + (isDefault ? " (default)" : "")).c_str()), true, ticked);
        }
    }
    return menu;
}

void VelmoraToolbarMidiConfig::ShowMenu()
{
    if (mManager == nullptr)
        return;
    IMidiAssignmentManager* host = mManager->GetAssignmentHost();
    // Logs the assignments before the runner is looked up, so the log is written even when no menu
    // can be shown. Without a host the parameter name stays empty.
    for (std::int32_t channel = 0; channel < MidiAssignmentConfig::kNbChannels; ++channel)
        for (std::int32_t cc = 0; cc < MidiAssignmentConfig::kNbControllersPerChannel; ++cc)
        {
            const MidiAssignment assignment = mManager->GetAssignment(cc, channel, false);
            if (assignment.mFound && assignment.mParamId != -1)
                CLOG("midi", LogLevel::Notice, "[Current midi config] CC", cc, "-Ch", channel, ":",
                     host != nullptr ? host->GetParamName(assignment.mParamId) : std::string());
        }
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    std::vector<MidiConfigId> configs;
    juce::PopupMenu menu = BuildMenu(configs);
    // The callback holds its own copy of configs, because the choice comes back after this method
    // has returned and must be matched with the list that was shown.
    runner->ShowMenu(std::move(menu), juce::PopupMenu::Options().withTargetComponent(mMenuButton),
                     DeclarativeUI::WhileAlive(this, [configs](VelmoraToolbarMidiConfig& self, int choice) {
                         self.RunMenuChoice(choice, configs);
                         // Clears the button's hover look shortly after the menu has closed; see
                         // timerCallback.
                         self.startTimer(kHoverResetTimer, 200);
                     }));
}

void VelmoraToolbarMidiConfig::RunMenuChoice(int choice, const std::vector<MidiConfigId>& configs)
{
    if (mManager == nullptr)
        return;
    // The fixed commands are handled first. What is left is read as a configuration id, and a
    // number outside the list does nothing.
    switch (choice)
    {
    case kSaveAs: OpenSaveDialog(); return;
    case kSave:
        mManager->SaveMIDIConfig(mManager->GetCurrentMidiConfig(false), false);
        RefreshNameDisplay();
        return;
    case kDelete: AskDelete(); return;
    case kSetDefault:
        // The choice is written to disk at once, so it does not depend on a later save.
        mManager->SetControllerConfigChoice(ControllerRow(), mManager->GetCurrentMidiConfigName());
        mManager->SaveAllMIDIConfigs();
        return;
    case kResetDefault:
        mManager->SetControllerConfigChoice(ControllerRow(), "");
        mManager->SaveAllMIDIConfigs();
        return;
    // Importing replaces the current configuration and so asks about unsaved edits first.
    // Exporting leaves it as it is and does not ask.
    case kImport: WithUnsavedChangesQuestion([this] { Import(); }); return;
    case kExport: Export(); return;
    default: break;
    }
    const int index = choice - kFirstConfig;
    if (index >= 0 && index < static_cast<int>(configs.size()))
    {
        // Copied out of configs, since the action may run after the popup is answered, when that
        // list is gone.
        const MidiConfigId id = configs[static_cast<size_t>(index)];
        WithUnsavedChangesQuestion([this, id] { SelectConfig(id); });
    }
}

// The order matters: the old records are cleared from the old configuration, then the manager
// switches, then the new records go out. An id without a name leaves the choice to the manager, by
// controller.
void VelmoraToolbarMidiConfig::SelectConfig(const MidiConfigId& id)
{
    ClearPublishedAssignments();
    if (id.mName.empty())
        mManager->SelectConfigForController(mManager->GetCurrentFallbackMidiConfigName());
    else
        mManager->SetCurrentMidiConfigName(id);
    RefreshNameDisplay();
    PublishAssignments();
}

void VelmoraToolbarMidiConfig::WithUnsavedChangesQuestion(std::function<void()> action)
{
    // With nothing to lose, or no popup to ask with, the action runs at once, inside this call.
    // Otherwise it runs later or not at all, so it must own what it uses.
    if (!mManager->GetCurrentMidiConfig(false).mModified || mMessagePopup == nullptr)
        return action();
    mMessagePopup->SetType(IMessagePopup::kKindWarning);
    mMessagePopup->SetMessage("Unsaved changes on the current MIDI config will be lost. Would you like to save your "
                              "current MIDI config?");
    // Save As opens the dialog and lets the action go; it is not taken up again after saving.
    mMessagePopup->SetButton(
        0, "Save As",
        [this] {
            OpenSaveDialog();
            return true;
        },
        true, true);
    mMessagePopup->SetButton(
        1, "Discard",
        [this, action] {
            // After the popup has closed.
            juce::MessageManager::callAsync(
                DeclarativeUI::WhileAlive(this, [action](VelmoraToolbarMidiConfig&) { action(); }));
            return true;
        },
        true, true);
    mMessagePopup->SetButton(
        2, "Cancel", [] { return true; }, true, true);
    mMessagePopup->Show();
}

// ---------------------------------------------------------------------------------------------------------
// Saving
void VelmoraToolbarMidiConfig::ShowDialog(bool shown)
{
    if (mSaveDialog == nullptr)
        return;
    // A top-level popup has its own way to open and close; other components are just made visible
    // or hidden.
    if (auto* popup = dynamic_cast<ATopLevelComponent*>(mSaveDialog))
        shown ? popup->Show() : popup->Hide();
    else
        mSaveDialog->setVisible(shown);
}

void VelmoraToolbarMidiConfig::OpenSaveDialog()
{
    if (mSaveDialog == nullptr || mNameEditor == nullptr)
        return;
    // Title and label go back to their own texts, since an earlier attempt may have left a refusal
    // in the label.
    if (mDialogTitle != nullptr)
        mDialogTitle->SetText(mSavedTitle);
    if (mNameLabel != nullptr)
    {
        mNameLabel->SetText(mSavedLabel);
        mNameLabel->setVisible(!mSavedLabel.empty());
    }
    mNameEditor->SetTextBoxText("");
    if (mDiscardButton != nullptr)
        mDiscardButton->setVisible(false);
    // Replaces whatever a former use of the dialog left to run.
    mAfterSave = [] {};
    ShowDialog(true);
    // The current name is filled in after the dialog is shown, as a starting point for the new
    // one.
    mNameEditor->SetTextBoxText(mManager->GetCurrentMidiConfigName());
    // The editor gets the focus half a second later, through timerCallback.
    startTimer(kEditorFocusTimer, 500);
}

// Takes the name through three tests: not empty, a plain name, and not in use unless the user
// agrees to overwrite. A refused name leaves the dialog open; an accepted one closes it and goes
// to SaveAs.
void VelmoraToolbarMidiConfig::SaveFromDialog()
{
    if (mNameEditor == nullptr || mManager == nullptr)
        return;
    const std::string name = mNameEditor->GetEditor().getText().toStdString();
    // Shows the reason in the name label and returns to the editor; the short timer puts it back
    // into editing mode.
    const auto refuse = [this](const std::string& text) {
        if (mNameLabel != nullptr)
        {
            mNameLabel->SetText(text);
            mNameLabel->setVisible(true);
            mNameLabel->repaint();
        }
        mNameEditor->GetEditor().grabKeyboardFocus();
        startTimer(kEditorFocusTimer, 200);
    };
    if (name.empty())
    {
        if (mNameLabel != nullptr)
            refuse(kEmptyNameText);
        return;
    }
    // The name names the user's file entry: a name that is not a plain one stays in the dialog.
    if (SanitizePathComponent(name) != name)
        return refuse("Please enter a valid name for this config");
    if (mManager->MidiConfigExists({name, false}) && mMessagePopup != nullptr)
    {
        mMessagePopup->SetType(IMessagePopup::kKindSave);
        mMessagePopup->SetTitle(kSaveAsTitle);
        mMessagePopup->SetMessage("This config name is already in use. Overwrite ?");
        // Repeats the steps of the direct path at the end of this method, so the two must be kept
        // alike. The name is captured by value because the button is pressed after this method has
        // returned.
        mMessagePopup->SetButton(
            0, "Overwrite",
            [this, name] {
                ShowDialog(false);
                if (mAfterSave)
                    mAfterSave();
                SaveAs(name);
                return true;
            },
            true, true);
        mMessagePopup->SetButton(
            1, "Cancel",
            [this] {
                if (mNameEditor != nullptr)
                    mNameEditor->GetEditor().grabKeyboardFocus();
                startTimer(kEditorFocusTimer, 200);
                return true;
            },
            true, true);
        mMessagePopup->Show();
        return;
    }
    ShowDialog(false);
    // mAfterSave is called before SaveAs, here and in the Overwrite button, so it must not count
    // on the new configuration being stored.
    if (mAfterSave)
        mAfterSave();
    SaveAs(name);
}

// Stores the current assignments under a new user name and makes that configuration the current
// one.
void VelmoraToolbarMidiConfig::SaveAs(const std::string& name)
{
    const std::string fallback = mManager->GetCurrentFallbackMidiConfigName();
    // Copied before the reload below, which reads the stored configurations again and knows
    // nothing of the edits. The controller's name is kept for the same reason and set again at the
    // end.
    MidiAssignmentConfig copy = mManager->GetCurrentMidiConfig(false);
    mManager->LoadAllMIDIConfigs(false);
    copy.SetName(name, false);
    // Cleared before the copy is added, so the stored configuration counts as saved and its name
    // shows no star.
    copy.mModified = false;
    // The name is taken from the copy and not from the argument, so the entry and the later
    // selection use what SetName stored.
    mManager->AddMidiConfig({copy.GetName(), false}, copy, false);
    mManager->SetCurrentMidiConfigName({copy.GetName(), false});
    mManager->SetCurrentFallbackMidiConfigName(fallback);
    // A failed write is just logged: the new configuration stays current in memory.
    if (!mManager->SaveAllMIDIConfigs())
        CLOG("gui", LogLevel::Error, "Cannot save MIDI configs");
    RefreshNameDisplay();
}

// Nothing is deleted here; the work is done in the Ok button's callback, once the user has agreed.
void VelmoraToolbarMidiConfig::AskDelete()
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->SetType(IMessagePopup::kKindDelete);
    mMessagePopup->SetTitle("Delete Current Config");
    mMessagePopup->SetMessage("Are you sure you want to delete this config?");
    mMessagePopup->SetButton(
        0, "Ok",
        [this] {
            // Clearing comes first because it reads the configuration about to go. After the
            // deletion the controller's configuration takes its place and is published.
            ClearPublishedAssignments();
            // The false restricts the deletion to user configurations.
            mManager->DeleteMidiConfig({mManager->GetCurrentMidiConfigName(), false});
            mManager->SaveAllMIDIConfigs();
            mManager->SelectConfigForController(mManager->GetCurrentFallbackMidiConfigName());
            RefreshNameDisplay();
            PublishAssignments();
            return true;
        },
        true, true);
    mMessagePopup->SetButton(
        1, "Cancel", [] { return true; }, true, true);
    mMessagePopup->Show();
}

// ---------------------------------------------------------------------------------------------------------
// Files
std::string VelmoraToolbarMidiConfig::FileFilter() const
{
    // The extension is held without its dot: "abc" gives "*.abc", and without one every file is
    // listed.
    return mExtension.empty() ? "*" : "*." + mExtension;
}

void VelmoraToolbarMidiConfig::Import()
{
    // Reads the stored configurations again, so the imported one joins the list as it is on disk.
    mManager->LoadAllMIDIConfigs(false);
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    DeclarativeUI::FileChooserRequest request;
    request.mTitle = "Import MIDI Configuration File ";
    request.mPattern = FileFilter();
    request.mFlags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    runner->ChooseFiles(
        request,
        DeclarativeUI::WhileAlive(this, [](VelmoraToolbarMidiConfig& self, const std::vector<juce::File>& files) {
            // An empty list means the chooser was cancelled.
            if (files.empty())
                return;
            std::string name;
            // The import returns the configuration's name through the second argument. A failure
            // or an empty name leaves the current configuration and its records as they were.
            if (!self.mManager->ImportMIDIConfigFromFile(files.front().getFullPathName().toStdString(), name) ||
                name.empty())
                return;
            // Clearing waits for a successful import, yet still comes before the switch, as in
            // SelectConfig.
            self.ClearPublishedAssignments();
            self.mManager->SetCurrentMidiConfigName({name, false});
            self.RefreshNameDisplay();
            self.PublishAssignments();
        }));
}

void VelmoraToolbarMidiConfig::Export()
{
    DeclarativeUI::IModalRunner* runner = DeclarativeUI::GetGuiServices().mModalRunner;
    if (runner == nullptr)
        return;
    // The configuration's name becomes a file name only when it is a plain one.
    std::string base = mManager->GetCurrentMidiConfigName();
    // An empty name, or one that the sanitiser would change, gives way to a neutral file name; the
    // user can still type another in the chooser.
    if (base.empty() || SanitizePathComponent(base) != base)
        base = "MidiConfig";
    DeclarativeUI::FileChooserRequest request;
    request.mTitle = "Export MIDI Configuration";
    request.mPattern = FileFilter();
    // The chooser opens in the folder of the last successful export.
    request.mStart = juce::File(juce::String::fromUTF8(mLastExportFolder.c_str()))
                         .getChildFile(juce::String::fromUTF8((base + "." + mExtension).c_str()));
    request.mFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                     juce::FileBrowserComponent::warnAboutOverwriting;
    runner->ChooseFiles(request, DeclarativeUI::WhileAlive(this, [](VelmoraToolbarMidiConfig& self,
                                                                    const std::vector<juce::File>& files) {
                            if (files.empty())
                                return;
                            // The folder is remembered when the writer reports success, so a
                            // failed export does not move the next starting point.
                            const juce::File& file = files.front();
                            // The manager's writer replaces the file whole.
                            if (self.mManager->ExportCurrentMIDIConfigOnFile(file.getFullPathName().toStdString(),
                                                                             self.mManager->GetCurrentMidiConfigName()))
                                self.mLastExportFolder = file.getParentDirectory().getFullPathName().toStdString();
                        }));
}

// ---------------------------------------------------------------------------------------------------------
// Clicks, keys and timers
void VelmoraToolbarMidiConfig::onSmartComponentClicked(DeclarativeUI::SmartComponent* component,
                                                       const juce::MouseEvent&)
{
    // A standard exception from one of the actions is logged here and does not travel on into
    // JUCE's event handling.
    try
    {
        if (component == nullptr)
            return;
        if (component == mMenuButton)
            return ShowMenu();
        if (component == mOkButton)
        {
            // A pending focus timer would otherwise pull the keyboard back to the editor after the
            // dialog has closed. It is stopped before SaveFromDialog, which starts it again when
            // it refuses the name.
            stopTimer(kEditorFocusTimer);
            return SaveFromDialog();
        }
        if (component == mCancelButton)
        {
            stopTimer(kEditorFocusTimer);
            if (mNameEditor != nullptr)
                mNameEditor->SetTextBoxText("");
            return ShowDialog(false);
        }
        // Closes the dialog without saving, but still runs mAfterSave. OpenSaveDialog hides this
        // button, so a dialog opened that way does not offer it.
        if (component == mDiscardButton)
        {
            stopTimer(kEditorFocusTimer);
            ShowDialog(false);
            if (mAfterSave)
                mAfterSave();
            return;
        }
        CLOG("gui", LogLevel::Error,
             "Condition failed  => false\nin file : VelmoraToolbarMidiConfig.cpp:288\n"
             "VelmoraToolbarMidiConfig.cpp:288 [onSmartComponentClicked] No widgets contains "
             "the event");
    }
    catch (const std::exception& e)
    {
        CLOG("gui", LogLevel::Error, "VelmoraToolbarMidiConfig: ", e.what());
    }
}

void VelmoraToolbarMidiConfig::onComponentBeingDeleted(DeclarativeUI::SmartComponent* component)
{
    // The loss of one bound widget is taken as the end of them all: every pointer is dropped, and
    // later calls that test for null do nothing.
    if (component == mMenuButton || component == mOkButton || component == mCancelButton ||
        component == mDiscardButton || component == mNameDisplay || component == mSaveDialog ||
        component == mDialogTitle || component == mNameLabel || component == mNameEditor ||
        component == mMessagePopup || component == mControllerCombo)
    {
        // Done before the pointer is lost. When the editor itself is going away it is already
        // being destroyed and must not be touched.
        if (mNameEditor != nullptr && component != mNameEditor)
            mNameEditor->GetEditor().removeListener(this);
        mMenuButton = mOkButton = mCancelButton = mDiscardButton = nullptr;
        mNameDisplay = mSaveDialog = mDialogTitle = mNameLabel = nullptr;
        mNameEditor = nullptr;
        mMessagePopup = nullptr;
        mControllerCombo = nullptr;
    }
}

void VelmoraToolbarMidiConfig::onComponentNotification(DeclarativeUI::SmartComponent* component)
{
    // The null test matters because mControllerCombo may be null too, and a null component would
    // then match it.
    if (component != nullptr && component == mControllerCombo)
        OnControllerChosen();
}

// Returns item indices in display order: ten chosen rows of the model table first, then the rest.
// With fourteen items in the table's own order the result is 0, 5 to 13, then 1, 2, 3, 4.
std::vector<int> VelmoraToolbarMidiConfig::ControllerDisplayOrder(const std::vector<std::string>& items)
{
    std::vector<int> order;
    std::vector<bool> placed(items.size(), false);
    for (size_t row : {0, 5, 6, 7, 8, 9, 10, 11, 12, 13})
    {
        const std::string name = kMidiControllerModels[row];
        const auto found = std::find(items.begin(), items.end(), name);
        // Each of the ten models must be in the list; a missing one throws and no partial order is
        // returned.
        if (found == items.end())
            THROW_CEXCEPTION("The MIDI Controller expected name " + name +
                             " defined in MidiAssignmentManager has not been found on controllers.pref.xml");
        const auto index = static_cast<size_t>(found - items.begin());
        // Two model rows with the same name find the same item, which is listed once.
        if (!placed[index])
            order.push_back(static_cast<int>(index));
        placed[index] = true;
    }
    // The rest in ascending order; an item already placed is not listed twice.
    for (size_t i = 0; i < items.size(); ++i)
        if (!placed[i])
            order.push_back(static_cast<int>(i));
    return order;
}

void VelmoraToolbarMidiConfig::OnControllerChosen()
{
    // A combo without a selection has no controller to pass on.
    if (mControllerCombo == nullptr || mManager == nullptr || !mControllerCombo->HasValidSelection())
        return;
    const std::string controller = mControllerCombo->GetSelectedItemText();
    // The action may wait behind the popup and run when the toolbar is gone, so it holds a pointer
    // that turns null and its own copy of the name.
    const juce::Component::SafePointer<VelmoraToolbarMidiConfig> self(this);
    WithUnsavedChangesQuestion([self, controller] {
        if (self != nullptr && self->mManager != nullptr)
            self->mManager->SelectConfigForController(controller);
    });
}

void VelmoraToolbarMidiConfig::textEditorReturnKeyPressed(juce::TextEditor&)
{
    // Stopped before the save attempt, because a refused name starts the same timer again.
    stopTimer(kEditorFocusTimer);
    SaveFromDialog();
}

void VelmoraToolbarMidiConfig::textEditorEscapeKeyPressed(juce::TextEditor&)
{
    if (mNameEditor != nullptr)
        mNameEditor->SetTextBoxText("");
    ShowDialog(false);
}

void VelmoraToolbarMidiConfig::timerCallback(int timerId)
{
    // JUCE timers repeat until stopped; stopping first makes each of them fire once per start.
    stopTimer(timerId);
    if (timerId == kEditorFocusTimer && mNameEditor != nullptr)
        mNameEditor->SetEditing(true);
    else if (timerId == kHoverResetTimer && mMenuButton != nullptr)
        mMenuButton->mouseExit(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f,
                                                0.0f, 0.0f, 0.0f, mMenuButton, mMenuButton, juce::Time(), {},
                                                juce::Time(), 0, false));
}

void VelmoraToolbarMidiConfig::OnFallbackConfigChanged()
{
    if (mManager == nullptr)
        return;
    const std::string name = mManager->GetCurrentFallbackMidiConfigName();
    CLOG("midi", LogLevel::Notice, "FallbackConfigLoaded ", name);
    // The comparison binds before the ?:, so either of the two names gives 0 and every other
    // controller gives 1.
    mShowHideFader(name == "Quenda" || name == "Quenda mkII" ? 0 : 1);
}
} // namespace JuceVelmoraLib
