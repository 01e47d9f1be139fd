/*
 * Decides which parameter edits and preset loads become undo steps and hands them to the history
 * the recorder owns. A parameter edit passes the mapping marks, the record of last known values
 * and the naming hook before the recording rules judge it. A preset load is bracketed by a begin
 * and an end call: the history is disabled in between, and the end call builds one step from the
 * two preset records. That record of last values is shared by both paths, since edits take their
 * old value from it and a finished load replaces it.
 */
#include "wrapperlib/src/VST3/UndoRecorder.h"

#include "wrapperlib/src/Params/EditPath.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <memory>
#include <stdexcept>

namespace WrapperLib
{
UndoRecorder::UndoRecorder(UndoSystem::Clock clock, UndoSystem::Scheduler scheduler)
    : mHistory(std::move(clock), std::move(scheduler))
{
}

void UndoRecorder::SetUndoActive(bool active, bool clear)
{
    // This flag is separate from the history's own enabled state, which a preset load switches and
    // restores. Turning it off without clear leaves the recorded steps in place.
    mUndoActive = active;
    if (!active && clear)
        mHistory.Clear();
}

const ParamDescriptor* UndoRecorder::FindDescriptor(ParamId id) const
{
    if (mTargets.mParams == nullptr)
        return nullptr;
    try
    {
        // An unknown id makes the manager throw out_of_range; callers get null instead, the same
        // answer as without a manager. Other exceptions pass through.
        return &mTargets.mParams->GetParamDescriptor(id);
    }
    catch (const std::out_of_range&)
    {
        return nullptr;
    }
}

namespace
{
// The recorder's and the controller's state let edits in.
bool IsRecording(bool active, const UndoSystem& history, const UndoControllerFlags& flags)
{
    // While the history performs a step, the edits that the replay causes must not come back as
    // new steps.
    return active && !history.IsPerforming() && history.IsEnabled() && !flags.mRestoringState;
}

// The descriptor's flags let an edit of that path in.
bool FlagsRecord(const EditPath& path, uint32_t word)
{
    // The never-recorded bit wins over the others. Without it, one of the two remaining flags is
    // enough to go on to the path's rule.
    if ((word & UndoRecorder::kNeverRecordedFlag) != 0 ||
        (word & (ParamFlags::SavedInPreset | ParamFlags::AudioSamplePath)) == 0)
        return false;
    switch (path.mUndoStep)
    {
    case EditPath::UndoStep::Always: return true;
    case EditPath::UndoStep::UnlessIgnoredFromEngine: return (word & ParamFlags::HistoryIgnoreFromProcessor) == 0;
    case EditPath::UndoStep::UnlessIgnoredFromGui: return (word & ParamFlags::HistoryIgnoreFromUI) == 0;
    case EditPath::UndoStep::Never: break;
    }
    return false;
}
} // namespace

bool UndoRecorder::ShouldRecordUndo(int source, ParamId id, const UndoControllerFlags& flags) const
{
    if (!IsRecording(mUndoActive, mHistory, flags))
        return false;
    const ParamDescriptor* descriptor = FindDescriptor(id);
    return descriptor != nullptr && FlagsRecord(EditPathOf(source), descriptor->mFlags);
}

// The mark and the last known value are updated before the recording rules are asked, so both stay
// current even for edits that make no step, for example while the history is disabled. A mark
// works once: the marked id's next edit erases it and returns before the value record is touched.
void UndoRecorder::AddParameterUndoableChange(int source, ParamId id, const ParamValue& oldValue,
                                              const ParamValue& newValue, const UndoControllerFlags& flags, bool force,
                                              ParamId mappingMark)
{
    const EditPath& path = EditPathOf(source);
    if (flags.mTerminating || !mUndoActive || path.mNotifyOnly)
        return;
    const ParamDescriptor* descriptor = FindDescriptor(id);
    if (descriptor == nullptr || descriptor->mName.empty())
        return;

    // A host edit of a mapping source: the mapped change it causes is part of the automation.
    if (path.mIsHostAutomation && mappingMark != kNoParamId)
        mMarked.insert(mappingMark);
    else if (mMarked.erase(id) != 0)
        return;

    // A copy, because the remembered value may replace it. With 0.2 remembered, an edit reported
    // as 0.5 to 0.8 is recorded as 0.2 to 0.8, and 0.8 is remembered next.
    ParamValue before = oldValue;
    if ((descriptor->mFlags & ParamFlags::SavedInPreset) != 0)
        RememberLastValue(id, descriptor->mName, before, newValue);

    // The hook is asked for forced changes too; force skips only the flag and state rules below.
    if (mNamingHook && !mNamingHook(source, id, descriptor->mName, newValue))
        return;
    // The descriptor found above answers for the flags: one lookup per edit.
    if (!force && !(IsRecording(mUndoActive, mHistory, flags) && FlagsRecord(path, descriptor->mFlags)))
        return;
    // Compares with the remembered value where there was one: with 0.5 remembered, an edit from
    // 0.3 to 0.5 adds no step.
    if (before == newValue)
        return;
    mHistory.AddChange(std::make_unique<ParameterUndoableChange>(mTargets, id, std::move(before), newValue));
}

bool UndoRecorder::RememberLastValue(const std::string& name, ParamValue& old, const ParamValue& newValue)
{
    if (newValue.IsFloat())
    {
        // One search of the record per change: every host edit passes here.
        const auto [it, added] = mLastRecorded.mParamValues.try_emplace(name, newValue.GetFloat());
        // First value under this name: it is now stored, and the caller's old value stands.
        if (added)
            return false;
        old = ParamValue(it->second);
        it->second = newValue.GetFloat();
        return true;
    }
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    newValue.GetData(bytes, length);
    // Null bytes become an empty text, as a string must not be built from a null pointer.
    std::string text = bytes != nullptr ? std::string(reinterpret_cast<const char*>(bytes), length) : std::string();
    auto& texts = mLastRecorded.mStringValues;
    const auto it = texts.find(name);
    const bool replaced = it != texts.end();
    // Must read the stored text before the assignment below overwrites it.
    if (replaced)
        old = ParamValue(it->second.data(), it->second.size());
    texts[name] = std::move(text);
    return replaced;
}

bool UndoRecorder::RememberLastValue(ParamId id, const std::string& name, ParamValue& old, const ParamValue& newValue)
{
    if (!newValue.IsFloat())
        return RememberLastValue(name, old, newValue);
    // Every host edit passes here: the id's known entry is used while it still holds that name.
    FloatEntry*& known = FloatEntryOf(id);
    // The name is compared because an id may come to stand for another parameter; the entry is
    // then searched by name again and the slot repointed.
    if (known != nullptr && known->first == name)
    {
        old = ParamValue(known->second);
        known->second = newValue.GetFloat();
        return true;
    }
    const auto [it, added] = mLastRecorded.mParamValues.try_emplace(name, newValue.GetFloat());
    // known refers to the slot itself, so this fills the index. No other FloatEntryOf call may
    // come in between, since growing the vector would move the slots. The entry's address holds
    // because map insertions do not move entries.
    known = &*it;
    if (added)
        return false;
    old = ParamValue(it->second);
    it->second = newValue.GetFloat();
    return true;
}

UndoRecorder::FloatEntry*& UndoRecorder::FloatEntryOf(ParamId id)
{
    // Slot 0's parameters by index: a host's edits going through the ids in turn read the index in turn.
    constexpr uint32_t kIndexLimit = 1u << 16;
    if (IsInternalParam(id) || id >= kIndexLimit)
        return mFloatEntryById[id];
    // Grows only as far as needed: id 300 with 10 slots makes 301, the new ones null, which means
    // not looked up yet.
    if (id >= mFloatEntryByIndex.size())
        mFloatEntryByIndex.resize(id + 1, nullptr);
    return mFloatEntryByIndex[id];
}

void UndoRecorder::ResetLastRecorded(const JuceVelmoraLib::PresetData& values)
{
    // Both indexes point into the record's entries, so they must be emptied whenever the record is
    // replaced. They fill again as edits arrive.
    mFloatEntryByIndex.clear();
    mFloatEntryById.clear();
    mLastRecorded = values;
}

bool UndoRecorder::ApplyUndoNamingRules(int32_t instrumentId, const std::string& name, int source,
                                        const ParamValue& newValue)
{
    if (!mUndoActive || instrumentId != kArpSeqInstrumentId || name.rfind("ArpSeq_", 0) != 0)
        return true;
    // Data values count as 0, so they never trigger the two commands that need more than 0.5.
    const float v = newValue.IsFloat() ? newValue.GetFloat() : 0.0f;
    if (name == "ArpSeq_Randomize" && v > 0.5f)
    {
        mHistory.AnnounceTransactionName("Sequencer Regen");
        return true;
    }
    if (name == "ArpSeq_Apply" && v > 0.5f)
    {
        mHistory.AnnounceTransactionName("Sequencer Apply Random Values");
        return true;
    }
    static const std::pair<const char*, const char*> kCommands[] = {
        {"ArpSeq_GeneratePitch", "Pitch Random Generation"},
        {"ArpSeq_GenerateOnOff", "OnOff Random Generation"},
        {"ArpSeq_GenerateOctave", "Octave Random Generation"},
        {"ArpSeq_GenerateVelocity", "Velocity Random Generation"},
        {"ArpSeq_GenerateGateLength", "Gate Length Random Generation"},
        {"ArpSeq_GenerateSlide", "Slide Random Generation"},
        {"ArpSeq_ClearPitch", "Sequencer Reset Pitch"},
    };
    // Unlike the two commands above, these announce their label whatever the new value is.
    for (const auto& [command, label] : kCommands)
        if (name == command)
        {
            mHistory.AnnounceTransactionName(label);
            return true;
        }
    static const char* const kFamilies[] = {"ArpSeq_Pitch", "ArpSeq_Octave",     "ArpSeq_Velocity", "ArpSeq_TrigProba",
                                            "ArpSeq_OnOff", "ArpSeq_GateLength", "ArpSeq_Slide"};
    bool inFamily = false;
    for (const char* family : kFamilies)
    {
        const std::string prefix(family);
        // The name must be longer than the prefix: "ArpSeq_Pitch1" belongs to the family,
        // "ArpSeq_Pitch" alone does not. An engine read-back in a family is refused only when no
        // name is announced and it would open a transaction by itself.
        if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
            inFamily = true;
    }
    // The engine's own step update is no step of its own.
    if (inFamily && EditPathOf(source).mIsEngineReadBack && !mHistory.HasAnnouncedName() &&
        mHistory.WouldOpenNewTransaction())
        return false;
    return true;
}

bool UndoRecorder::BeginParamEdit(int source, ParamId id, const UndoControllerFlags& flags)
{
    if (!ShouldRecordUndo(source, id, flags))
        return false;
    mHistory.OpenGesture(id);
    return true;
}

void UndoRecorder::EndParamEdit(int source, ParamId id, const UndoControllerFlags& flags)
{
    if (ShouldRecordUndo(source, id, flags))
        mHistory.CloseGesture(id);
}

IUndoPresetManager& UndoRecorder::RequireBrowserController() const
{
    if (mTargets.mPresets == nullptr || !mTargets.mPresets->HasBrowserController())
        throw std::runtime_error(kNoPresetBrowserControllerText);
    return *mTargets.mPresets;
}

void UndoRecorder::BeginPresetLoadUndo(int32_t part, const UndoControllerFlags& flags)
{
    // A second begin while a step is open is ignored, so the state before the first one is kept.
    if (mPresetStep.mOpen || mHistory.IsPerforming() || flags.mRestoringState || !flags.mInitialized || !mUndoActive)
        return;
    // A reload that the history started itself is the step being walked, not a new one.
    if (*mTargets.mPendingReloads > 0)
        return;
    IUndoPresetManager& presets = RequireBrowserController();
    // Taken into a local first: the snapshot can throw, and the step must then stay closed and the
    // history enabled. For the same reason the history is disabled and mOpen set only after the
    // last query.
    JuceVelmoraLib::PresetData before = presets.SnapshotCurrentPreset();
    mPresetStep.mBeforeModified = presets.IsPresetModified();
    mPresetStep.mBefore = std::move(before);
    mPresetStep.mBeforeEntry = presets.GetSelectedPlaylistEntryName();
    mPresetStep.mPart = part;
    // Saved, not assumed true, so that a history that was already disabled stays so after the
    // load.
    mPresetStep.mSavedEnabled = mHistory.IsEnabled();
    mHistory.SetEnabled(false);
    mPresetStep.mOpen = true;
}

void UndoRecorder::ClosePresetStep()
{
    // Does nothing when no step is open, so every exit can call it without checking.
    if (!mPresetStep.mOpen)
        return;
    mHistory.SetEnabled(mPresetStep.mSavedEnabled);
    mPresetStep.mOpen = false;
    mPresetStep.mBefore = {};
    mPresetStep.mBeforeEntry.clear();
}

void UndoRecorder::AbortPresetLoadUndo()
{
    ClosePresetStep();
}

void UndoRecorder::EndPresetLoadUndo(const UndoControllerFlags& flags)
{
    if (!mUndoActive)
    {
        ClosePresetStep();
        return;
    }
    // Here the whole history is emptied, not just the open step dropped.
    if (flags.mRestoringState || !flags.mInitialized)
    {
        ClosePresetStep();
        mHistory.Clear();
        return;
    }
    if (!mPresetStep.mOpen)
    {
        // A load recorded as no step of its own (a reload by the history): the record follows it.
        if (mTargets.mPresets != nullptr)
            ResetLastRecorded(mTargets.mPresets->GetCurrentPreset());
        return;
    }
    if (mHistory.IsPerforming())
    {
        ClosePresetStep();
        return;
    }
    if (mTargets.mPresets == nullptr || !mTargets.mPresets->HasBrowserController())
    {
        // Closed first, because the next call throws under the condition just tested and would
        // otherwise leave the history disabled.
        ClosePresetStep();
        RequireBrowserController();
    }
    JuceVelmoraLib::PresetData after = mTargets.mPresets->GetCurrentPreset();
    // The next edit of a parameter then takes its old value from the loaded preset, not from an
    // edit made before the load.
    ResetLastRecorded(after);
    JuceVelmoraLib::PresetData before = std::move(mPresetStep.mBefore);
    const bool beforeModified = mPresetStep.mBeforeModified;
    const int32_t part = mPresetStep.mPart;
    std::string beforeEntry = std::move(mPresetStep.mBeforeEntry);
    std::string afterEntry = mTargets.mPresets->GetSelectedPlaylistEntryName();
    // Everything needed was moved out above, as closing empties the step. It must come before
    // AddChange so that the history is back in its earlier enabled state when it receives the
    // load.
    ClosePresetStep();
    // The false means that a redo leaves the preset unmarked; an undo marks it as modified if it
    // was so before the load.
    auto change = std::make_unique<PresetUndoableChange>(mTargets, std::move(before), std::move(after), beforeModified,
                                                         false, part);
    change->SetEntryNames(std::move(beforeEntry), std::move(afterEntry));
    mHistory.AddChange(std::move(change));
}
} // namespace WrapperLib
