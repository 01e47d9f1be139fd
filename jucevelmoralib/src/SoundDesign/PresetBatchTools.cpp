// Batch tools over many presets: the copy of a pack into a variation pack, the designer and parameter filters
// that fill the result list, the bulk parameter setter and the export folder choice.
#include "jucevelmoralib/src/Preset/UserDataFolders.h"
#include "jucevelmoralib/src/SoundDesign/SoundDesignerModeController.h"

#include "basictools/AtomicFile.h"
#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetFileNames.h"
#include "jucevelmoralib/src/Preset/InstrumentCatalog.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "platform/KnownFolders.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace JuceVelmoraLib::SoundDesignManager
{
namespace fs = std::filesystem;

namespace
{
constexpr const char* kExportFolderKey = "SoundDesign_export_folder_path";
// The part whose values the parameter filter reads in a host pack.
constexpr const char* kHostPackPrefix = "_Slot1_";

// The stored value stands on the left and the threshold on the right, so LessOrEqual with a
// threshold of 0.5 keeps 0.25 and drops 0.75. Equal and NotEqual compare the floats exactly, with
// no tolerance for rounding.
bool Passes(float value, ParameterComparison comparison, float threshold)
{
    switch (comparison)
    {
    case Equal: return value == threshold;
    case LessOrEqual: return value <= threshold;
    case GreaterOrEqual: return value >= threshold;
    case Less: return value < threshold;
    case Greater: return value > threshold;
    case NotEqual: return value != threshold;
    }
    // Reached only when the comparison holds none of the six listed values; nothing passes then.
    return false;
}

// The whole text as a number, a leading '+' allowed.
bool ReadNumber(const std::string& text, double& value)
{
    // std::from_chars accepts a leading minus but not a plus, so one plus is stepped over here:
    // "+0.5" is read as 0.5.
    const char* begin = text.data() + (text.rfind('+', 0) == 0 ? 1 : 0);
    const char* end = text.data() + text.size();
    // std::from_chars ignores the locale, so the decimal sign is a dot on every system. With "0,5"
    // it stops at the comma, and the end test below refuses the text.
    const auto [at, error] = std::from_chars(begin, end, value);
    return begin != end && error == std::errc() && at == end;
}

// Accepts a decimal integer that fills the whole text. Empty text, "12a" and a number too large
// for 64 bits give false, which MakeResultRow takes as no key.
bool ReadKey(const std::string& text, int64_t& key)
{
    const auto [at, error] = std::from_chars(text.data(), text.data() + text.size(), key);
    return !text.empty() && error == std::errc() && at == text.data() + text.size();
}
} // namespace

std::string ConversionCounts::ToText() const
{
    // What is left is derived, not counted: 10 presets with 3 created and 2 replaced leave 5. The
    // counters rise only after a save, so the preset at which a run stops is among those left.
    const int left = static_cast<int>(mPresets.size()) - mCreated - mReplaced;
    return "(Presets :" + std::to_string(mCreated) + " created, " + std::to_string(mReplaced) + " replaced, " +
           std::to_string(left) + " left)";
}

// Checks what the copy needs, in order, and ends with an error status at the first condition not
// met. No file is touched before CopyToVariation is called.
void SoundDesignerModeController::ConvertToVariation(const std::string& variation)
{
    if (variation.empty())
    {
        SetStatus(Error, "Variation is empty.");
        return;
    }
    // The variations are this plug-in's own, whatever source the window works on.
    const int32_t own = PresetCatalog::kProductId;
    if (PresetCatalog::GetCategory(own) != 9)
    {
        SetStatus(Error, "This instrument is not an FX.");
        return;
    }
    const auto& table = InstrumentVariations();
    const auto entry = table.find(own);
    // Having no variation set and having an enabled one are refused with the same message, so only
    // a set that is present and not enabled goes on.
    if (entry == table.end() || entry->second.enabled)
    {
        SetStatus(Error, "This instrument doesn't have variations or they are visible in the browser.");
        return;
    }
    const std::vector<std::string>& names = entry->second.values;
    const auto found = std::find(names.begin(), names.end(), variation);
    if (found == names.end())
    {
        SetStatus(Error, "Variation " + variation + " is not a valid variation.");
        return;
    }
    // The position in the list is passed on, not just the name: it becomes the stored variation
    // index and gives the parameter value. Reordering the list would change what both mean for
    // copies already saved.
    CopyToVariation(variation, entry->second, static_cast<size_t>(found - names.begin()));
}

void SoundDesignerModeController::CopyToVariation(const std::string& variation, const PresetCatalog::VariationSet& set,
                                                  size_t index)
{
    const std::vector<std::string>& names = set.values;
    // Spreads the variations evenly from 0 to 1: with 5 names, index 2 gives 2 / 4 = 0.5 and index
    // 4 gives 1. A single name would divide by zero, so it takes 0.
    const float value = names.size() > 1 ? static_cast<float>(index) / static_cast<float>(names.size() - 1) : 0.0f;

    ConversionCounts counts;
    counts.mPresets = SourcePresets();
    const int32_t own = PresetCatalog::kProductId;
    const fs::path presets = mPresetManager != nullptr ? mPresetManager->GetPresetRoot()
                                                       : fs::u8path(GetPresetsFolder());
    const fs::path root = presets / fs::u8path(InstrumentCatalog::GetDisplayName(static_cast<uint32_t>(own), true));
    SetStatus(Warning, "Converting to variation " + variation);
    mProgress.store(0.0);
    // Each preset's share of the progress, 0.25 for four presets. An empty list skips the
    // division; the loop then does nothing and the run ends as a success with zero counts.
    const double step = counts.mPresets.empty() ? 0.0 : 1.0 / static_cast<double>(counts.mPresets.size());
    for (const PresetDataId& id : counts.mPresets)
    {
        // Cancelling is looked at only between two presets, so a copy that has begun is finished
        // first. Copies already made stay on disk.
        if (mTaskState.load() == CancelRequested)
        {
            SetStatus(Warning, "Convertion cancelled " + counts.ToText());
            return;
        }
        std::string path;
        PresetData record;
        if (!ReadSourcePreset(id, path, record))
        {
            SetStatus(Error, "Error when loading preset " + path + ". " + counts.ToText());
            return;
        }
        // The identity is changed before the target path is built from it below. Only the loaded
        // record changes; the list in counts keeps the source identities.
        record.mId.mVariationIndex = static_cast<int32_t>(index);
        record.mId.mPackName = variation;
        record.mParamValues[set.name] = value;
        std::error_code error;
        const fs::path target = record.mId.GetFilePath(root, record.mId.mIsFactory);
        // An earlier copy is replaced by the save itself, so a failed save keeps it.
        const bool existed = fs::exists(fs::symlink_status(target, error));
        // A copy that could not be saved ends the run: the presets after it are not converted either.
        if (!SavePreset(record))
        {
            CLOG("preset", LogLevel::Error, "Cannot save the variation copy of ", path, " at ", target.string());
            SetStatus(Error, "Error when saving preset " + target.string() + ". " + counts.ToText());
            return;
        }
        ++(existed ? counts.mReplaced : counts.mCreated);
        mProgress.store(mProgress.load() + step);
    }
    SetStatus(Success, "Convert to Variation" + variation + ": OK " + counts.ToText());
}

// Replaces the content of the result list with these rows. It works on the browser's model and
// view, so both filters hold the message manager lock when they call it.
void SoundDesignerModeController::ShowMatches(std::vector<ValuedResultRow> rows)
{
    PresetBrowserController& browser = Browser();
    PresetBrowserModel& model = browser.GetModel();
    const size_t count = rows.size();
    model.ClearPresetList();
    for (ValuedResultRow& row : rows)
        model.GetResultList().push_back(std::move(row));
    SetStatus(Success, std::to_string(count) + " presets match. See the result list");
    browser.RefreshPresetList(false, false);
    // The model is filled whether or not a view is open; without one only this last refresh is
    // left out.
    if (IPresetBrowserView* view = browser.GetBrowserView())
        view->RefreshResultList();
}

// Fills the identity, path and database key of a row. The first two are set even when the result
// is false, so the caller must drop the row then. The value is not set here;
// FilterByParameterValue adds it after reading the file. The browser is used throughout, so
// callers take the message manager lock first.
bool SoundDesignerModeController::MakeResultRow(const PresetDataId& id, ValuedResultRow& row)
{
    PresetBrowserController& browser = Browser();
    row.mId = id;
    row.mFilePath = browser.GetPresetFilePath(id, true);
    // A preset the database does not know cannot be a row of the result list.
    if (!ReadKey(browser.GetModel().GetPresetKey(row.mFilePath), row.mKey))
    {
        CLOG("preset", LogLevel::Warning, "No database key for ", row.mFilePath, ": left out of the matches");
        return false;
    }
    return true;
}

// Needs only the preset identities and the database, no preset files, so a single lock covers the
// whole run. Unlike the parameter filter, it goes through GetAllPresets rather than SourcePresets.
void SoundDesignerModeController::FilterBySoundDesigner(const std::string& designer)
{
    SetStatus(Warning, "Filtering all the presets with sound designer " + designer);
    std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
    if (!LockMessageManager(held))
        return;
    std::vector<ValuedResultRow> rows;
    for (const PresetDataId& id : GetAllPresets())
    {
        ValuedResultRow row;
        // The text "ALL" lets every designer through. The designer is tested first, so the key is
        // looked up only for presets that match.
        if ((designer == "ALL" || id.mSoundDesigner == designer) && MakeResultRow(id, row))
            rows.push_back(std::move(row));
    }
    // Without a match the method stops before ShowMatches, so the earlier result list stays as it
    // was.
    if (rows.empty())
    {
        SetStatus(Warning, "No preset match");
        return;
    }
    ShowMatches(std::move(rows));
}

// Works in three stages: path and key from the browser under a short lock, the value from the
// preset file without the lock, then the CSV file and result list under a last lock.
void SoundDesignerModeController::FilterByParameterValue(const std::string& parameter, ParameterComparison comparison,
                                                         float threshold)
{
    SetStatus(Warning, "Filtering all the presets for the parameter " + parameter);
    // In a host pack the parameter "Cutoff" is looked up as "_Slot1_Cutoff", so only the first
    // part is tested.
    const std::string name = (mMultiHostPack ? kHostPackPrefix : "") + parameter;
    const std::vector<PresetDataId> presets = SourcePresets();
    std::vector<ValuedResultRow> rows;
    for (const PresetDataId& id : presets)
    {
        ValuedResultRow row;
        {
            // Taken anew for each preset and released at the end of this block, before the file is
            // read. Holding it through the loop would keep the message thread waiting for all the
            // file reads.
            std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
            if (!LockMessageManager(held))
                return;
            if (!MakeResultRow(id, row))
                continue;
        }
        PresetData record;
        if (!PresetData::ReadPresetFile(fs::u8path(row.mFilePath), record, PresetData::eRead_Convert))
            continue;
        const auto value = record.mParamValues.find(name);
        // A preset without the parameter never matches, not even with NotEqual.
        if (value == record.mParamValues.end() || !Passes(value->second, comparison, threshold))
            continue;
        row.mValue = value->second;
        rows.push_back(std::move(row));
    }
    if (rows.empty())
    {
        SetStatus(Warning, "No preset match");
        return;
    }
    std::unique_ptr<juce::MessageManager::Lock::ScopedTryLockType> held;
    if (!LockMessageManager(held))
        return;
    std::ostringstream csv;
    // The classic locale writes 0.5 with a dot and no digit grouping. A decimal comma would split
    // the value into two columns.
    csv.imbue(std::locale::classic());
    csv << "Preset,Value\n";
    for (const ValuedResultRow& row : rows)
        csv << row.mFilePath << "," << row.mValue << "\n";
    const std::string file = ExportFolder() + "/" + SanitizePathComponent(name) + ".csv";
    // The matches still fill the result list when their file cannot be written.
    NoteWrittenFolder(file);
    // Written before ShowMatches, which takes the rows over and leaves none here to write.
    if (!WriteFileAtomically(file, csv.str()))
        CLOG("preset", LogLevel::Warning, "Cannot write ", file);
    ShowMatches(std::move(rows));
}

// The form of the value picks the store: text that ReadNumber accepts, such as "0.5", goes to the
// parameter values, anything else to the string values. createMissing matters only for numbers; a
// string is changed only where the preset already has it.
void SoundDesignerModeController::SetParameterOnAllPresets(const std::string& parameter, const std::string& value,
                                                           bool createMissing)
{
    SetStatus(Warning, "Setting all the presets for the parameter " + parameter);
    const std::vector<PresetDataId> presets = SourcePresets();
    const std::string refusal = "Can't set the value : " + value + " to parameter: " + parameter;
    double number = 0.0;
    const bool numeric = ReadNumber(value, number);
    size_t unsaved = 0;
    for (const PresetDataId& id : presets)
    {
        std::string path;
        PresetData record;
        // Unlike the variation copy, a preset that cannot be read does not end the run; the loop
        // goes on with the next one.
        if (!ReadSourcePreset(id, path, record))
        {
            SetStatus(Error, "Error when loading preset");
            continue;
        }
        if (numeric)
        {
            // Both ends are allowed: 0 and 1 are stored, 1.5 is refused. The test comes before the
            // record is changed, so a refused number writes no file.
            if (number < 0.0 || number > 1.0)
            {
                SetStatus(Error, "The value must be between 0 and 1");
                continue;
            }
            const auto found = record.mParamValues.find(parameter);
            if (found == record.mParamValues.end() && !createMissing)
            {
                SetStatus(Error, refusal);
                continue;
            }
            record.mParamValues[parameter] = static_cast<float>(number);
        }
        else
        {
            const auto found = record.mStringValues.find(parameter);
            if (found == record.mStringValues.end())
            {
                SetStatus(Error, refusal);
                continue;
            }
            found->second = value;
        }
        // The file at the same path is replaced by the save, so a failed save keeps the old preset and its row.
        if (!SavePreset(record))
        {
            CLOG("preset", LogLevel::Error, "Cannot save ", path);
            ++unsaved;
        }
    }
    // A preset that could not be saved keeps its old value: the end is no success then.
    if (unsaved > 0)
        SetStatus(Error, "Cannot save " + std::to_string(unsaved) + " of " + std::to_string(presets.size()) +
                             " presets: " + parameter + " not changed there");
    else
        SetStatus(Success, parameter + "  changed to " + value + " for " + std::to_string(presets.size()) + " presets");
}

void SoundDesignerModeController::SetExportFolder(const std::string& folder)
{
    // Without a preset manager nothing is stored. The status shows what ExportFolder returns
    // afterwards, not the text passed in.
    if (mPresetManager != nullptr)
        mPresetManager->SetSlotValue(kExportFolderKey, folder, false, 0);
    SetStatus(Success, "New path : " + ExportFolder());
    ShowProgress();
}
} // namespace JuceVelmoraLib::SoundDesignManager
