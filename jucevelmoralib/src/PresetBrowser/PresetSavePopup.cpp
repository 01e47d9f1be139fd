/*
 * Fills the save dialog from a preset identity, reads an identity back from its fields and passes
 * it to a listener. InitAfterAllGUILoaded binds the child widgets by name and has to run before
 * Open, which in turn comes before Show. Ok and the Return key both end in Save, which delivers
 * the identity at once when PrepareSave returns one. The overwrite questions hide the dialog
 * instead and leave the decision to the buttons of the message popup. Field texts and mListener
 * survive hiding, so the identity can be rebuilt after the answer.
 */
#include "jucevelmoralib/src/PresetBrowser/PresetSavePopup.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/PresetBrowser/BrowserCombobox.h"
#include "jucevelmoralib/src/Utils/NameCharacters.h"
#include "jucevelmoralib/src/PresetBrowser/SmartFilledComponent.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/src/Preset/PresetVocabulary.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/MessagePopup.h"
#include "jucevelmoralib/src/widgets/buttons/IButton.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <array>
#include <memory>
#include <stdexcept>

namespace JuceVelmoraLib
{
namespace
{
constexpr const char* kNoController = "The preset Browser Controller hasn't been created yet";
constexpr const char* kWhiteSpace = " \t\n\v\f\r";

// Cuts white space at both ends and keeps it inside: " \tPad 1 " has its first kept character at 2
// and its last at 6, so 5 characters, "Pad 1", remain.
std::string Trimmed(const std::string& text)
{
    // Text of nothing but white space has to leave early, because substr throws when its start is
    // npos.
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
}

std::string TextOf(const TextBox* box)
{
    return box != nullptr ? box->GetText() : std::string();
}

// Reads the text box inside a combobox; a missing selector or a selector without a text box both
// give an empty text.
std::string SelectorText(const BrowserCombobox* selector)
{
    return selector != nullptr ? TextOf(selector->GetTextBox()) : std::string();
}

const std::string kExtendedCharacters = std::string(NameCharacters) + ExtraTextCharacters;
} // namespace

// The flags let a click or Escape close the dialog, darken the parent and centre it on opening.
// mPresetManager is inherited, so it is assigned in the body and not in the initialiser list.
PresetSavePopup::PresetSavePopup(const std::string& name, IPresetManager* presetManager)
    : ATopLevelComponent(name, CloseOnClick | CloseOnEscape | DarkeningParent | CenterOnOpening)
{
    mPresetManager = presetManager;
}

// The children hold this popup as a raw listener pointer, so it has to be taken off each of them
// before it goes. Entries are null when binding never ran or an optional child is absent.
PresetSavePopup::~PresetSavePopup()
{
    stopTimer();
    for (DeclarativeUI::SmartComponent* child : ListenedChildren())
        if (child != nullptr)
            child->RemoveListener(this);
}

// The unique_ptr frees the popup if reading an attribute throws; on success release() passes
// ownership to the caller. The characteristics stay editable unless the element or its predefined
// style says otherwise.
PresetSavePopup* PresetSavePopup::Create(const rapidxml::xml_node<char>* element, const std::string& name,
                                         DeclarativeUI::SShared& context, IPresetManager* presetManager)
{
    auto popup = std::make_unique<PresetSavePopup>(name, presetManager);
    popup->mStartsHidden = true;
    popup->mEditableCharacteristics = true;
    popup->ReadTopLevelAttributes(element, name, context);
    const rapidxml::xml_node<char>* style = context.GetPredefinedStyleNode(element);
    popup->mEditableCharacteristics = XMLUtils::GetOptionalBoolAttribute("editable-characteristics", element, style,
                                                                         true, context.mDoubleConstants);
    return popup.release();
}

// Child names are the popup's own name plus a fixed suffix, so a popup named "P" looks for "P Save
// Buttons Ok". A child that is missing or of another widget class becomes null through the
// dynamic_cast.
void PresetSavePopup::InitAfterAllGUILoaded(BasicShared& context)
{
    ATopLevelComponent::InitAfterAllGUILoaded(context);
    const std::string prefix = GetNameUtf8();
    const auto find = [this, &prefix](const char* suffix) { return FindChild(prefix + suffix, true); };
    mNameEditor = dynamic_cast<TextBox*>(find(" Save Preset Name Editor"));
    mAuthorEditor = dynamic_cast<TextBox*>(find(" Save Author Name Editor"));
    mArtistEditor = dynamic_cast<TextBox*>(find(" Save Artist Name Editor"));
    mPackSelector = dynamic_cast<BrowserCombobox*>(find(" Save Pack Selector"));
    mTypeSelector = dynamic_cast<BrowserCombobox*>(find(" Save Type Selector"));
    mCommentEditor = dynamic_cast<TextBox*>(find(" Save Comment Name Editor"));
    // Viewers are optional: a category without a widget gets no entry, and BuildPresetToSave then
    // writes no characteristics for it. Clearing first keeps a second binding from doubling the
    // entries.
    mViewers.clear();
    for (const char* category : {"Styles", "Genres", "Characteristics"})
        if (auto* viewer = dynamic_cast<SmartFilledComponent*>(
                find((std::string(" Save Viewer Characteristics ") + category).c_str())))
            mViewers.emplace_back(category, viewer);
    mCancelButton = dynamic_cast<IButton*>(find(" Save Buttons Cancel"));
    mOkButton = dynamic_cast<IButton*>(find(" Save Buttons Ok"));
    mTitle = find(" Toolbar_Save Title");
    // The artist editor is left out of this test because it may be absent, which is why later code
    // checks it for null. The listeners are added only after this test has passed.
    if (mNameEditor == nullptr || mAuthorEditor == nullptr || mPackSelector == nullptr || mTypeSelector == nullptr ||
        mCommentEditor == nullptr || mCancelButton == nullptr || mOkButton == nullptr || mTitle == nullptr)
        THROW_CEXCEPTION("Missing mandatory components in PresetSavePopup");

    mTypeSelector->SetTextEditable(false);
    // These limits do not depend on the preset, so they are set once here. Those of the name and
    // pack fields are set in Open, on every opening.
    mAuthorEditor->SetInputRestrictions(21, NameCharacters);
    if (mArtistEditor != nullptr)
        mArtistEditor->SetInputRestrictions(21, NameCharacters);
    if (TextBox* typeBox = mTypeSelector->GetTextBox())
        typeBox->SetInputRestrictions(20, kExtendedCharacters);
    mCommentEditor->SetInputRestrictions(250, kExtendedCharacters);
    for (auto& [category, viewer] : mViewers)
        viewer->SetEditRestriction(NameCharacters);

    for (DeclarativeUI::SmartComponent* child : ListenedChildren())
        if (child != nullptr)
            child->AddListener(this);
    if (auto* shared = dynamic_cast<DeclarativeUI::SShared*>(&context))
        InitPopups(*shared);
}

// InitAfterAllGUILoaded and the destructor both walk this list, so a child added here is
// subscribed and unsubscribed alike. The viewers and the title are not followed.
std::array<DeclarativeUI::SmartComponent*, 8> PresetSavePopup::ListenedChildren() const
{
    return {mArtistEditor,
            mNameEditor,
            mAuthorEditor,
            mPackSelector,
            mTypeSelector,
            mCommentEditor,
            static_cast<DeclarativeUI::SmartComponent*>(mCancelButton),
            static_cast<DeclarativeUI::SmartComponent*>(mOkButton)};
}

// Gives null both without a preset manager and when the manager's controller is not a
// PresetBrowserController. Callers that cannot do without it use RequireController, which throws
// instead.
PresetBrowserController* PresetSavePopup::FindController() const
{
    return mPresetManager != nullptr
               ? dynamic_cast<PresetBrowserController*>(mPresetManager->FindPresetBrowserController())
               : nullptr;
}

PresetBrowserController& PresetSavePopup::RequireController() const
{
    PresetBrowserController* controller = FindController();
    if (controller == nullptr)
        throw std::runtime_error(kNoController);
    return *controller;
}

// CheckCaseConflict and both overwrite questions rest on this answer. Without a controller a
// preset counts as absent, so neither question is asked, while a file already on disk is refused
// as a conflict.
bool PresetSavePopup::PresetExists(const PresetDataId& id)
{
    PresetBrowserController* controller = FindController();
    return controller != nullptr && controller->PresetExistsInDatabase(id, true) != 0;
}

std::vector<std::string> PresetSavePopup::GetPackNames()
{
    const bool soundDesign = mPresetManager != nullptr && mPresetManager->IsSoundDesignModeActive();
    return RequireController().GetPackNames(soundDesign ? 2 : 1, 2, PresetBrowserController::kInstrumentId);
}

std::map<std::string, std::vector<std::string>> PresetSavePopup::GetCharacteristics()
{
    std::map<std::string, std::vector<std::string>> byCategory;
    RequireController().GetCharacteristicsByType(byCategory);
    return byCategory;
}

// Refills every field because the same popup serves one preset after another. GetPackNames throws
// without a browser controller, and the listener, the edited preset and the author are already set
// by then.
void PresetSavePopup::Open(const PresetDataId& identity, SavePopupListener* listener, int partNumber)
{
    // A null name editor means the children are not bound yet; leaving here keeps the former
    // listener and edited preset.
    if (mNameEditor == nullptr)
        return;
    mListener = listener;
    // Starts from an empty record so that nothing of the preset opened before remains.
    // ConfirmFactoryOverwrite later reads the factory flag of this source identity, not that of
    // the target.
    mEditedPreset = PresetData();
    mEditedPreset.mId = identity;
    mEditedPreset.mId.mPlaylistPreset = 0;

    // The length limit follows the instrument: 13 characters for id 66 and 32 for any other. It is
    // set before the name is written further down.
    mNameEditor->SetInputRestrictions(identity.mInstrumentId == 66 ? 13 : 32, NameCharacters);
    if (TextBox* packBox = mPackSelector->GetTextBox())
        packBox->SetInputRestrictions(24, NameCharacters);

    mAuthorEditor->SetTextBoxText(identity.mSoundDesigner);
    if (mArtistEditor != nullptr)
        mArtistEditor->SetTextBoxText(identity.mArtist);

    const bool soundDesign = mPresetManager != nullptr && mPresetManager->IsSoundDesignModeActive();
    const std::vector<std::string> packs = GetPackNames();
    // A listed pack other than the factory one is preselected as it is. The factory pack is
    // offered only in sound design mode, whether listed or not. Everything else, such as a factory
    // preset opened in normal mode or a pack that is not listed, falls back to "User".
    const bool known = std::find(packs.begin(), packs.end(), identity.mPackName) != packs.end();
    if (known && identity.mPackName != FactoryPackName)
        mPackSelector->SetText(identity.mPackName);
    else if (identity.mPackName == FactoryPackName && soundDesign)
        mPackSelector->SetText(FactoryPackName);
    else
        mPackSelector->SetText("User");

    // Part numbers count from 1 and slots from 0, so part 2 takes the label of slot 1. A part
    // title wins over the title for multi presets.
    std::string title = "Save As";
    if (partNumber > 0)
        title = "Save As (" +
                PresetCatalog::GetSlotNaming(static_cast<unsigned>(partNumber - 1), identity.mInstrumentId).label + ")";
    else if (identity.mInstrumentId == PresetCatalog::kTonariumId && identity.mMode == PresetDataId::eMode_Multi)
        title = "Save As " + InstrumentCatalog::Get(PresetCatalog::kTonariumId).name + " Preset";
    mTitle->SetText(title);
    mTitle->repaint();

    // A preset without a subtype starts as "Default", with "Template" as the remembered type.
    if (!identity.mSubtype.empty())
        mTypeSelector->SetText(identity.mSubtype);
    else
    {
        mTypeSelector->mType = "Template";
        mTypeSelector->mRememberedType = "Template";
        mTypeSelector->SetText("Default");
    }
    // Both branches end with an empty mType, so BuildPresetToSave looks the type up from the
    // subtype unless the selector has been given one by then.
    mTypeSelector->mType.clear();
    mTypeSelector->mNewEntryMode = false;

    mCommentEditor->SetTextBoxText(identity.mComment);
    mNameEditor->SetTextBoxText(identity.mName);

    // The identity keeps its characteristics by category, but each viewer receives the names of
    // all categories in one flat list. The items a viewer offers come from the controller's list
    // for its own category.
    const std::map<std::string, std::vector<std::string>> characteristics = GetCharacteristics();
    std::vector<std::string> selected;
    for (const auto& [category, names] : identity.mCharacteristics)
        selected.insert(selected.end(), names.begin(), names.end());
    for (auto& [category, viewer] : mViewers)
    {
        const auto found = characteristics.find(category);
        if (found == characteristics.end())
            continue;
        std::vector<std::string> items = found->second;
        // The entry for adding a new item goes last, after the real names, and appears only when
        // the characteristics may be edited.
        if (mEditableCharacteristics)
            items.push_back(viewer->GetAddItemText());
        viewer->FillNames(items, false, true);
        viewer->SetSelectedItems(selected, false);
    }
    mNameEditor->SetEditing(true);
}

// The comparison matters when another opener has taken over since: a former listener that says
// goodbye must not cut off the current one.
void PresetSavePopup::ForgetListener(const SavePopupListener* listener)
{
    if (mListener == listener)
        mListener = nullptr;
}

// The name editor gets the focus 500 ms after the base class has shown the window, through
// timerCallback.
void PresetSavePopup::Show()
{
    ATopLevelComponent::Show();
    startTimer(kFocusDelayMs);
}

// Stops the focus timer first, or it could fire after closing and put the hidden name editor into
// editing. mListener stays set, because an overwrite confirmation delivers to it after this call.
void PresetSavePopup::Hide()
{
    stopTimer();
    // Both the base Hide and PopupClosed may lead to the deletion of this popup. The SafePointer
    // turns null then, so it is tested after each of them before a member is touched.
    const SafePointer<PresetSavePopup> self(this);
    ATopLevelComponent::Hide();
    if (self == nullptr)
        return;
    if (mListener != nullptr)
        mListener->PopupClosed();
    if (self != nullptr && mTypeSelector != nullptr)
        mTypeSelector->SetTextEditable(false);
}

// A JUCE timer repeats until it is stopped, so stopping it first makes this run once per Show.
void PresetSavePopup::timerCallback()
{
    stopTimer();
    if (mNameEditor == nullptr)
        return;
    mNameEditor->SetEditing(true);
    mNameEditor->ApplyEditingColours(true);
    mNameEditor->FocusAndSelectAll();
}

// Buttons are compared as SmartComponent pointers, the type the click arrives with. Cancel only
// hides, Ok starts the save, and other clicks go to the base class. Exceptions are logged here so
// that they do not escape into the event dispatch.
void PresetSavePopup::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e)
{
    try
    {
        if (component != nullptr && component == static_cast<DeclarativeUI::SmartComponent*>(mCancelButton))
            Hide();
        else if (component != nullptr && component == static_cast<DeclarativeUI::SmartComponent*>(mOkButton))
            Save();
        else
            ATopLevelComponent::onSmartComponentClicked(component, e);
    }
    catch (const std::exception& error)
    {
        CLOG_AT("gui", LogLevel::Error, "PresetSavePopup: ", error.what());
    }
}

// Only the pack selector is trimmed on commit, so " My Bank " becomes "My Bank" in the field. Text
// that is already trimmed is not written again.
void PresetSavePopup::onTextCommitted(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr || component != mPackSelector)
        return;
    const std::string text = SelectorText(mPackSelector);
    const std::string trimmed = Trimmed(text);
    if (trimmed != text)
        mPackSelector->SetText(trimmed);
}

// Does for the name, author and artist what onTextCommitted does for the pack. An edit that was
// not validated leaves the text alone.
void PresetSavePopup::onEditFinished(DeclarativeUI::SmartComponent* component, bool validated)
{
    if (!validated || component == nullptr)
        return;
    for (TextBox* editor : {mNameEditor, mAuthorEditor, mArtistEditor})
        if (editor != nullptr && component == editor)
        {
            const std::string text = editor->GetText();
            const std::string trimmed = Trimmed(text);
            if (trimmed != text)
                editor->SetTextBoxText(trimmed);
        }
}

// Return saves from any followed field. In the type selector it also ends text editing, provided
// the popup has survived the save.
void PresetSavePopup::onReturnKey(DeclarativeUI::SmartComponent* component)
{
    try
    {
        const SafePointer<PresetSavePopup> self(this);
        Save();
        if (self != nullptr && component != nullptr && component == mTypeSelector)
            mTypeSelector->SetTextEditable(false);
    }
    catch (const std::exception& error)
    {
        CLOG_AT("gui", LogLevel::Error, "PresetSavePopup: ", error.what());
    }
}

// The base class supplies the record and the fields overwrite its identity. Texts are trimmed
// again because the handlers above only act on committed or validated edits; the comment is taken
// as typed. Nothing is cached, so the confirmation can call this again and get the current fields.
PresetData PresetSavePopup::BuildPresetToSave()
{
    PresetData preset = PresetSaveAsHelper::BuildPresetToSave();
    PresetDataId& id = preset.mId;
    id.mName = Trimmed(TextOf(mNameEditor));
    id.mSoundDesigner = Trimmed(TextOf(mAuthorEditor));
    if (mArtistEditor != nullptr)
        id.mArtist = Trimmed(TextOf(mArtistEditor));
    id.mPackName = Trimmed(SelectorText(mPackSelector));
    id.mSubtype = Trimmed(SelectorText(mTypeSelector));
    id.mType = mTypeSelector != nullptr ? mTypeSelector->mType : std::string();
    // The type is taken from the selector, else from the lookup by subtype and instrument, else it
    // is "Custom". A type that was looked up is stored in the selector for the next build;
    // "Custom" is not, so the next build looks again.
    if (id.mType.empty())
    {
        if (std::optional<std::string> type = FindTypeOfSubtype(id.mSubtype, static_cast<uint32_t>(id.mInstrumentId)))
        {
            id.mType = *type;
            if (mTypeSelector != nullptr)
            {
                mTypeSelector->mType = *type;
                mTypeSelector->mRememberedType = *type;
            }
        }
        else
            id.mType = "Custom";
    }
    id.mComment = TextOf(mCommentEditor);
    // Clearing drops the categories of the source preset that have no viewer here. A viewer with
    // nothing selected still writes its category.
    id.mCharacteristics.clear();
    for (auto& [category, viewer] : mViewers)
        id.mCharacteristics[category] = viewer->GetSelectedItems();
    return preset;
}

// As in the three checks below, true means the save stops here and false means no objection. The
// reason shown to the user comes from the preset manager.
bool PresetSavePopup::CheckSaveInput(const PresetData& preset)
{
    if (mPresetManager == nullptr)
        return false;
    const PresetSaveCheck check = mPresetManager->ValidateSave(preset.mId);
    if (check.mSuccess)
        return false;
    ShowInfoMessage(check.mTitle, check.mMessage);
    return true;
}

// Catches a file that exists on disk although the database has no preset under exactly that
// identity, as when "pad" is typed and the file system finds "Pad" without regard to case. This is
// refused and not offered for overwriting.
bool PresetSavePopup::CheckCaseConflict(const PresetData& preset)
{
    if (mPresetManager == nullptr || !mPresetManager->PresetFileExists(preset.mId) || PresetExists(preset.mId))
        return false;
    ShowInfoMessage("Overwriting (Case-Sensitive)",
                    "You are trying to update to an existing preset.\nOperation not permitted.");
    return true;
}

// Applies only in sound design mode, when the preset being edited is not a factory one and the
// target already exists.
bool PresetSavePopup::ConfirmFactoryOverwrite(const PresetData& preset)
{
    if (mPresetManager == nullptr || !mPresetManager->IsSoundDesignModeActive() || mEditedPreset.mId.mIsFactory ||
        !PresetExists(preset.mId))
        return false;
    // Hide already sends PopupClosed to the listener, before the user has answered. A listener
    // that calls ForgetListener at that point gets no save after Ok.
    Hide();
    ShowConfirmation("You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET and "
                     "BANK name. This will erase the FACTORY preset. Are you sure you want to overwrite it ? This "
                     "operation cannot be reverted.");
    return true;
}

// Asks about any existing target. Sound design mode adds which kind it is, as in "The preset you
// chose already exists (USER). Are you sure".
bool PresetSavePopup::ConfirmOverwrite(const PresetData& preset)
{
    if (!PresetExists(preset.mId))
        return false;
    std::string text = "The preset you chose already exists";
    if (mPresetManager != nullptr && mPresetManager->IsSoundDesignModeActive())
        text += std::string(" (") + (preset.mId.mIsFactory ? "FACTORY" : "USER") + ")";
    text += ". Are you sure you want to overwrite it ? This operation cannot be reverted.";
    Hide();
    ShowConfirmation(text);
    return true;
}

void PresetSavePopup::ShowConfirmation(const std::string& text)
{
    if (mMessagePopup == nullptr)
        return;
    // The callbacks stay with the message popup and may run after this dialog is gone, so they
    // hold a SafePointer and not a bare this.
    const SafePointer<PresetSavePopup> self(this);
    mMessagePopup->SetType(IMessagePopup::kKindSave);
    mMessagePopup->SetMessage(text);
    mMessagePopup->SetButton(
        0, "Ok",
        [self] {
            if (self != nullptr)
                self->OnConfirmOk();
            return true;
        },
        true, true);
    mMessagePopup->SetButton(
        1, "Cancel",
        [self] {
            if (self != nullptr)
                self->OnConfirmCancel();
            return true;
        },
        true, true);
    mMessagePopup->Show();
}

// A failing save is logged and not passed on, so Save goes on to hide the dialog after an error
// too.
void PresetSavePopup::HandToListener(const PresetDataId& id)
{
    if (mListener == nullptr)
        return;
    try
    {
        mListener->PopupSaveOk(id, true);
    }
    catch (const std::exception& error)
    {
        CLOG_AT("preset", LogLevel::Error, "PresetSavePopup: the save failed: ", error.what());
    }
}

// Rebuilds the identity from the hidden fields and delivers it without running the checks again.
void PresetSavePopup::OnConfirmOk()
{
    try
    {
        HandToListener(BuildPresetToSave().mId);
    }
    catch (const std::exception& error)
    {
        CLOG_AT("gui", LogLevel::Error, "PresetSavePopup: ", error.what());
    }
}

// Brings the dialog back with its fields as they were, since Open is not called. The identity is
// built only for the log line.
void PresetSavePopup::OnConfirmCancel()
{
    try
    {
        Show();
        const PresetData preset = BuildPresetToSave();
        if (CLog::GetInstance()->IsEnabled("preset", LogLevel::Info))
            CLOG("preset", LogLevel::Info, "save action canceled by the user to not overwrite another preset ",
                 preset.mId.ToString());
    }
    catch (const std::exception& error)
    {
        CLOG_AT("gui", LogLevel::Error, "PresetSavePopup: ", error.what());
    }
}

// An empty result from PrepareSave means there is nothing to deliver now. On this direct path the
// listener receives the save first and PopupClosed second; after a confirmation it is the other
// way round.
void PresetSavePopup::Save()
{
    std::optional<PresetData> preset = PrepareSave();
    if (!preset)
        return;
    // The listener may delete the popup while it handles the save, so Hide runs only if the popup
    // is still there.
    const SafePointer<PresetSavePopup> self(this);
    HandToListener(preset->mId);
    if (self != nullptr)
        Hide();
}
} // namespace JuceVelmoraLib
