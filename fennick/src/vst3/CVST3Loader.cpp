/*
 * Hosts one VST3 plug-in inside an AAX one, carrying audio, MIDI, parameter changes and transport
 * between the two. Construction initialises and connects the plug-in's objects, and
 * SetupProcessing must then succeed before Process renders anything. Process collects queued
 * changes and MIDI for the whole block, then hands them to the processor in pieces of at most
 * kMaxBlock samples. What the processor reports back crosses to the controller through rings that
 * OnTimer and ForwardMidiEcho drain outside the render call. Edits made in the plug-in arrive
 * through the component handler methods, which pass them both to the next block and to the model.
 */
#include "fennick/src/vst3/CVST3Loader.h"

#include "fennick/src/vst3/CHandleMidi.h"
#include "fennick/src/vst3/hosting/HostMessage.h"

#include "basictools/CLog.h"
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"

#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/vstspeaker.h>
#include <public.sdk/source/common/memorystream.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

using namespace Steinberg;

namespace fennick::vst3
{
namespace
{
constexpr int32_t kFlagCanAutomate = 1;
constexpr int32_t kFlagBypass = 0x10000;
constexpr int32_t kFlagMeter = 0x800;
// Handled in two places: ScanParameters skips parameters with this flag, and
// BuildProgramChangeTable collects them per unit.
constexpr int32_t kFlagProgramChange = 0x8000;
} // namespace

// Failure shows only through Ready(): each early return leaves the controller or the processor
// null. The handler, the rings and the MIDI tables are set up only when both exist.
CVST3Loader::CVST3Loader(Fennick_Parameters* model, Vst::IComponent* component, IPluginFactory* factory)
    : mModel(model), mComponent(component)
{
    std::fputs("Init\n", stdout);
    if (!mComponent)
        return;
    if (mComponent->initialize(static_cast<Vst::IHostApplication*>(this)) != kResultOk)
    {
        CLOG("fakehost", LogLevel::Error, "The plug-in's component did not initialise");
        return;
    }
    // Lets the destructor terminate only a component whose initialize succeeded.
    mInitialized = true;
    // A successful queryInterface adds a reference, so the destructor releases each pointer
    // separately even when component, processor and controller are one object. mController stays
    // null when the component is not its own controller, which leads to CreateSeparateController.
    mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
    mComponent->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
    if (!mController)
        CreateSeparateController(factory);
    if (!mController || !mProcessor)
    {
        CLOG("fakehost", LogLevel::Error, "The plug-in has no processor or no controller");
        return;
    }
    // Set before the connection and the state transfer, so a controller that calls back during
    // either already has its handler.
    mController->setComponentHandler(this);
    // Only a separate controller is connected and given the component's state: a single object connected to
    // itself would hear its own messages back, and its state is already its own.
    if (mControllerInitialized)
        ConnectController();
    ScanParameters();
    // Both are optional and stay null when the controller lacks them. They must be queried before
    // the two Build calls below, which return early on null.
    mController->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mMidiMapping));
    mController->queryInterface(Vst::IUnitInfo::iid, reinterpret_cast<void**>(&mUnitInfo));
    // A controller with 300 parameters asks for 600 slots in each ring. The max keeps a negative
    // count from turning into a huge size_t.
    const auto twiceTheParameters = 2 * static_cast<size_t>(std::max<int32>(mController->getParameterCount(), 0));
    mOutputRing.Resize(twiceTheParameters);
    mInputRing.Resize(twiceTheParameters);
    BuildProgramChangeTable();
    BuildMidiMapping();
}

// Takes everything down in reverse: processing stops, the connection is undone, the handler is
// withdrawn, the controller and then the component are terminated, and only then are the
// references dropped. A plug-in that is one object is terminated once, through mComponent, because
// mControllerInitialized is false for it.
CVST3Loader::~CVST3Loader()
{
    StopProcessing();
    std::fputs("Delete\n", stdout);
    if (mComponentPoint && mControllerPoint)
    {
        // Undone only when both points exist, the same condition under which ConnectController
        // joined them. The releases below are separate because one side may offer a point and the
        // other none.
        mComponentPoint->disconnect(mControllerPoint);
        mControllerPoint->disconnect(mComponentPoint);
    }
    if (mComponentPoint)
        mComponentPoint->release();
    if (mControllerPoint)
        mControllerPoint->release();
    // This host does not count references, so a controller that outlives it through some other
    // reference must not keep a pointer to it.
    if (mController)
        mController->setComponentHandler(nullptr);
    if (mControllerInitialized)
        mController->terminate();
    if (mComponent && mInitialized)
        mComponent->terminate();
    if (mMidiMapping)
        mMidiMapping->release();
    if (mUnitInfo)
        mUnitInfo->release();
    if (mController)
        mController->release();
    if (mProcessor)
        mProcessor->release();
    if (mComponent)
        mComponent->release();
}

// The controller of the class the component names, initialised with this host.
void CVST3Loader::CreateSeparateController(IPluginFactory* factory)
{
    TUID controllerClass {};
    if (!factory || mComponent->getControllerClassId(controllerClass) != kResultOk)
        return;
    Vst::IEditController* controller = nullptr;
    // Success with a null pointer counts as a failure too, since the pointer is used right below.
    if (factory->createInstance(controllerClass, Vst::IEditController::iid, reinterpret_cast<void**>(&controller)) !=
            kResultOk ||
        !controller)
    {
        CLOG("fakehost", LogLevel::Error, "The plug-in's controller could not be created");
        return;
    }
    if (controller->initialize(static_cast<Vst::IHostApplication*>(this)) != kResultOk)
    {
        CLOG("fakehost", LogLevel::Error, "The plug-in's controller did not initialise");
        // The pointer has not reached mController yet, so the destructor would never release it.
        controller->release();
        return;
    }
    mController = controller;
    // Marks the controller as an object of its own: the constructor then connects it and the
    // destructor terminates it.
    mControllerInitialized = true;
}

// Component and controller talk through their connection points; the controller starts from the
// component's state.
void CVST3Loader::ConnectController()
{
    mComponent->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mComponentPoint));
    mController->queryInterface(Vst::IConnectionPoint::iid, reinterpret_cast<void**>(&mControllerPoint));
    if (mComponentPoint && mControllerPoint)
    {
        // Each connect covers one direction only, so messages in both directions need both calls.
        mComponentPoint->connect(mControllerPoint);
        mControllerPoint->connect(mComponentPoint);
    }
    MemoryStream state;
    if (mComponent->getState(&state) == kResultOk)
    {
        // getState leaves the stream positioned behind what it wrote. Without the rewind the
        // controller would start reading at the end and find nothing.
        state.seek(0, IBStream::kIBSeekSet, nullptr);
        if (mController->setComponentState(&state) != kResultOk)
            CLOG("fakehost", LogLevel::Error, "The plug-in's controller refused the component's state");
    }
}

// Finds the bypass and meter parameters; their IDs stay -1 when the plug-in has none. The order of
// the tests decides for mixed flags: 0x10800 carries both the meter and the bypass bit and sets
// only mMeterID.
void CVST3Loader::ScanParameters()
{
    const int32 count = mController->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        Vst::ParameterInfo info {};
        if (mController->getParameterInfo(i, info) != kResultOk)
            continue;
        // One rule per parameter, the first that fits; a later parameter of a kind replaces an earlier one.
        if (info.flags & kFlagProgramChange)
            continue;
        // The meter is known, but the description declares no meter field, so the host's record holds no meter
        // slot for a block to write it into.
        if (info.flags & kFlagMeter)
            mMeterID = static_cast<int32_t>(info.id);
        else if (info.flags & kFlagBypass)
        {
            mBypassID = static_cast<int32_t>(info.id);
            // Built from the unsigned ID, the same decimal text by which beginEdit, performEdit
            // and endEdit name a parameter to the model.
            mBypassIDText = std::to_string(info.id);
        }
    }
}

// Each channel's program-change parameter: the first flagged one of the unit the event input bus plays on that
// channel, when that unit has a program list.
void CVST3Loader::BuildProgramChangeTable()
{
    // The arrays start out as 0, which is a valid parameter ID. Writing -1 before the early return
    // makes "no target" explicit for plug-ins without unit information.
    for (int32_t c = 0; c < kMidiChannels; ++c)
    {
        mProgramChangeIds[static_cast<size_t>(c)].store(-1, std::memory_order_relaxed);
        mProgramChangeSteps[static_cast<size_t>(c)].store(0, std::memory_order_relaxed);
    }
    if (!mUnitInfo)
        return;
    // Collected once, so the channel loop below need not query every parameter again for each
    // channel.
    std::vector<Vst::ParameterInfo> programChanges;
    for (int32 i = 0; i < mController->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (mController->getParameterInfo(i, info) == kResultOk && (info.flags & kFlagProgramChange))
            programChanges.push_back(info);
    }
    for (int32_t c = 0; c < kMidiChannels; ++c)
    {
        Vst::UnitID unit = Vst::kNoParentUnitId;
        if (mUnitInfo->getUnitByBus(Vst::kEvent, Vst::kInput, 0, c, unit) != kResultOk)
            continue;
        // getUnitInfo takes an index while getUnitByBus gave an ID, so the unit has to be searched
        // for.
        for (int32 u = 0; u < mUnitInfo->getUnitCount(); ++u)
        {
            Vst::UnitInfo info {};
            if (mUnitInfo->getUnitInfo(u, info) != kResultOk || info.id != unit)
                continue;
            // A unit without a program list leaves its channel at -1, even if it has a flagged
            // parameter.
            if (info.programListId == Vst::kNoProgramListId)
                break;
            for (const Vst::ParameterInfo& p : programChanges)
                if (p.unitId == unit)
                {
                    mProgramChangeIds[static_cast<size_t>(c)].store(static_cast<int32_t>(p.id),
                                                                    std::memory_order_relaxed);
                    // VST3 counts steps rather than values: a list of 128 programs has a stepCount
                    // of 127.
                    mProgramChangeSteps[static_cast<size_t>(c)].store(p.stepCount, std::memory_order_relaxed);
                    break;
                }
            // The unit has been found, so the search ends even when none of its parameters
            // matched.
            break;
        }
    }
}

// Asks the plug-in about every channel and entry of event bus 0, 16 x 130 = 2080 questions, so
// that later lookups are plain array reads. It runs again when the plug-in announces new
// assignments and overwrites the entries one by one; a reader meanwhile gets either the old or the
// new ID of an entry.
void CVST3Loader::BuildMidiMapping()
{
    if (!mMidiMapping)
        return;
    for (int32_t c = 0; c < kMidiChannels; ++c)
        for (int32_t entry = 0; entry < kMidiTableEntries; ++entry)
        {
            Vst::ParamID id = 0;
            const bool assigned = mMidiMapping->getMidiControllerAssignment(
                                      0, static_cast<int16>(c), static_cast<Vst::CtrlNumber>(entry), id) == kResultOk;
            mMidiControllers[static_cast<size_t>(c)][static_cast<size_t>(entry)].store(
                assigned ? static_cast<int32_t>(id) : -1, std::memory_order_relaxed);
        }
    // Pairs with the acquire load in MidiControllerTarget: a thread that sees the flag also sees
    // the entries written before it.
    mHasMidiTables.store(true, std::memory_order_release);
}

int32_t CVST3Loader::MidiControllerTarget(int32_t channel, int32_t entry) const
{
    // Until the tables are built their entries are 0, which would read as parameter 0, so the flag
    // is checked before the array. Channels or entries out of range also give -1.
    if (!mHasMidiTables.load(std::memory_order_acquire) || channel < 0 || channel >= kMidiChannels || entry < 0 ||
        entry >= kMidiTableEntries)
        return -1;
    return mMidiControllers[static_cast<size_t>(channel)][static_cast<size_t>(entry)].load(std::memory_order_relaxed);
}

int32_t CVST3Loader::ProgramChangeTarget(int32_t channel) const
{
    if (channel < 0 || channel >= kMidiChannels)
        return -1;
    return mProgramChangeIds[static_cast<size_t>(channel)].load(std::memory_order_relaxed);
}

void CVST3Loader::ForwardMidiEcho()
{
    std::map<uint32_t, double> latest;
    // Later values overwrite earlier ones: 0.2, 0.5 and 0.7 for one parameter become a single call
    // with 0.7. The ring is emptied before the controller is checked, so it does not fill up when
    // there is none.
    mMidiEcho.Drain([&](const ParameterChange& change) { latest[change.id] = change.value; });
    if (!mController)
        return;
    for (const auto& [id, value] : latest)
        mController->setParamNormalized(id, value);
}

void CVST3Loader::OnTimer()
{
    if (!mController)
        return;
    // The exchange clears the flag before the buses are read, so a change announced during the
    // reset is kept for the next tick.
    if (mBusesChanged.exchange(false, std::memory_order_acq_rel))
    {
        if (mModel)
        {
            Fennick_Parameters::ControlScope hold(*mModel);
            ResetBuses();
        }
        else
            ResetBuses();
    }
    // Every queued value is passed on in order, unlike in ForwardMidiEcho, which keeps only the
    // latest per parameter.
    mOutputRing.Drain(
        [this](const ParameterChange& change) { mController->setParamNormalized(change.id, change.value); });
}

// Does nothing when already inactive, so callers need not check. mActive becomes true only after
// SetupProcessing has passed Ready(), which is why mProcessor can be used here without a null
// check. The calls mirror the set-up: processing ends before the component is deactivated.
void CVST3Loader::StopProcessing()
{
    if (!mActive)
        return;
    mProcessor->setProcessing(false);
    mComponent->setActive(false);
    mActive = false;
}

// Can be called again at any time outside rendering to apply a new rate, mode or bus layout. VST3
// takes a processing set-up and bus changes only while the component is inactive, so it stops
// first and reactivates last. On false the component stays inactive, or was never ready.
bool CVST3Loader::SetupProcessing(double sampleRate, bool offline)
{
    if (!Ready())
        return false;
    StopProcessing();
    // Rate and mode are kept so that ResetBuses and ArrangeMonoInput can repeat the set-up. A rate
    // of zero or less becomes 44100.
    mSampleRate = sampleRate > 0.0 ? sampleRate : 44100.0;
    mOffline = offline;
    Vst::ProcessSetup setup {offline ? Vst::kOffline : Vst::kRealtime, Vst::kSample32, kMaxBlock, mSampleRate};
    // A refused set-up leaves the component inactive, so blocks process nothing until a set-up is taken.
    if (mProcessor->setupProcessing(setup) != kResultOk)
    {
        CLOG("fakehost", LogLevel::Error, "The plug-in refused the processing set-up");
        return false;
    }
    // Zeroed first, so a direction without a readable audio bus counts as no channels instead of
    // keeping the previous set-up's number.
    mInputChannels = 0;
    mOutputChannels = 0;
    for (auto [direction, channels] : {std::pair {Vst::kInput, &mInputChannels}, {Vst::kOutput, &mOutputChannels}})
    {
        Vst::BusInfo bus {};
        if (mComponent->getBusCount(Vst::kAudio, direction) > 0 &&
            mComponent->getBusInfo(Vst::kAudio, direction, 0, bus) == kResultOk)
            *channels = std::min<int32_t>(bus.channelCount, kMaxChannels);
    }
    ActivateBuses(Vst::kInput, mInputMainMask, mInputSideChainMask);
    // Only there to fill the parameter: ActivateBuses sets side-chain bits for inputs alone, so
    // this stays 0.
    uint64_t outputSideChainMask = 0;
    ActivateBuses(Vst::kOutput, mOutputMainMask, outputSideChainMask);
    mAuxInputBuses = 0;
    const int32 inputBuses = mComponent->getBusCount(Vst::kAudio, Vst::kInput);
    // Starts at 1 because bus 0 is the main input, which gets its own pointers in Process.
    for (int32 b = 1; b < inputBuses && mAuxInputBuses < kMaxAuxInputBuses; ++b)
    {
        Vst::BusInfo bus {};
        const bool known = mComponent->getBusInfo(Vst::kAudio, Vst::kInput, b, bus) == kResultOk;
        // A bus that cannot be read still takes a slot, with 0 channels, so the buses behind it
        // keep their index. If bus 1 is unreadable and bus 2 has two channels, mAuxInputChannels
        // begins with 0, 2 and mAuxInputBuses is 2.
        const auto slot = static_cast<size_t>(mAuxInputBuses++);
        mAuxInputChannels[slot] = known ? std::clamp<int32_t>(bus.channelCount, 0, kMaxChannels) : 0;
    }
    // All channels share one buffer of kMaxBlock zeros, as long as the largest piece Process
    // renders.
    mSilentPointers.fill(mSilence.data());
    if (mComponent->getBusCount(Vst::kEvent, Vst::kInput) > 0)
        mComponent->activateBus(Vst::kEvent, Vst::kInput, 0, true);
    mComponent->setActive(true);
    mProcessor->setProcessing(true);
    // Set last, because it is what allows Process to render.
    mActive = true;
    return true;
}

int32_t CVST3Loader::ActivateBuses(Vst::BusDirection direction, uint64_t& mainMask, uint64_t& sideChainMask)
{
    mainMask = 0;
    sideChainMask = 0;
    int32_t channels = 0;
    // The masks have 64 bits, and shifting by 64 or more would be undefined.
    const int32 count = std::min<int32>(mComponent->getBusCount(Vst::kAudio, direction), 64);
    for (int32 i = 0; i < count; ++i)
    {
        Vst::BusInfo bus {};
        if (mComponent->getBusInfo(Vst::kAudio, direction, i, bus) != kResultOk)
            continue;
        // With a main input on bus 0 and an auxiliary one on bus 1, mainMask ends as 1 and
        // sideChainMask as 2.
        const uint64_t bit = uint64_t {1} << i;
        if (bus.busType == Vst::kMain)
        {
            mainMask |= bit;
            mComponent->activateBus(Vst::kAudio, direction, i, true);
            channels += bus.channelCount;
        }
        else if (direction == Vst::kInput)
        {
            sideChainMask |= bit;
            mComponent->activateBus(Vst::kAudio, direction, i, true);
            channels += bus.channelCount;
        }
        else if ((bus.flags & Vst::BusInfo::kDefaultActive) != 0)
            mComponent->activateBus(Vst::kAudio, direction, i, false);
    }
    return channels;
}

void CVST3Loader::ArrangeMonoInput(bool stereoOutput)
{
    // Remembered because StopProcessing clears mActive. VST3 accepts new bus arrangements only
    // while the component is inactive.
    const bool wasActive = mActive;
    StopProcessing();
    if (mProcessor)
    {
        Vst::SpeakerArrangement input = Vst::SpeakerArr::kMono;
        Vst::SpeakerArrangement output = stereoOutput ? Vst::SpeakerArr::kStereo : Vst::SpeakerArr::kMono;
        if (mProcessor->setBusArrangements(&input, 1, &output, 1) != kResultOk)
            CLOG("fakehost", LogLevel::Error, "The plug-in refused the mono input arrangement");
    }
    // Describes the AAX side, from which Process derives how many host channels to read and write,
    // so it is set whatever the plug-in answered.
    mChannelLayout = stereoOutput ? 2 : 0;
    // The set-up also reads the channel counts again, which the new arrangement may have changed.
    // A component that was inactive gets this at its next SetupProcessing.
    if (wasActive)
        SetupProcessing(mSampleRate, mOffline);
}

// Rebuilds the process context for each block. Tempo 120 and 4/4 are set first, so the fields
// marked valid hold usable values even without a transport or when it gives no positive tempo or
// meter.
void CVST3Loader::FillTransport(Fennick_AlgorithmContext* context, double sampleRate)
{
    mProcessContext = {};
    mProcessContext.state = Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTempoValid |
                            Vst::ProcessContext::kTimeSigValid;
    mProcessContext.sampleRate = sampleRate;
    mProcessContext.tempo = 120.0;
    mProcessContext.timeSigNumerator = 4;
    mProcessContext.timeSigDenominator = 4;
    AAX_ITransport* transport = context->mTransportNode ? context->mTransportNode->GetTransport() : nullptr;
    if (!transport)
        return;
    double tempo = 120.0;
    if (transport->GetCurrentTempo(&tempo) == 0 && tempo > 0.0)
        mProcessContext.tempo = tempo;
    int32_t numerator = 4, denominator = 4;
    if (transport->GetCurrentMeter(&numerator, &denominator) == 0 && numerator > 0 && denominator > 0)
    {
        mProcessContext.timeSigNumerator = numerator;
        mProcessContext.timeSigDenominator = denominator;
    }
    bool playing = false;
    transport->IsTransportPlaying(&playing);
    if (playing)
        mProcessContext.state |= Vst::ProcessContext::kPlaying;
    int64_t location = 0;
    transport->GetCurrentNativeSampleLocation(&location);
    mProcessContext.projectTimeSamples = location;
    int64_t ticks = 0;
    // While playing, the ticks are asked for at the sample location just read, so both positions
    // describe the same moment.
    if (playing)
        transport->GetCustomTickPosition(&ticks, location);
    else
        transport->GetCurrentTickPosition(&ticks);
    // AAX counts 960000 ticks to a quarter note and VST3 wants quarter notes: 1440000 ticks become
    // 1.5.
    mProcessContext.projectTimeMusic = static_cast<double>(ticks) / 960000.0;
}

// A mapped controller, pitch bend or aftertouch value: a point for the processor, and an echo for the
// controller so that the editor follows.
void CVST3Loader::ConvertMidiParameter(int32_t id, double value, int32_t offset)
{
    // The offset counts from the start of the block; CopySliceChanges later makes it relative to a
    // piece.
    int32 index = 0;
    if (auto* queue = mInputChanges.addParameterData(static_cast<Vst::ParamID>(id), index))
        queue->addPoint(offset, value, index);
    mMidiEcho.Push({static_cast<uint32_t>(id), value});
}

// The block's MIDI input node, when there is one, becomes this block's events and parameter points.
void CVST3Loader::ConvertMidi(Fennick_AlgorithmContext* context, int32_t length)
{
    // Cleared even when there is no MIDI node, or the previous block's events would be played
    // again.
    mBlockEvents.Clear();
    const AAX_CMidiStream* stream = context->mMIDIInput ? context->mMIDIInput->GetNodeBuffer() : nullptr;
    CHandleMidi::PushInputMidiEvents(*this, stream, length);
}

// The points of the block's changes that fall in one piece, at offsets within that piece.
void CVST3Loader::CopySliceChanges(int32_t offset, int32_t length)
{
    // A point belongs to the piece when offset <= at < offset + length, so none is delivered
    // twice. In the piece of 256 samples at offset 256, a point at 300 is copied to 44 and one at
    // 512 waits for the next piece.
    mSliceChanges.Clear();
    for (int32 q = 0; q < mInputChanges.getParameterCount(); ++q)
    {
        Vst::IParamValueQueue* queue = mInputChanges.getParameterData(q);
        Vst::IParamValueQueue* slice = nullptr;
        for (int32 p = 0; p < queue->getPointCount(); ++p)
        {
            int32 at = 0;
            Vst::ParamValue value = 0.0;
            if (queue->getPoint(p, at, value) != kResultOk || at < offset || at >= offset + length)
                continue;
            int32 index = 0;
            // The queue is made at the first point that falls in the piece, so a parameter without
            // one does not show up as an empty queue.
            if (!slice)
                slice = mSliceChanges.addParameterData(queue->getParameterId(), index);
            if (slice)
                slice->addPoint(at - offset, value, index);
        }
    }
}

// Renders one AAX block. The order matters: changes and MIDI are collected for the whole block
// first, then each piece takes its share, and latency is reported after the last piece.
void CVST3Loader::Process(Fennick_AlgorithmContext* context)
{
    if (!mActive || !context->mBufferLength || !context->mOutputs)
        return;
    const int32_t length = *context->mBufferLength;
    if (length <= 0)
        return;
    const double sampleRate = context->mSampleRate && *context->mSampleRate > 0.0f ? *context->mSampleRate
                                                                                   : mSampleRate;
    FillTransport(context, sampleRate);

    mInputChanges.Clear();
    // The changes queued before a restored state are stale, also those still waiting in the ring.
    const bool restored = mStateRestored.exchange(false, std::memory_order_acq_rel);
    if (restored)
        mInputRing.Drain([](const ParameterChange&) {});
    // A change of a parameter the block has no room for waits in the ring for the next block.
    mInputRing.DrainWhile([this](const ParameterChange& change) {
        int32 index = 0;
        auto* queue = mInputChanges.addParameterData(change.id, index);
        if (!queue)
            return false;
        // Changes from the control side carry no position, so they apply at the start of the
        // block.
        queue->addPoint(0, change.value, index);
        return true;
    });
    ConvertMidi(context, length);
    // Parameter points made from this block's MIDI are dropped as well, so nothing overrides the
    // restored values. The events in mBlockEvents stay and are still played.
    if (restored)
        mInputChanges.Clear();

    // AAX channels: two in and two out for layout 1, one in and two out for layout 2, one each for layout 0.
    const int32_t aaxInputs = mChannelLayout == 1 ? 2 : 1;
    const int32_t aaxOutputs = mChannelLayout == 0 ? 1 : 2;
    int32_t eventIndex = 0;
    // A block of 600 samples is rendered as 256, 256 and 88 samples, at offsets 0, 256 and 512.
    for (int32_t offset = 0; offset < length; offset += kMaxBlock)
    {
        const int32_t n = std::min(kMaxBlock, length - offset);
        for (int32_t c = 0; c < mInputChannels; ++c)
        {
            float* in = c < aaxInputs && context->mInputs ? context->mInputs[c] : nullptr;
            // Plug-in channels beyond what AAX supplies, or without a host buffer, read silence.
            mInputPointers[static_cast<size_t>(c)] = in ? in + offset : mSilence.data();
        }
        for (int32_t c = 0; c < mOutputChannels; ++c)
        {
            float* out = c < aaxOutputs ? context->mOutputs[c] : nullptr;
            // The processor needs a buffer for every channel it has. Output that AAX has no
            // channel for goes to a scratch buffer and is discarded.
            mOutputPointers[static_cast<size_t>(c)] = out ? out + offset : mScratch[static_cast<size_t>(c)].data();
        }
        mSliceEvents.Clear();
        // eventIndex runs on across the pieces, so each event is delivered once. The loop stops at
        // the first event beyond the piece and therefore relies on mBlockEvents being in order of
        // sampleOffset. An event at 520 goes to the piece at 512 with offset 8.
        while (eventIndex < mBlockEvents.getEventCount() && mBlockEvents.At(eventIndex).sampleOffset < offset + n)
        {
            Vst::Event e = mBlockEvents.At(eventIndex++);
            e.sampleOffset -= offset;
            mSliceEvents.addEvent(e);
        }
        mOutputChanges.Clear();
        CopySliceChanges(offset, n);
        Vst::AudioBusBuffers inputBus {};
        inputBus.numChannels = mInputChannels;
        inputBus.silenceFlags = 0;
        inputBus.channelBuffers32 = mInputPointers.data();
        Vst::AudioBusBuffers outputBus {};
        outputBus.numChannels = mOutputChannels;
        outputBus.channelBuffers32 = mOutputPointers.data();

        Vst::ProcessData data {};
        data.processMode = mOffline ? Vst::kOffline : Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = n;
        mInputBuses[0] = inputBus;
        // The description declares no side-chain field, so the host's record names no side-chain channel:
        // every input bus after the main one hears silence.
        for (int32_t b = 0; b < mAuxInputBuses; ++b)
        {
            Vst::AudioBusBuffers& aux = mInputBuses[static_cast<size_t>(1 + b)];
            const int32_t channels = mAuxInputChannels[static_cast<size_t>(b)];
            aux = {};
            aux.numChannels = channels;
            // One bit per silent channel: two channels give (1 << 2) - 1 = 3, none gives 0.
            aux.silenceFlags = (uint64(1) << channels) - 1;
            aux.channelBuffers32 = mSilentPointers.data();
        }
        // The main bus is passed even with 0 channels when auxiliary buses exist, so that those
        // keep their indices from 1 upwards.
        const int32_t inputs = mInputChannels > 0 || mAuxInputBuses > 0 ? 1 + mAuxInputBuses : 0;
        data.numInputs = inputs;
        data.numOutputs = mOutputChannels > 0 ? 1 : 0;
        data.inputs = inputs > 0 ? mInputBuses.data() : nullptr;
        data.outputs = mOutputChannels > 0 ? &outputBus : nullptr;
        data.inputParameterChanges = &mSliceChanges;
        data.outputParameterChanges = &mOutputChanges;
        data.inputEvents = &mSliceEvents;
        data.processContext = &mProcessContext;
        mProcessor->process(data);
        // Moves the sample position on, so the next piece does not start at the time of this one.
        mProcessContext.projectTimeSamples += n;
        // Must be read before the next piece clears mOutputChanges. Offsets are left out, as the
        // controller takes only values; OnTimer delivers them.
        for (int32 q = 0; q < mOutputChanges.getParameterCount(); ++q)
        {
            Vst::IParamValueQueue* queue = mOutputChanges.getParameterData(q);
            for (int32 p = 0; p < queue->getPointCount(); ++p)
            {
                int32 at = 0;
                Vst::ParamValue value = 0.0;
                if (queue->getPoint(p, at, value) == kResultOk)
                    mOutputRing.Push({queue->getParameterId(), value});
            }
        }
    }
    ReportLatency();
    // AAX outputs no bus channel covers are silent.
    for (int32_t c = mOutputChannels; c < aaxOutputs; ++c)
        if (context->mOutputs[c])
            std::memset(context->mOutputs[c], 0, sizeof(float) * static_cast<size_t>(length));
}

// Every block reads the plug-in's latency; the AAX host hears it at the first block and whenever it differs
// from what it heard last.
void CVST3Loader::ReportLatency()
{
    // With no AAX controller nothing is recorded, so the first block that has one still reports.
    AAX_IController* controller = mModel ? mModel->Controller() : nullptr;
    if (!controller || !mProcessor)
        return;
    const auto latency = static_cast<int32_t>(mProcessor->getLatencySamples());
    // The exchange stores the new value and returns the old one. Starting from -1, readings of 0,
    // 0 and 64 send 0, nothing and 64, so a latency of zero is announced too.
    if (mReportedLatency.exchange(latency, std::memory_order_relaxed) != latency)
        controller->SetSignalLatency(latency);
}

tresult PLUGIN_API CVST3Loader::getName(Vst::String128 name)
{
    // Clears all 128 characters, which also supplies the terminator, as the loop stops before the
    // last one. The size is taken from the type because the array parameter is really a pointer.
    std::memset(name, 0, sizeof(Vst::String128));
    for (size_t i = 0; kHostName[i] != '\0' && i + 1 < 128; ++i)
        name[i] = static_cast<Vst::TChar>(kHostName[i]);
    return kResultOk;
}

tresult PLUGIN_API CVST3Loader::createInstance(TUID cid, TUID iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    *obj = nullptr;
    // Class and interface must name the same type. Any other request leaves *obj null and returns
    // kResultFalse.
    const auto both = [&](const TUID wanted) {
        return FUnknownPrivate::iidEqual(cid, wanted) && FUnknownPrivate::iidEqual(iid, wanted);
    };
    if (both(Vst::IMessage::iid))
        *obj = static_cast<Vst::IMessage*>(new HostMessage);
    else if (both(Vst::IAttributeList::iid))
        *obj = static_cast<Vst::IAttributeList*>(new HostAttributeList);
    return *obj ? kResultOk : kResultFalse;
}

tresult PLUGIN_API CVST3Loader::beginEdit(Vst::ParamID id)
{
    // Forwarding stays off until endEdit, because performEdit queues each value for the processor
    // itself.
    mModel->SetForwardToPlugin(false);
    mModel->TouchParameter(std::to_string(id).c_str());
    return kResultOk;
}

// Sends the value two ways: through the input ring to the processor's next block, and to the model
// under the ID's decimal text, "42" for ID 42.
tresult PLUGIN_API CVST3Loader::performEdit(Vst::ParamID id, Vst::ParamValue value)
{
    QueueInputChange(id, value);
    mModel->SetParameterNormalizedValue(std::to_string(id).c_str(), value);
    return kResultOk;
}

tresult PLUGIN_API CVST3Loader::endEdit(Vst::ParamID id)
{
    // The parameter is released while forwarding is still off; only then does endEdit switch it on
    // again.
    mModel->ReleaseParameter(std::to_string(id).c_str());
    mModel->SetForwardToPlugin(true);
    return kResultOk;
}

// The buses are read again with processing set up anew (the component inactive meanwhile).
void CVST3Loader::ResetBuses()
{
    // An inactive component needs nothing here, since its buses are read at the next
    // SetupProcessing.
    if (mActive)
        SetupProcessing(mSampleRate, mOffline);
}

// The flags are bits that may come together, so each is tested on its own. The result is
// kResultFalse only when none of them led to any action.
tresult PLUGIN_API CVST3Loader::restartComponent(int32 flags)
{
    bool handled = false;
    if (flags & Vst::kIoChanged)
    {
        // A call made while rendering waits for the next timer tick.
        if (mModel && mModel->IsRenderingThread())
            mBusesChanged.store(true, std::memory_order_release);
        else if (mModel)
        {
            Fennick_Parameters::ControlScope hold(*mModel);
            ResetBuses();
        }
        else
            ResetBuses();
        handled = true;
    }
    if ((flags & Vst::kParamValuesChanged) && mModel->FakeHost())
    {
        IFakeHost& host = *mModel->FakeHost();
        for (int32_t i = 0; i < host.GetParameterCount(); ++i)
        {
            std::string name;
            float value = 0.0f;
            bool automatable = false;
            if (host.GetParameterInfo(i, name, value, automatable))
                mModel->SetParameterNormalizedValue(std::to_string(i).c_str(), value);
        }
        handled = true;
    }
    if (flags & Vst::kParamTitlesChanged)
    {
        mModel->SetParameterAutomatable();
        handled = true;
    }
    if (flags & Vst::kLatencyChanged)
    {
        if (AAX_IController* controller = mModel->Controller(); controller && mProcessor)
        {
            const auto latency = static_cast<int32_t>(mProcessor->getLatencySamples());
            // Stored so that ReportLatency does not announce the same value again at the next
            // block.
            mReportedLatency.store(latency, std::memory_order_relaxed);
            controller->SetSignalLatency(latency);
        }
        handled = true;
    }
    if (flags & Vst::kMidiCCAssignmentChanged)
    {
        BuildMidiMapping();
        handled = true;
    }
    return handled ? kResultOk : kResultFalse;
}

// The class has several interface bases, each at its own address, so every answer casts to the
// exact base before it becomes a void pointer. FUnknown gets the IHostApplication pointer each
// time, which keeps the object's identity stable. No reference is added, because addRef and
// release do not count and the owner decides the lifetime.
tresult PLUGIN_API CVST3Loader::queryInterface(const TUID iid, void** obj)
{
    if (FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
    {
        *obj = static_cast<Vst::IHostApplication*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid))
    {
        *obj = static_cast<Vst::IComponentHandler*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Vst::IUnitHandler::iid))
    {
        *obj = static_cast<Vst::IUnitHandler*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}
} // namespace fennick::vst3
