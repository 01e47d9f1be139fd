// Load requests from rows, paths and encoder steps, the current entry and stepping through the result list.
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"

#include "basictools/CLog.h"
#include "basictools/CTiming.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <system_error>

namespace JuceVelmoraLib
{
namespace fs = std::filesystem;

namespace
{
// The position of value in 0..count-1, also for negative values.
int WrapIndex(long long value, int count)
{
    // The remainder takes the sign of the value in C++, hence the second round: for count 5, -1
    // gives 4 and 7 gives 2. The count must be above zero.
    return static_cast<int>(((value % count) + count) % count);
}

// Whether path lies in root or below it, after resolving "." and ".." and the links that exist.
bool IsInsideFolder(const fs::path& path, const fs::path& root)
{
    // A path that cannot be resolved counts as outside. Unlike a plain text comparison, this
    // follows existing links, and the root itself counts as inside.
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(path, error);
    if (error)
        return false;
    const fs::path base = fs::weakly_canonical(root, error);
    if (error)
        return false;
    auto p = resolved.begin();
    for (auto r = base.begin(); r != base.end(); ++r, ++p)
    {
        if (r->empty())
            continue; // a trailing separator of the root
        if (p == resolved.end() || *p != *r)
            return false;
    }
    return true;
}
} // namespace

// The folder of the model's database file comes first, then the preset manager's root, then the
// general presets folder. Relative paths and bundled copies are both resolved against this one
// answer.
fs::path PresetBrowserController::GetLoadRoot() const
{
    if (mModel)
        return fs::path(mModel->GetDatabasePath()).parent_path();
    if (mPresetManager)
        return mPresetManager->GetPresetRoot();
    return fs::path(GetPresetsFolder());
}

// The shared last step of the load paths here. A request for part 0 drops the playlist selection,
// while one for another part keeps it. OnLoadRequested runs before the manager gets the request,
// and also when there is no manager.
void PresetBrowserController::SubmitLoadRequest(const PresetLoadRequest& request)
{
    if (request.mPart == 0 && mPlaylistController)
        mPlaylistController->ClearSelection();
    OnLoadRequested(request.mPath.string());
    if (mPresetManager)
        mPresetManager->InitPresetToLoad(request);
}

// Maps a file below the load root to the same relative place below the bundled bank:
// root/Piano/Factory/A/B becomes bank/Piano/Factory/A/B. An empty path means that there is no such
// copy.
fs::path PresetBrowserController::BundledFactoryCopy(const fs::path& file) const
{
    const fs::path root = GetLoadRoot();
    const std::string bank = FactoryBankRoot();
    if (bank.empty() || !IsInsideFolder(file, root))
        return {};
    std::error_code error;
    const fs::path relative = fs::weakly_canonical(file, error).lexically_relative(fs::weakly_canonical(root, error));
    auto part = relative.begin();
    // The second component decides, and the increment inside the condition moves to it.
    // Piano/Factory/A/B goes on; Piano/User/A/B, or a path of a single component, ends here.
    if (part == relative.end() || ++part == relative.end() || *part != "Factory")
        return {};
    const fs::path copy = fs::path(bank) / relative;
    return IsInsideFolder(copy, bank) && fs::is_regular_file(copy, error) ? copy : fs::path();
}

// A file that exists is preferred to the bundled copy. With neither present the original path
// comes back unchanged, so the result is no proof that a file exists.
fs::path PresetBrowserController::LoadableFile(const fs::path& file) const
{
    std::error_code error;
    if (fs::exists(file, error))
        return file;
    fs::path bundled = BundledFactoryCopy(file);
    if (bundled.empty())
        return file;
    CLOG("preset", LogLevel::Warning, "The factory preset ", file.string(),
         " is gone from the data folder: ", bundled.string(), " loads from the bundle");
    return bundled;
}

bool PresetBrowserController::LoadPresetFromPath(int origin, int slot, const std::string& path, int readFlags)
{
    // Slot 0 needs a path. For other slots an empty one is let through and skips the path checks
    // below.
    if (slot == 0 && path.empty())
        return false;
    Velmora::CTiming timing("Velmora::JuceVelmoraLib::PresetBrowserController::LoadPresetFromPath", LogLevel::Info,
                            "timing");
    // A load now would replace the preset whose information is being edited, so the request is
    // refused, not postponed.
    if (mPresetManager && mPresetManager->IsEditingPresetInfo())
    {
        CLOG("preset", LogLevel::Warning, "Do not load the preset when we changed its info through the info panel");
        return false;
    }
    fs::path file = fs::path(path);
    std::error_code error;
    if (!path.empty() && file.is_absolute())
        file = LoadableFile(file);
    // Reached by a relative path and by an absolute one that names nothing. The leading root is
    // cut off and the rest is tried below the load root, so /Piano/User/A/B becomes
    // root/Piano/User/A/B. For slots other than 0, a missing file inside the root is still passed
    // on.
    if (!path.empty() && !(file.is_absolute() && fs::exists(file, error)))
    {
        // Taken below the preset root, and only when it stays there and names a file.
        const fs::path root = GetLoadRoot();
        fs::path relative = file.relative_path();
        file = root / relative;
        if (!IsInsideFolder(file, root) || (slot == 0 && !fs::exists(file, error)))
        {
            CLOG("preset", LogLevel::Warning, "Preset path refused, it names no file inside the preset root: \"", path,
                 "\"");
            return false;
        }
    }
    PresetLoadRequest request;
    request.mPath = file;
    request.mPart = static_cast<uint32_t>(std::max(slot, 0));
    request.mInstrumentId = static_cast<int32_t>(mInstrumentId);
    // The bit with the value 2 is cleared whatever the caller passes: the 3 from
    // LoadPresetIntoPart arrives as 1.
    request.mReadOption = static_cast<uint32_t>(readFlags) & ~2u;
    request.mMarkModified = 0;
    request.mLoadMode = origin;
    SubmitLoadRequest(request);
    return true;
}

// True means that a load was submitted. Without a preset manager the row still becomes the current
// entry, but the result is false.
bool PresetBrowserController::LoadPresetOfRow(int index)
{
    if (!mModel)
        return false;
    auto& rows = mModel->GetResultList();
    if (rows.empty() || index < 0 || index >= static_cast<int>(rows.size()))
        return false;
    // A copy, not a reference, because the next call changes the model that owns the list.
    const PresetListEntry row = rows[static_cast<size_t>(index)];
    if (row.mFilePath.empty() || row.mId.mInstrumentId == 0)
        return false;
    // The entry must be current before the load is submitted, as the path to load is read back
    // from the model below.
    mModel->SetCurrentPreset(row, row.mFilePath, index);
    if (!mPresetManager)
        return false;
    mPresetManager->RecordPresetChangeBaseline();
    SubmitInteractiveLoad(fs::path(mModel->GetCurrentPath()));
    if (mPlaylistController)
        mPlaylistController->ClearSelection();
    return true;
}

bool PresetBrowserController::LoadPresetAtIndex(int index)
{
    if (mToolbar == nullptr || mPresetManager == nullptr)
        return false;
    const PresetLoader* loader = mPresetManager->GetPresetLoader();
    // A request that arrives during a load is dropped, not queued; the caller learns this from the
    // result.
    if (mPresetManager->IsPresetLoadingAny() || (loader != nullptr && loader->IsBusy()))
    {
        CLOG("preset", LogLevel::Notice, "Preset ", index, " of the list not loaded: a load is running");
        return false;
    }
    return mToolbar->LoadPresetAtIndex(index);
}

bool PresetBrowserController::SelectPresetFile(const std::string& path)
{
    if (path.empty())
        return false;
    // Both sides are normalised before they are compared, so Bank/./A finds the row that holds
    // Bank/A.
    const std::string wanted = fs::path(path).lexically_normal().generic_string();
    if (mModel)
    {
        const auto& rows = mModel->GetResultList();
        // The first matching row settles the result: if LoadPresetOfRow refuses it, the file is
        // not tried directly.
        for (size_t i = 0; i < rows.size(); ++i)
            if (!rows[i].mFilePath.empty() && fs::path(rows[i].mFilePath).lexically_normal().generic_string() == wanted)
                return LoadPresetOfRow(static_cast<int>(i));
    }
    // Not among the rows shown (filtered out, or the database is still being filled): the file itself.
    std::error_code error;
    if (!fs::is_regular_file(fs::path(path), error))
    {
        CLOG("preset", LogLevel::Warning, "Preset file not found: \"", path, "\"");
        return false;
    }
    if (mPresetManager)
        mPresetManager->RecordPresetChangeBaseline();
    // No row stands for this file, so the model's current entry stays as it was until
    // NotifyPresetLoaded matches the list with the manager's preset.
    SubmitInteractiveLoad(fs::path(path));
    return true;
}

// Always addresses part 0, and puts the bundled factory copy in place of a missing file before the
// request goes out.
void PresetBrowserController::SubmitInteractiveLoad(const fs::path& path)
{
    PresetLoadRequest request;
    request.mPath = LoadableFile(path);
    request.mPart = 0;
    request.mInstrumentId = static_cast<int32_t>(mInstrumentId);
    request.mReadOption = 1;
    request.mMarkModified = 0;
    request.mLoadMode = PresetLoadRequest::kLoadInteractive;
    SubmitLoadRequest(request);
}

void PresetBrowserController::ValidatePreset()
{
    if (IsPlaylistMode())
    {
        mPlaylistController->ReloadSelectedPreset();
        return;
    }
    try
    {
        if (!mModel)
            return;
        // With no pending entry (-1) nothing is loaded, but the instrument page is still requested
        // unless the focus is suppressed.
        const int index = mModel->ApplyPendingIndex();
        if (index != -1)
            LoadPresetOfRow(index);
        if (!mSuppressPresetFocus && mBrowser)
            mBrowser->EmitSignal("OpenGuiPageInstrument", false);
    }
    catch (const std::exception& error)
    {
        CLOG("preset", LogLevel::Error, "Error during preset loading ! ", error.what());
        // Both handlers reset the loading state, so that a load which threw is not left marked as
        // running.
        if (mPresetManager)
            mPresetManager->SetPresetLoading(false, 0);
    }
    catch (...)
    {
        CLOG("preset", LogLevel::Error, "Error during preset loading !");
        if (mPresetManager)
            mPresetManager->SetPresetLoading(false, 0);
    }
}

// Moves the highlight and loads nothing from the result list; ValidatePreset does the loading. An
// empty identity comes back when there is no model or no row.
PresetDataId PresetBrowserController::StepPreset(int steps, float fraction)
{
    if (IsPlaylistMode())
    {
        // In playlist mode one call moves by one item at most, whatever the size of steps, and the
        // fraction is not used. Zero steps confirms the current item.
        if (steps >= 1)
            mPlaylistController->SelectNextPresetItem();
        else if (steps < 0)
            mPlaylistController->SelectPreviousPresetItem();
        else
            mPlaylistController->ValidateCurrentItem();
        if (mSeams.announce)
            mSeams.announce(mPlaylistController->GetCurrentItemText());
        return GetHighlightedPresetId();
    }
    // Fractions add up over several calls until they make a whole step. If the threshold were 0.5,
    // two calls with 0.3 would reach 0.6, add one step and leave -0.4. Keeping that remainder, not
    // zero, stops slow turns from drifting.
    mStepAccumulator += fraction;
    if (mStepAccumulator >= kStepThreshold)
    {
        mStepAccumulator -= 1.0f;
        ++steps;
    }
    else if (mStepAccumulator <= -kStepThreshold)
    {
        mStepAccumulator += 1.0f;
        --steps;
    }
    if (!mModel)
        return {};
    auto& rows = mModel->GetResultList();
    const int count = static_cast<int>(rows.size());
    if (count == 0)
        return {};
    // The walk starts at the highlighted row, else at the current one, else at row 0.
    int base = mModel->GetHighlightedIndex();
    if (base < 0)
        base = std::max(mModel->GetCurrentIndex(), 0);
    PresetDataId highlighted;
    // Rows without a name are skipped by going on in multiples of steps. With 5 rows, base 4 and
    // steps 2 it tries row 1, then row 3. The number of rows limits the tries, so a list without
    // names still ends the loop.
    for (int i = 1; i <= count; ++i)
    {
        const int candidate = WrapIndex(static_cast<long long>(i) * steps + base, count);
        mModel->SetHighlightedIndex(candidate);
        highlighted = rows[static_cast<size_t>(candidate)].mId;
        if (!highlighted.mName.empty())
            break;
    }
    if (mBrowser)
    {
        mBrowser->ShowHighlightedRow(mStepAccumulator);
        if (mPresetManager)
            mPresetManager->SetPresetBrowsingValue(1.0f);
        mBrowser->RefreshToolbarPreset();
    }
    return highlighted;
}

void PresetBrowserController::SelectPresetAt(int steps)
{
    // A remainder from earlier fractions is dropped, so that it cannot add to later steps.
    mStepAccumulator = 0.0f;
    StepPreset(steps, 0.0f);
    ValidatePreset();
}

PresetDataId PresetBrowserController::GetHighlightedPresetId()
{
    if (IsPlaylistMode())
    {
        const int index = mPlaylistController->GetCurrentItemIndex();
        if (index > 0 && index < mPlaylistController->GetItemCount())
            return mPlaylistController->GetCurrentItemId();
        return {};
    }
    if (!mModel)
        return {};
    const auto& rows = mModel->GetResultList();
    // A row that is highlighted but not loaded yet goes before the current one.
    int index = mModel->GetHighlightedIndex();
    if (index < 0)
        index = mModel->GetCurrentIndex();
    if (index >= 0 && index < static_cast<int>(rows.size()))
        return rows[static_cast<size_t>(index)].mId;
    return {};
}

// True means that the key was used up here, which happens only in playlist mode for up and down.
// Otherwise the key is forwarded to the manager and the result is still false.
bool PresetBrowserController::HandleBrowseCommand(int key)
{
    if (!IsPlaylistMode())
    {
        if (mPresetManager)
            mPresetManager->ForwardBrowseEvent(key);
        return false;
    }
    if (key == juce::KeyPress::downKey)
    {
        mPlaylistController->LoadNextPreset();
        return true;
    }
    if (key == juce::KeyPress::upKey)
    {
        mPlaylistController->LoadPreviousPreset();
        return true;
    }
    return false;
}

// Brings the browser's entry in line with the preset the manager holds. With listOnly set, the
// entry is left alone and only the views are refreshed.
void PresetBrowserController::NotifyPresetLoaded(bool listOnly)
{
    Velmora::CTiming timing("Velmora::JuceVelmoraLib::PresetBrowserController::NotifyPresetLoaded", LogLevel::Info,
                            "timing");
    if (!listOnly && mModel && mPresetManager)
    {
        const std::string path = mPresetManager->GetCurrentPresetPath().string();
        // Rows may store either the plain path or its comparable form, so both are tried here and
        // in the row searches below.
        const std::string comparable = path.empty() ? path : MakeComparablePath(path, true);
        const PresetDataId& current = mPresetManager->GetCurrentPreset().mId;
        if (current.mPlaylistPreset != 0)
        {
            ClearCurrentEntry();
            mModel->SetFeaturedRowIndex(-1);
        }
        else
        {
            const auto& rows = mModel->GetResultList();
            const auto found = std::find_if(rows.begin(), rows.end(), [&](const PresetListEntry& row) {
                return row.mFilePath == path || row.mFilePath == comparable;
            });
            // The order of these cases matters: an empty path can match a row that has no file,
            // and such a row must not become current. An identity with instrument 0 leaves the
            // entry as it is.
            if (found == rows.end())
                ClearCurrentEntry();
            else if (path.empty())
                mModel->ClearCurrentPreset();
            else if (current.mInstrumentId != 0)
            {
                PresetListEntry entry = *found;
                // The row supplies key and path, but the identity comes from the manager, which
                // holds the preset as loaded.
                entry.mId = current;
                mModel->SetCurrentPreset(entry, found->mFilePath, static_cast<int>(found - rows.begin()));
            }
            const int32_t featured = mModel->FindFeaturedRow(path);
            // The second search runs only if the first found nothing and the two forms of the path
            // differ.
            mModel->SetFeaturedRowIndex(featured >= 0 || comparable == path ? featured
                                                                            : mModel->FindFeaturedRow(comparable));
        }
    }
    if (mBrowser)
    {
        mBrowser->RefreshResultList();
        mBrowser->RefreshToolbarPreset();
    }
}

bool PresetBrowserController::LoadPresetIntoPart(const PresetDataId& id, int part)
{
    if (id.mName.empty())
        return false;
    // The file the database lists for the identity, else where the identity's file belongs.
    std::string path = GetPresetFilePath(id, true);
    if (path.empty())
        path = GetExpectedPresetPath(id);
    return LoadPresetFromPath(1, part, path, 3);
}

// ---- The current entry. ----

void PresetBrowserController::LoadPendingEntry()
{
    // The part of ValidatePreset that concerns the result list, without the playlist branch and
    // without catching exceptions, which go on to the caller.
    if (!mModel)
        return;
    const int index = mModel->ApplyPendingIndex();
    if (index != -1)
        LoadPresetOfRow(index);
    if (!mSuppressPresetFocus && mBrowser)
        mBrowser->EmitSignal("OpenGuiPageInstrument", false);
}

void PresetBrowserController::SelectFirstPreset()
{
    if (!mModel || mModel->GetResultList().empty())
        return;
    // Keeps LoadPendingEntry from asking for the instrument page while the first preset is chosen.
    // It must be lowered again afterwards, or later loads would not open the page either.
    mSuppressPresetFocus = true;
    mModel->SetHighlightedIndex(0);
    LoadPendingEntry();
    mSuppressPresetFocus = false;
}

// Only marks the row as current and loads nothing. The path must equal the stored text exactly,
// and a miss clears the current entry.
bool PresetBrowserController::SelectPresetByPath(const std::string& path)
{
    if (mModel)
        for (const auto& row : mModel->GetResultList())
            if (row.mFilePath == path)
            {
                SetCurrentEntry(row.mId, row.mFilePath);
                return true;
            }
    ClearCurrentEntry();
    return false;
}

void PresetBrowserController::SetCurrentEntry(const PresetDataId& id, const std::string& path)
{
    if (!mModel)
        return;
    const auto& rows = mModel->GetResultList();
    int index = -1;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].mFilePath == path)
        {
            index = static_cast<int>(i);
            break;
        }
    // A path outside the list gives an entry that carries little more than the identity, with
    // index -1; the browser's selection receives the same -1.
    PresetListEntry entry;
    if (index >= 0)
        entry = rows[static_cast<size_t>(index)];
    entry.mId = id;
    mModel->SetCurrentPreset(entry, path, index);
    if (mBrowser)
        mBrowser->SelectRow(index, true);
}

void PresetBrowserController::ClearCurrentEntry()
{
    if (mModel)
        mModel->ClearCurrentPreset();
    if (mBrowser)
        mBrowser->SelectRow(-1, true);
}

int PresetBrowserController::FindCurrentRow() const
{
    if (!mModel)
        return -1;
    // Once every load has ended, the preset manager's preset is the one playing, whichever way it came (the
    // console, a program change, the host's state): the browser's own entry may be an older choice.
    if (const int loaded = FindLoadedPresetRow(); loaded >= 0)
        return loaded;
    // Next comes the browser's own entry, and last the manager's preset, by path and then by
    // identity. A playlist preset in the manager ends the search with -1.
    if (!mModel->GetCurrentPreset().mName.empty())
    {
        const int found = mModel->FindPresetIndex(mModel->GetCurrentPreset(), mModel->GetCurrentIndex());
        if (found >= 0)
            return found;
    }
    if (!mPresetManager || mPresetManager->GetCurrentPreset().mId.mPlaylistPreset != 0)
        return -1;
    const auto& rows = mModel->GetResultList();
    const std::string path = mPresetManager->GetCurrentPresetPath().string();
    if (!path.empty())
    {
        const std::string comparable = MakeComparablePath(path, true);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].mFilePath == path || rows[i].mFilePath == comparable)
                return static_cast<int>(i);
    }
    const PresetDataId& loaded = mPresetManager->GetCurrentPreset().mId;
    return loaded.mName.empty() ? -1 : mModel->FindPresetIndex(loaded, -1);
}

// While a load runs or waits, the manager may still hold the previous preset, so its row is not
// reported. Playlist presets have no say here either.
int PresetBrowserController::FindLoadedPresetRow() const
{
    if (!mModel || !mPresetManager || mPresetManager->GetCurrentPreset().mId.mPlaylistPreset != 0 ||
        mPresetManager->IsPresetLoadingAny())
        return -1;
    if (const PresetLoader* loader = mPresetManager->GetPresetLoader(); loader != nullptr && loader->HasPendingWork())
        return -1;
    const std::string path = mPresetManager->GetCurrentPresetPath().string();
    // Example: A is playing and a step selects B. If the next step comes before B is loaded, the
    // manager still reports A. This test then ignores A, FindCurrentRow falls back to the model's
    // entry B, and the step reaches C.
    if (path.empty() || path == mLoadedWhenStepped)
        return -1;
    const std::string comparable = MakeComparablePath(path, true);
    const auto& rows = mModel->GetResultList();
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].mFilePath == path || rows[i].mFilePath == comparable)
            return static_cast<int>(i);
    return -1;
}

// Returns the new row, or -1 if the playlist took the step, the list is empty or the end was
// reached without wrap.
int PresetBrowserController::SelectNextPreset(bool wrap)
{
    if (IsLivePlaylistActive())
    {
        mPlaylistController->LoadNextPreset();
        return -1;
    }
    if (!mModel)
        return -1;
    const int count = static_cast<int>(mModel->GetResultList().size());
    if (count == 0)
        return -1;
    const int current = FindCurrentRow();
    // Stored only after FindCurrentRow, which compares with the value of the step before. Stored
    // earlier, it would equal the manager's path and the loaded row would never count.
    mLoadedWhenStepped = mPresetManager ? mPresetManager->GetCurrentPresetPath().string() : std::string();
    if (current < 0)
    {
        mModel->SelectNextFrom(0);
        if (mBrowser)
            mBrowser->SelectRow(0, true);
        return 0;
    }
    int next = current + 1;
    // With 5 rows and row 4 current, wrap leads to row 0; without it the selection stays and -1
    // comes back.
    if (next == count)
    {
        if (!wrap)
            return -1;
        next = 0;
    }
    mModel->SelectNextFrom(next);
    if (mBrowser)
        mBrowser->SelectRow(next, true);
    return mModel->GetCurrentIndex();
}

int PresetBrowserController::SelectPreviousPreset(bool wrap)
{
    if (IsLivePlaylistActive())
    {
        mPlaylistController->LoadPreviousPreset();
        return -1;
    }
    if (!mModel)
        return -1;
    const int count = static_cast<int>(mModel->GetResultList().size());
    if (count == 0)
        return -1;
    // With no current entry, or one the list no longer holds, the first entry becomes current and its row is
    // shown, as in the next step.
    const int current = FindCurrentRow();
    // As in SelectNextPreset, this has to follow the search for the current row, which still needs
    // the older value.
    mLoadedWhenStepped = mPresetManager ? mPresetManager->GetCurrentPresetPath().string() : std::string();
    if (current < 0)
    {
        mModel->SelectPreviousFrom(0);
        if (mBrowser)
            mBrowser->SelectRow(0, true);
        return 0;
    }
    int previous = current - 1;
    // With 5 rows and row 0 current, wrap leads to row 4; without it the model and the browser
    // keep their selection.
    if (previous < 0)
    {
        if (!wrap)
            return -1;
        previous = count - 1;
    }
    mModel->SelectPreviousFrom(previous);
    if (mBrowser)
        mBrowser->SelectRow(previous, true);
    return mModel->GetCurrentIndex();
}
} // namespace JuceVelmoraLib
