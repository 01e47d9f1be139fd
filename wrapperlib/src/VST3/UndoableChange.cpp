/*
 * Carries out undo and redo for the recorded changes and builds the texts that describe them. A
 * parameter change sends its old or new value through the parameter manager as a bracketed edit. A
 * preset change writes its before or after record to a temporary file and loads that, possibly
 * finishing later. Both reach the managers through a pointer to the shared targets, which must
 * outlive them, and both look the managers up at the time of use, so a manager may be set or
 * removed after recording.
 */
#include "wrapperlib/src/VST3/UndoableChange.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/IParamManager.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ParameterValueText.h"

#include <charconv>
#include <stdexcept>

namespace WrapperLib
{
const char* const kNoPresetBrowserControllerText = "The preset Browser Controller hasn't been created yet";

ParameterUndoableChange::ParameterUndoableChange(const UndoTargets& targets, ParamId id, ParamValue oldValue,
                                                 ParamValue newValue)
    : mId(id), mOldValue(std::move(oldValue)), mNewValue(std::move(newValue)), mTargets(&targets)
{
    UpdateDescription();
}

bool ParameterUndoableChange::TryMerge(const UndoableChange& later)
{
    const auto* other = dynamic_cast<const ParameterUndoableChange*>(&later);
    if (other == nullptr || other->mId != mId)
        return false;
    // Only the new value moves on: 0.2 to 0.5 followed by 0.5 to 0.9 becomes 0.2 to 0.9. If the
    // later edit returns to 0.2, the change becomes a no-op.
    mNewValue = other->mNewValue;
    UpdateDescription();
    return true;
}

std::string ParameterUndoableChange::ValueText(const ParamValue& value) const
{
    IParamManager* params = mTargets->mParams;
    if (params == nullptr || value.IsData())
        return {};
    static const ParamDescriptor kNoDescriptor {};
    // Stays in use when the id is unknown, so the code below has a valid descriptor either way.
    const ParamDescriptor* found = &kNoDescriptor;
    try
    {
        found = &params->GetParamDescriptor(mId);
    }
    catch (const std::out_of_range&)
    {
    }
    const ParamDescriptor& descriptor = *found;
    const ItemList& items = descriptor.GetItemList();
    const float number = value.GetFloat();
    if (items.Size() > 0)
        return items.mTexts[static_cast<size_t>(DiscreteItemIndex(static_cast<int>(items.Size()), number))];
    if (IsInternalParam(mId))
    {
        // Six decimals less the last three, with a point whatever locale the host set.
        char text[64];
        // to_chars writes no terminator, so the length comes from the returned pointer. A finite
        // float needs at most 47 characters here: sign, 39 digits, point and six decimals.
        const auto written = std::to_chars(text, text + sizeof(text), static_cast<double>(number),
                                           std::chars_format::fixed, 6);
        if (written.ec != std::errc())
            return {};
        const auto length = static_cast<size_t>(written.ptr - text);
        // The decimals are cut, not rounded: 0.9999 gives "0.999900" and then "0.999". The test
        // keeps the subtraction from wrapping on a very short text.
        return std::string(text, length > 3 ? length - 3 : length);
    }
    return FormatParamValueText(descriptor, value, true);
}

void ParameterUndoableChange::UpdateDescription()
{
    std::string name;
    if (mTargets->mParams != nullptr)
    {
        try
        {
            name = mTargets->mParams->GetParamInterface(mId).GetName();
        }
        catch (const std::out_of_range&)
        {
            // An id the manager does not know is shown as its number; with no manager at all the
            // name stays empty.
            name = std::to_string(mId);
        }
    }
    if (mOldValue.IsData())
        mDescription = name + " modified";
    else
        mDescription = name + " : " + ValueText(mOldValue) + " > " + ValueText(mNewValue);
}

bool ParameterUndoableChange::Apply(const ParamValue& value)
{
    IParamManager* params = mTargets->mParams;
    // True, because false would ask the history to try the change again later.
    if (params == nullptr)
        return true;
    params->BeginParamEdit(kReplaySource, mId);
    params->SetParamValue(kReplaySource, mId, value);
    params->EndParamEdit(kReplaySource, mId);
    // An undo marks the preset as modified just as a redo does.
    if (mTargets->mPresets != nullptr)
        mTargets->mPresets->MarkPresetModified();
    return true;
}

namespace
{
std::string PresetLoadDescription(const JuceVelmoraLib::PresetData& after, int32_t part)
{
    if (part <= 0)
        return "Preset Load : " + after.mId.mName;
    // Parts count from 1, so part 1 is child 0. A part beyond the children gets an empty name.
    const size_t child = static_cast<size_t>(part) - 1;
    const std::string name = child < after.mChildren.size() ? after.mChildren[child].mName : std::string();
    return "Preset Load (Part " + std::to_string(part) + ") : " + name;
}
} // namespace

PresetUndoableChange::PresetUndoableChange(const UndoTargets& targets, JuceVelmoraLib::PresetData before,
                                           JuceVelmoraLib::PresetData after, bool beforeModified,
                                           bool markModifiedOnRedo, int32_t part, std::string description)
    : UndoableChange(std::move(description)), mTargets(&targets), mBefore(std::move(before)), mAfter(std::move(after)),
      mBeforeModified(beforeModified), mMarkModifiedOnRedo(markModifiedOnRedo), mPart(part)
{
    // Reads the member: the constructor's own after has already been moved from.
    if (mDescription.empty())
        mDescription = PresetLoadDescription(mAfter, mPart);
}

bool PresetUndoableChange::Reload(const JuceVelmoraLib::PresetData& record, bool markModified)
{
    IUndoPresetManager* presets = mTargets->mPresets;
    if (presets == nullptr || !presets->HasBrowserController())
        throw std::runtime_error(kNoPresetBrowserControllerText);
    const std::string path = presets->WriteTempPresetFile(record);
    if (path.empty())
    {
        // A failed write is logged and still answers true, so the step is not kept for another
        // try.
        CLOG_AT("undo", LogLevel::Error, "could not write the preset of \"", mDescription, "\"");
        return true;
    }
    // The load may finish later: the file is removed and the mark made only then.
    std::shared_ptr<int> pending = mTargets->mPendingReloads;
    // Counted before the load starts, since done may run inside the call. While the count is above
    // 0, BeginPresetLoadUndo opens no new step. The callback holds its own share of the counter
    // and does not use this change.
    ++*pending;
    presets->LoadPresetFromPath(path, kReloadFlags, [presets, path, markModified, pending](bool loaded) {
        --*pending;
        presets->RemoveTempPresetFile(path);
        // A failed load is only logged; the file is removed and the mark made all the same.
        if (!loaded)
            CLOG_AT("undo", LogLevel::Error, "could not reload preset file ", path);
        if (markModified)
            presets->MarkPresetModified();
    });
    return true;
}
} // namespace WrapperLib
