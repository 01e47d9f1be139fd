#include "wrapperlib/src/VST3/ControllerPrograms.h"

#include "basictools/CLog.h"
#include "jucevelmoralib/src/Preset/IPresetBrowserController.h"
#include "platform/ProcessMemory.h"
#include "wrapperlib/src/Common/PresetManagerLink.h"
#include "wrapperlib/src/Common/ToolkitLock.h"
#include "wrapperlib/src/Common/ReservedParamIds.h"
#include "wrapperlib/src/Params/BaseParameter.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/SlotPresetValues.h"
#include "wrapperlib/src/VST3/BaseControllerMessageListener.h"
#include "wrapperlib/src/VST3/ControllerEngineHosting.h"
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"
#include "wrapperlib/src/VST3/IControllerCore.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

namespace WrapperLib
{
using namespace Steinberg;

void ControllerPrograms::SetManagers(const ControllerManagers& managers)
{
    TakeManager(mPresets, managers.mPresets);
    TakeManager(mListener, managers.mListener);
}

void ControllerPrograms::SetHosting(ControllerEngineHosting* hosting)
{
    mHosting = hosting;
    mEngineProgramsPrepared.store(false);
    mProgramsRead = 0;
}

std::optional<ParamId> ControllerPrograms::BindProgramParameters()
{
    const auto first = mPeers.mParams.GetReservedVstParamId(ReservedVstIndex::ProgramChange0, 0);
    mFirstProgramParamId.store(first ? static_cast<int64_t>(*first) : -1);
    return first;
}

bool ControllerPrograms::Running() const
{
    return mPeers.mCore.IsInitialized() && !mPeers.mCore.IsTerminating();
}

bool ControllerPrograms::ApplyProgramChange(ParamId id, float value, int32_t globalChannel,
                                            const VstParam* hostParameter, bool hostValue)
{
    const bool programChange = hostParameter != nullptr
                                   ? (hostParameter->GetHostFlags() & Vst::ParameterInfo::kIsProgramChange) != 0
                                   : (mPeers.mRegistry.GetDescriptor(id, false).mVstFlags & VstFlags::ProgramChange) !=
                                         0;
    if (!programChange)
        return false;
    const auto first = mPeers.mParams.GetReservedVstParamId(ReservedVstIndex::ProgramChange0, 0);
    if (!first)
        return false;
    const int64_t channel = static_cast<int64_t>(id) - static_cast<int64_t>(*first);
    const int program = static_cast<int>(std::lround(static_cast<double>(value) * 127.0));
    if (globalChannel != 0 && globalChannel != channel + 1)
        return false;
    // A host re-sends its value on a state restore or an automation pass: reloading would drop the user's edits.
    std::atomic<int32_t>* taken = channel >= 0 && channel < static_cast<int64_t>(mChannelPrograms.size())
                                      ? &mChannelPrograms[channel]
                                      : nullptr;
    if (hostValue && taken != nullptr && taken->load() == program + 1)
    {
        CLOG("parameters", LogLevel::Info, " setParamNormalized ", id, "] IGNORED (equal value) ", value);
        return true;
    }
    // Once blocks have run, the audio side switches the engine at the program's sample in the block that brings it
    // too, else at its next block, and the controller follows.
    if (hostValue && taken != nullptr && OffersProgramToEngine(program))
    {
        taken->store(program + 1);
        mProgramOfferTime.store(std::chrono::steady_clock::now().time_since_epoch().count());
        mOfferedProgram.store(static_cast<int32_t>(channel) * 128 + program);
        return true;
    }
    // Some hosts set the program from their audio thread: the latest one loads on the message thread.
    if (!mPeers.mCore.IsOnMessageThread() && mListener)
    {
        if (taken != nullptr)
            taken->store(program + 1);
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        const int64_t packed = (static_cast<int64_t>(id) << 32) | static_cast<int64_t>(bits);
        if (mPendingProgramChange.exchange(packed) == -1)
            mListener->Post(BaseControllerMessageListener::kApplyProgramChange, 0, 0, ParamValue(0.0f));
        return true;
    }
    CLOG("midi", LogLevel::Notice, "Program Change message catch to select a preset chan ", channel, " val ", value);
    if (mPresets == nullptr)
    {
        // Nothing loads: the audio side must not take the program for what plays.
        ForgetPrograms();
        return true;
    }
    // Taken before the load starts, so that a later request made while it runs stays the one remembered; a load
    // that fails to start leaves the channel with no program, and the same value asks again.
    if (taken != nullptr)
        taken->store(program + 1);
    try
    {
        mPresets->RecordUsageEvent("Preset", "CC Program Change", 1);
        JuceVelmoraLib::IPresetBrowserController& browser = RequireBrowserOf(mPresets);
        // With a factory bank the programs are its presets, the names the host lists; without one, the rows of the
        // browser's list.
        if (mFactory.Empty())
            browser.SelectPreset(program);
        else if (const FactoryProgram* preset = mFactory.Find(program))
            browser.SelectPresetFile(preset->mPath);
        else
        {
            CLOG("midi", LogLevel::Notice, "Program ", program, " loads nothing: the factory bank has ",
                 mFactory.Count(), " presets");
            // The host is shown the program that plays, not the one that loaded nothing; before any program played,
            // program 0 is shown and still loads when asked for.
            ShowCurrentProgram(std::max(mCurrentProgram, 0), mCurrentProgram >= 0);
            mPeers.mCore.HostRestart(Vst::kParamValuesChanged);
        }
    }
    catch (...)
    {
        if (taken != nullptr)
            taken->store(0);
        ForgetOnAudioSide(-1);
        throw;
    }
    return true;
}

bool ControllerPrograms::OffersProgramToEngine(int program) const
{
    return mHosting && mHosting->PlugIns().HasProgram(program) && mPeers.mEngines.HasAudioStarted();
}

void ControllerPrograms::SettleProgramHandOver()
{
    // Handed over and not taken: no block runs any more, so it loads as before.
    constexpr auto kTakeLimit = std::chrono::milliseconds(200);
    const int32_t offered = mOfferedProgram.load();
    const auto since = std::chrono::steady_clock::now().time_since_epoch() -
                       std::chrono::steady_clock::duration(mProgramOfferTime.load());
    if (offered >= 0 && since > kTakeLimit)
    {
        int32_t expected = offered;
        if (mOfferedProgram.compare_exchange_strong(expected, -1))
            ApplyMidiProgramChange(offered / 128, offered % 128);
    }
    // The follows whose loads never reached step 2 (a later one replaced them) are forgotten once no load is
    // under way.
    constexpr auto kFollowLimit = std::chrono::seconds(2);
    if (!mProgramFollows.empty() && (mPresets == nullptr || !mPresets->HasLoadInFlight()))
    {
        const int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
        std::erase_if(mProgramFollows, [now, kFollowLimit](const auto& follow) {
            return std::chrono::steady_clock::duration(now - follow.second) > kFollowLimit;
        });
    }
}

void ControllerPrograms::FollowEngineProgram(int32_t channel, int32_t program)
{
    const FactoryProgram* preset = mFactory.Find(program);
    if (preset == nullptr || mPresets == nullptr || channel < 0 || channel > 15)
        return;
    CLOG("midi", LogLevel::Notice, "Program Change message catch to select a preset chan ", channel, " val ",
         static_cast<float>(program) / 127.0f);
    mChannelPrograms[static_cast<size_t>(channel)].store(program + 1);
    mProgramFollows.emplace_back(preset->mPath, std::chrono::steady_clock::now().time_since_epoch().count());
    try
    {
        mPresets->RecordUsageEvent("Preset", "CC Program Change", 1);
        RequireBrowserOf(mPresets).SelectPresetFile(preset->mPath);
    }
    catch (const std::exception& error)
    {
        CLOG("midi", LogLevel::Error, "program change ", program, " on channel ", channel + 1,
             " failed: ", error.what());
    }
}

bool ControllerPrograms::TakeProgramFollow(const std::filesystem::path& path)
{
    // The browser may load the bank's preset from its own copy of it: the pack and the name tell it.
    const auto same = [](const std::filesystem::path& a, const std::filesystem::path& b) {
        return a.filename() == b.filename() && a.parent_path().filename() == b.parent_path().filename();
    };
    const auto follow = std::find_if(mProgramFollows.begin(), mProgramFollows.end(),
                                     [&](const auto& entry) { return same(entry.first, path); });
    if (follow == mProgramFollows.end())
        return false;
    mProgramFollows.erase(follow);
    return true;
}

void ControllerPrograms::AdoptEngineValues(uint32_t slot)
{
    const int32_t instrument = slot < kControllerSlotCount ? mPeers.mRegistry.Slots()[slot].mInstrumentId : 0;
    InstrumentParamDesc* desc = instrument != 0
                                    ? InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrument)
                                    : nullptr;
    if (desc == nullptr || !mHosting)
        return;
    const SlotView view = mPeers.mRegistry.GetTableSlotView(slot, false);
    const auto adopt = [&](const std::vector<ParamDescriptor>& descriptors, bool internal) {
        for (uint32_t index = 0; index < descriptors.size(); ++index)
        {
            if ((descriptors[index].mFlags & (ParamFlags::SavedInPreset | ParamFlags::ResetOnLoad)) == 0)
                continue;
            const ParamId id = MakeParamId(slot, index, internal);
            const std::optional<float> engine = mHosting->ProcessData().GetMirroredValue(id);
            BaseParameter* parameter = ControllerParamRegistry::FindParameter(id, view);
            if (engine && parameter != nullptr && parameter->GetValue().IsFloat() &&
                parameter->GetValue().GetFloat() != *engine)
                parameter->SetValue(ParamValue(*engine), ParamChangeSource::PresetLoad, NotifyMode::Never);
        }
    };
    adopt(desc->mInternalParamDescriptors, true);
    adopt(desc->mVstParamDescriptors, false);
}

void ControllerPrograms::ShowCurrentProgram(int program, bool take)
{
    const auto first = mPeers.mParams.GetReservedVstParamId(ReservedVstIndex::ProgramChange0, 0);
    if (!first || program < 0 || program > 127)
        return;
    if (take)
    {
        mCurrentProgram = program;
        mProgramTaken = true;
    }
    mShownProgram = program;
    const float value = static_cast<float>(program) / 127.0f;
    for (uint32_t channel = 0; channel < mChannelPrograms.size(); ++channel)
    {
        mChannelPrograms[channel].store(take ? program + 1 : 0);
        if (VstParam* parameter = ControllerParamRegistry::FindVstParam(*first + channel,
                                                                        mPeers.mRegistry.GetTableSlotView(0, false)))
        {
            parameter->setNormalized(value);
            parameter->SetValue(ParamValue(value), ParamChangeSource::Silent, NotifyMode::Never);
        }
    }
}

void ControllerPrograms::OnPresetMadeCurrent(const std::filesystem::path& path)
{
    const int program = ProgramOfFile(path);
    if (program < 0)
    {
        ForgetPrograms();
        return;
    }
    // A preset of the bank loaded on its own (from the browser) is every channel's program on the audio side too,
    // unless every channel took it already; one the engine switched to is followed there already, and a follow
    // under way settles it.
    const bool followed = mEngineAhead.load();
    const bool held = std::all_of(mChannelPrograms.begin(), mChannelPrograms.end(),
                                  [program](const std::atomic<int32_t>& taken) { return taken.load() == program + 1; });
    ShowCurrentProgram(program);
    if (!followed)
    {
        if (!held)
            ForgetOnAudioSide(program);
        return;
    }
    // The controller holds the program the engine switched to: the host reads the controller's values again,
    // unless the engine switched once more meanwhile.
    if (program == mEngineProgram.load())
    {
        mEngineAhead.store(false);
        if (mEngineProgram.load() != program)
            mEngineAhead.store(true);
    }
}

std::optional<float> ControllerPrograms::EngineValueWhileAhead(ParamId id) const
{
    if (!mEngineAhead.load() || IsInternalParam(id) || GetParamSlot(id) != 0)
        return std::nullopt;
    const int64_t first = mFirstProgramParamId.load();
    if (first >= 0 && static_cast<int64_t>(id) >= first && static_cast<int64_t>(id) < first + 16)
    {
        const int32_t program = mEngineProgram.load();
        return program >= 0 ? std::optional<float>(static_cast<float>(program) / 127.0f) : std::nullopt;
    }
    ControllerEngineHosting* hosting = mHosting;
    if (hosting == nullptr ||
        (mPeers.mRegistry.GetDescriptor(id, false).mFlags & (ParamFlags::SavedInPreset | ParamFlags::ResetOnLoad)) == 0)
        return std::nullopt;
    return hosting->ProcessData().GetMirroredValue(id);
}

void ControllerPrograms::ForgetPrograms()
{
    for (auto& taken : mChannelPrograms)
        taken.store(0);
    mCurrentProgram = -1;
    mEngineAhead.store(false);
    ForgetOnAudioSide(-1);
}

void ControllerPrograms::ForgetOnAudioSide(int32_t program)
{
    // The programs first: a block that reads the new count reads them too.
    mProgramsWhenForgotten.store((std::clamp(program, -1, 127) + 1) * 128 + std::clamp(mShownProgram, 0, 127));
    mProgramsForgotten.fetch_add(1);
}

void ControllerPrograms::OnStateRestored(const std::filesystem::path& preset)
{
    // Before any program played the parameters show their defaults and hold no program, whatever the state's preset
    // (as a new instance given a session's state shows them).
    const int program = mProgramTaken ? ProgramOfFile(preset) : -1;
    if (program < 0)
    {
        ForgetPrograms();
        return;
    }
    ShowCurrentProgram(program);
    // The engine plays the state's values, not a program it switched to.
    mEngineAhead.store(false);
    ForgetOnAudioSide(program);
}

int ControllerPrograms::ProgramOfFile(const std::filesystem::path& path) const
{
    const int program = mFactory.ProgramOf(path);
    if (program >= 0 || path.empty())
        return program;
    for (int number = 0; number < mFactory.Count(); ++number)
        if (const FactoryProgram* preset = mFactory.Find(number))
        {
            const std::filesystem::path own(preset->mPath);
            if (own.filename() == path.filename() && own.parent_path().filename() == path.parent_path().filename())
                return number;
        }
    return -1;
}

void ControllerPrograms::ApplyPendingProgramChange()
{
    const int64_t packed = mPendingProgramChange.exchange(-1);
    if (packed < 0 || mPeers.mCore.IsTerminating())
        return;
    const auto id = static_cast<ParamId>(packed >> 32);
    const auto bits = static_cast<uint32_t>(packed & 0xFFFFFFFF);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    try
    {
        ApplyProgramChangeValue(id, value);
    }
    catch (const std::exception& error)
    {
        CLOG("midi", LogLevel::Error, "program change ", id, " failed: ", error.what());
    }
}

void ControllerPrograms::ApplyProgramChangeValue(ParamId id, float value)
{
    const VstParam* parameter = id < static_cast<ParamId>(mPeers.mRegistry.HostParameters().Count())
                                    ? mPeers.mRegistry.FindHostParameter(id)
                                    : nullptr;
    ApplyProgramChange(id, value, mPeers.mInputMidiChannel, parameter);
}

void ControllerPrograms::ApplyMidiProgramChange(int32_t channel, int32_t program)
{
    const auto first = mPeers.mParams.GetReservedVstParamId(ReservedVstIndex::ProgramChange0, 0);
    if (!first || channel < 0 || channel > 15 || program < 0 || program > 127)
        return;
    const auto id = static_cast<ParamId>(*first + static_cast<ParamId>(channel));
    try
    {
        ApplyProgramChangeValue(id, static_cast<float>(program) / 127.0f);
    }
    catch (const std::exception& error)
    {
        CLOG("midi", LogLevel::Error, "program change ", program, " on channel ", channel + 1,
             " failed: ", error.what());
    }
}

void ControllerPrograms::FollowEngineProgramChange(int32_t channel, int32_t program, bool taken)
{
    if (!Running())
        return;
    if (taken)
        FollowEngineProgram(channel, program);
    else
        ApplyMidiProgramChange(channel, program);
}

void ControllerPrograms::FollowEnginePrograms()
{
    if (!Running())
        return;
    const int32_t untold = mUntoldProgram.exchange(-1);
    if (untold >= 0)
        FollowEngineProgram(untold / 128, untold % 128);
    SettleProgramHandOver();
    PrepareEnginePrograms();
}

void ControllerPrograms::PrepareEnginePrograms(Gathering gathering)
{
    // Set before the lock: an activation that finds the drain holding it still starts the wait.
    constexpr auto kSettling = std::chrono::milliseconds(250);
    if (gathering == Gathering::SharedOnly)
        mGatheringDue.store(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                (std::chrono::steady_clock::now() + kSettling).time_since_epoch())
                                .count());
    // The host may start processing from another thread than its message thread; the drain tries again.
    const std::unique_lock<std::mutex> preparing(mEngineProgramsMutex, std::try_to_lock);
    if (!preparing.owns_lock() || mEngineProgramsPrepared.load())
        return;
    // Before the instance's first activation nothing plays that needs the programs, and no draft of the process's
    // set is taken that would hold another instance's gathering up.
    const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
    if (gathering == Gathering::GivingWay && now < mGatheringDue.load())
        return;
    const int32_t instrument = mPeers.mRegistry.Slots()[0].mInstrumentId;
    if (mFactory.Empty() || mPresets == nullptr || !mHosting || instrument == 0 || mFirstProgramParamId.load() < 0)
        return;
    // The presets are read as the preset loader reads them into the shadow set: it must hold this instrument.
    if (mPeers.mRegistry.Slots(true)[0].mInstrumentId != instrument)
    {
        return;
    }
    std::vector<std::filesystem::path> paths;
    for (int program = 0; program < mFactory.Count(); ++program)
        if (const FactoryProgram* preset = mFactory.Find(program))
            paths.emplace_back(preset->mPath);
    if (mProgramsRead == 0 || mProgramsRead > paths.size())
    {
        // Another instance of the process may have gathered the same presets already.
        mProgramsRead = 0;
        // An export does not wait for another instance's gathering.
        const auto share = mHosting->PlugIns().TakeSharedPrograms(paths, EngineSlotView {0, instrument},
                                                                  gathering != Gathering::Whole);
        if (share == PlugInsManager::ProgramShare::Taken)
            mEngineProgramsPrepared.store(true);
        if (share != PlugInsManager::ProgramShare::Gather)
            return;
        mProgramsGathered = 0;
        mGatheringStart = std::chrono::steady_clock::now();
    }
    if (gathering == Gathering::SharedOnly)
        return;
    const std::vector<std::filesystem::path> rest(paths.begin() + static_cast<std::ptrdiff_t>(mProgramsRead),
                                                  paths.end());
    size_t read = rest.size();
    if (!mPresets->WithPresetValues(rest, [&](size_t index, const SlotPresetValues& values) {
            const auto program = static_cast<int>(mProgramsRead + index);
            if (mHosting->PlugIns().PrepareProgram(program, EngineSlotView {0, instrument}, values))
                ++mProgramsGathered;
            // A host's call that waits for the message thread (a state to save) goes first.
            if (gathering == Gathering::GivingWay && index + 1 < rest.size() && HeldToolkitLock::IsAwaited())
            {
                read = index + 1;
                return false;
            }
            return true;
        }))
        return;
    mProgramsRead += read;
    if (mProgramsRead < paths.size())
        return;
    mProgramsRead = 0;
    mHosting->PlugIns().PublishPrograms();
    mEngineProgramsPrepared.store(true);
    // The presets read are freed now, but the allocator keeps their pages until something asks for them.
    platform::ReturnFreedMemoryToSystem();
    CLOG("preset", LogLevel::Notice, "programs: ", mProgramsGathered, " of ", mFactory.Count(),
         " ready for the engine in ",
         std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mGatheringStart)
             .count(),
         " ms");
}
} // namespace WrapperLib
