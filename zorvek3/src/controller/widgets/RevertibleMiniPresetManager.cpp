/*
 * Loads, previews, reverts and saves sequence presets through bound parameters. Parameter changes
 * arrive in UpdateViewFromModel, which loads a file, tracks a preset load or marks the sequence as
 * modified. The first preview stores the current values through SaveState; ResetState then brings
 * them back, while SetValidation turns the preview into a real load. mValidated and mHasSavedState
 * together tell whether a preview is pending: saved and not yet validated. mLoading keeps the
 * manager's own writes from counting as edits.
 */
#include "zorvek3/src/controller/widgets/RevertibleMiniPresetManager.h"

#include "jucevelmoralib/src/DeclarativeUI/SShared.h"
#include "jucevelmoralib/src/DeclarativeUI/SmartComponent.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Utils/NameValidation.h"
#include "jucevelmoralib/src/Undo/IUndoSystem.h"
#include "jucevelmoralib/src/Utils/XMLUtils.h"
#include "jucevelmoralib/src/widgets/dialogs/TextInputPopup.h"
#include "jucevelmoralib/src/widgets/text/TextBox.h"

#include "basictools/CException.h"
#include "basictools/CLog.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <filesystem>

namespace Zorvek3
{
using JuceVelmoraLib::DeclarativeUI::SShared;
using Node = rapidxml::xml_node<char>;
namespace fs = std::filesystem;

namespace
{
// Sets the flag for the scope and clears it on every way out.
struct FlagScope
{
    // The destructor writes false, not the earlier value, so an inner scope on the same flag ends
    // the outer one's effect too.
    explicit FlagScope(bool& flag) : mFlag(flag) { mFlag = true; }
    ~FlagScope() { mFlag = false; }
    bool& mFlag;
};
} // namespace

// Resolves the element's attributes to parameter ids, builds the manager with the full id list,
// then fills in the optional settings. The ids have to be complete before construction because the
// constructor hands them to the base.
std::unique_ptr<RevertibleMiniPresetManager>
RevertibleMiniPresetManager::Create(const Node* element, const std::string& name, SShared& context)
{
    // A missing attribute and one whose substituted text is empty both give -1, the mark for "not
    // bound" that the rest of the class tests for.
    const auto read = [&](const char* attribute) -> std::int32_t {
        const auto* a = element->first_attribute(attribute);
        const std::string text = a == nullptr ? std::string() : context.SubstituteConstants(a->value());
        return text.empty() ? -1 : ResolveParam(text, name, context);
    };
    const std::int32_t load = read("load");
    const std::int32_t preview = read("load-preview");
    const std::int32_t presetLoading = read("preset-loading");
    const std::int32_t sequenceLoading = read("sequence-loading");
    const std::int32_t displayName = read("displayname");
    const std::int32_t modified = read("presetmodified");
    std::vector<MiniPresetParam> params;
    std::vector<std::int32_t> ids;
    CreateImpl(load, presetLoading, params, ids, element, name, context);
    for (const std::int32_t extra : {preview, displayName, modified, sequenceLoading})
        if (extra != -1)
            ids.push_back(extra);
    // Sorting comes first because std::unique drops only adjacent duplicates: 7, 3, 7 becomes 3,
    // 7. One parameter may serve two attributes and is still listed once.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    auto manager = std::make_unique<RevertibleMiniPresetManager>(
        name, load, presetLoading, std::move(params), context.mParamControllerGenerator, ids, context.mRootComponent);
    manager->mLoadPreviewParam = preview;
    // UpdateViewFromModel asks HoldsBuiltPath for this parameter too, so that the path present
    // when the GUI is built does not start a preview.
    if (preview != -1)
        manager->KeepBuiltPath(preview);
    manager->mSequenceLoadingParam = sequenceLoading;
    manager->mDisplayNameParam = displayName;
    manager->mModifiedParam = modified;
    // Without a folder here or through SetRootFolder, mRootFolder stays empty and
    // MakeUniqueFilePath refuses every name.
    if (!context.mMiniPresetRootFolder.empty())
        manager->mRootFolder = context.mMiniPresetRootFolder;
    if (!context.mSamplesFolder.empty())
        manager->mSamplesFolder = context.mSamplesFolder;
    // The member's current value goes in as the default, so an absent attribute leaves it as it
    // was.
    const auto flag = [&](const char* attribute, bool& target) {
        target = XMLUtils::GetOptionalBoolAttribute(attribute, element, nullptr, target, context.mDoubleConstants);
    };
    flag("dont-reload", manager->mDontReload);
    flag("undo-redo-transaction", manager->mUndoRedoTransaction);
    flag("reversed-undo", manager->mReversedUndo);
    manager->mSavePath = XMLUtils::GetOptionalStringAttribute(context, "save-path", element, nullptr, "");
    return manager;
}

RevertibleMiniPresetManager::RevertibleMiniPresetManager(
    const std::string& name, std::int32_t loadParam, std::int32_t presetLoadingParam,
    std::vector<MiniPresetParam> params, JuceVelmoraLib::DeclarativeUI::IParameterControllerGenerator* generator,
    const std::vector<std::int32_t>& paramIds, JuceVelmoraLib::DeclarativeUI::SmartComponent* root)
    : MiniPresetManager(name, loadParam, presetLoadingParam, std::move(params), generator, paramIds, root)
{
    mResetBeforeLoad = false;
    // Reads mParams, since params has been moved into the base by now. The zeros are placeholders:
    // mValidated starts true, so ResetState does not write them back before SaveState has stored
    // real values.
    for (const MiniPresetParam& p : mParams)
        mSavedState.push_back({p.paramId, 0.0f});
    RegisterSlot<void()>("SaveState", [this] { SaveState(); });
    RegisterSlot<void()>("ResetState", [this] { ResetState(); });
    RegisterSlot<void()>("SetValidation", [this] { SetValidation(); });
    RegisterSlot<void()>("OpenSavePopup", [this] { OpenSavePopup(); });
}

RevertibleMiniPresetManager::~RevertibleMiniPresetManager()
{
    // The registered slots capture this object, so they are disconnected while its members still
    // exist.
    DisconnectAll();
}

void RevertibleMiniPresetManager::SetValue(std::int32_t paramId, float value)
{
    if (paramId != -1)
        SetValueOf(paramId, value, true);
}

void RevertibleMiniPresetManager::SetSequenceLoading(float value)
{
    SetValue(mSequenceLoadingParam, value);
}

void RevertibleMiniPresetManager::onAllGUILoaded()
{
    // A missing root, a missing child and a child of another type all end as a null mPopup, and
    // all three throw below.
    auto* found = mRootComponent == nullptr ? nullptr : mRootComponent->FindChild("TextInputPopup", true);
    mPopup = dynamic_cast<JuceVelmoraLib::TextInputPopup*>(found);
    if (mPopup == nullptr)
    {
        CLOG_AT("GUI", LogLevel::Error, "Could not find native TextInputPopup.");
        THROW_CEXCEPTION("Could not fin native TextInputPopup.");
    }
}

// Sorts a change by its parameter, and the order of the tests matters: built path, load or
// preview, preset loading, the manager's own outputs, and last any other parameter, which counts
// as an edit. Errors derived from std::exception are logged here and do not reach the caller.
void RevertibleMiniPresetManager::UpdateViewFromModel(std::int32_t p)
{
    try
    {
        if (p == -1)
            return;
        if ((p == mLoadParam || p == mLoadPreviewParam) && HoldsBuiltPath(p))
        {
            // What the GUI was built with: nothing is loaded, saved or marked.
            OnLoadParamChanged(p);
            return;
        }
        if (p == mLoadParam || p == mLoadPreviewParam)
        {
            // Set for the whole load, so that parameters changed by it do not reach the modified
            // mark at the end of this method.
            const FlagScope loading(mLoading);
            // Holds the sequence-loading parameter at 1 during the load and returns it to 0 on
            // every exit. It is declared after the mLoading scope and so destroyed before it: the
            // write of 0 still happens with mLoading set.
            struct SequenceLoading
            {
                explicit SequenceLoading(RevertibleMiniPresetManager& m) : mManager(m)
                {
                    mManager.SetSequenceLoading(1.0f);
                }
                ~SequenceLoading()
                {
                    // An exception leaving a destructor would end the process, so a failed write
                    // is logged instead.
                    try
                    {
                        mManager.SetSequenceLoading(0.0f);
                    }
                    catch (const std::exception& e)
                    {
                        CLOG_AT("MiniPresetManager", LogLevel::Error, e.what());
                    }
                }
                RevertibleMiniPresetManager& mManager;
            } sequenceLoading(*this);
            if (p == mLoadPreviewParam)
            {
                // Browsing starts: what was there before comes back on a revert.
                const bool starts = mValidated || !mHasSavedState;
                // Only the first preview of a series saves. Previewing A and then B keeps the
                // values from before A, and a revert skips both. An empty path or a running preset
                // load does not start a series.
                if (starts && !mPresetLoading && !GetParamController(p).GetDataAsText().empty())
                    SaveState();
                // A preview ends here: it leaves the modified mark and the displayed name alone.
                WithoutUndo([&] { OnLoadParamChanged(p); });
                return;
            }
            {
                // SetValidation's request covers just this one load. Clearing it on every exit, a
                // throw included, makes the next load take its usual undo snapshot again.
                struct ClearOnExit
                {
                    ~ClearOnExit() { mFlag = false; }
                    bool& mFlag;
                } undoToSaved {mUndoToSavedState};
                OnLoadParamChanged(p);
            }
            if (!GetParamController(p).IsControllerBusy())
            {
                SetValue(mModifiedParam, 0.0f);
                // The loaded sequence's name is shown.
                const std::string path = GetParamController(p).GetDataAsText();
                std::error_code error;
                // The error_code overload keeps a bad path from throwing; the displayed name then
                // stays unchanged.
                if (mDisplayNameParam != -1 && !mPresetLoading && fs::is_regular_file(path, error))
                {
                    // The stem drops folder and extension: "/seq/Bass.xml" shows as "Bass".
                    const std::string shown = fs::path(path).stem().string();
                    SetDataOf(mDisplayNameParam, shown.data(), shown.size(), true);
                }
            }
            return;
        }
        if (p == mPresetLoadingParam)
        {
            // Exactly 0.5 still counts as not loading.
            mPresetLoading = GetParamController(p).GetValue() > 0.5f;
            return;
        }
        // This manager writes these two itself, so their changes are no edits of the sequence.
        if (p == mDisplayNameParam || p == mModifiedParam)
            return;
        if (GetParamController(p).IsControllerBusy() || mLoading || mPresetLoading)
            return;
        // An existing mark stops here, so the star is added once: "Bass" becomes "Bass*", and the
        // next edit does not make it "Bass**". With no modified parameter bound, the name never
        // gets a star.
        if (mModifiedParam == -1 || GetParamController(mModifiedParam).GetValue() > 0.5f)
            return;
        SetValue(mModifiedParam, 1.0f);
        if (mDisplayNameParam != -1)
        {
            // A pattern never named (the default's) reads as a word, not a lone mark.
            std::string name = GetParamController(mDisplayNameParam).GetDataAsText();
            name = (name.empty() ? std::string("Untitled") : name) + "*";
            SetDataOf(mDisplayNameParam, name.data(), name.size(), true);
        }
    }
    catch (const std::exception& e)
    {
        CLOG_AT("MiniPresetManager", LogLevel::Error, GetListenerName(), ": ", e.what());
    }
}

// Stores the present values in two forms: mSavedState for the direct revert by RestoreSavedState,
// and mSavedTexts for the undo step that UndoSnapshot supplies. Calling it again overwrites both.
void RevertibleMiniPresetManager::SaveState()
{
    // The texts are about to be replaced, so an earlier request to undo to them is dropped.
    mUndoToSavedState = false;
    for (SavedValue& entry : mSavedState)
    {
        JuceVelmoraLib::IParameterController& controller = GetParamController(entry.paramId);
        std::size_t length = 0;
        // The raw bytes of every data parameter, file paths included: the round trip is exact.
        if (IsDataParameter(controller))
        {
            const void* data = controller.GetData(length);
            entry.value = data != nullptr ? juce::Base64::toBase64(data, length).toStdString() : std::string();
        }
        else
            entry.value = controller.GetValue();
    }
    mSavedTexts.clear();
    // Holds just the parameters that IsSaveAllowed accepts, so it can be shorter than mSavedState.
    for (const MiniPresetParam& p : mParams)
        if (IsSaveAllowed(p))
            mSavedTexts.emplace_back(p.key, GetValueText(GetParamController(p.paramId)));
    // Together these two mean "preview pending": further previews do not save again and ResetState
    // has something to restore.
    mValidated = false;
    mHasSavedState = true;
}

// Runs f with the undo system disabled and mUndoRedoTransaction off, then puts both back. Without
// an undo system only the flag is switched.
template <class F>
void RevertibleMiniPresetManager::WithoutUndo(F&& f)
{
    JuceVelmoraLib::IUndoSystem* undo = GetGenerator() != nullptr ? GetGenerator()->GetUndoSystem() : nullptr;
    // Remembers the earlier settings instead of assuming they were on, so nested calls do not
    // enable undo too early. The destructor restores them also when f throws.
    struct Scope
    {
        Scope(JuceVelmoraLib::IUndoSystem* u, bool& transaction)
            : mUndo(u), mTransaction(transaction), mWasTransaction(transaction),
              mWasEnabled(u != nullptr && u->IsEnabled())
        {
            mTransaction = false;
            if (mUndo != nullptr)
                mUndo->SetEnabled(false);
        }
        ~Scope()
        {
            mTransaction = mWasTransaction;
            if (mUndo != nullptr)
                mUndo->SetEnabled(mWasEnabled);
        }
        JuceVelmoraLib::IUndoSystem* mUndo;
        bool& mTransaction;
        bool mWasTransaction;
        bool mWasEnabled;
    } scope(undo, mUndoRedoTransaction);
    f();
}

// Confirming a preview must undo to the values from before it, but by then the parameters already
// hold the previewed ones. While mUndoToSavedState is set, the stored texts therefore stand in for
// the base's snapshot.
std::vector<std::pair<std::string, std::string>> RevertibleMiniPresetManager::UndoSnapshot()
{
    return mUndoToSavedState ? mSavedTexts : MiniPresetManager::UndoSnapshot();
}

// Reverts a pending preview and forgets the saved state. A second call, or one after
// SetValidation, writes no values. Afterwards mHasSavedState is false, so the next preview saves
// afresh.
void RevertibleMiniPresetManager::ResetState()
{
    mUndoToSavedState = false;
    if (mHasSavedState && !mValidated)
        WithoutUndo([this] { RestoreSavedState(); });
    mValidated = false;
    mHasSavedState = false;
}

// Writes the saved values back in mSavedState's order. mLoading is held meanwhile, so the restored
// parameters do not mark the sequence as modified.
void RevertibleMiniPresetManager::RestoreSavedState()
{
    {
        const FlagScope loading(mLoading);
        SetSequenceLoading(1.0f);
        try
        {
            for (const SavedValue& entry : mSavedState)
            {
                // The stored type decides the way back: a float is written as a value, a string is
                // decoded to raw bytes first.
                if (const float* value = std::get_if<float>(&entry.value))
                {
                    SetValueOf(entry.paramId, *value, true);
                    continue;
                }
                const std::string& text = std::get<std::string>(entry.value);
                juce::MemoryOutputStream bytes;
                if (!juce::Base64::convertFromBase64(bytes, juce::StringRef(text.c_str())))
                {
                    CLOG_AT("MiniPresetManager", LogLevel::Error, " cannot decode data for key ", entry.paramId);
                    // One undecodable entry keeps its current value and the others are still
                    // restored.
                    continue;
                }
                SetDataOf(entry.paramId, bytes.getData(), bytes.getDataSize(), true);
            }
        }
        catch (...)
        {
            // The throw skips the clean-up in ResetState, so the loading signal is ended and the
            // saved state dropped here, before the error goes on.
            SetSequenceLoading(0.0f);
            mValidated = false;
            mHasSavedState = false;
            throw;
        }
        SetSequenceLoading(0.0f);
    }
}

// Accepts the previewed sequence by writing its path to the load parameter, which
// UpdateViewFromModel then treats as a real load. If either parameter is unbound, the state is
// merely marked as validated.
void RevertibleMiniPresetManager::SetValidation()
{
    // Taken before mValidated changes, as the test would otherwise be false each time. Without a
    // pending preview the load keeps its ordinary undo snapshot.
    const bool previewing = mHasSavedState && !mValidated;
    mValidated = true;
    if (mLoadPreviewParam == -1 || mLoadParam == -1)
        return;
    // Cleared by the load this write causes.
    mUndoToSavedState = previewing;
    SetTextOf(mLoadParam, GetParamController(mLoadPreviewParam).GetDataAsText(), true);
}

void RevertibleMiniPresetManager::OpenSavePopup()
{
    if (mLoadParam == -1 || mPopup == nullptr)
        return;
    mPopup->SetTitle("Save Sequence As");
    mPopup->SetMessage("");
    if (JuceVelmoraLib::TextBox* box = mPopup->GetTextBox())
    {
        box->SetTextBoxText(kDefaultName);
        box->SetInputRestrictions(kMaxNameLength, kAllowedCharacters);
    }
    // SaveAs's result goes back to the popup: true only when the file was written. The lambda
    // holds this manager, so the popup must not run it after the manager is gone.
    mPopup->mAcceptAction = [this](const std::string& name) { return SaveAs(name); };
    // Replaces any cancel action set on the popup earlier.
    mPopup->SetOnCancel({});
    mPopup->Show();
}

std::string RevertibleMiniPresetManager::MakeUniqueFilePath(const std::string& name) const
{
    // The name becomes one path component as it stands, or it is refused.
    if (JuceVelmoraLib::ValidateName(name) != 0 || JuceVelmoraLib::SanitizePathComponent(name) != name ||
        mRootFolder.empty())
        return {};
    fs::path folder(mRootFolder);
    // A root "/" is skipped because appending it would replace the folder, and empty parts come
    // from a trailing slash. "/User/Seq/" therefore ends up as User/Seq below the root folder.
    for (const fs::path& part : fs::path(mSavePath))
    {
        const std::string text = part.string();
        if (text.empty() || text == "/")
            continue;
        if (JuceVelmoraLib::SanitizePathComponent(text) != text)
            return {};
        folder /= part;
    }
    std::error_code error;
    // No linked folder on the way: the file stays inside the root.
    for (fs::path walk = folder; walk != fs::path(mRootFolder) && !walk.empty(); walk = walk.parent_path())
        if (fs::is_symlink(walk, error))
            return {};
    fs::path candidate = folder / (name + ".xml");
    // Tries "Lead.xml", then "Lead (1).xml", "Lead (2).xml" and so on, giving up after number
    // 10000. symlink_status does not follow links, so a link with a missing target also counts as
    // taken.
    for (int n = 1; fs::exists(fs::symlink_status(candidate, error)); ++n)
    {
        if (n > 10000)
            return {};
        candidate = folder / (name + " (" + std::to_string(n) + ").xml");
    }
    // The generic form uses '/' as separator on each platform, which SaveAs relies on to cut out
    // the file name.
    return fs::absolute(candidate, error).lexically_normal().generic_string();
}

// Picks a free path, writes the file, then updates the displayed name, the load parameter and the
// modified mark. A refused name or a failed write shows an error and returns false before any of
// these parameters change.
bool RevertibleMiniPresetManager::SaveAs(const std::string& name)
{
    const std::string path = MakeUniqueFilePath(name);
    if (path.empty())
    {
        ShowError(kFileNotWritten, "");
        return false;
    }
    if (const MiniPresetResult code = SaveInternal(path); code != kOk)
    {
        ShowError(code, path);
        return false;
    }
    // The shown name changes only once the file is there.
    if (mDisplayNameParam != -1)
    {
        // ".xml" is four characters: "/seq/Lead (1).xml" gives "Lead (1)", so the user sees the
        // number that made the name unique.
        std::string shown = path.substr(path.find_last_of('/') + 1);
        if (shown.size() >= 4)
            shown.resize(shown.size() - 4);
        SetDataOf(mDisplayNameParam, shown.data(), shown.size(), true);
    }
    mUndoToSavedState = false;
    // The file holds the current values: loading it back is no step to undo.
    if (mLoadParam != -1)
        WithoutUndo([&] { SetTextOf(mLoadParam, path, true); });
    // Comes last, so the mark is off whatever the writes above caused.
    SetValue(mModifiedParam, 0.0f);
    return true;
}
} // namespace Zorvek3
