#include "wrapperlib/src/VST3/ControllerAudioPath.h"

#include "basictools/CheckAssertion.h"
#include "basictools/CLog.h"
#include "wrapperlib/src/Params/ChangeSource.h"
#include "wrapperlib/src/Params/ParamId.h"
#include "wrapperlib/src/VST3/ControllerEngineHosting.h"
#include "wrapperlib/src/VST3/ControllerEngineSlots.h"
#include "wrapperlib/src/VST3/ControllerMidiMapping.h"
#include "wrapperlib/src/VST3/ControllerParamManager.h"
#include "wrapperlib/src/VST3/EntryPointLog.h"
#include "wrapperlib/src/VST3/IControllerPrograms.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsManager.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInsMixer.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessDataManager.h"

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>

namespace WrapperLib
{
using namespace Steinberg;

namespace
{
constexpr float kClipStart = 2.5118864f;
constexpr float kClipEnd = 5.4502573f;
constexpr float kClipCeiling = 3.9810717f;
// Events of one host block that a long block hands on to its stretches.
constexpr int32 kMaxSlicedEvents = 8192;

inline float SoftClip(float x)
{
    const float magnitude = std::fabs(x);
    if (!(magnitude > kClipStart))
        return x;
    const float s = x >= 0.0f ? 1.0f : -1.0f;
    if (magnitude < kClipEnd)
        return (1.8548568f - 0.17016234f * s * x) * x - 1.0736517f * s;
    return s * kClipCeiling;
}

// At a program's sample, a host's point of a parameter the program sets that restates what the program before set
// (what the engine plays, after a preset that is no program) is no edit: the program's value holds. Any other
// value there holds over the program's, at every change alike. Some hosts send the controller's values back to the
// processor after a preset load, and such a send can share its block and sample with the next program. Read with
// slot 0 held, before the switch.
class RestatedValues final : public HostBlockSlice::StartPointFilter
{
public:
    RestatedValues(const ProcessDataManager& data, const PlugInsManager::ProgramMirror* program,
                   const PlugInsManager::ProgramMirror* before)
        : mData(data), mProgram(program), mBefore(before)
    {
    }
    bool Active() const { return mProgram != nullptr; }
    bool LeavesOut(Vst::ParamID id, Vst::ParamValue value) const override
    {
        if (mProgram == nullptr || IsInternalParam(id) || GetParamSlot(id) != 0)
            return false;
        const uint32_t index = GetParamIndex(id);
        if (!mProgram->Find(false, index))
            return false;
        std::optional<float> before = mBefore != nullptr ? mBefore->Find(false, index) : std::nullopt;
        if (!before)
            before = mData.GetMirroredValue(id);
        return before && std::fabs(*before - static_cast<float>(value)) <= 1e-6f;
    }

private:
    const ProcessDataManager& mData;
    const PlugInsManager::ProgramMirror* mProgram;
    const PlugInsManager::ProgramMirror* mBefore;
};

// Puts the host's input pointers back when the block ends, whatever path it takes.
struct InputPointerGuard
{
    Vst::AudioBusBuffers* bus = nullptr;
    Vst::Sample32** hostPointers = nullptr;
    std::array<float*, 2>* own = nullptr;
    ~InputPointerGuard()
    {
        if (bus != nullptr)
            bus->channelBuffers32 = hostPointers;
        if (own != nullptr)
            own->fill(nullptr);
    }
};
} // namespace

float SoftClipSample(float x)
{
    return SoftClip(x);
}

void ControllerAudioPath::Prepare(size_t maxBlock, size_t parameterCount)
{
    for (auto& scratch : mInPlaceScratch)
        scratch.assign(maxBlock, 0.0f);
    // A host changes each parameter through one queue per block. Blocks longer than the mixer's, and every
    // block at its program changes, are cut into pieces.
    mBlockSlice.Prepare(kMaxSlicedEvents, parameterCount);
    mEventOutput.Reset();
}

void ControllerAudioPath::DrainNotices()
{
    if (mNoteActivity.exchange(false, std::memory_order_acq_rel))
        if (const auto id = mPeers.mParams.GetReservedParamId(ReservedIndex::MidiEvent, 0))
            mPeers.mParams.SetParamValue(ParamChangeSource::Midi, *id, ParamValue(1.0f));
    if (mSliceOverflowSeen.exchange(false))
        CLOG("process", LogLevel::Error,
             "a long host block carried more events or parameter changes than its "
             "stretches hold: some were ignored");
    if (const int32_t dropped = mDroppedOutputEvents.exchange(0))
        CLOG("midi", LogLevel::Error, dropped,
             " output events stamped past the end of their block found no room to wait for the next one");
    if (mOversizeBlockSeen.exchange(false) && !mOversizeBlockLogged.exchange(true))
        CLOG("process", LogLevel::Error, "host block above the announced maximum block size: output silenced");
    if (const int errors = mProcessErrors.exchange(0))
    {
        const std::string text = mProcessErrorText.Take().value_or(std::string());
        LogAssertFailure("internal", "false", SourceFileName(__FILE__), __LINE__,
                         "Error in BaseController process : ", text,
                         errors > 1 ? " (" + std::to_string(errors) + " blocks failed)" : std::string());
    }
    if (mProcessUnknownError.exchange(false))
        LogAssertFailure("internal", "false", SourceFileName(__FILE__), __LINE__,
                         "Unknown error in BaseController process");
}

bool ControllerAudioPath::RenderEngines(Vst::ProcessData& data)
{
    const int32 numSamples = data.numSamples;
    const auto stretch = static_cast<int32>(PlugInsMixer::kMaxBlock);
    if (numSamples <= stretch && mBlockProgramCount == 0)
    {
        mPeers.mEngines.ApplyTransitions();
        mPeers.mEngines.RequestFades();
        const bool ran = mHosting->Mixer().Process(data, mPeers.mEngines.GetMixContext());
        mPeers.mEngines.AdvanceFades(static_cast<uint32_t>(numSamples));
        return ran;
    }
    bool anyRan = false;
    int32_t nextProgram = 0;
    for (int32 start = 0; start < numSamples;)
    {
        // The block's program changes fall between two stretches, at their own samples.
        int32_t switching = nextProgram;
        while (switching < mBlockProgramCount && mBlockPrograms[static_cast<size_t>(switching)].mOffset <= start)
            ++switching;
        int32 length = std::min(stretch, numSamples - start);
        if (switching < mBlockProgramCount)
            length = std::min(length, mBlockPrograms[static_cast<size_t>(switching)].mOffset - start);
        // Slot 0 is held from the read of what the engine plays up to the programs to their switches.
        PlugInsManager& plugIns = mHosting->PlugIns();
        const PlugInsManager::ProgramMirror* last =
            switching > nextProgram
                ? plugIns.FindProgramMirror(mBlockPrograms[static_cast<size_t>(switching - 1)].mProgram)
                : nullptr;
        const bool held = last != nullptr && plugIns.TryLockSlotForAudio(0);
        const RestatedValues restated(mHosting->ProcessData(), held ? last : nullptr,
                                      held && mPlayingProgram >= 0 ? plugIns.FindProgramMirror(mPlayingProgram)
                                                                   : nullptr);
        Vst::ProcessData& piece = mBlockSlice.Cut(data, start, length, restated.Active() ? &restated : nullptr);
        while (nextProgram < switching)
        {
            const BlockProgram& change = mBlockPrograms[static_cast<size_t>(nextProgram++)];
            SwitchEngineProgram(change.mChannel, change.mProgram, held);
        }
        if (held)
            plugIns.UnlockSlotForAudio(0);
        start += length;
        mPeers.mEngines.ApplyTransitions();
        mPeers.mEngines.RequestFades();
        const bool ran = mHosting->Mixer().Process(piece, mPeers.mEngines.GetMixContext());
        mPeers.mEngines.AdvanceFades(static_cast<uint32_t>(length));
        anyRan = anyRan || ran;
        if (!ran)
            for (int32 b = 0; b < piece.numOutputs; ++b)
                if (piece.outputs[b].channelBuffers32 != nullptr)
                    for (int32 c = 0; c < piece.outputs[b].numChannels; ++c)
                        if (float* channel = piece.outputs[b].channelBuffers32[c])
                            std::fill(channel, channel + length, 0.0f);
    }
    while (nextProgram < mBlockProgramCount)
    {
        const BlockProgram& change = mBlockPrograms[static_cast<size_t>(nextProgram++)];
        SwitchEngineProgram(change.mChannel, change.mProgram);
    }
    mBlockProgramCount = 0;
    if (mBlockSlice.TakeOverflow())
        mSliceOverflowSeen.store(true, std::memory_order_relaxed);
    return anyRan;
}

int32_t ControllerAudioPath::CollectBlockPrograms(Vst::ProcessData& data)
{
    mBlockProgramCount = 0;
    // The controller's input channel filter, as the controller applies it (0: any channel).
    const int32_t globalChannel = std::atomic_ref<int32_t>(mPeers.mInputMidiChannel).load(std::memory_order_relaxed);
    const auto add = [&](int32_t offset, int32_t channel, int32_t program) {
        if (channel < 0 || channel > 15 || program < 0 || program > 127 ||
            (globalChannel != 0 && globalChannel != channel + 1) ||
            mBlockProgramCount == static_cast<int32_t>(mBlockPrograms.size()))
            return;
        mBlockPrograms[static_cast<size_t>(mBlockProgramCount++)] = {
            std::clamp(offset, 0, std::max(0, data.numSamples - 1)), channel, program};
    };
    // What plays stopped being the program a channel took: a change to any program counts again, but for the one
    // every channel took then (a restored state of it).
    if (const uint32_t forgotten = mPeers.mPrograms.ProgramsForgotten(); forgotten != mProgramsForgotten)
    {
        mProgramsForgotten = forgotten;
        const IControllerPrograms::ForgottenPrograms programs = mPeers.mPrograms.ProgramsWhenForgotten();
        const bool taken = programs.mTaken >= 0 && programs.mTaken <= 127;
        mEngineChannelPrograms.fill(taken ? programs.mTaken + 1 : 0);
        mShownWhenForgotten = taken ? -1 : programs.mShown;
        mPlayingProgram = -1;
    }
    const int32_t offered = mPeers.mPrograms.TakeOfferedProgram();
    bool offerInBlock = false;
    if (data.inputEvents != nullptr)
    {
        const int32 events = data.inputEvents->getEventCount();
        for (int32 i = 0; i < events; ++i)
        {
            Vst::Event event {};
            if (data.inputEvents->getEvent(i, event) == kResultOk && event.type == Vst::Event::kLegacyMIDICCOutEvent &&
                event.midiCCOut.controlNumber == Vst::kCtrlProgramChange)
                add(event.sampleOffset, event.midiCCOut.channel, event.midiCCOut.value);
        }
    }
    // A channel without a program given the one the controller shows: the host may be sending the controller's
    // report back, which gives way to any other program change of the block.
    bool blockChanges = mBlockProgramCount > 0;
    std::optional<BlockProgram> shownSentBack;
    const int64_t first = mPeers.mPrograms.FirstProgramParamId();
    if (data.inputParameterChanges != nullptr && first >= 0)
    {
        // A host sends a parameter's value again now and then: only a program the channel does not play yet counts.
        std::array<int32_t, 16> playing = mEngineChannelPrograms;
        const int32 count = data.inputParameterChanges->getParameterCount();
        for (int32 i = 0; i < count; ++i)
        {
            Vst::IParamValueQueue* queue = data.inputParameterChanges->getParameterData(i);
            const int64_t channel = queue != nullptr ? static_cast<int64_t>(queue->getParameterId()) - first : -1;
            if (channel < 0 || channel > 15)
                continue;
            offerInBlock = offerInBlock || (offered >= 0 && offered / 128 == channel);
            for (int32 point = 0; point < queue->getPointCount(); ++point)
            {
                int32 offset = 0;
                Vst::ParamValue value = 0.0;
                if (queue->getPoint(point, offset, value) != kResultOk)
                    continue;
                const auto program = static_cast<int32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 127.0));
                if (playing[static_cast<size_t>(channel)] == program + 1)
                    continue;
                if (playing[static_cast<size_t>(channel)] == 0 && program == mShownWhenForgotten)
                {
                    if (!shownSentBack)
                        shownSentBack = BlockProgram {offset, static_cast<int32_t>(channel), program};
                    continue;
                }
                playing[static_cast<size_t>(channel)] = program + 1;
                add(offset, static_cast<int32_t>(channel), program);
                blockChanges = true;
            }
        }
    }
    if (shownSentBack && !blockChanges)
        add(shownSentBack->mOffset, shownSentBack->mChannel, shownSentBack->mProgram);
    // What came before the block goes in at its start, ahead of the block's own programs, oldest first: a later
    // program of the same channel then replaces it.
    int32_t carried = 0;
    const auto carryIn = [&](int32_t channel, int32_t program) {
        const int32_t count = mBlockProgramCount;
        add(0, channel, program);
        if (mBlockProgramCount == count)
            return;
        std::rotate(mBlockPrograms.begin() + carried, mBlockPrograms.begin() + count,
                    mBlockPrograms.begin() + mBlockProgramCount);
        ++carried;
    };
    // A switch that found the engine held in an earlier block.
    if (mRetriedProgram >= 0)
    {
        carryIn(mRetriedProgram / 128, mRetriedProgram % 128);
        mRetriedProgram = -1;
    }
    // The program the controller was given, unless the block brings it itself.
    if (offered >= 0 && !offerInBlock &&
        mEngineChannelPrograms[static_cast<size_t>(offered / 128)] != offered % 128 + 1)
        carryIn(offered / 128, offered % 128);
    std::stable_sort(mBlockPrograms.begin(), mBlockPrograms.begin() + mBlockProgramCount,
                     [](const BlockProgram& a, const BlockProgram& b) { return a.mOffset < b.mOffset; });
    return mBlockProgramCount;
}

void ControllerAudioPath::SwitchEngineProgram(int32_t channel, int32_t program, bool slotHeld) noexcept
{
    bool taken = false;
    ControllerEngineHosting* hosting = mHosting;
    PlugInsManager* plugIns = hosting != nullptr ? &hosting->PlugIns() : nullptr;
    ProcessDataManager* processData = hosting != nullptr ? &hosting->ProcessData() : nullptr;
    const bool known = plugIns != nullptr && processData != nullptr && plugIns->HasProgram(program);
    if (known && !slotHeld && !plugIns->TryLockSlotForAudio(0))
    {
        // The control side holds the engine for a moment (it plays nothing meanwhile): the next block switches.
        if (mProgramRetries++ < kProgramRetryBlocks)
        {
            mRetriedProgram = channel * 128 + program;
            return;
        }
    }
    else if (known)
    {
        if (const PlugInsManager::ProgramMirror* mirror = plugIns->TakeProgram(program))
        {
            processData->WriteMirroredValues(0, *mirror);
            // What the blocks so far followed up belongs to the program before.
            processData->SupersedeHostEditFollowUps();
            taken = true;
        }
        if (!slotHeld)
            plugIns->UnlockSlotForAudio(0);
    }
    mProgramRetries = 0;
    // Slot 0's one engine plays the program for every channel, as every channel's program parameter shows it.
    mEngineChannelPrograms.fill(program + 1);
    mPlayingProgram = taken ? program : -1;
    if (taken)
        mPeers.mPrograms.NoteEngineSwitch(program);
    if (processData == nullptr || !processData->QueueMidiProgramChange(channel, program, taken))
        if (taken)
            mPeers.mPrograms.NoteUntoldProgram(channel, program);
}

tresult ControllerAudioPath::Process(Vst::ProcessData& data, const BlockFacts& facts)
{
    // The host's audio thread: lines logged from here go through the logger's fixed audio queue.
    const CLog::ScopedAudioThread audioThread;
    mPeers.mEngines.NoteAudioStarted();
    if (mHosting)
        mHosting->ProcessData().NoteAudioBlock();
    // MIDI controllers the host sends as proxy parameters are mapped on the GUI thread.
    mPeers.mMidi.QueueProxies(data.inputParameterChanges);
    InputPointerGuard guard;
    guard.own = &mInPlaceChannels;
    // What the engines send reaches the host's list inside this block and in time order.
    Vst::IEventList* const hostOutput = data.outputEvents;
    if (hostOutput != nullptr)
    {
        mEventOutput.Begin(hostOutput, data.numSamples);
        data.outputEvents = &mEventOutput;
    }

    // The block's program changes switch slot 0's engine at their samples while it renders.
    CollectBlockPrograms(data);

    const int32 numSamples = data.numSamples;
    const bool scratchTooSmall = numSamples > 0 && static_cast<size_t>(numSamples) > mInPlaceScratch[0].size();
    bool skipEngine = false;
    if (data.numInputs > 0 && data.inputs != nullptr && data.inputs[0].numChannels <= 2 && data.numOutputs > 0 &&
        data.outputs != nullptr && numSamples > 0)
    {
        Vst::AudioBusBuffers& in = data.inputs[0];
        Vst::AudioBusBuffers& out = data.outputs[0];
        const int32 channels = std::min(in.numChannels, out.numChannels);
        bool copied = false;
        for (int32 c = 0; c < channels; ++c)
        {
            float* source = in.channelBuffers32 ? in.channelBuffers32[c] : nullptr;
            mInPlaceChannels[static_cast<size_t>(c)] = source;
            if (source != nullptr && out.channelBuffers32 != nullptr && source == out.channelBuffers32[c])
            {
                if (scratchTooSmall)
                {
                    // A block above the announced maximum cannot be copied: render the fallback instead.
                    skipEngine = true;
                    mOversizeBlockSeen.store(true, std::memory_order_relaxed);
                    continue;
                }
                std::memcpy(mInPlaceScratch[static_cast<size_t>(c)].data(), source,
                            sizeof(float) * static_cast<size_t>(numSamples));
                mInPlaceChannels[static_cast<size_t>(c)] = mInPlaceScratch[static_cast<size_t>(c)].data();
                copied = true;
            }
        }
        if (copied && !skipEngine)
        {
            guard.bus = &in;
            guard.hostPointers = in.channelBuffers32;
            in.channelBuffers32 = mInPlaceChannels.data();
        }
    }

    tresult result = kResultOk;
    bool scanNotes = true;
    try
    {
        if (numSamples < 1 || data.numOutputs < 1)
        {
            // Parameter-only block: each free slot's engine takes the host's changes without rendering.
            if (ControllerEngineHosting* hosting = mHosting)
                hosting->FlushParameters(data.inputParameterChanges);
        }
        else if (mHosting)
        {
            bool ran = false;
            if (!mPeers.mApplyingState.load() && !skipEngine)
            {
                mPeers.mEngines.GetMixContext().hostKind = facts.mHostFamily;
                mPeers.mEngines.GetMixContext().workerAllowed = mPeers.mMultiCore.load(std::memory_order_relaxed);
                mPeers.mEngines.GetMixContext().waitForAsyncLoad = mHosting->PlugIns().GetWaitForAsyncLoad();
                // Input buses this plug-in never declared are not handed to the engines.
                struct InputCountGuard
                {
                    Vst::ProcessData& data;
                    int32 count;
                    ~InputCountGuard() { data.numInputs = count; }
                } inputs {data, data.numInputs};
                if (!facts.mDeclaresInputs)
                    data.numInputs = 0;
                ran = RenderEngines(data);
            }
            mPeers.mEngines.NoteEnginesRan(ran);
            if (!ran || !facts.mInitialized || !facts.mSampleRateSupported)
            {
                const bool passThrough = facts.mPassesInputThrough;
                for (int32 b = 0; b < data.numOutputs; ++b)
                {
                    Vst::AudioBusBuffers& bus = data.outputs[b];
                    if (bus.channelBuffers32 == nullptr)
                        continue;
                    // An effect's output is its input, channel by channel; what has no input is silent.
                    const Vst::AudioBusBuffers* input = passThrough && b < data.numInputs && data.inputs != nullptr
                                                            ? &data.inputs[b]
                                                            : nullptr;
                    for (int32 c = 0; c < bus.numChannels; ++c)
                        if (float* channel = bus.channelBuffers32[c])
                        {
                            const float* source = input != nullptr && input->channelBuffers32 != nullptr &&
                                                          c < input->numChannels
                                                      ? input->channelBuffers32[c]
                                                      : nullptr;
                            if (source == channel)
                                continue;
                            if (source != nullptr)
                                std::copy(source, source + numSamples, channel);
                            else
                                std::fill(channel, channel + numSamples, 0.0f);
                        }
                }
            }
        }
    }
    catch (const std::exception& error)
    {
        mProcessErrorText.Offer(error.what());
        mProcessErrors.fetch_add(1, std::memory_order_relaxed);
        result = kResultFalse;
        scanNotes = false;
    }
    catch (...)
    {
        mProcessUnknownError.store(true, std::memory_order_relaxed);
        result = kResultFalse;
        scanNotes = false;
    }

    if (scanNotes && data.inputEvents != nullptr)
    {
        const int32 events = data.inputEvents->getEventCount();
        for (int32 i = 0; i < events; ++i)
        {
            Vst::Event event {};
            if (data.inputEvents->getEvent(i, event) != kResultOk)
                continue;
            if (event.type == Vst::Event::kNoteOnEvent || event.type == Vst::Event::kNoteOffEvent)
            {
                mNoteActivity.store(true, std::memory_order_release);
                break;
            }
        }
    }

    if (numSamples > 0)
        for (int32 b = 0; b < data.numOutputs && data.outputs != nullptr; ++b)
        {
            Vst::AudioBusBuffers& bus = data.outputs[b];
            if (bus.channelBuffers32 == nullptr)
                continue;
            for (int32 c = 0; c < bus.numChannels; ++c)
                if (float* channel = bus.channelBuffers32[c])
                    for (int32 s = 0; s < numSamples; ++s)
                        channel[s] = SoftClip(channel[s]);
        }
    // A block the engines did not render still switches (or hands on) its programs.
    if (mBlockProgramCount > 0)
        for (int32_t i = 0; i < mBlockProgramCount; ++i)
            SwitchEngineProgram(mBlockPrograms[static_cast<size_t>(i)].mChannel,
                                mBlockPrograms[static_cast<size_t>(i)].mProgram);
    mBlockProgramCount = 0;
    if (hostOutput != nullptr)
    {
        mEventOutput.End();
        data.outputEvents = hostOutput;
        if (const int32_t dropped = mEventOutput.TakeDropped())
            mDroppedOutputEvents.fetch_add(dropped, std::memory_order_relaxed);
    }
    return result;
}
} // namespace WrapperLib
