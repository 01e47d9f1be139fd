/*
 * Drives a VST3 component, processor and controller from VST2-style calls and acts as their host.
 * Parameter values, MIDI events and controller changes are queued as the VST2 host sends them,
 * handed to the processor by the next _processReplacing call, and cleared once that call ends.
 * Values meant for the controller wait in atomic arrays until a message-thread timer delivers
 * them. init must succeed before the rest is used, because it builds the bus, parameter and
 * program tables that the other methods index. Setup changes pass through RenewSetup, which takes
 * an active component down and up again around them.
 */
#include "wrapperlib/src/VST3/BaseWrapper.h"

#include "basictools/CLog.h"
#include "wrapperlib/src/VST3/MessageThreadLock.h"

#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstmessage.h"
#include "public.sdk/source/common/memorystream.h"
#include "public.sdk/source/vst/hosting/hostclasses.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace Steinberg::Vst
{
using namespace Vst2Abi;

namespace
{
// These flags sit at the same bit positions in the VST2 time info and in the VST3 process context,
// so FillProcessContext masks the host's flags instead of translating them one by one. VST2 bits
// outside the mask must not get through, as they have no such counterpart here.
constexpr uint32 kTransportStateMask = ProcessContext::kPlaying | ProcessContext::kCycleActive |
                                       ProcessContext::kRecording | ProcessContext::kSystemTimeValid |
                                       ProcessContext::kProjectTimeMusicValid | ProcessContext::kTempoValid |
                                       ProcessContext::kBarPositionValid | ProcessContext::kCycleValid |
                                       ProcessContext::kTimeSigValid | ProcessContext::kSmpteValid |
                                       ProcessContext::kClockValid;

// VST2 SMPTE rate -> VST3 frame rate; false for a rate VST3 cannot express.
bool ConvertFrameRate(VstInt32 rate, FrameRate& out)
{
    struct Entry
    {
        VstInt32 vst2;
        uint32 fps;
        uint32 flags;
    };
    // VST3 gives a whole frame count plus flags, where pull-down means the rate is slowed by
    // 1000/1001. So 29.97 fps is written as 30 with pull-down, and 23.9 fps as 24 with pull-down.
    static constexpr Entry kTable[] = {
        {kVstSmpte24fps, 24, 0},
        {kVstSmpte25fps, 25, 0},
        {kVstSmpte2997fps, 30, FrameRate::kPullDownRate},
        {kVstSmpte30fps, 30, 0},
        {kVstSmpte2997dfps, 30, FrameRate::kPullDownRate | FrameRate::kDropRate},
        {kVstSmpte30dfps, 30, FrameRate::kDropRate},
        {kVstSmpte239fps, 24, FrameRate::kPullDownRate},
        {kVstSmpte249fps, 25, FrameRate::kPullDownRate},
        {kVstSmpte599fps, 60, FrameRate::kPullDownRate},
        {kVstSmpte60fps, 60, 0},
    };
    for (const Entry& e : kTable)
    {
        if (e.vst2 == rate)
        {
            out.framesPerSecond = e.fps;
            out.flags = e.flags;
            return true;
        }
    }
    // The output is left untouched for an unknown rate, so the caller has to reset it.
    return false;
}

// Asks an object for another of its interfaces. On failure, or for a null object, the output
// pointer keeps what it held.
template <typename Face>
bool QueryFace(FUnknown* object, IPtr<Face>& out)
{
    if (object == nullptr)
        return false;
    Face* face = nullptr;
    if (object->queryInterface(Face::iid, reinterpret_cast<void**>(&face)) != kResultOk || face == nullptr)
        return false;
    // queryInterface has already added a reference for the caller. owned takes that one over,
    // whereas a plain assignment would add a second and leak the object.
    out = owned(face);
    return true;
}

// Two interface pointers to one object can differ in address, so they are not compared directly.
// Only the FUnknown pointer an object returns is the same for each query, and that is what gets
// compared. Null on either side counts as different.
bool SameObject(FUnknown* a, FUnknown* b)
{
    if (a == nullptr || b == nullptr)
        return false;
    IPtr<FUnknown> ua;
    IPtr<FUnknown> ub;
    return QueryFace(a, ua) && QueryFace(b, ub) && ua.get() == ub.get();
}
} // namespace

// Delivers the controller transfers on the message thread.
class BaseWrapper::TransferTimer : public juce::Timer
{
public:
    explicit TransferTimer(BaseWrapper& owner) : mOwner(owner) {}
    void timerCallback() override { mOwner.DeliverControllerTransfers(); }

private:
    BaseWrapper& mOwner;
};

// The setup values are placeholders that init passes to the processor. They hold until the host
// sets its own rate, block size and precision.
BaseWrapper::BaseWrapper(SVST3Config& config)
    : mConfig(config), mComponent(config.component), mProcessor(config.processor), mController(config.controller)
{
    mSetup.processMode = kRealtime;
    mSetup.symbolicSampleSize = kSample32;
    mSetup.maxSamplesPerBlock = 1024;
    mSetup.sampleRate = 44100.0;
}

// Clears the controller's handler under the message thread lock, so that no callback from the
// message thread is halfway through this object while the link is cut.
void BaseWrapper::DetachFromController()
{
    const WrapperLib::ScopedMessageThreadLock toolkitLock;
    if (mController)
        mController->setComponentHandler(nullptr);
}

// Closes the plug-in in the reverse order of its start: the timer first, then processing,
// activation, the handler, the connection and at last terminate. The timer goes under the message
// thread lock because its callback uses the controller and the parameter arrays.
BaseWrapper::~BaseWrapper()
{
    {
        // The timer's callback may be running on the message thread.
        const WrapperLib::ScopedMessageThreadLock toolkitLock;
        mTimer.reset();
    }
    // An exception leaving a destructor would end the host process, so a failing plug-in is only
    // logged.
    try
    {
        if (mProcessing && mProcessor)
            mProcessor->setProcessing(false);
        if (mActive && mComponent)
            mComponent->setActive(false);
        if (mController)
            mController->setComponentHandler(nullptr);
        // When component and controller are one object there was no connection to make, and
        // terminate must reach that object once only, through the component.
        if (!mSameObject && mComponent && mController)
        {
            IPtr<IConnectionPoint> a;
            IPtr<IConnectionPoint> b;
            if (QueryFace(mComponent.get(), a) && QueryFace(mController.get(), b))
            {
                a->disconnect(b);
                b->disconnect(a);
            }
        }
        if (!mSameObject && mController)
            mController->terminate();
        if (mComponent)
            mComponent->terminate();
    }
    catch (...)
    {
        LogError("internal", "[VST2 wrapper] the plug-in failed while closing");
    }
    // The interfaces obtained from the controller are released before the controller itself, and
    // the component goes last.
    mUnitInfo = nullptr;
    mMidiMapping = nullptr;
    mController = nullptr;
    mProcessor = nullptr;
    mComponent = nullptr;
}

// Initialises the plug-in, links its two halves and then fills the tables. False means a required
// interface is missing or an initialize call failed, and the wrapper must not be used then.
bool BaseWrapper::init()
{
    if (!mComponent || !mProcessor || !mController)
        return false;
    mSameObject = SameObject(mComponent.get(), mController.get());

    auto* context = static_cast<IHostApplication*>(this);
    if (mComponent->initialize(context) != kResultOk)
        return false;
    // A plug-in whose component and controller are the same object has been initialised above
    // already. It needs no connection and no copy of its own state.
    if (!mSameObject)
    {
        if (mController->initialize(context) != kResultOk)
            return false;
        IPtr<IConnectionPoint> a;
        IPtr<IConnectionPoint> b;
        if (QueryFace(mComponent.get(), a) && QueryFace(mController.get(), b))
        {
            a->connect(b);
            b->connect(a);
        }
        // A separate controller starts from the component's state.
        IPtr<MemoryStream> stream = owned(new MemoryStream());
        if (mComponent->getState(stream) == kResultOk)
        {
            // getState leaves the stream position behind the bytes it wrote. Without the rewind
            // the controller would read from the end and find nothing.
            stream->seek(0, IBStream::kIBSeekSet, nullptr);
            mController->setComponentState(stream);
        }
    }
    // The handler is set after initialize, since the controller may call back into this object as
    // soon as it has it.
    mController->setComponentHandler(this);
    QueryFace(mController.get(), mUnitInfo);
    QueryFace(mController.get(), mMidiMapping);

    // The order matters further down: SetupBuses decides whether there is an output event bus,
    // which sizes the output event list, and SetupPrograms needs the unit interface queried above.
    SetupBuses();
    SetupParameters();
    SetupPrograms();

    // The event lists, the MIDI change array and the sysex pool get their full size here, so that
    // queuing events later needs no growth of the array or the pool.
    mInputEvents.Prepare(kMaxInputEvents);
    mBlockEvents.Prepare(kMaxInputEvents);
    mOutputEvents.Prepare(mHasEventBus[kOutput] ? kMaxInputEvents : 0);
    mMidiChanges.assign(kMaxInputEvents, MidiParamChange {});
    mSysexPool.assign(kMaxSysexBytes, 0);

    RenewSetup();

    // A JUCE timer needs a message manager. getInstanceWithoutCreating looks for one without
    // making it, so a host process without one gets no timer.
    if (juce::MessageManager::getInstanceWithoutCreating() != nullptr)
    {
        mTimer = std::make_unique<TransferTimer>(*this);
        // An interval of 20 ms, so queued values reach the controller at up to 50 deliveries a
        // second.
        mTimer->startTimer(20);
    }
    return true;
}

void BaseWrapper::SetupBuses()
{
    for (BusDirection dir : {kInput, kOutput})
    {
        // The count is capped because _processReplacing uses the bus number as an index into its
        // buffer arrays.
        const int32 count = std::min(mComponent->getBusCount(kAudio, dir), kMaxBuses);
        mAudioBuses[dir].clear();
        for (int32 i = 0; i < count; ++i)
        {
            BusState bus;
            if (mComponent->getBusInfo(kAudio, dir, i, bus.info) != kResultOk)
                continue;
            // Main buses start active. Auxiliary ones, such as a side-chain, do so only when the
            // plug-in marks them as active by default. The flag kept here must match what
            // activateBus is told, since channels are later shared out by it.
            bus.active = bus.info.busType == kMain || (bus.info.flags & BusInfo::kDefaultActive) != 0;
            mComponent->activateBus(kAudio, dir, i, bus.active);
            if (mProcessor->getBusArrangement(dir, i, bus.arrangement) != kResultOk)
                bus.arrangement = 0;
            mAudioBuses[dir].push_back(bus);
        }
        const int32 events = mComponent->getBusCount(kEvent, dir);
        mHasEventBus[dir] = events > 0;
        mEventChannels[dir] = 0;
        // Only the first event bus in each direction is used, which is why events are sent with
        // bus index 0.
        if (events > 0)
        {
            BusInfo info {};
            if (mComponent->getBusInfo(kEvent, dir, 0, info) == kResultOk)
                mEventChannels[dir] = info.channelCount;
            mComponent->activateBus(kEvent, dir, 0, true);
        }
    }
}

// Builds the VST2 parameter numbering: ascending by parameter ID, whatever order the controller
// lists them in. If the controller lists IDs 30, 10, 20, then index 0 is ID 10 with list position
// 1, index 1 is ID 20 with position 2, and index 2 is ID 30 with position 0.
void BaseWrapper::SetupParameters()
{
    const int32 count = std::max(mController->getParameterCount(), 0);
    mParamIds.clear();
    mParamListIndex.clear();
    mParamIndex.clear();
    mParamIds.reserve(static_cast<size_t>(count));
    std::vector<std::pair<ParamID, int32>> listed;
    for (int32 i = 0; i < count; ++i)
    {
        ParameterInfo info {};
        if (mController->getParameterInfo(i, info) == kResultOk)
            listed.emplace_back(info.id, i);
    }
    // The sort is stable, so among entries with the same ID the one listed first stays in front
    // and is the one kept below.
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [listedId, listIndex] : listed)
    {
        ParameterInfo info {};
        if (mController->getParameterInfo(listIndex, info) != kResultOk)
            continue;
        // A repeated ID gets no index of its own, which keeps the mapping between ID and index one
        // to one.
        if (mParamIndex.count(info.id) != 0)
            continue;
        mParamIndex[info.id] = static_cast<int32>(mParamIds.size());
        mParamIds.push_back(info.id);
        mParamListIndex.push_back(listIndex);
        // The first bypass parameter in ID order wins, and the same holds for the program change
        // parameter below.
        if ((info.flags & ParameterInfo::kIsBypass) != 0 && mBypassId == kNoParamId)
            mBypassId = info.id;
        if ((info.flags & ParameterInfo::kIsProgramChange) != 0 && mProgramChangeId == kNoParamId)
        {
            mProgramChangeId = info.id;
            mProgramChangeSteps = info.stepCount;
        }
    }
    const size_t n = mParamIds.size();
    // Arrays of atomics let the host's threads, the audio thread and the message thread exchange
    // values without a lock. They are indexed like mParamIds, so both must be rebuilt together.
    mPendingValue = std::make_unique<std::atomic<double>[]>(n);
    mPendingAudio = std::make_unique<std::atomic<bool>[]>(n);
    mPendingController = std::make_unique<std::atomic<bool>[]>(n);
    mOutputValue = std::make_unique<std::atomic<double>[]>(n);
    mOutputPending = std::make_unique<std::atomic<bool>[]>(n);
    for (size_t i = 0; i < n; ++i)
    {
        mPendingValue[i] = 0.0;
        mPendingAudio[i] = false;
        mPendingController[i] = false;
        mOutputValue[i] = 0.0;
        mOutputPending[i] = false;
    }
    const int32 queues = static_cast<int32>(n) + 64;
    mInputChanges.Prepare(queues, kMaxPointsPerParameter);
    mOutputChanges.Prepare(queues, kMaxPointsPerParameter);
}

// Finds the program list of the root unit and its length. The results are reset first, so a
// plug-in without units, without a root list or without a matching list ends with a count of zero.
// It runs again whenever the plug-in reports a changed list.
void BaseWrapper::SetupPrograms()
{
    mProgramListId = kNoProgramListId;
    mProgramCount = 0;
    if (!mUnitInfo)
        return;
    const int32 units = mUnitInfo->getUnitCount();
    for (int32 i = 0; i < units; ++i)
    {
        UnitInfo unit {};
        if (mUnitInfo->getUnitInfo(i, unit) == kResultOk && unit.id == kRootUnitId)
        {
            mProgramListId = unit.programListId;
            break;
        }
    }
    if (mProgramListId == kNoProgramListId)
        return;
    const int32 lists = mUnitInfo->getProgramListCount();
    for (int32 i = 0; i < lists; ++i)
    {
        ProgramListInfo list {};
        if (mUnitInfo->getProgramListInfo(i, list) == kResultOk && list.id == mProgramListId)
        {
            mProgramCount = std::max(list.programCount, 0);
            break;
        }
    }
}

// Passes mSetup to the processor. VST3 allows setupProcessing only on an inactive component, so an
// active one is switched off for the call and back on after it, even when the setup was refused.
// mActive keeps its value throughout.
bool BaseWrapper::RenewSetup()
{
    const bool wasActive = mActive;
    if (wasActive)
        mComponent->setActive(false);
    ProcessSetup setup = mSetup;
    const bool ok = mProcessor->setupProcessing(setup) == kResultOk;
    if (wasActive)
        mComponent->setActive(true);
    return ok;
}

tresult PLUGIN_API BaseWrapper::queryInterface(const TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    // This class has several interface bases, each with its own address inside the object, so the
    // cast must name the one asked for. FUnknown is always answered through IHostApplication,
    // which gives the object a single identity.
    if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IHostApplication::iid))
        *obj = static_cast<IHostApplication*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IComponentHandler::iid))
        *obj = static_cast<IComponentHandler*>(this);
    else if (FUnknownPrivate::iidEqual(iid, IUnitHandler::iid))
        *obj = static_cast<IUnitHandler*>(this);
    else
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // The caller receives a reference and has to release it.
    addRef();
    return kResultOk;
}

tresult PLUGIN_API BaseWrapper::getName(String128 name)
{
    if (name == nullptr || !HostAnswersProductString())
        return kResultFalse;
    UString(name, 128).assign(u"VST2 Wrapper");
    return kResultOk;
}

// Makes the two object types a plug-in needs for messages between its halves. A new object starts
// with one reference, which belongs to the caller, so no addRef follows. Any other class leaves a
// null pointer.
tresult PLUGIN_API BaseWrapper::createInstance(TUID cid, TUID iid, void** obj)
{
    if (obj == nullptr)
        return kInvalidArgument;
    *obj = nullptr;
    if (FUnknownPrivate::iidEqual(cid, IMessage::iid) && FUnknownPrivate::iidEqual(iid, IMessage::iid))
    {
        *obj = static_cast<IMessage*>(new HostMessage());
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(cid, IAttributeList::iid) && FUnknownPrivate::iidEqual(iid, IAttributeList::iid))
    {
        *obj = static_cast<IAttributeList*>(new HostAttributeList());
        return kResultOk;
    }
    return kResultFalse;
}

tresult PLUGIN_API BaseWrapper::beginEdit(ParamID id)
{
    const int32 index = GetParameterIndex(id);
    if (index < 0)
        return kInvalidArgument;
    OnBeginEdit(index);
    return kResultOk;
}

tresult PLUGIN_API BaseWrapper::performEdit(ParamID id, ParamValue valueNormalized)
{
    const int32 index = GetParameterIndex(id);
    if (index < 0)
        return kInvalidArgument;
    // The controller's own edit reaches the processor with the next block.
    mPendingValue[index] = valueNormalized;
    // Only the audio flag is set. The controller made this edit and holds the value already, so
    // sending it back through the timer would be an echo.
    mPendingAudio[index].store(true, std::memory_order_release);
    mAnyPendingAudio.store(true, std::memory_order_release);
    OnPerformEdit(index, static_cast<float>(valueNormalized));
    return kResultOk;
}

tresult PLUGIN_API BaseWrapper::endEdit(ParamID id)
{
    const int32 index = GetParameterIndex(id);
    if (index < 0)
        return kInvalidArgument;
    OnEndEdit(index);
    return kResultOk;
}

// Takes the plug-in's change notices, and is also called by _setSampleRate and _setBlockSize to
// refresh the latency. Several flags can arrive in one call, so each is tested by itself.
tresult PLUGIN_API BaseWrapper::restartComponent(int32 flags)
{
    if ((flags & kLatencyChanged) != 0 && mProcessor)
    {
        // The new latency is stored before the hook runs, so the hook and later readers see the
        // same number.
        mLatency = static_cast<int32>(mProcessor->getLatencySamples());
        OnLatencyChanged(mLatency);
    }
    if ((flags & kIoChanged) != 0)
        OnIoChanged();
    if ((flags & (kParamValuesChanged | kParamTitlesChanged)) != 0)
        OnDisplayChanged();
    return kResultOk;
}

tresult PLUGIN_API BaseWrapper::notifyUnitSelection(UnitID /*unitId*/)
{
    return kResultOk;
}

tresult PLUGIN_API BaseWrapper::notifyProgramListChange(ProgramListID /*listId*/, int32 /*programIndex*/)
{
    SetupPrograms();
    OnDisplayChanged();
    return kResultOk;
}

bool BaseWrapper::GetParameterId(int32 index, ParamID& id) const
{
    if (index < 0 || index >= static_cast<int32>(mParamIds.size()))
        return false;
    id = mParamIds[static_cast<size_t>(index)];
    return true;
}

// The VST2 index is turned back into the controller's own list position, because getParameterInfo
// counts in that order and not by ID.
bool BaseWrapper::GetParameterInfo(int32 index, ParamID& id, ParameterInfo& info) const
{
    return GetParameterId(index, id) &&
           mController->getParameterInfo(mParamListIndex[static_cast<size_t>(index)], info) == kResultOk;
}

// Returns -1 for an ID that has no index; callers test for a negative value before they touch the
// arrays.
int32 BaseWrapper::GetParameterIndex(ParamID id) const
{
    auto it = mParamIndex.find(id);
    return it == mParamIndex.end() ? -1 : it->second;
}

// Runs from the timer on the message thread and hands the controller two kinds of values: those
// the host set, and those the processor put out during a block.
void BaseWrapper::DeliverControllerTransfers()
{
    if (!mController)
        return;
    const size_t n = mParamIds.size();
    // Each flag is taken before its value is read. A value written in between is then delivered
    // now and perhaps once more, but never lost. The common flag is cleared before the scan for
    // the same reason: a change arriving during the scan raises it again for the next run.
    if (mAnyPendingController.exchange(false, std::memory_order_acq_rel))
        for (size_t i = 0; i < n; ++i)
            if (mPendingController[i].exchange(false, std::memory_order_acq_rel))
                mController->setParamNormalized(mParamIds[i], mPendingValue[i].load());
    for (size_t i = 0; i < n; ++i)
        if (mOutputPending[i].exchange(false, std::memory_order_acq_rel))
            mController->setParamNormalized(mParamIds[i], mOutputValue[i].load());
}

// Processing has to stop before the component is made inactive. exchange returns the former state,
// so the plug-in is told only when something changes and repeated calls do nothing.
void BaseWrapper::_suspend()
{
    if (mProcessing.exchange(false))
        mProcessor->setProcessing(false);
    if (mActive.exchange(false))
        mComponent->setActive(false);
}

void BaseWrapper::_resume()
{
    if (!mActive)
    {
        mComponent->setActive(true);
        mActive = true;
    }
}

void BaseWrapper::_startProcess()
{
    if (!mProcessing.exchange(true))
        mProcessor->setProcessing(true);
}

void BaseWrapper::_stopProcess()
{
    if (mProcessing.exchange(false))
        mProcessor->setProcessing(false);
}

void BaseWrapper::_setSampleRate(double sampleRate)
{
    // The rate is ignored while processing runs, and also when it is zero, negative, not finite or
    // unchanged. The latency is read again in each case.
    if (!mProcessing && sampleRate > 0.0 && std::isfinite(sampleRate) && sampleRate != mSetup.sampleRate)
    {
        mSetup.sampleRate = sampleRate;
        RenewSetup();
    }
    restartComponent(kLatencyChanged);
}

void BaseWrapper::_setBlockSize(int32 blockSize)
{
    if (mProcessing || blockSize <= 0 || blockSize == mSetup.maxSamplesPerBlock)
        return;
    mSetup.maxSamplesPerBlock = blockSize;
    RenewSetup();
    restartComponent(kLatencyChanged);
}

bool BaseWrapper::_setProcessPrecision(int32 symbolicSampleSize)
{
    // The precision stays fixed while processing runs, since the buffers of a block are handed
    // over according to it.
    if (mProcessing || mProcessor->canProcessSampleSize(symbolicSampleSize) != kResultOk)
        return false;
    mSetup.symbolicSampleSize = symbolicSampleSize;
    RenewSetup();
    return true;
}

// Finds out by trying: the processor is set up for offline use, the answer is kept, and the former
// setup is put back with a second renewal.
bool BaseWrapper::_canDoOffline()
{
    const ProcessSetup previous = mSetup;
    mSetup.processMode = kOffline;
    const bool ok = RenewSetup();
    mSetup = previous;
    RenewSetup();
    return ok;
}

void BaseWrapper::_setParameter(int32 index, float value)
{
    QueueNormalized(index, static_cast<double>(value));
}

// Queues a host value for both receivers: the processor with its next block and the controller
// with the next timer run. Unknown indices and values that are not finite are dropped, and the
// rest are clamped, so 1.5 becomes 1.0.
void BaseWrapper::QueueNormalized(int32 index, double value)
{
    if (index < 0 || index >= static_cast<int32>(mParamIds.size()) || !std::isfinite(value))
        return;
    mPendingValue[index] = std::clamp(value, 0.0, 1.0);
    // The order of the stores matters. The value comes first, then the flag of the parameter, then
    // the common flag, each flag with release order. A reader that sees a flag therefore also sees
    // the value behind it.
    mPendingAudio[index].store(true, std::memory_order_release);
    mPendingController[index].store(true, std::memory_order_release);
    mAnyPendingAudio.store(true, std::memory_order_release);
    mAnyPendingController.store(true, std::memory_order_release);
}

float BaseWrapper::_getParameter(int32 index) const
{
    ParamID id = 0;
    if (!GetParameterId(index, id))
        return 0.0f;
    return static_cast<float>(mController->getParamNormalized(id));
}

ParamValue BaseWrapper::NewestValue(int32 index) const
{
    ParamID id = 0;
    if (!GetParameterId(index, id))
        return 0.0;
    // A value waiting for the next block is newer than the controller's, which gets host values
    // only when the timer runs.
    if (mPendingAudio[index].load(std::memory_order_acquire))
        return mPendingValue[index].load();
    return mController->getParamNormalized(id);
}

bool BaseWrapper::QueueValue(ParamID id, ParamValue value)
{
    const int32 index = GetParameterIndex(id);
    if (index < 0)
        return false;
    QueueNormalized(index, value);
    return true;
}

void BaseWrapper::AddInputEvent(Event& event)
{
    mInputEvents.addEvent(event); // a full list drops the event
}

// VST3 has no controller events, so a MIDI controller, program change, aftertouch or pitch bend
// becomes a change of the parameter the plug-in assigned to it on event bus 0. Without a mapping
// interface or an assignment the message is dropped, as it is when the array is full.
void BaseWrapper::AddMidiParamChange(int32 channel, CtrlNumber controller, int32 offset, ParamValue value)
{
    if (!mMidiMapping || mMidiChangeCount >= static_cast<int32>(mMidiChanges.size()))
        return;
    ParamID id = kNoParamId;
    if (mMidiMapping->getMidiControllerAssignment(0, static_cast<int16>(channel), controller, id) != kResultOk ||
        id == kNoParamId)
        return;
    mMidiChanges[static_cast<size_t>(mMidiChangeCount++)] = {id, offset, value};
}

// Translates the host's events into the queues that the next _processReplacing call empties. It
// has to run before the block the events belong to. Empty input returns 0; otherwise the result is
// 1, even if single events were dropped.
int32 BaseWrapper::_processEvents(const VstEvents* events)
{
    if (events == nullptr || events->numEvents <= 0)
        return 0;
    const int32 count = std::min<int32>(events->numEvents, 4 * kMaxInputEvents);
    for (int32 i = 0; i < count; ++i)
    {
        const VstEvent* raw = events->events[i];
        if (raw == nullptr)
            continue;
        // A negative offset would lie before the block, so such an event is moved to its first
        // sample.
        const int32 offset = std::max<int32>(raw->deltaFrames, 0);
        if (raw->type == kVstMidiType)
        {
            const auto* midi = reinterpret_cast<const VstMidiEvent*>(raw);
            // The status byte holds the message type in its upper half and the channel in its
            // lower half: 0x93 is a note-on for channel index 3. Masking the data bytes with 0x7F
            // keeps them within 0 to 127.
            const uint8 status = static_cast<uint8>(midi->midiData[0]) & 0xF0;
            const int16 channel = static_cast<int16>(static_cast<uint8>(midi->midiData[0]) & 0x0F);
            const int32 data1 = static_cast<uint8>(midi->midiData[1]) & 0x7F;
            const int32 data2 = static_cast<uint8>(midi->midiData[2]) & 0x7F;
            Event e {};
            e.busIndex = 0;
            e.sampleOffset = offset;
            e.flags = Event::kIsLive;
            switch (status)
            {
            case 0x90:
                // By the MIDI standard a note-on with velocity 0 means note-off. It falls through
                // to the next case, where the release velocity is set to 0 because the status is
                // not 0x80.
                if (data2 != 0)
                {
                    e.type = Event::kNoteOnEvent;
                    e.noteOn = {channel,
                                static_cast<int16>(data1),
                                static_cast<float>(midi->detune),
                                static_cast<float>(data2) / 127.0f,
                                0,
                                -1};
                    AddInputEvent(e);
                    break;
                }
                [[fallthrough]];
            case 0x80:
                e.type = Event::kNoteOffEvent;
                e.noteOff = {channel, static_cast<int16>(data1),
                             status == 0x80 ? static_cast<float>(data2) / 127.0f : 0.0f, -1, 0.0f};
                AddInputEvent(e);
                break;
            case 0xA0:
                e.type = Event::kPolyPressureEvent;
                e.polyPressure = {channel, static_cast<int16>(data1), static_cast<float>(data2) / 127.0f, -1};
                AddInputEvent(e);
                break;
            case 0xB0: AddMidiParamChange(channel, static_cast<CtrlNumber>(data1), offset, data2 / 127.0); break;
            case 0xC0: AddMidiParamChange(channel, kCtrlProgramChange, offset, data1 / 127.0); break;
            case 0xD0: AddMidiParamChange(channel, kAfterTouch, offset, data1 / 127.0); break;
            // Pitch bend has 14 bits with the low seven in the first data byte. The centre
            // position, with data bytes 0 and 64, gives 8192 / 16383, about 0.50003.
            case 0xE0: AddMidiParamChange(channel, kPitchBend, offset, ((data2 << 7) | data1) / 16383.0); break;
            default: break;
            }
        }
        else if (raw->type == kVstSysExType)
        {
            const auto* sysex = reinterpret_cast<const VstMidiSysexEvent*>(raw);
            // The size is compared with the space left rather than added to the space used, so a
            // huge size cannot overflow the sum. A message that does not fit is skipped whole.
            if (sysex->sysexDump == nullptr || sysex->dumpBytes <= 0 || sysex->dumpBytes > kMaxSysexBytes - mSysexUsed)
                continue;
            uint8* bytes = mSysexPool.data() + mSysexUsed;
            // The event stores only a pointer and is read in a later call, so the bytes are copied
            // out of the host's buffer. The pool must not be resized while events are queued, or
            // their pointers would dangle.
            std::memcpy(bytes, sysex->sysexDump, static_cast<size_t>(sysex->dumpBytes));
            Event e {};
            e.busIndex = 0;
            e.sampleOffset = offset;
            e.flags = Event::kIsLive;
            e.type = Event::kDataEvent;
            e.data.size = static_cast<uint32>(sysex->dumpBytes);
            e.data.type = DataEvent::kMidiSysEx;
            e.data.bytes = bytes;
            // The space counts as used only if the list took the event; otherwise the next message
            // overwrites it.
            if (mInputEvents.addEvent(e) == kResultOk)
                mSysexUsed += sysex->dumpBytes;
        }
    }
    return 1;
}

// Moves the waiting parameter values and MIDI changes into the list the processor reads. Host
// values carry no position, so they take effect at sample 0, while MIDI changes keep their offset.
void BaseWrapper::DrainInputChanges()
{
    mInputChanges.Clear();
    int32 queueIndex = 0;
    if (mAnyPendingAudio.exchange(false, std::memory_order_acq_rel))
    {
        const size_t n = mParamIds.size();
        for (size_t i = 0; i < n; ++i)
        {
            if (!mPendingAudio[i].exchange(false, std::memory_order_acq_rel))
                continue;
            if (IParamValueQueue* queue = mInputChanges.addParameterData(mParamIds[i], queueIndex))
            {
                int32 point = 0;
                queue->addPoint(0, mPendingValue[i].load(), point);
            }
        }
    }
    for (int32 i = 0; i < mMidiChangeCount; ++i)
    {
        const MidiParamChange& change = mMidiChanges[static_cast<size_t>(i)];
        if (IParamValueQueue* queue = mInputChanges.addParameterData(change.id, queueIndex))
        {
            int32 point = 0;
            // All changes go in with the first sub-block, so the offset must lie inside it. With a
            // maximum block of 512 samples, an offset of 700 becomes 511.
            queue->addPoint(std::min(change.offset, std::max(mSetup.maxSamplesPerBlock - 1, 0)), change.value, point);
        }
    }
    mMidiChangeCount = 0;
}

// Keeps what the processor put out until the timer passes it on. Only the last point of each queue
// is used, as the controller shows a single value and needs no curve. Queues that are empty or
// have an unknown ID are skipped.
void BaseWrapper::CollectOutputChanges()
{
    const int32 count = mOutputChanges.getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        IParamValueQueue* queue = mOutputChanges.getParameterData(i);
        if (queue == nullptr || queue->getPointCount() <= 0)
            continue;
        const int32 index = GetParameterIndex(queue->getParameterId());
        if (index < 0)
            continue;
        int32 offset = 0;
        ParamValue value = 0.0;
        if (queue->getPoint(queue->getPointCount() - 1, offset, value) != kResultOk)
            continue;
        mOutputValue[index] = value;
        mOutputPending[index].store(true, std::memory_order_release);
    }
    mOutputChanges.Clear();
}

void BaseWrapper::FillProcessContext()
{
    mContext = ProcessContext {};
    // These defaults of 120 BPM and 4/4 stand when the host gives no time info, or does not mark
    // its tempo or time signature as valid.
    mContext.sampleRate = mSetup.sampleRate;
    mContext.tempo = 120.0;
    mContext.timeSigNumerator = 4;
    mContext.timeSigDenominator = 4;
    const VstTimeInfo* info = GetHostTimeInfo();
    if (info == nullptr)
        return;
    mContext.state = static_cast<uint32>(info->flags) & kTransportStateMask;
    if (info->sampleRate > 0.0)
        mContext.sampleRate = info->sampleRate;
    mContext.projectTimeSamples = static_cast<TSamples>(info->samplePos);
    mContext.systemTime = static_cast<int64>(info->nanoSeconds);
    if ((info->flags & kVstTempoValid) != 0)
        mContext.tempo = info->tempo;
    // The musical positions are copied unconditionally; the state flags taken over above tell the
    // plug-in which of them are valid.
    mContext.projectTimeMusic = info->ppqPos;
    mContext.barPositionMusic = info->barStartPos;
    mContext.cycleStartMusic = info->cycleStartPos;
    mContext.cycleEndMusic = info->cycleEndPos;
    if ((info->flags & kVstTimeSigValid) != 0 && info->timeSigNumerator > 0 && info->timeSigDenominator > 0)
    {
        mContext.timeSigNumerator = info->timeSigNumerator;
        mContext.timeSigDenominator = info->timeSigDenominator;
    }
    mContext.smpteOffsetSubframes = info->smpteOffset;
    if (!ConvertFrameRate(info->smpteFrameRate, mContext.frameRate))
    {
        // Without a known frame rate the SMPTE position means nothing, so its valid flag is
        // withdrawn as well.
        mContext.frameRate = FrameRate {};
        mContext.state &= ~static_cast<uint32>(ProcessContext::kSmpteValid);
    }
    mContext.samplesToNextClock = info->samplesToNextClock;
}

// Renders one host block, cut into pieces no longer than the maximum given to setupProcessing. For
// 1000 frames and a maximum of 400 the pieces have 400, 400 and 200 frames. T must match the
// precision that was set up.
template <typename T>
void BaseWrapper::_processReplacing(T** inputs, T** outputs, int32 sampleFrames)
{
    constexpr int32 kSize = std::is_same_v<T, double> ? kSample64 : kSample32;
    // The channel counts are capped because the pointer arrays filled below are indexed by
    // channel.
    const int32 numIns = std::min(ActiveChannelCount(kInput), kMaxChannels);
    const int32 numOuts = std::min(ActiveChannelCount(kOutput), kMaxChannels);

    auto silence = [&] {
        if (outputs == nullptr)
            return;
        for (int32 c = 0; c < numOuts; ++c)
            if (outputs[c] != nullptr && sampleFrames > 0)
                std::fill(outputs[c], outputs[c] + sampleFrames, T(0));
    };
    auto dropEvents = [&] {
        mInputEvents.Clear();
        mSysexUsed = 0;
        mMidiChangeCount = 0;
    };

    bool channelsOk = sampleFrames > 0 && (numOuts == 0 || outputs != nullptr) && (numIns == 0 || inputs != nullptr);
    for (int32 c = 0; channelsOk && c < numIns; ++c)
        channelsOk = inputs[c] != nullptr;
    for (int32 c = 0; channelsOk && c < numOuts; ++c)
        channelsOk = outputs[c] != nullptr;
    // Missing buffers, an inactive component or the wrong precision must not reach the processor.
    // The outputs are silenced so the host does not play leftover data, and the queued events are
    // dropped so they do not sound late in another block.
    if (!channelsOk || !mActive || mSetup.symbolicSampleSize != kSize)
    {
        silence();
        dropEvents();
        return;
    }
    // A host may start rendering without announcing it, so the first block switches processing on
    // when _startProcess has not done so.
    if (!mProcessing.exchange(true))
        mProcessor->setProcessing(true);

    FillProcessContext();
    DrainInputChanges();

    const int32 maxBlock = std::max(mSetup.maxSamplesPerBlock, 1);
    for (int32 start = 0; start < sampleFrames; start += maxBlock)
    {
        const int32 frames = std::min(maxBlock, sampleFrames - start);

        // Each active bus takes the next host channels in order.
        ProcessData data {};
        int32 channel = 0;
        const int32 inBuses = static_cast<int32>(mAudioBuses[kInput].size());
        for (int32 b = 0; b < inBuses; ++b)
        {
            const BusState& bus = mAudioBuses[kInput][static_cast<size_t>(b)];
            AudioBusBuffers& buffers = mInputBuffers[b];
            buffers = AudioBusBuffers {};
            // The 32-bit and 64-bit channel pointers share one union in AudioBusBuffers, so
            // setting this member serves both precisions.
            buffers.channelBuffers32 = reinterpret_cast<Sample32**>(mInputChannels + channel);
            if (bus.active)
            {
                // A bus gets no more channels than the host still has to give. With six host
                // channels and two active buses of four, the first takes four and the second two.
                buffers.numChannels = std::max(0, std::min(bus.info.channelCount, numIns - channel));
                for (int32 c = 0; c < buffers.numChannels; ++c)
                    mInputChannels[channel + c] = inputs[channel + c] + start;
                channel += buffers.numChannels;
            }
            else
            {
                buffers.numChannels = 0;
                // An inactive bus stays in the list, since the processor counts buses by position.
                // It has no channels, and all its silence bits are set.
                buffers.silenceFlags = ~uint64(0);
            }
        }
        channel = 0;
        const int32 outBuses = static_cast<int32>(mAudioBuses[kOutput].size());
        for (int32 b = 0; b < outBuses; ++b)
        {
            const BusState& bus = mAudioBuses[kOutput][static_cast<size_t>(b)];
            AudioBusBuffers& buffers = mOutputBuffers[b];
            buffers = AudioBusBuffers {};
            buffers.channelBuffers32 = reinterpret_cast<Sample32**>(mOutputChannels + channel);
            buffers.numChannels = bus.active ? std::max(0, std::min(bus.info.channelCount, numOuts - channel)) : 0;
            for (int32 c = 0; c < buffers.numChannels; ++c)
                mOutputChannels[channel + c] = outputs[channel + c] + start;
            channel += buffers.numChannels;
        }

        // Events of this sub-block, shifted to its start.
        mBlockEvents.Clear();
        const int32 eventCount = mInputEvents.getEventCount();
        for (int32 i = 0; i < eventCount; ++i)
        {
            Event e {};
            if (mInputEvents.getEvent(i, e) != kResultOk)
                continue;
            // The last piece also takes events placed beyond the block's end. In the example of
            // 1000 frames, an event at 850 falls in the piece starting at 800 and gets offset 50,
            // while one at 1200 is pulled back to that piece's last sample, 199.
            const bool last = start + frames >= sampleFrames;
            if (e.sampleOffset >= start && (e.sampleOffset < start + frames || last))
            {
                e.sampleOffset = std::min(e.sampleOffset - start, frames - 1);
                mBlockEvents.addEvent(e);
            }
        }

        data.processMode = mSetup.processMode;
        data.symbolicSampleSize = kSize;
        data.numSamples = frames;
        data.numInputs = inBuses;
        data.numOutputs = outBuses;
        data.inputs = inBuses > 0 ? mInputBuffers : nullptr;
        data.outputs = outBuses > 0 ? mOutputBuffers : nullptr;
        data.inputParameterChanges = &mInputChanges;
        data.outputParameterChanges = &mOutputChanges;
        data.inputEvents = &mBlockEvents;
        // A plug-in without an output event bus gets no list to write to.
        data.outputEvents = mHasEventBus[kOutput] ? &mOutputEvents : nullptr;
        data.processContext = &mContext;

        // Output lists are emptied before each piece, so what is collected after process belongs
        // to that piece alone.
        mOutputEvents.Clear();
        mOutputChanges.Clear();
        mProcessor->process(data);

        // Parameter changes go in with the first sub-block only.
        mInputChanges.Clear();
        mContext.projectTimeSamples += frames;

        CollectOutputChanges();
        // The offsets of these events count from the piece, so its start within the host block is
        // passed along.
        if (mHasEventBus[kOutput] && mOutputEvents.getEventCount() > 0)
            SendOutputEvents(mOutputEvents, start);
    }
    dropEvents();
}

// The template's body is in this source file, so both precisions are instantiated here for callers
// elsewhere.
template void BaseWrapper::_processReplacing<float>(float**, float**, int32);
template void BaseWrapper::_processReplacing<double>(double**, double**, int32);

// Gives the host the component's state. The bytes stay in mChunk and belong to the wrapper, so the
// pointer holds only until the next call refills it. On failure, or when the state is empty or
// over the size limit, the pointer is null and the size 0.
int32 BaseWrapper::_getChunk(void** data)
{
    if (data == nullptr)
        return 0;
    *data = nullptr;
    IPtr<MemoryStream> stream = owned(new MemoryStream());
    if (mComponent->getState(stream) != kResultOk)
    {
        LogError("parameters", "[VST2 wrapper] the plug-in gave no state");
        return 0;
    }
    const TSize size = stream->getSize();
    if (size <= 0 || size > kMaxChunkSize)
        return 0;
    mChunk.assign(stream->getData(), stream->getData() + size);
    *data = mChunk.data();
    return static_cast<int32>(mChunk.size());
}

int32 BaseWrapper::_setChunk(const void* data, int32 byteSize)
{
    if (data == nullptr || byteSize <= 0 || byteSize > kMaxChunkSize)
    {
        LogError("parameters", "[VST2 wrapper] refused a state chunk of " + std::to_string(byteSize) + " bytes");
        return 0;
    }
    // The stream works directly on the memory it is given and wants it writable, so it gets a copy
    // and not the host's constant data. The copy is declared first and so outlives this function's
    // reference to the stream.
    std::vector<char> copy(static_cast<const char*>(data), static_cast<const char*>(data) + byteSize);
    IPtr<MemoryStream> stream = owned(new MemoryStream(copy.data(), static_cast<TSize>(copy.size())));
    if (mComponent->setState(stream) != kResultOk)
    {
        LogError("parameters", "[VST2 wrapper] the plug-in refused the state chunk");
        return 0;
    }
    // A separate controller has to follow the new state too. It reads the same bytes, so the
    // stream is rewound first.
    if (!mSameObject)
    {
        stream->seek(0, IBStream::kIBSeekSet, nullptr);
        mController->setComponentState(stream);
    }
    return 1;
}

void BaseWrapper::_setProgram(int32 program)
{
    if (program < 0)
        return;
    // The number is remembered even if the plug-in has no program change parameter or fewer
    // programs.
    mProgram = program;
    if (mProgramChangeId == kNoParamId || program > mProgramChangeSteps)
        return;
    // A stepped parameter with n steps has n + 1 positions, so the program number is divided by
    // the step count. With 127 steps, program 5 becomes 5 / 127, about 0.039. The test for zero
    // steps avoids a division by zero.
    const ParamValue value = mProgramChangeSteps > 0 ? static_cast<ParamValue>(program) / mProgramChangeSteps : 0.0;
    QueueValue(mProgramChangeId, value);
}

// The name is cleared first, so on failure the caller holds an empty string and not the name of
// another program.
bool BaseWrapper::GetProgramNameOf(int32 program, std::string& name)
{
    name.clear();
    if (!mUnitInfo || mProgramListId == kNoProgramListId || program < 0 || program >= mProgramCount)
        return false;
    String128 text {};
    if (mUnitInfo->getProgramName(mProgramListId, program, text) != kResultOk)
        return false;
    name = ToUtf8(text);
    return true;
}

// The pointer leads into the bus table and is valid until SetupBuses builds that table again. An
// index out of range gives null.
BusInfo* BaseWrapper::AudioBus(BusDirection dir, int32 index)
{
    if (index < 0 || index >= static_cast<int32>(mAudioBuses[dir].size()))
        return nullptr;
    return &mAudioBuses[dir][static_cast<size_t>(index)].info;
}

int32 BaseWrapper::AudioBusCount(BusDirection dir) const
{
    return static_cast<int32>(mAudioBuses[dir].size());
}

bool BaseWrapper::IsAudioBusActive(BusDirection dir, int32 index) const
{
    return index >= 0 && index < static_cast<int32>(mAudioBuses[dir].size()) &&
           mAudioBuses[dir][static_cast<size_t>(index)].active;
}

int32 BaseWrapper::EventBusChannels(BusDirection dir) const
{
    return mEventChannels[dir];
}

// Inactive buses are left out, because _processReplacing assigns them no host channels. The sum is
// therefore the number of channel pointers expected from the host, before its cap.
int32 BaseWrapper::ActiveChannelCount(BusDirection dir) const
{
    int32 count = 0;
    for (const BusState& bus : mAudioBuses[dir])
        if (bus.active)
            count += bus.info.channelCount;
    return count;
}

// Tries new speaker layouts for the first bus of each direction. Refusal by the processor, or a
// call while processing runs, returns false and leaves the bus table as it was.
bool BaseWrapper::ApplySpeakerArrangements(SpeakerArrangement input, bool hasInput, SpeakerArrangement output,
                                           bool hasOutput)
{
    if (mProcessing)
        return false;
    std::vector<SpeakerArrangement> ins;
    std::vector<SpeakerArrangement> outs;
    // setBusArrangements expects a layout for each bus, so the present ones are collected and only
    // the first is replaced.
    for (const BusState& bus : mAudioBuses[kInput])
        ins.push_back(bus.arrangement);
    for (const BusState& bus : mAudioBuses[kOutput])
        outs.push_back(bus.arrangement);
    if (hasInput && !ins.empty())
        ins[0] = input;
    if (hasOutput && !outs.empty())
        outs[0] = output;
    if (mProcessor->setBusArrangements(ins.data(), static_cast<int32>(ins.size()), outs.data(),
                                       static_cast<int32>(outs.size())) != kResultOk)
        return false;
    // A new layout can change channel counts, so the table is read back from the plug-in and not
    // assumed to match the request. _processReplacing shares out the host's channels by these
    // counts.
    for (BusDirection dir : {kInput, kOutput})
    {
        for (size_t i = 0; i < mAudioBuses[dir].size(); ++i)
        {
            BusState& bus = mAudioBuses[dir][i];
            mComponent->getBusInfo(kAudio, dir, static_cast<int32>(i), bus.info);
            if (mProcessor->getBusArrangement(dir, static_cast<int32>(i), bus.arrangement) != kResultOk)
                bus.arrangement = 0;
        }
    }
    return true;
}

// VST3 strings are UTF-16, whereas the wrapper's callers work with UTF-8. A null pointer gives an
// empty string.
std::string BaseWrapper::ToUtf8(const TChar* text)
{
    if (text == nullptr)
        return {};
    return juce::String(juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)))
        .toStdString();
}
} // namespace Steinberg::Vst
