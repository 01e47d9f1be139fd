#pragma once
// The centre of the sound-designer window, without a view of its own: the current source of presets (a pack),
// the status line and progress the info bar shows, the two validation reports, an optional spell checker, and
// the one worker thread on which the window's long operations run, one at a time, cancellable.

#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserModel.h"
#include "jucevelmoralib/src/SoundDesign/PresetValidation.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace JuceVelmoraLib
{
class IPresetManager;
class PresetBrowserController;
} // namespace JuceVelmoraLib

namespace JuceVelmoraLib::SoundDesignManager
{
class ObserverSoundDesigner
{
public:
    virtual ~ObserverSoundDesigner() = default;
    virtual void OnPackLoaded() = 0;
    virtual void OnTaskFinished(const int& activeTab) = 0;
};

// What the controller asks of the window's info bar.
class IInfoBar
{
public:
    virtual ~IInfoBar() = default;
    // Shows the status over the progress fill with the cancel button, restarting the bar's timer.
    virtual void ShowProgressArea() = 0;
    // A help text in the hint colour until EndHint brings the previous status back.
    virtual void ShowHint(const std::string& text) = 0;
    virtual void EndHint() = 0;
};

enum TaskState : int
{
    Idle = 0,
    CancelRequested = 1,
    Running = 2,
    Finished = 3
};

enum StatusKind : int
{
    Error = 0,
    Success = 1,
    Warning = 2,
    Busy = 3,
    Hint = 4
};

// How the parameter filter compares a preset's value with the threshold.
enum ParameterComparison : int
{
    Equal = 0,
    LessOrEqual = 1,
    GreaterOrEqual = 2,
    Less = 3,
    Greater = 4,
    NotEqual = 5
};

// A result-list row with the value the parameter filter compared.
struct ValuedResultRow : PresetListEntry
{
    float mValue = 0.0f;
};

// Progress of a variation conversion over the source's presets.
struct ConversionCounts
{
    int mCreated = 0;
    int mReplaced = 0;
    std::vector<PresetDataId> mPresets;
    std::string ToText() const;
};

// An instrument of the catalogue as the utilities page offers it.
struct InstrumentChoice
{
    int32_t mId = 0;
    std::string mName;
};

struct Status
{
    int mKind = Success;
    std::string mText;
};

class SoundDesignerModeController
{
public:
    SoundDesignerModeController(IPresetManager* presetManager, const int& instrumentId);
    virtual ~SoundDesignerModeController();
    SoundDesignerModeController(const SoundDesignerModeController&) = delete;
    SoundDesignerModeController& operator=(const SoundDesignerModeController&) = delete;

    // Runs after the built-in rules on every preset that could be read; nothing here.
    virtual void ValidateAdditionalRules(PresetValidationReport& errors, PresetValidationReport& warnings,
                                         PresetData& preset);

    void AddObserver(ObserverSoundDesigner* observer) { mObservers.push_back(observer); }
    void RemoveObserver(ObserverSoundDesigner* observer);
    IPresetManager* GetPresetManager() const { return mPresetManager; }
    void SetStatus(const int& kind, const std::string& text);
    Status GetStatus() const;
    void ShowProgress();
    // Tells every observer now, on the GUI thread, that a task ended on the active page.
    void NotifyTaskFinished();

    // "Full Result List" and "From Selection" are sources rather than packs.
    bool LoadPack(const std::string& name);
    std::vector<std::string> GetPackNames();
    std::vector<PresetDataId> GetPackPresets();
    std::vector<PresetDataId> GetAllPresets();
    // The preset with that file path removed, file and database rows, through the browser.
    void DeletePresetFile(const std::string& path);

    // A threaded task starts only from Idle; its end is delivered by DeliverFinishedTask.
    void StartTask(std::function<void()> task, bool threaded);
    // The info bar's tick: a finished task is told to the observers and the machinery goes back to Idle.
    void DeliverFinishedTask();
    // Asks the running task to stop, gives up a wait for the message-manager lock and joins the worker.
    void StopTask();
    int GetTaskState() const { return mTaskState.load(); }
    void SetTaskState(int state) { mTaskState.store(state); }
    double GetProgress() const { return mProgress.load(); }
    // What the info bar reads while it paints and ticks.
    const std::atomic<double>* ProgressSource() const { return &mProgress; }
    const std::atomic<int>* TaskStateSource() const { return &mTaskState; }
    // Asks a running task to stop; a task that has just finished keeps its end.
    void RequestCancel()
    {
        int running = Running;
        mTaskState.compare_exchange_strong(running, CancelRequested);
    }

    // Task body: every rule over the presets of the current source into the two reports.
    void ValidatePack();

    // ---- fixes, on the GUI thread ----
    // Starts fixing the findings, one per tick of a 100 ms timer so that the info bar and its cancel button
    // stay alive; refused (false) while another task runs. The end is the status line and OnTaskFinished.
    bool FixPresets(std::vector<PresetValidationIssue> issues);
    // One tick of a fix run: the next finding fixed and saved, or the end of the run.
    void FixNextPreset();
    // The fix of one finding, as the validation page's "Fix" asks for it; refused while a task runs.
    bool FixPreset(PresetValidationIssue issue);
    // Repairs the working copy and the path by the finding's code; false when the fix did not take.
    bool ApplyFix(PresetValidationIssue& issue);
    // Writes the working copy, then (only when that succeeded and the file moved) removes the old file,
    // its rows and its folder when empty; the reports and the browser follow.
    bool SaveFixedPreset(PresetValidationIssue issue, bool notify);
    // Saves through the preset manager holding the message-manager lock.
    bool SavePreset(const PresetData& preset);

    // ---- exports and the comment import (task bodies) ----
    // Files go to the export folder under the pack's name; texts a spreadsheet would run as formulas are quoted.
    void ExportPackToCsv();
    void ExportComments();
    void ExportArtists();
    void ExportSpellIssues();
    // Comments from mImportFilePath into the preset files it names, all inside the presets folder.
    void ImportComments();
    // ---- bank imports (task bodies, reading mImportFilePath and mImportName) ----
    // The bank's one preset becomes the instrument's "Default" template.
    void ImportAsDefaultBank();
    // Every preset of the bank becomes a factory preset of the bank mImportName, its samples checked first.
    void ImportAsFactoryBank();
    // Empties preview slots, repoints user samples to their factory copies and copies missing factory samples
    // into the development tree; the report lists what could not be settled.
    std::string CheckFactorySamples(PresetData& preset, bool& changed);
    std::string mImportName;
    // Where the module and the resources are; empty: the running plug-in's.
    std::string mModulePath;
    std::string mResourcesFolder;

    // ---- batch edits of the source's presets (task bodies) ----
    void SetAffix(bool isPrefix, bool isAdd, const std::string& affix);
    // "DEEP BASS_ONE" becomes "Deep Bass_One".
    void CapitalizeNames();
    void SetInstrumentId(const InstrumentChoice& instrument);
    void ConvertPresetsToMulti();
    // On the GUI thread: a macro (or all) of every preset reset, through the running instrument when needed.
    void ResetMacros(std::optional<unsigned> macro);
    // False (status red, the record as it was) when the running instrument could not take the record.
    bool ResetPresetMacros(PresetData& preset, std::optional<unsigned> macro);
    void RenameMacros(std::optional<unsigned> macro);
    void ReformatMacroNames();
    // The base preset's effect-bus values copied into every other host preset of the source.
    void DuplicateFx(const std::string& base);
    // On the GUI thread: sets the two flags below from the source's instrument ids.
    void CheckPackInstrument();
    bool mAllPresetsSameInstrument = false;

    // ---- batch tools (task bodies) ----
    // Copies every preset of the source into the pack of the named variation of this effect.
    void ConvertToVariation(const std::string& variation);
    // The copy itself, the variation at index of the set already checked; a read or save failure ends it red.
    void CopyToVariation(const std::string& variation, const PresetCatalog::VariationSet& set, size_t index);
    // Fill the result list with the matching presets ("ALL" matches every designer); the parameter filter
    // also writes its matches to a CSV file in the export folder.
    void FilterBySoundDesigner(const std::string& designer);
    void FilterByParameterValue(const std::string& parameter, ParameterComparison comparison, float threshold);
    // A number between 0 and 1 goes to a parameter (created when missing only on request); any other text
    // goes to an existing data parameter.
    void SetParameterOnAllPresets(const std::string& parameter, const std::string& value, bool createMissing);
    void SetExportFolder(const std::string& folder);
    // The folder the exports go to, read again into mExportFolder: the sound designer's setting, else the desktop.
    std::string ExportFolder();
    // Set by the pack check when the loaded pack holds host presets: the parameter filter reads part 1.
    bool mMultiHostPack = false;

    // The selected rows of the result list side by side in one CSV file; comparing keeps only what differs.
    void ExportPresetsCsv(const std::string& path, bool comparison);
    std::string mImportFilePath;
    std::string mExportFolder;

    PresetValidationReport mErrors;
    PresetValidationReport mWarnings;
    IInfoBar* mInfoBar = nullptr;
    std::atomic<int> mActiveTab {0};
    std::string mPackName;
    std::unique_ptr<ISpellChecker> mSpellChecker;

private:
    PresetBrowserController& Browser();
    // Taken by the worker around every call into the browser or the preset manager; false when cancelled.
    bool LockMessageManager(std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType>& held);
    std::vector<PresetDataId> QueryPack(const std::string& pack, int factoryFilter);
    std::string SavePresetFile(const PresetData& preset);
    // Writes the export atomically; false (status red) when it could not be written.
    bool WriteExport(const std::string& path, const std::string& text);
    // True, with the cancelled status and full progress, once the user asked the export to stop.
    bool ExportCancelled();
    void EndFixRun();
    enum class ReplaceResult
    {
        Saved,
        Exists,
        Failed
    };
    // Saves the record at the place its identity names, then removes the old file and rows when that place
    // differs; a record that would land on another preset's file is not saved.
    ReplaceResult ReplacePresetFile(const PresetData& record, const std::string& oldPath, bool removeEmptyFolder);
    // The same with the batch edits' status for a refused name.
    bool ReplaceEditedPreset(const PresetData& record, const std::string& oldPath);
    std::vector<PresetDataId> SourcePresets();
    std::string ModulePath() const;
    std::string ResourcesFolder() const;
    // The bank's presets imported as user presets and indexed, under the message-manager lock.
    bool ImportBank(std::vector<PresetData>& presets);
    // The presets folder of this instrument, above its "Factory" and "User" folders.
    std::filesystem::path FactoryFolder() const;
    bool ReadSourcePreset(const PresetDataId& id, std::string& path, PresetData& record);
    void EditNames(const std::string& start, const std::string& end, const std::function<void(PresetData&)>& edit);
    // Each preset of the source read, handed to store (false stops), with the progress; a read failure stops.
    void StoreEachPreset(const std::string& start, const std::string& end,
                         const std::function<bool(PresetData&, const std::string&)>& store);
    void EditMacroNames(const std::string& start, const std::string& end, const std::function<void(PresetData&)>& edit);
    // The row of the preset with its path and database key; false (logged) without a key.
    bool MakeResultRow(const PresetDataId& id, ValuedResultRow& row);
    // Replaces the result list with the rows and refreshes the browser view.
    void ShowMatches(std::vector<ValuedResultRow> rows);
    // OnTaskFinished after the caller's handler has returned, to the observers still registered then.
    void PostTaskFinished();

    struct FixRun
    {
        std::vector<PresetValidationIssue> mIssues;
        size_t mNext = 0;
        bool mAllFixed = true;
    };
    class FixTimer : public juce::Timer
    {
    public:
        explicit FixTimer(SoundDesignerModeController& owner) : mOwner(owner) {}
        void timerCallback() override { mOwner.FixNextPreset(); }

    private:
        SoundDesignerModeController& mOwner;
    };

    IPresetManager* mPresetManager;
    int mInstrumentId;
    std::vector<ObserverSoundDesigner*> mObservers;
    bool mUseResultList = false;
    bool mUseSelection = false;
    mutable std::mutex mStatusMutex;
    Status mStatus;
    std::thread mTaskThread;
    std::mutex mPresetMutex;
    std::atomic<int> mTaskState {Idle};
    std::atomic<double> mProgress {0.0};
    juce::MessageManager::Lock mMessageLock;
    FixRun mFixRun;
    FixTimer mFixTimer {*this};
    // Posted notices hold it weakly: a notice arriving after the controller went does nothing.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};
} // namespace JuceVelmoraLib::SoundDesignManager
