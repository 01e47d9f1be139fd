#pragma once
// The controller's rules for what reaches the undo history: parameter edits by change source and descriptor
// flags, edit gestures, and whole preset loads as one step. Owns the history. GUI thread only.
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"
#include "wrapperlib/src/VST3/UndoHistory.h"
#include "wrapperlib/src/VST3/UndoableChange.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace WrapperLib
{
class IParamManager;
struct ParamDescriptor;

// The controller's state that the rules look at, read by the controller at each call.
struct UndoControllerFlags
{
    bool mInitialized = false;
    bool mTerminating = false;
    // A host state is being restored.
    bool mRestoringState = false;
};

class UndoRecorder
{
public:
    // Descriptor flag bit of a parameter whose edits are never recorded.
    static constexpr uint32_t kNeverRecordedFlag = 0x20;
    // Answers false to veto the change; may announce a step name on the history. name: the edited
    // parameter's, from the descriptor the recorder found.
    using NamingHook = std::function<bool(int source, ParamId id, const std::string& name, const ParamValue& newValue)>;

    explicit UndoRecorder(UndoSystem::Clock clock = {}, UndoSystem::Scheduler scheduler = {});
    UndoRecorder(const UndoRecorder&) = delete;
    UndoRecorder& operator=(const UndoRecorder&) = delete;

    // Replays of parameter changes go through the manager with change source 2.
    void SetParamManager(IParamManager* manager) { mTargets.mParams = manager; }
    // Null while the controller has no preset manager.
    void SetPresetManager(IUndoPresetManager* manager) { mTargets.mPresets = manager; }
    void SetNamingHook(NamingHook hook) { mNamingHook = std::move(hook); }

    UndoSystem& GetHistory() { return mHistory; }
    const UndoSystem& GetHistory() const { return mHistory; }
    // How widgets, the hardware and the preset manager reach the history and listen to it.
    JuceVelmoraLib::IUndoSystemGetter& GetHistoryGetter() { return mGetter; }
    const UndoTargets& GetTargets() const { return mTargets; }

    // Off, nothing is recorded; off with clear also empties the history.
    void SetUndoActive(bool active, bool clear);
    bool IsUndoActive() const { return mUndoActive; }

    // Whether an edit of the parameter from that change source is recorded.
    bool ShouldRecordUndo(int source, ParamId id, const UndoControllerFlags& flags) const;

    // The edit path's hand-off, for every applied edit whose path records undo: oldValue is the value
    // the parameter holds before the edit. mappingMark: for a host edit (source 0) of a macro or hardware
    // mapping source, the id the mapping manager answers for that mapping; its next change is not recorded.
    void AddParameterUndoableChange(int source, ParamId id, const ParamValue& oldValue, const ParamValue& newValue,
                                    const UndoControllerFlags& flags, bool force = false,
                                    ParamId mappingMark = kNoParamId);

    // Edit gestures; Begin answers true when the parameter's gesture was opened in the history.
    bool BeginParamEdit(int source, ParamId id, const UndoControllerFlags& flags);
    void EndParamEdit(int source, ParamId id, const UndoControllerFlags& flags);

    // Brackets of a preset load (part 0: the whole preset); the load becomes one step. Throw
    // std::runtime_error when the preset browser controller does not exist.
    void BeginPresetLoadUndo(int32_t part, const UndoControllerFlags& flags);
    void EndPresetLoadUndo(const UndoControllerFlags& flags);
    // A load that was stopped: the history is enabled again and nothing is recorded.
    void AbortPresetLoadUndo();

    // Keyed by the parameter's name: a remembered value replaces old (true) and the new one is remembered;
    // floats and data values are kept apart.
    bool RememberLastValue(const std::string& name, ParamValue& old, const ParamValue& newValue);
    // The same record, with the parameter's float entry found through its id: no search by name when the
    // id's entry is known and still holds that name.
    bool RememberLastValue(ParamId id, const std::string& name, ParamValue& old, const ParamValue& newValue);
    // The naming and suppression rules of an instrument's parameter families: may name the next step;
    // false when the change must not be recorded on its own.
    bool ApplyUndoNamingRules(int32_t instrumentId, const std::string& name, int source, const ParamValue& newValue);
    // The instrument whose sequencer parameters the naming rules know.
    static constexpr int32_t kArpSeqInstrumentId = 22;

    bool IsPresetLoadStepOpen() const { return mPresetStep.mOpen; }
    const JuceVelmoraLib::PresetData& GetLastRecordedValues() const { return mLastRecorded; }
    bool IsMarked(ParamId id) const { return mMarked.count(id) != 0; }

private:
    const ParamDescriptor* FindDescriptor(ParamId id) const;
    IUndoPresetManager& RequireBrowserController() const;
    void ClosePresetStep();

    // Declared before the history: recorded changes point at it.
    UndoTargets mTargets;
    UndoSystem mHistory;
    class HistoryGetter : public JuceVelmoraLib::IUndoSystemGetter
    {
    public:
        explicit HistoryGetter(UndoSystem& history) : mHistory(history) {}
        void AddUndoListener(JuceVelmoraLib::IUndoSystem::Listener* listener) override
        {
            mHistory.AddListener(listener);
        }
        void RemoveUndoListener(JuceVelmoraLib::IUndoSystem::Listener* listener) override
        {
            mHistory.RemoveListener(listener);
        }
        JuceVelmoraLib::IUndoSystem* GetUndoSystem() override { return &mHistory; }

    private:
        UndoSystem& mHistory;
    };
    HistoryGetter mGetter {mHistory};
    NamingHook mNamingHook;
    bool mUndoActive = true;
    // Replaces the whole record; the index by id starts again.
    void ResetLastRecorded(const JuceVelmoraLib::PresetData& values);

    JuceVelmoraLib::PresetData mLastRecorded;
    using FloatEntry = std::map<std::string, float>::value_type;
    // The known float entry of the id, null when none.
    FloatEntry*& FloatEntryOf(ParamId id);
    // Float entries of the record by parameter id (slot 0's plain ids by index, the others in a map); the
    // record never erases an entry, so each stays valid until the record is replaced.
    std::vector<FloatEntry*> mFloatEntryByIndex;
    std::unordered_map<ParamId, FloatEntry*> mFloatEntryById;
    std::set<ParamId> mMarked;

    struct PresetStep
    {
        bool mOpen = false;
        bool mSavedEnabled = true;
        int32_t mPart = 0;
        JuceVelmoraLib::PresetData mBefore;
        bool mBeforeModified = false;
        std::string mBeforeEntry;
    } mPresetStep;
};
} // namespace WrapperLib
