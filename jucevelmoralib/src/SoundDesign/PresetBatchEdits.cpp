// Batch edits of the source's presets: name affixes and casing, the instrument id, multi conversion, macro
// resets, names and formats, the effect-bus copy, and the pack's instrument check.
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"

#include <filesystem>

namespace JuceVelmoraLib::SoundDesignManager
{
namespace fs = std::filesystem;

namespace
{
// Instrument id of the presets that hold slots; ConvertPresetsToMulti skips them and DuplicateFx
// requires them.
constexpr int32_t kHostId = 60;

// Keeps the first capital of a word and lowers those after it: "BIG 808KICK" becomes "Big
// 808Kick". Digits and small letters do not count as a word's start, so the K stays large. Small
// letters are never raised, and only a space or an underscore begins a new word.
std::string Capitalized(const std::string& name)
{
    std::string out;
    bool inWord = false;
    for (const char c : name)
    {
        if (c == ' ' || c == '_')
        {
            inWord = false;
            out += c;
        }
        else if (c >= 'A' && c <= 'Z')
        {
            out += inWord ? static_cast<char>(c - 'A' + 'a') : c;
            inWord = true;
        }
        else
            out += c;
    }
    return out;
}
} // namespace

// Finds the preset's file and loads it. The lock is needed for the browser lookup only and is gone
// before the disk read. False covers a lock not obtained, an unknown path and an unreadable file.
bool SoundDesignerModeController::ReadSourcePreset(const PresetDataId& id, std::string& path, PresetData& record)
{
    {
        std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
        if (!LockMessageManager(held))
            return false;
        path = Browser().GetPresetFilePath(id, true);
    }
    return !path.empty() && PresetData::ReadPresetFile(fs::u8path(path), record, PresetData::eRead_Convert);
}

// Saves an edited record and removes the file it came from if the edit moved it. Exists means
// nothing was written. Saved means the new file is there, even if the old one could not be
// removed.
SoundDesignerModeController::ReplaceResult SoundDesignerModeController::ReplacePresetFile(const PresetData& record,
                                                                                          const std::string& oldPath,
                                                                                          bool removeEmptyFolder)
{
    if (mPresetManager != nullptr)
    {
        PresetDataId target = record.mId;
        target.mIsFactory = mPresetManager->IsSoundDesignModeActive();
        const fs::path recorded = fs::u8path(oldPath);
        // Name, pack and the Factory or User folder are compared with the last three parts of the
        // old path. If they agree, the save goes over the preset's own file, and finding that file
        // must not count as a collision.
        const bool samePlace = recorded.filename() == SanitizePathComponent(target.mName) &&
                               recorded.parent_path().filename() == SanitizePathComponent(target.mPackName) &&
                               recorded.parent_path().parent_path().filename() ==
                                   (target.mIsFactory ? PresetWords::kFactory : PresetWords::kUser);
        std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
        if (!LockMessageManager(held))
            return ReplaceResult::Failed;
        if (!samePlace && mPresetManager->PresetFileExists(target))
            return ReplaceResult::Exists;
    }
    // The new file is written first; the old one goes only once that succeeded and it lies elsewhere.
    const std::string written = SavePresetFile(record);
    if (written.empty())
        return ReplaceResult::Failed;
    std::error_code error;
    const fs::path old = fs::u8path(oldPath);
    // equivalent compares the files, not their spelling. On a volume that ignores case, renaming
    // "BASS" to "Bass" can write to the same file, and deleting the old path would then delete the
    // new preset.
    if (!oldPath.empty() && fs::is_regular_file(old, error) && !fs::equivalent(old, fs::u8path(written), error))
    {
        std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
        // The new file is already in place, so failing to get the lock here only leaves the old
        // one behind.
        if (!LockMessageManager(held))
            return ReplaceResult::Saved;
        DeletePresetFile(oldPath);
        const fs::path folder = old.parent_path();
        if (removeEmptyFolder && fs::is_directory(folder, error) && fs::is_empty(folder, error))
            fs::remove(folder, error);
    }
    return ReplaceResult::Saved;
}

// Turns the result into a bool for the batch loops. A name collision is shown in the status, a
// failed save only goes to the log.
bool SoundDesignerModeController::ReplaceEditedPreset(const PresetData& record, const std::string& oldPath)
{
    switch (ReplacePresetFile(record, oldPath, false))
    {
    case ReplaceResult::Saved: return true;
    case ReplaceResult::Exists: SetStatus(Error, "Preset " + record.mId.mName + " already exists"); return false;
    case ReplaceResult::Failed: CLOG("preset", LogLevel::Error, "Cannot save ", record.mId.mName); return false;
    }
    return false;
}

// An empty list can mean an empty pack or a lock that was not obtained. Callers that must tell
// them apart look at the task state afterwards, as the exports do with ExportCancelled.
std::vector<PresetDataId> SoundDesignerModeController::SourcePresets()
{
    std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
    if (!LockMessageManager(held))
        return {};
    return GetPackPresets();
}

// Loop shared by the name edits: load, let the callback change the record, save it under its new
// name. A preset that cannot be loaded is reported and skipped. A cancel is noticed between
// presets, so finished ones keep their new names.
void SoundDesignerModeController::EditNames(const std::string& start, const std::string& end,
                                            const std::function<void(PresetData&)>& edit)
{
    SetStatus(Warning, start);
    const std::vector<PresetDataId> presets = SourcePresets();
    // The step is zero for an empty list, which avoids a division by zero before the loop.
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        if (mTaskState.load() == CancelRequested)
            return;
        std::string path;
        PresetData record;
        if (ReadSourcePreset(id, path, record))
        {
            edit(record);
            ReplaceEditedPreset(record, path);
        }
        else
            SetStatus(Error, "Error when loading preset");
        mProgress.store(mProgress.load() + step);
    }
    SetStatus(Success, end);
}

void SoundDesignerModeController::SetAffix(bool isPrefix, bool isAdd, const std::string& affix)
{
    EditNames("Setting Affix", "Affix Changed", [&](PresetData& record) {
        std::string& name = record.mId.mName;
        if (isAdd)
            name = isPrefix ? affix + name : name + affix;
        else if (const size_t at = affix.empty() ? std::string::npos : name.find(affix); at != std::string::npos)
            name.erase(at, affix.size());
    });
}

void SoundDesignerModeController::CapitalizeNames()
{
    EditNames("Setting AAA -> Aaa", "Conversion Done",
              [](PresetData& record) { record.mId.mName = Capitalized(record.mId.mName); });
}

void SoundDesignerModeController::SetInstrumentId(const InstrumentChoice& instrument)
{
    // The catalog name serves the status text only. An id outside the catalog gives an empty name
    // and is still written to the presets.
    const std::string name = instrument.mId >= 0 && static_cast<uint32_t>(instrument.mId) < InstrumentCatalog::Size
                                 ? InstrumentCatalog::GetName(static_cast<uint32_t>(instrument.mId))
                                 : std::string();
    for (const PresetDataId& id : SourcePresets())
    {
        std::string path;
        PresetData record;
        if (!ReadSourcePreset(id, path, record))
        {
            SetStatus(Error, "Error when loading preset");
            continue;
        }
        record.mId.mInstrumentId = instrument.mId;
        if (ReplaceEditedPreset(record, path))
            SetStatus(Success, "Instrument ID changed to " + name + " - Please reload the bank");
    }
}

void SoundDesignerModeController::ConvertPresetsToMulti()
{
    SetStatus(Warning, "Converting to Multi");
    const std::vector<PresetDataId> presets = SourcePresets();
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        if (mTaskState.load() == CancelRequested)
            return;
        std::string path;
        PresetData record;
        if (!ReadSourcePreset(id, path, record))
        {
            SetStatus(Error, "Error when loading preset " + record.mId.mName);
            return;
        }
        // Presets that already have slots stay untouched; the others are placed in slot 1 as a
        // single.
        if (record.mId.mInstrumentId == kHostId)
            continue;
        record.ConvertPresetToTonariumSlot(1, PresetDataId::eMode_Single);
        ReplaceEditedPreset(record, path);
        mProgress.store(mProgress.load() + step);
    }
    SetStatus(Success, "Conversion Done");
}

// Clears one macro, or all when macro is empty. Clearing all in a preset that is not a two-part
// multi needs only the record. The other cases load the record into the instrument, rebuild the
// macros there and read the state back. On false the preset is as it was passed in.
bool SoundDesignerModeController::ResetPresetMacros(PresetData& preset, std::optional<unsigned> macro)
{
    const PresetData original = preset;
    bool converted = false;
    // The reload below works on slots, so a plug-in preset is put into slot 1 for a single-macro
    // reset and taken out again after the capture.
    if (preset.mId.mInstrumentId != kHostId && macro)
        converted = preset.ConvertPresetToTonariumSlot(1, PresetDataId::eMode_Single);
    // Evaluated after the conversion, since that may have changed the record.
    const bool hostMulti = preset.mId.IsTwoPartMulti();
    preset.RemoveMacrosParameters(0, macro);
    // For one macro of a two-part multi only slot 0 is cleared here; slots 1 and 2 keep theirs
    // while the record is loaded.
    if (!(hostMulti && macro))
    {
        preset.RemoveMacrosParameters(1, macro);
        preset.RemoveMacrosParameters(2, macro);
    }
    if (!hostMulti && !macro)
        return true;
    IPresetParamWrapper* wrapper = mPresetManager != nullptr ? mPresetManager->GetPresetParamWrapper() : nullptr;
    // The wrapper pointer doubles as the check for a missing manager, so mPresetManager is not
    // null after this block.
    if (wrapper == nullptr || !wrapper->ApplyPresetData(preset, 0, 0))
    {
        // Converted for the load, the record must not replace the preset.
        preset = original;
        SetStatus(Error, "Error when loading preset " + preset.mId.mName);
        return false;
    }
    if (hostMulti)
    {
        mPresetManager->GenerateSlotMacro(1, macro);
        mPresetManager->GenerateSlotMacro(2, macro);
    }
    else
        for (unsigned slot = 0; slot < 3; ++slot)
            mPresetManager->ReloadSlotMacros(slot, macro);
    PresetData current;
    mPresetManager->BuildCurrentPresetData(current);
    // The rebuild can fill the macros of both parts again, so for a full reset they are removed
    // once more from the captured state.
    if (hostMulti && !macro)
    {
        current.RemoveMacrosParameters(1);
        current.RemoveMacrosParameters(2);
    }
    if (converted)
        current.ConvertTonariumSlotToPluginSingle(1, true);
    // Only these members are taken from the capture; whatever else the preset holds keeps its
    // loaded value.
    preset.mParamValues = current.mParamValues;
    preset.mStringValues = current.mStringValues;
    preset.mId = current.mId;
    preset.mChildren = current.mChildren;
    preset.mChildrenOfChildren = current.mChildrenOfChildren;
    return true;
}

// Unlike EditNames, this stops at the first preset that cannot be read, or when the callback
// returns false. The end text is then not shown.
void SoundDesignerModeController::StoreEachPreset(const std::string& start, const std::string& end,
                                                  const std::function<bool(PresetData&, const std::string&)>& store)
{
    SetStatus(Warning, start);
    const std::vector<PresetDataId> presets = SourcePresets();
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        std::string path;
        PresetData record;
        if (!ReadSourcePreset(id, path, record))
        {
            SetStatus(Error, "Error when loading preset " + record.mId.mName);
            return;
        }
        if (!store(record, path))
            return;
        mProgress.store(mProgress.load() + step);
    }
    SetStatus(Success, end);
}

void SoundDesignerModeController::ResetMacros(std::optional<unsigned> macro)
{
    StoreEachPreset("Reseting Macros", "Reset Macros Done", [&](PresetData& record, const std::string& path) {
        // A record the instrument could not take keeps its file as it was.
        if (ResetPresetMacros(record, macro))
            ReplaceEditedPreset(record, path);
        // Returned even when the reset failed, so one preset the instrument refuses does not stop
        // the rest of the pack.
        return true;
    });
}

// Macro names do not affect where a preset lies, so the record is written straight back to its
// path, without the collision test and deletion of ReplacePresetFile.
void SoundDesignerModeController::EditMacroNames(const std::string& start, const std::string& end,
                                                 const std::function<void(PresetData&)>& edit)
{
    StoreEachPreset(start, end, [&](PresetData& record, const std::string& path) {
        edit(record);
        if (PresetData::WritePresetFile(fs::u8path(path), record))
            return true;
        SetStatus(Error, "Error when saving preset " + record.mId.mName);
        return false;
    });
}

void SoundDesignerModeController::RenameMacros(std::optional<unsigned> macro)
{
    // The index counts from zero and is shown from one: 0 reads "Renaming Macros 1", no index
    // reads "Renaming Macros All".
    EditMacroNames("Renaming Macros " + (macro ? std::to_string(*macro + 1) : std::string("All")), "Rename Macros Done",
                   [&](PresetData& record) { record.SetDefaultMacroNames(macro); });
}

void SoundDesignerModeController::ReformatMacroNames()
{
    EditMacroNames("Reformat Macros Name", "Reformat Macros Done",
                   [](PresetData& record) { record.NormalizeMacroNames(); });
}

// Loads the base preset completely before any other is changed, then copies its bus parameters
// into the rest of the pack. If several presets carry the base name, the last readable one is the
// source, and none of them is changed.
void SoundDesignerModeController::DuplicateFx(const std::string& base)
{
    const std::vector<PresetDataId> presets = SourcePresets();
    PresetData source;
    for (const PresetDataId& id : presets)
    {
        std::string path;
        PresetData record;
        if (id.mName == base && ReadSourcePreset(id, path, record))
            source = std::move(record);
    }
    // The identity is filled only by a successful read, so empty fields mean the base was not
    // found or not readable.
    if (source.mId.mName.empty() || source.mId.mPackName.empty())
    {
        SetStatus(Error, "Base Preset " + base + " not initialized");
        return;
    }
    SetStatus(Warning, "Duplicate FX from " + base);
    const double step = presets.empty() ? 0.0 : 1.0 / static_cast<double>(presets.size());
    for (const PresetDataId& id : presets)
    {
        if (mTaskState.load() == CancelRequested)
            return;
        if (id.mName == base)
            continue;
        std::string path;
        PresetData record;
        if (!ReadSourcePreset(id, path, record))
        {
            SetStatus(Error, "Error when loading preset " + id.mName);
            return;
        }
        if (record.mId.mInstrumentId != kHostId)
        {
            SetStatus(Error, "Preset " + id.mName + " must be an Tonarium preset");
            continue;
        }
        // Only parameters whose name starts with "FXBus" are taken over. One that the source lacks
        // keeps its value in the target.
        for (const auto& [name, value] : source.mParamValues)
            if (name.rfind("FXBus", 0) == 0)
                record.mParamValues[name] = value;
        ReplaceEditedPreset(record, path);
        mProgress.store(mProgress.load() + step);
    }
    SetStatus(Success, "Duplicate FX from " + base + ": OK");
}

// Compares each preset with the first id that is not zero: 22, 22, 60 ends with false at the
// third, while 60, 60 sets both flags. An empty pack counts as having one instrument.
void SoundDesignerModeController::CheckPackInstrument()
{
    int32_t reference = 0;
    for (const PresetDataId& id : SourcePresets())
    {
        std::string path;
        PresetData record;
        ReadSourcePreset(id, path, record);
        const int32_t instrument = record.mId.mInstrumentId;
        // Zero doubles as "no reference yet", so leading presets with id zero are passed over.
        if (reference == 0)
        {
            reference = instrument;
            continue;
        }
        if (instrument != reference)
        {
            mAllPresetsSameInstrument = false;
            return;
        }
    }
    mAllPresetsSameInstrument = true;
    // The flag is only ever raised here; a pack of another instrument leaves its value as it was.
    if (reference == kHostId)
        mMultiHostPack = true;
}
} // namespace JuceVelmoraLib::SoundDesignManager
