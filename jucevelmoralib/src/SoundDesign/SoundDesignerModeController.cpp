/*
 * Loads a pack, validates its presets and writes fixes back, with mTaskState as the gate between
 * these jobs. Validation normally runs on a worker thread that stores Finished, after which
 * DeliverFinishedTask calls the observers on the message thread and sets Idle. Fix runs stay on a
 * timer and treat one issue per call. Worker code must hold the message manager lock while it uses
 * the browser or the preset manager. Status and progress are shared with the info bar, the first
 * under a mutex and the second as an atomic.
 */
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace JuceVelmoraLib::SoundDesignManager
{
namespace fs = std::filesystem;

namespace
{
// These texts are also the entries of the pack selector; LoadPack compares against them, so both
// places must change together.
constexpr const char* kFullResultList = "Full Result List";
constexpr const char* kFromSelection = "From Selection";
constexpr int kFactoryOnly = 0;
constexpr int kFactoryAndUser = 2;
constexpr int kAnyMode = 2;

// The instruments whose presets name sample files.
const std::set<int32_t>& SampleInstruments()
{
    // ValidatePack looks the instrument up here before it takes the message lock for the sample
    // check: 22 is checked, 23 is not.
    static const std::set<int32_t> ids {15, 22, 26, 34, 35, 52, 53, 60, 66, 67,  69, 71,
                                        75, 77, 78, 82, 84, 86, 87, 89, 96, 101, 102};
    return ids;
}

std::string Forward(std::string text)
{
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}
} // namespace

SoundDesignerModeController::SoundDesignerModeController(IPresetManager* presetManager, const int& instrumentId)
    : mPresetManager(presetManager), mInstrumentId(instrumentId)
{
    mSpellChecker = MakeResourceSpellChecker();
    if (mPresetManager != nullptr)
    {
        mErrors = PresetValidationReport(mPresetManager->GetPresetRoot());
        mWarnings = PresetValidationReport(mPresetManager->GetPresetRoot());
    }
}

SoundDesignerModeController::~SoundDesignerModeController()
{
    // The fix timer goes first so that no further fix starts. StopTask then joins the worker,
    // because destroying a std::thread that is still joinable ends the program.
    mFixTimer.stopTimer();
    StopTask();
}

void SoundDesignerModeController::RemoveObserver(ObserverSoundDesigner* observer)
{
    // Removes each entry equal to the pointer; an observer that is not registered changes nothing.
    mObservers.erase(std::remove(mObservers.begin(), mObservers.end(), observer), mObservers.end());
}

// Adds no rules here. ValidatePack calls it last for each preset, with both reports, after the
// instrument rules.
void SoundDesignerModeController::ValidateAdditionalRules(PresetValidationReport&, PresetValidationReport&, PresetData&)
{
}

void SoundDesignerModeController::SetStatus(const int& kind, const std::string& text)
{
    // Kind and text change under one lock, so GetStatus can't pair a new text with an old kind.
    std::lock_guard<std::mutex> lock(mStatusMutex);
    mStatus.mKind = kind;
    mStatus.mText = text;
}

Status SoundDesignerModeController::GetStatus() const
{
    std::lock_guard<std::mutex> lock(mStatusMutex);
    return mStatus;
}

void SoundDesignerModeController::ShowProgress()
{
    if (mInfoBar != nullptr)
        mInfoBar->ShowProgressArea();
}

void SoundDesignerModeController::NotifyTaskFinished()
{
    const int tab = mActiveTab.load();
    // The loop walks a copy, so an observer may remove itself from within its callback.
    const std::vector<ObserverSoundDesigner*> observers = mObservers;
    for (ObserverSoundDesigner* observer : observers)
        observer->OnTaskFinished(tab);
}

PresetBrowserController& SoundDesignerModeController::Browser()
{
    auto* browser = mPresetManager != nullptr
                        ? dynamic_cast<PresetBrowserController*>(mPresetManager->FindPresetBrowserController())
                        : nullptr;
    // A missing manager, a missing controller and one of another type all end here. StartTask and
    // the pack selector catch the exception and show its text as the status.
    if (browser == nullptr)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    return *browser;
}

bool SoundDesignerModeController::LoadPack(const std::string& name)
{
    SetStatus(Success, "Loading Pack " + name);
    // The flags and the name must be set before GetPackPresets is called, since it picks its
    // source from them.
    mUseResultList = name == kFullResultList || name == kFromSelection;
    mUseSelection = name == kFromSelection;
    // Both special sources get the same name here; for "From Selection" only mUseSelection tells
    // them apart afterwards.
    mPackName = mUseResultList ? kFullResultList : name;
    const bool any = !GetPackPresets().empty();
    SetStatus(any ? Success : Error, (any ? "Selected Pack " : "No Preset in bank ") + name);
    // Observers are told even when the pack turned out empty, so they can drop what they showed
    // before.
    for (ObserverSoundDesigner* observer : mObservers)
        observer->OnPackLoaded();
    ShowProgress();
    return any;
}

std::vector<std::string> SoundDesignerModeController::GetPackNames()
{
    std::vector<std::string> names = Browser().GetPackNames(kFactoryAndUser, kAnyMode, PresetCatalog::kProductId);
    // Plain byte order, so capitals sort ahead of small letters. The selector numbers its entries
    // in this order.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<PresetDataId> SoundDesignerModeController::QueryPack(const std::string& pack, int factoryFilter)
{
    // Instrument 60 is looked up as 105; other ids go through unchanged.
    return Browser().GetPresetsByTypesAndPacks(kAnyMode, pack, factoryFilter, {},
                                               mInstrumentId == 60 ? 105 : mInstrumentId, {}, {}, true);
}

// Takes the presets from the browser's selected rows, from its whole result list or from the named
// pack, as LoadPack set it. It reads the browser, so a worker must hold the message lock around
// the call, as ValidatePack does. An empty result can mean an error, which is then in the status.
std::vector<PresetDataId> SoundDesignerModeController::GetPackPresets()
{
    if (mUseResultList)
    {
        PresetBrowserController& browser = Browser();
        std::vector<std::string> paths;
        if (mUseSelection)
        {
            if (browser.GetBrowserView() == nullptr)
            {
                SetStatus(Error, "Unable to get presets from the result list selection");
                return {};
            }
            paths = browser.GetModel().GetFilePathsAt(browser.GetBrowserView()->GetSelectedRows());
        }
        else
        {
            // Lists every row index, so three results give 0, 1, 2 and the same path lookup serves
            // as for a selection.
            std::vector<int> rows(browser.GetModel().GetResultList().size());
            for (size_t i = 0; i < rows.size(); ++i)
                rows[i] = static_cast<int>(i);
            paths = browser.GetModel().GetFilePathsAt(rows);
        }
        std::vector<PresetDataId> ids;
        for (const std::string& path : paths)
        {
            PresetDataId id;
            // A file whose id can't be read is left out without a message.
            if (PresetData::ReadPresetId(fs::u8path(path), id, 3))
                ids.push_back(id);
        }
        return ids;
    }
    if (mPackName.empty())
    {
        SetStatus(Error, "Please select a pack");
        return {};
    }
    return QueryPack(mPackName, kFactoryAndUser);
}

std::vector<PresetDataId> SoundDesignerModeController::GetAllPresets()
{
    SetStatus(Warning, "Getting all presets... ");
    std::vector<PresetDataId> all;
    for (const std::string& pack : GetPackNames())
    {
        const std::vector<PresetDataId> presets = QueryPack(pack, kFactoryOnly);
        // Results are appended pack by pack with no check for duplicates, so a preset returned for
        // two packs appears twice.
        all.insert(all.end(), presets.begin(), presets.end());
    }
    return all;
}

void SoundDesignerModeController::DeletePresetFile(const std::string& path)
{
    PresetBrowserController& browser = Browser();
    browser.DeletePreset(browser.GetModel().GetPresetKey(path), path);
}

void SoundDesignerModeController::StartTask(std::function<void()> task, bool threaded)
{
    // An exception that left a thread's function would end the program, so it is turned into an
    // error status here. Progress goes to 1 because the task can no longer bring it there.
    const auto guarded = [this, task = std::move(task)] {
        try
        {
            task();
        }
        catch (const std::exception& error)
        {
            CLOG("preset", LogLevel::Error, "Sound designer task: ", error.what());
            SetStatus(Error, error.what());
            mProgress.store(1.0);
        }
    };
    // The synchronous way runs the task on the caller's thread, calls the observers and is back at
    // Idle on return; it does not pass through Finished.
    if (!threaded)
    {
        mProgress.store(0.0);
        mTaskState.store(Running);
        ShowProgress();
        guarded();
        const int tab = mActiveTab.load();
        for (ObserverSoundDesigner* observer : mObservers)
            observer->OnTaskFinished(tab);
        mTaskState.store(Idle);
        return;
    }
    const int state = mTaskState.load();
    if (state == Running)
    {
        SetStatus(Warning, "A task is running. Wait or cancel it");
        ShowProgress();
        return;
    }
    // Finished and CancelRequested are turned down without a message; a new task has to wait until
    // DeliverFinishedTask has set Idle.
    if (state != Idle)
        return;
    // A thread that has ended stays joinable until joined, and assigning over a joinable
    // std::thread ends the program.
    if (mTaskThread.joinable())
        mTaskThread.join();
    mProgress.store(0.0);
    // Stored before the thread exists; done afterwards, it could overwrite the Finished of a very
    // short task.
    mTaskState.store(Running);
    ShowProgress();
    try
    {
        mTaskThread = std::thread([this, guarded] {
            guarded();
            // A cancel that arrived meanwhile also ends here.
            mTaskState.store(Finished);
        });
    }
    catch (const std::system_error&)
    {
        // The thread could not be created, so nothing would ever store Finished; the state is put
        // back by hand.
        SetStatus(Error, "Cannot start task");
        mTaskState.store(Idle);
    }
}

// Does nothing unless a task waits in Finished. The state turns Idle only after the observers have
// run, so a threaded StartTask from inside OnTaskFinished is turned down. The loop walks
// mObservers itself, so observers must not register or leave during this callback.
void SoundDesignerModeController::DeliverFinishedTask()
{
    if (mTaskState.load() != Finished)
        return;
    const int tab = mActiveTab.load();
    for (ObserverSoundDesigner* observer : mObservers)
        observer->OnTaskFinished(tab);
    mTaskState.store(Idle);
}

void SoundDesignerModeController::StopTask()
{
    if (mTaskThread.joinable())
    {
        int running = Running;
        // Only Running is changed; a task that has already stored Finished keeps that state.
        mTaskState.compare_exchange_strong(running, CancelRequested);
        // The worker may be waiting for the message thread, which is itself about to wait in join;
        // abort ends that wait. The cancel state is set first so that the woken worker leaves its
        // loop and does not try again.
        mMessageLock.abort();
        mTaskThread.join();
    }
}

// True means the caller may use GUI-side objects for as long as it keeps the lock object alive; on
// the message thread that object stays empty. False means the task was cancelled while waiting,
// and the caller must stop.
bool SoundDesignerModeController::LockMessageManager(
    std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType>& held)
{
    // The GUI thread needs no lock, and a synchronous task runs there.
    if (juce::MessageManager::existsAndIsCurrentThread())
        return true;
    while (mTaskState.load() != CancelRequested)
    {
        held = std::make_unique<juce::MessageManager::Lock::ScopedTryLockType>(mMessageLock);
        if (held->isLocked())
            return true;
        // A failed try is dropped before the pause, and the loop condition then looks for a cancel
        // again.
        held.reset();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// Fills the two reports afresh from the loaded pack. The message lock is taken in short blocks,
// for the preset list, each path and each sample check, so the GUI can work while files are read
// and checked.
void SoundDesignerModeController::ValidatePack()
{
    SetStatus(Warning, "Validating Pack " + mPackName);
    mErrors.Clear();
    mWarnings.Clear();
    std::vector<PresetDataId> presets;
    {
        std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
        if (!LockMessageManager(held))
            return;
        presets = GetPackPresets();
    }
    if (presets.empty())
        return;
    bool changed = false;
    for (const PresetDataId& id : presets)
    {
        if (mTaskState.load() == CancelRequested)
            break;
        // Held for one preset at a time and taken before the message lock. Code on the message
        // thread must therefore not block on this mutex, or each side would wait for the other.
        std::lock_guard<std::mutex> presetLock(mPresetMutex);
        std::string path;
        {
            std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
            if (!LockMessageManager(held))
                break;
            path = Browser().GetPresetFilePath(id, true);
        }
        const std::string relative = Forward(id.GetFilePath({}, id.mIsFactory).generic_string());
        const std::string display = InstrumentCatalog::GetDisplayName(static_cast<uint32_t>(id.mInstrumentId), true) +
                                    "/" + relative;
        PresetData preset;
        if (path.empty() || !PresetData::ReadPresetFile(fs::u8path(path), preset, PresetData::eRead_Convert))
        {
            // The file gave no data, so a blank preset carrying just the id lets the issue still
            // point to its preset. The skipped progress step is made up when the loop ends and
            // progress is set to 1.
            PresetData unread;
            unread.mId = id;
            mErrors.AddIssue(43, display, unread);
            SetStatus(Error, "Can't read " + display);
            continue;
        }
        if (mErrors.CheckHeader(fs::u8path(path)) > 7)
            mErrors.AddIssue(37,
                             relative + ". This file will not be readbale into released KX6 TR3 version. You should "
                                        "convert the bank by calling Export To KX6 Format from the menu and then "
                                        "revalidate your pack",
                             preset);
        // The id is compared first, so ids from 105 up are never looked up in the catalog and
        // count as non-effects. The flag selects both tables for the identity check.
        const bool effect = preset.mId.mInstrumentId < 105 &&
                            InstrumentCatalog::Get(static_cast<uint32_t>(preset.mId.mInstrumentId)).category == 9;
        PresetValidator::CheckIdentity(mErrors, mWarnings, preset, PresetCatalog::PresetTypeTable(effect),
                                       PresetCatalog::CharacteristicCategoryTable(effect), {mPackName}, changed);
        preset.CheckNameLimits(mErrors, fs::path(display).filename().string());
        if (SampleInstruments().count(preset.mId.mInstrumentId) != 0 && mPresetManager != nullptr)
        {
            std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
            if (!LockMessageManager(held))
                break;
            mPresetManager->CheckPresetSamples(mErrors, preset);
        }
        if (mSpellChecker != nullptr)
            mWarnings.CheckCommentSpelling(preset, *mSpellChecker);
        mErrors.CheckInstrumentRules(mWarnings, preset, changed);
        ValidateAdditionalRules(mErrors, mWarnings, preset);
        // The presets share 0.75 of the bar: with four of them each adds 0.1875. The last quarter
        // comes in one step after the loop.
        mProgress.store(mProgress.load() + 0.75 / static_cast<double>(presets.size()));
    }
    mProgress.store(1.0);
    // A cancel is reported ahead of any findings, though the reports keep those made up to then. A
    // warning alone is enough to make the pack not valid.
    if (mTaskState.load() == CancelRequested)
        SetStatus(Warning, "Validation cancelled");
    else if (!mErrors.Empty() || !mWarnings.Empty())
        SetStatus(Warning, mPackName + " is not valid");
    else
        SetStatus(Success, mPackName + " is valid !");
}

// ---------------------------------------------------------------------------------------------------------
// Fixes
void SoundDesignerModeController::PostTaskFinished()
{
    // The queued call may run after the controller is gone; the weak pointer shows that before a
    // member is touched. The tab is captured now, so a later tab change doesn't alter what
    // observers are told.
    const std::weak_ptr<int> alive = mAlive;
    const int tab = mActiveTab.load();
    juce::MessageManager::callAsync([this, alive, tab] {
        if (alive.expired())
            return;
        // An observer that left meanwhile is no longer in the list.
        const std::vector<ObserverSoundDesigner*> observers = mObservers;
        // Walks a copy but asks the live list before each call, so an observer removed by an
        // earlier callback is not called.
        for (ObserverSoundDesigner* observer : observers)
            if (std::find(mObservers.begin(), mObservers.end(), observer) != mObservers.end())
                observer->OnTaskFinished(tab);
    });
}

// Starts a run over its own copy of the issues, needed because SaveFixedPreset edits the reports
// along the way. Returns true once the run has started, which says nothing about its outcome. An
// empty list ends at once as "Fixed 0 Presets".
bool SoundDesignerModeController::FixPresets(std::vector<PresetValidationIssue> issues)
{
    if (mTaskState.load() != Idle)
    {
        SetStatus(Warning, "A task is running. Wait or cancel it");
        ShowProgress();
        return false;
    }
    SetStatus(Success, "Fixing...");
    mProgress.store(0.0);
    mTaskState.store(Running);
    ShowProgress();
    mFixRun = FixRun {std::move(issues), 0, true};
    if (mFixRun.mIssues.empty())
        EndFixRun();
    else
        mFixTimer.startTimer(100);
    return true;
}

void SoundDesignerModeController::FixNextPreset()
{
    // A cancel takes effect between two issues; a fix already begun is completed.
    if (mTaskState.load() == CancelRequested || mFixRun.mNext >= mFixRun.mIssues.size())
    {
        EndFixRun();
        return;
    }
    // This refers into mFixRun, which EndFixRun replaces, so it must not be used after that call.
    PresetValidationIssue& issue = mFixRun.mIssues[mFixRun.mNext++];
    // Copied before the fix is applied, so the later issues can still be matched by the path they
    // were recorded with.
    const std::string recorded = issue.mRecordedPath;
    try
    {
        if (!ApplyFix(issue) || !SaveFixedPreset(issue, false))
            mFixRun.mAllFixed = false;
        else
            // The run's later findings of that preset start from the fixed copy where it now lies.
            for (size_t i = mFixRun.mNext; i < mFixRun.mIssues.size(); ++i)
                if (mFixRun.mIssues[i].mRecordedPath == recorded)
                {
                    // With two issues on one preset, the second would otherwise save its old copy
                    // and undo the first fix.
                    mFixRun.mIssues[i].mPreset = issue.mPreset;
                    mFixRun.mIssues[i].mPath = issue.mPath;
                    mFixRun.mIssues[i].mRecordedPath = issue.mPath;
                }
    }
    catch (const std::exception& error)
    {
        CLOG("preset", LogLevel::Error, "Fixing ", issue.mPath, " failed: ", error.what());
        mFixRun.mAllFixed = false;
    }
    // Failed fixes count too: with four issues each adds 0.25. The end is judged by mNext, so
    // rounding in the sum doesn't matter.
    mProgress.store(mProgress.load() + 1.0 / static_cast<double>(mFixRun.mIssues.size()));
    if (mFixRun.mNext >= mFixRun.mIssues.size())
        EndFixRun();
}

void SoundDesignerModeController::EndFixRun()
{
    mFixTimer.stopTimer();
    if (mTaskState.load() == CancelRequested)
    {
        mProgress.store(1.0);
        SetStatus(Warning, "Fixing cancelled");
    }
    else if (mFixRun.mAllFixed)
        SetStatus(Success, "Fixed " + std::to_string(mFixRun.mIssues.size()) + " Presets");
    else
        SetStatus(Warning, "Some Fixes failed");
    // Cleared only after the message above has used its size and result.
    mFixRun = FixRun {};
    PostTaskFinished();
    // Not yet Idle: new fixes are turned down until DeliverFinishedTask has run.
    mTaskState.store(Finished);
}

// Fixes one issue within the call and leaves mTaskState alone. The true passed on makes
// SaveFixedPreset report the result and call the observers, which a run leaves to EndFixRun.
bool SoundDesignerModeController::FixPreset(PresetValidationIssue issue)
{
    if (mTaskState.load() != Idle)
    {
        SetStatus(Warning, "A task is running. Wait or cancel it");
        ShowProgress();
        return false;
    }
    // A fix that did not take is not saved, as in a fix run: its finding stays rather than being reported fixed.
    if (!ApplyFix(issue))
    {
        SetStatus(Error, "Error when trying to fix " + issue.mPreset.mId.mName);
        ShowProgress();
        return false;
    }
    return SaveFixedPreset(std::move(issue), true);
}

// Returns the path written, or an empty string when there is no manager, the wait for the lock was
// cancelled or the save failed. SavePreset reduces this to true or false.
std::string SoundDesignerModeController::SavePresetFile(const PresetData& preset)
{
    if (mPresetManager == nullptr)
        return {};
    std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
    if (!LockMessageManager(held))
        return {};
    const PresetSaveResult result = mPresetManager->SavePresetFileAndUpdatePresetList(preset, 0, true, true);
    return result.mSuccess ? result.mPath : std::string();
}

bool SoundDesignerModeController::SavePreset(const PresetData& preset)
{
    return !SavePresetFile(preset).empty();
}

bool SoundDesignerModeController::SaveFixedPreset(PresetValidationIssue issue, bool notify)
{
    // A fix that renames must not land on another preset's file.
    const ReplaceResult result = ReplacePresetFile(issue.mPreset, issue.mRecordedPath, true);
    if (result == ReplaceResult::Exists)
        CLOG("preset", LogLevel::Error, "Fixed preset ", issue.mPreset.mId.mName,
             " would replace another preset: not saved");
    const bool ok = result == ReplaceResult::Saved;
    if (ok)
    {
        // A finding whose fix was not written stays in its report.
        mWarnings.ResolveIssue(issue);
        mErrors.ResolveIssue(issue);
    }
    // The browser is brought up to date after a failed save as well, and once per issue during a
    // run.
    PresetBrowserController& browser = Browser();
    browser.RemoveOrphanRows(true);
    browser.UpdateSmartFilledControllers(false);
    browser.RefreshPresetList(true, true);
    if (notify)
    {
        if (ok)
            SetStatus(Success, "Fixed " + issue.mPreset.mId.mName);
        else
            SetStatus(Error, "Error when trying to fix " + issue.mPreset.mId.mName);
        ShowProgress();
        PostTaskFinished();
    }
    return ok;
}
} // namespace JuceVelmoraLib::SoundDesignManager
