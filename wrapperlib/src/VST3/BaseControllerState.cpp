// The plug-in state, default presets and slot preferences of the controller. The host's threads only
// parse and serialise; everything a state changes is applied on the message thread.
#include "wrapperlib/src/VST3/BaseController.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"

#include "jucevelmoralib/src/Preset/IPresetManager.h"
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"

#include "basictools/CLog.h"
#include "basictools/Resources.h"
#include "basictools/ScopeExit.h"
#include "basictools/stlutils.h"
#include "wrapperlib/src/Macros/IParamMappingMgr.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/VST3/ControllerState.h"
#include "wrapperlib/src/VST3/DefaultPresets.h"
#include "wrapperlib/src/VST3/MessageThreadLock.h"
#include "wrapperlib/src/VST3/SlotPreferences.h"
#include "wrapperlib/src/VST3/StateServices.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

namespace WrapperLib
{
using namespace Steinberg;
using JuceVelmoraLib::PresetData;

namespace
{
std::string TmpFolderOf(const std::string& paramXml)
{
    if (paramXml.empty())
        return {};
    return (std::filesystem::path(paramXml).parent_path() / "tmp").string();
}

// The text a data parameter holds; empty for a float or a missing parameter.
std::string ParamText(const std::optional<std::pair<const uint8_t*, size_t>>& data)
{
    if (!data || data->first == nullptr)
        return {};
    std::string text(reinterpret_cast<const char*>(data->first), data->second);
    const size_t end = text.find('\0');
    return end == std::string::npos ? text : text.substr(0, end);
}

// How long setState waits for the message thread to apply a state posted from another thread.
constexpr std::chrono::seconds kStateApplyWait {5};

// Waits until the message thread has run every message posted before this call; false when nothing runs
// them within the limit.
bool WaitForMessageThread(std::chrono::milliseconds limit)
{
    auto reached = std::make_shared<std::promise<void>>();
    std::future<void> done = reached->get_future();
    if (!juce::MessageManager::callAsync([reached] { reached->set_value(); }))
        return false;
    return done.wait_for(limit) == std::future_status::ready;
}

// Whether both records give the same text: equal identities and parts (as written) and equal values, bit for
// bit (0 and -0 are written apart).
bool WriteTheSame(const PresetData& a, const PresetData& b)
{
    if (a.mParamValues.size() != b.mParamValues.size() || a.mStringValues != b.mStringValues)
        return false;
    for (auto x = a.mParamValues.begin(), y = b.mParamValues.begin(); x != a.mParamValues.end(); ++x, ++y)
        if (x->first != y->first || std::bit_cast<uint32_t>(x->second) != std::bit_cast<uint32_t>(y->second))
            return false;
    const auto identity = [](const PresetData& record) {
        PresetData head;
        head.mId = record.mId;
        head.mChildren = record.mChildren;
        head.mChildrenOfChildren = record.mChildrenOfChildren;
        return JuceVelmoraLib::PresetArchive::Write(head);
    };
    return identity(a) == identity(b);
}

int MidiControllerNameIndex()
{
    for (size_t i = 0; i < ReservedInternalParamNames.size(); ++i)
        if (ReservedInternalParamNames[i] == "MidiControllerName")
            return int(i);
    return -1;
}
} // namespace

void BaseController::KeepWrittenState(PresetData&& record, const std::string& text)
{
    if (!mMessageListener)
        return;
    mWrittenState = std::make_unique<WrittenState>(WrittenState {std::move(record), text});
    mMessageListener->startTimer(BaseControllerMessageListener::kWrittenStateTimer,
                                 BaseControllerMessageListener::kWrittenStateKeptMs);
}

void BaseController::DropWrittenState()
{
    std::lock_guard<std::recursive_mutex> lock(mStateMutex);
    mWrittenState.reset();
}

void BaseController::DropAppliedStateBytes()
{
    std::lock_guard<std::recursive_mutex> lock(mStateMutex);
    mAppliedStateBytes = std::string();
}

tresult PLUGIN_API BaseController::getState(IBStream* state)
{
    FinishStart();
    CONTROLLER_TRACE("state", LogLevel::Debug, "In : ");
    try
    {
        if (state == nullptr)
        {
            CLOG_AT("state", LogLevel::Notice, "Empty state");
            return kResultFalse;
        }
        if (mStateServices == nullptr)
        {
            CLOG_AT("state", LogLevel::Error, "No preset manager yet, no state written");
            return kResultFalse;
        }
        // A program the engine plays already is the state's, once the controller holds its preset.
        AwaitProgramFollow();
        // The values are read while nothing on the message thread changes them.
        const ScopedMessageThreadLock toolkitLock;
        // The state holds every edit the host made before asking for it.
        ApplyHostEdits(std::numeric_limits<size_t>::max());
        // And what the engine set after them.
        ApplyHostEditFollowUps();
        std::lock_guard<std::recursive_mutex> lock(mStateMutex);
        std::string text;
        {
            PresetData record = mStateServices->CollectStateRecord();
            SetStateIdentity(record, mStateServices->GetCurrentPreset());
            AddReservedStateKeys(record, *mStateServices);
            CLOG("state", LogLevel::Info, "[getState] Bank:", record.mId.mPackName, " Preset:", record.mId.mName);
            if (mWrittenState != nullptr && WriteTheSame(record, mWrittenState->mRecord))
            {
                text = mWrittenState->mText;
            }
            else
            {
                text = JuceVelmoraLib::PresetArchive::Write(record);
                DumpPresetDataToFile(record, "debug_getStateController.bin", TmpFolderOf(mParamXML));
                KeepWrittenState(std::move(record), text);
            }
        }
        // The record is gone before the stream takes its copy of the text. A state the stream did not
        // take whole is not reported as saved.
        const bool written = WriteStateTextToStream(state, text);
        return written ? kResultOk : kResultFalse;
    }
    catch (const std::exception& error)
    {
        LogStateFailure(__FILE__, __LINE__, error.what());
    }
    catch (...)
    {
        LogStateFailure(__FILE__, __LINE__, "unknown exception");
    }
    return kResultFalse;
}

tresult PLUGIN_API BaseController::setState(IBStream* state)
{
    FinishStart();
    CONTROLLER_TRACE("state", LogLevel::Debug, "In : ");
    if (state == nullptr)
    {
        CLOG_AT("state", LogLevel::Notice, "Empty state");
        return kResultOk;
    }
    try
    {
        int32_t count = 0;
        {
            std::lock_guard<std::recursive_mutex> lock(mStateMutex);
            count = ++mSetStateCount;
        }
        const std::string tmp = TmpFolderOf(mParamXML);
        DumpStreamToFile(state, "debug_setStateControllerIBStream" + std::to_string(count) + ".bin", tmp);

        std::string bytes = PeekStreamBytes(state);
        if (IsStateInEffect(bytes))
        {
            CLOG("state", LogLevel::Info, "[setState] the state in effect again, unchanged since: kept");
            return kResultOk;
        }

        // Parsed aside (reading replaces the whole record): a state that fails leaves the last one in place.
        PresetData parsed;
        const tresult rc = readState(state, parsed);
        CLOG("state", LogLevel::Info, "[setState] Bank:", parsed.mId.mPackName, " Preset:", parsed.mId.mName);
        if (rc != kResultOk)
        {
            CLOG("state", LogLevel::Warning, "setState error", static_cast<int32_t>(rc));
            return rc == kInvalidArgument ? kResultOk : rc;
        }

        bool postNow = false;
        {
            std::lock_guard<std::recursive_mutex> lock(mStateMutex);
            mStateData = std::move(parsed);
            mStateDataPending = true;
            mStateReceived = true;
            mPendingStateBytes = std::move(bytes);
            mAppliedStateBytes.clear();
            DumpPresetDataToFile(mStateData, "debug_setStateController" + std::to_string(count) + ".bin", tmp);
            if (mComponentStateData.mId.mRuntimeFlag1)
            {
                for (const auto& [name, value] : mComponentStateData.mParamValues)
                    mStateData.mParamValues[name] = value;
                mComponentStateData = PresetData();
                mPendingStateBytes.clear(); // the record is more than its bytes
            }
            // Before initialisation the record is kept and applied at the end of initialize.
            postNow = mIsInitialized && mMessageListener;
            if (!postNow)
                mSetStateBeforeInit = true;
        }
        if (postNow)
        {
            // A program's load still under way would land on top of the state.
            AwaitProgramFollow();
            // The host may render or save as soon as setState returns: a state posted from another thread
            // is waited for, so that no block plays the old state or the silence of the apply step.
            const bool posted = !IsOnMessageThread();
            PostControllerMessage(BaseControllerMessageListener::eApplyStoredState, 2, 0.0f);
            if (posted && !WaitForMessageThread(kStateApplyWait))
                CLOG_AT("state", LogLevel::Warning, "The state was not applied within ", kStateApplyWait.count(),
                        " s; it is applied when the message thread gets to it");
        }
        return kResultOk;
    }
    catch (const std::exception& error)
    {
        LogStateFailure(__FILE__, __LINE__, error.what());
    }
    catch (...)
    {
        LogStateFailure(__FILE__, __LINE__, "unknown exception");
    }
    return kResultFalse;
}

tresult PLUGIN_API BaseController::setComponentState(IBStream* state)
{
    // A host handing the component's state to the controller is done asking for it: what was written goes.
    DropWrittenState();
    // Only the AU wrapper inside FL Studio sends a component state of its own.
    constexpr int kFruityLoopsHostCode = 15;
    if (!IsVst3AuWrapperHost() || mHostCode != kFruityLoopsHostCode)
        return kResultOk;
    // Reading replaces the whole record; a state that fails leaves the last one in place.
    PresetData parsed;
    const tresult rc = readState(state, parsed);
    if (rc == kResultOk)
    {
        std::lock_guard<std::recursive_mutex> lock(mStateMutex);
        mComponentStateData = std::move(parsed);
    }
    return rc;
}

tresult BaseController::readState(IBStream* stream, PresetData& record)
{
    JuceVelmoraLib::PresetDataId previous;
    {
        std::lock_guard<std::recursive_mutex> lock(mStateMutex);
        previous = mStateData.mId;
    }
    return ReadState(stream, record, previous);
}

PresetData BaseController::GetCurrentPresetData() const
{
    const auto* manager = dynamic_cast<const JuceVelmoraLib::IPresetManager*>(mParts.mOwnedPresetManager.get());
    return manager != nullptr ? manager->GetCurrentPreset() : PresetData();
}

bool BaseController::setStateFromPresetData(PresetData& record, bool consumeModified)
{
    return ApplyRecord(record, consumeModified, false);
}

bool BaseController::ApplyRecord(PresetData& record, bool consumeModified, bool takeRecord)
{
    CONTROLLER_TRACE("state", LogLevel::Debug, "In : ");
    try
    {
        if (mStateServices == nullptr)
        {
            CLOG_AT("state", LogLevel::Warning, "No preset manager, the record is not applied");
            return false;
        }
        if (mStateServices->IsForbiddenInstrument(record))
        {
            CLOG_AT("state", LogLevel::Warning, "The record names a forbidden instrument, not applied");
            return false;
        }
        std::lock_guard<std::recursive_mutex> lock(mStateMutex);
        const Velmora::ScopedFlag<std::atomic<bool>> applying(mApplyingPresetData);

        const ReservedKeysOutcome outcome = ConsumeReservedStateKeys(record, *mStateServices, consumeModified,
                                                                     mIsInitialized);
        mStateServices->ResetPendingLoads();
        const bool loaded = takeRecord ? mStateServices->TakeRecord(record) : mStateServices->LoadRecord(record);
        // A refused record leaves the current preset as it was.
        if (!loaded)
        {
            CLOG_AT("state", LogLevel::Warning, "The record was refused by the preset manager, not applied");
            return false;
        }
        if (!takeRecord)
            mStateServices->CopyPartsToCurrent(record);
        mStateServices->NotifyHardwarePresetLoaded();
        if (outcome.mModified)
        {
            mStateServices->RestoreModifiedMark();
            mStateServices->NotifyHardwarePresetModified();
        }
        CONTROLLER_TRACE("state", LogLevel::Info, "Out : ");
        return loaded;
    }
    catch (const std::exception& error)
    {
        LogStateFailure(__FILE__, __LINE__, error.what());
    }
    catch (...)
    {
        LogStateFailure(__FILE__, __LINE__, "unknown exception");
    }
    return false;
}

void BaseController::ApplyStoredState()
{
    PresetData record;
    std::string bytes;
    {
        std::lock_guard<std::recursive_mutex> lock(mStateMutex);
        // A second message for the same state finds it applied already.
        if (!mStateDataPending)
            return;
        mStateDataPending = false;
        record = std::move(mStateData);
        mStateData = PresetData();
        mStateData.mId = record.mId;
        bytes = std::move(mPendingStateBytes);
        mPendingStateBytes.clear();
    }
    // Names no parameter has would be kept by the current preset and saved again.
    DropUnknownParamValues(record, mProductInstrumentId);
    // Edits the host made before the state must not land on top of it later.
    ApplyHostEdits(std::numeric_limits<size_t>::max());
    IParamMappingMgr* mapping = GetParamMappingMgr();
    if (mapping != nullptr)
        mapping->SetStateLoading(true);
    // The record is not read after its load but for its MIDI configuration: the current preset takes it over.
    std::optional<std::string> midiConfig = StateMidiConfig(record);
    const bool applied = ApplyRecord(record, true, true);
    // The state's preset plays now: a factory preset is its program, any other leaves the channels none.
    if (applied && mStateServices != nullptr)
    {
        const JuceVelmoraLib::PresetDataId& preset = mStateServices->GetCurrentPreset().mId;
        mParts.mPrograms.OnStateRestored(preset.mIsFactory ? preset.GetFilePath({}, true) : std::filesystem::path());
    }

    if (!IsStandaloneHost())
    {
        std::string name;
        const int nameIndex = MidiControllerNameIndex();
        if (nameIndex >= 0)
            if (const auto id = mParts.mParams.GetReservedInternalParamId(nameIndex, 0))
                name = ParamText(GetParamDataView(*id));
        CLOG("state", LogLevel::Notice, "Midi controller saved in state ", name);
        if (mStateServices != nullptr)
            mStateServices->SelectMidiControllerByName(MapSavedMidiControllerName(name));
    }
    if (mStateServices != nullptr)
        RestoreMidiConfigFromState(midiConfig ? &*midiConfig : nullptr, *mStateServices);

    if (mapping != nullptr)
    {
        mapping->SetStateLoading(false);
        mapping->SelectSlot(0);
    }
    {
        std::lock_guard<std::recursive_mutex> lock(mStateMutex);
        if (applied && !mStateDataPending && !bytes.empty() && mMessageListener)
        {
            mAppliedStateBytes = std::move(bytes);
            mAppliedStateWrites = BaseParameter::ValueWriteCount(mParts.mParams.GetNotifier());
            mMessageListener->startTimer(BaseControllerMessageListener::kAppliedStateTimer,
                                         BaseControllerMessageListener::kAppliedStateKeptMs);
        }
    }
    // The record (now the preset it replaced) is freed by a later message, once the host's call has returned;
    // without a message loop here and now.
    auto retired = std::make_shared<PresetData>(std::move(record));
    juce::MessageManager::callAsync([retired] {});
}

bool BaseController::IsStateInEffect(const std::string& bytes)
{
    std::lock_guard<std::recursive_mutex> lock(mStateMutex);
    // Applied and nothing written since: no parameter value, no host edit waiting, no component state to merge.
    return !bytes.empty() && mIsInitialized && !mStateDataPending && bytes == mAppliedStateBytes &&
           BaseParameter::ValueWriteCount(mParts.mParams.GetNotifier()) == mAppliedStateWrites && mHostEdits.Idle() &&
           !mComponentStateData.mId.mRuntimeFlag1;
}

void BaseController::AwaitProgramFollow()
{
    // The follow is a preset load the message thread finishes: only another thread can wait for it.
    if (IsOnMessageThread())
        return;
    const auto start = std::chrono::steady_clock::now();
    while (mParts.mPrograms.IsFollowingEngine(kStateApplyWait))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const auto waited = std::chrono::steady_clock::now() - start;
    if (waited > std::chrono::milliseconds(1))
        CLOG("state", LogLevel::Info, "Waited ", std::chrono::duration_cast<std::chrono::milliseconds>(waited).count(),
             " ms for the controller to follow the program the engine plays");
}

void BaseController::LoadMonoStereoDefaultPreset()
{
    // A message without its value names no use: nothing is loaded.
    LoadMonoStereoDefaultPreset(ParamValue(-1.0f));
}

void BaseController::LoadMonoStereoDefaultPreset(const ParamValue& value)
{
    bool received = false;
    {
        std::lock_guard<std::recursive_mutex> lock(mStateMutex);
        received = mStateReceived;
    }
    DefaultPresetAccess access([this] { return mDefaultPresetData; },
                               [this](const std::string& bank) { return InitDefaultPreset(bank); },
                               [this](float variation) { ApplyVariation(variation); },
                               [this](PresetData& record) { return ApplyRecord(record, false, true); });
    HandleLoadMonoStereoDefaultPreset(access, value, mHostFamily, received);
}

void BaseController::ApplyVariation(float value)
{
    const int32_t instrument = mParts.mRegistry.Slots()[0].mInstrumentId;
    const auto index = InstrumentParamDescArray::GetInstance()->FindParamIndexByName(instrument, "Variations");
    if (index && IsInternalParam(*index))
        mParts.mParams.SetParamValue(ParamChangeSource::Internal, *index, ParamValue(value));

    auto& variations = JuceVelmoraLib::PresetCatalog::InstrumentVariations();
    const auto entry = variations.find(JuceVelmoraLib::PresetCatalog::kProductId);
    auto* manager = dynamic_cast<JuceVelmoraLib::IPresetManager*>(mParts.mOwnedPresetManager.get());
    if (entry == variations.end() || manager == nullptr)
        return;
    const size_t names = entry->second.values.size();
    JuceVelmoraLib::PresetDataId identity = manager->GetCurrentPreset().mId;
    const float position = std::isfinite(value) ? std::clamp(value, 0.0f, 1.0f) : 0.0f;
    identity.mVariationIndex = names > 1 ? static_cast<int32_t>(position * static_cast<float>(names - 1)) : 0;
    manager->SetCurrentPresetIdAsMulti(identity, JuceVelmoraLib::PresetCatalog::kProductId);
}

bool BaseController::InitDefaultPreset(const std::string& bank)
{
    const std::string resources = Velmora::Resources::GetInstance()->GetResourcesFolder();
    const std::string bundle = resources.empty() ? std::string() : stlutils::GetParentFolder(resources) + "/preset";
    return ReadDefaultPreset(bank, JuceVelmoraLib::GetPresetsFolder(), bundle,
                             JuceVelmoraLib::GetDefaultPresetPath(bank), mDefaultPresetData);
}

} // namespace WrapperLib
