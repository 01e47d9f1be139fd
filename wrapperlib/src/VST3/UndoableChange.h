#pragma once
// The changes the undo history records: parameter edits, whole preset loads and pairs of functions.
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/Params/ParamValue.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace WrapperLib
{
class IParamManager;

// What the undo code needs of the preset manager.
class IUndoPresetManager
{
public:
    virtual ~IUndoPresetManager() = default;

    // False until the preset browser controller exists.
    virtual bool HasBrowserController() const = 0;
    // The current preset with the live parameter values (through the preset parameter wrapper, which
    // throws when it does not exist), identity and child presets of the current preset.
    virtual JuceVelmoraLib::PresetData SnapshotCurrentPreset() = 0;
    // The preset manager's current preset record.
    virtual JuceVelmoraLib::PresetData GetCurrentPreset() const = 0;
    virtual bool IsPresetModified() const = 0;
    virtual void MarkPresetModified() = 0;
    // The name of the playlist entry selected in the browser; empty for none or a separator.
    virtual std::string GetSelectedPlaylistEntryName() const { return {}; }
    // Writes the record to a file of its own in the "tmp" folder of the preset root; empty on failure.
    virtual std::string WriteTempPresetFile(const JuceVelmoraLib::PresetData& record) = 0;
    // Loads the file through the preset browser controller; done runs exactly once, when the load has
    // finished or failed (possibly later, from the GUI thread).
    virtual void LoadPresetFromPath(const std::string& path, int flags, std::function<void(bool)> done) = 0;
    // Deletes that one file written by WriteTempPresetFile.
    virtual void RemoveTempPresetFile(const std::string& path) = 0;
};

// Where recorded changes apply themselves; owned by the controller's undo recorder, outlives the changes.
struct UndoTargets
{
    IParamManager* mParams = nullptr;
    IUndoPresetManager* mPresets = nullptr;
    // Preset reloads started by the history that have not finished yet.
    std::shared_ptr<int> mPendingReloads = std::make_shared<int>(0);
};

class UndoableChange
{
public:
    explicit UndoableChange(std::string description = {}) : mDescription(std::move(description)) {}
    virtual ~UndoableChange() = default;
    UndoableChange(const UndoableChange&) = delete;
    UndoableChange& operator=(const UndoableChange&) = delete;

    // Both answer false when the change cannot be applied now and is to be tried again later.
    virtual bool Redo() = 0;
    virtual bool Undo() = 0;
    // Absorbs the later change when possible.
    virtual bool TryMerge(const UndoableChange& later)
    {
        (void)later;
        return false;
    }
    // The change no longer changes anything.
    virtual bool IsNoOp() const { return false; }

    const std::string& GetDescription() const { return mDescription; }

protected:
    std::string mDescription;
};

// One parameter's edit from an old to a new value, replayed with change source 2.
class ParameterUndoableChange : public UndoableChange
{
public:
    static constexpr int kReplaySource = 2;

    ParameterUndoableChange(const UndoTargets& targets, ParamId id, ParamValue oldValue, ParamValue newValue);

    bool Redo() override { return Apply(mNewValue); }
    bool Undo() override { return Apply(mOldValue); }
    bool TryMerge(const UndoableChange& later) override;
    bool IsNoOp() const override { return mNewValue == mOldValue; }

    ParamId GetParamId() const { return mId; }
    const ParamValue& GetOldValue() const { return mOldValue; }
    const ParamValue& GetNewValue() const { return mNewValue; }

    // "<name> : <old> > <new>", or "<name> modified" for data values.
    void UpdateDescription();
    // The text of one float value as the history shows it.
    std::string ValueText(const ParamValue& value) const;

private:
    bool Apply(const ParamValue& value);

    ParamId mId;
    ParamValue mOldValue;
    ParamValue mNewValue;
    const UndoTargets* mTargets;
};

// A whole preset load (into the instrument, or into one part).
class PresetUndoableChange : public UndoableChange
{
public:
    // Load flags of a reload through the preset browser controller.
    static constexpr int kReloadFlags = 3;

    PresetUndoableChange(const UndoTargets& targets, JuceVelmoraLib::PresetData before,
                         JuceVelmoraLib::PresetData after, bool beforeModified, bool markModifiedOnRedo, int32_t part,
                         std::string description = {});

    bool Redo() override { return Reload(mAfter, mMarkModifiedOnRedo); }
    bool Undo() override { return Reload(mBefore, mBeforeModified); }

    // The playlist entries selected before and after the load.
    void SetEntryNames(std::string before, std::string after)
    {
        mBeforeEntry = std::move(before);
        mAfterEntry = std::move(after);
    }
    const std::string& GetBeforeEntryName() const { return mBeforeEntry; }
    const std::string& GetAfterEntryName() const { return mAfterEntry; }

private:
    bool Reload(const JuceVelmoraLib::PresetData& record, bool markModified);

    const UndoTargets* mTargets;
    JuceVelmoraLib::PresetData mBefore;
    JuceVelmoraLib::PresetData mAfter;
    bool mBeforeModified;
    bool mMarkModifiedOnRedo;
    int32_t mPart;
    std::string mBeforeEntry;
    std::string mAfterEntry;
};

// An arbitrary reversible operation; an empty function throws std::bad_function_call when applied.
class LambdaUndoableChange : public UndoableChange
{
public:
    LambdaUndoableChange(std::function<bool()> redo, std::function<bool()> undo, std::string description)
        : UndoableChange(std::move(description)), mRedo(std::move(redo)), mUndo(std::move(undo))
    {
    }

    bool Redo() override { return mRedo(); }
    bool Undo() override { return mUndo(); }

private:
    std::function<bool()> mRedo;
    std::function<bool()> mUndo;
};

// Thrown where the preset browser controller is needed and missing.
extern const char* const kNoPresetBrowserControllerText;
} // namespace WrapperLib
