/*
 * Gives a plug-in whose component, processor and controller are one reference-counted object its
 * default answers on top of EditControllerEx1. Buses added through the protected helpers land in
 * four lists; GetBusList picks the one that the count, info, activation and arrangement calls work
 * on. The process set-up starts with usable values and is replaced when a host's set-up passes the
 * sample-size check. Termination empties parameters and buses before the base class closes.
 */
#include "wrapperlib/src/VST3/SingleComponentEffect.h"

#include <base/source/updatehandler.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>

namespace WrapperLib
{
using namespace Steinberg;
using namespace Steinberg::Vst;

SdkSharedObjectsFirst::SdkSharedObjectsFirst()
{
    // The first thread here makes the update handler; the others wait for it.
    static const bool made = UpdateHandler::instance() != nullptr;
    (void)made;
}

SingleComponentEffect::SingleComponentEffect()
    : mAudioInputs(kAudio, kInput), mAudioOutputs(kAudio, kOutput), mEventInputs(kEvent, kInput),
      mEventOutputs(kEvent, kOutput)
{
    // These values stand until setupProcessing accepts the host's own: realtime, 32-bit float,
    // blocks of up to 1024 samples at 44.1 kHz.
    mProcessSetup.processMode = kRealtime;
    mProcessSetup.symbolicSampleSize = kSample32;
    mProcessSetup.maxSamplesPerBlock = 1024;
    mProcessSetup.sampleRate = 44100.0;
}

SingleComponentEffect::~SingleComponentEffect() = default;

tresult PLUGIN_API SingleComponentEffect::initialize(FUnknown* context)
{
    return EditControllerEx1::initialize(context);
}

tresult PLUGIN_API SingleComponentEffect::terminate()
{
    // Emptied so that a later initialize can add its parameters and buses again without doubling
    // them.
    parameters.removeAll();
    RemoveAllBusses();
    return EditControllerEx1::terminate();
}

tresult PLUGIN_API SingleComponentEffect::getControllerClassId(TUID)
{
    // There is no separate controller class to name; a host then asks this object for the
    // controller face through queryInterface.
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::setIoMode(IoMode mode)
{
    mIoMode = mode;
    return kResultOk;
}

BusList* SingleComponentEffect::GetBusList(MediaType type, BusDirection dir)
{
    if (type == kAudio)
        return dir == kInput ? &mAudioInputs : &mAudioOutputs;
    if (type == kEvent)
        return dir == kInput ? &mEventInputs : &mEventOutputs;
    // Other media types have no list; callers turn the null into a count of 0 or kInvalidArgument.
    return nullptr;
}

int32 PLUGIN_API SingleComponentEffect::getBusCount(MediaType type, BusDirection dir)
{
    BusList* list = GetBusList(type, dir);
    return list ? static_cast<int32>(list->size()) : 0;
}

tresult PLUGIN_API SingleComponentEffect::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& info)
{
    BusList* list = GetBusList(type, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    Bus* bus = list->at(static_cast<size_t>(index));
    // The bus's getInfo fills in only what the bus itself holds, so its type and direction are
    // written here.
    info.mediaType = type;
    info.direction = dir;
    return bus->getInfo(info) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getRoutingInfo(RoutingInfo&, RoutingInfo&)
{
    return kNotImplemented;
}

tresult PLUGIN_API SingleComponentEffect::activateBus(MediaType type, BusDirection dir, int32 index, TBool state)
{
    BusList* list = GetBusList(type, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    list->at(static_cast<size_t>(index))->setActive(state);
    return kResultTrue;
}

tresult PLUGIN_API SingleComponentEffect::setActive(TBool)
{
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setState(IBStream*)
{
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::getState(IBStream*)
{
    return kResultOk;
}

tresult PLUGIN_API SingleComponentEffect::setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*, int32)
{
    // Refusing every proposal keeps the arrangements the buses were added with; the host can read
    // those through getBusArrangement.
    return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr)
{
    BusList* list = GetBusList(kAudio, dir);
    if (list == nullptr || index < 0 || index >= static_cast<int32>(list->size()))
        return kInvalidArgument;
    // The list holds plain Bus pointers; FCast checks the class and gives null for a bus that is
    // not an AudioBus.
    if (auto* bus = FCast<AudioBus>(list->at(static_cast<size_t>(index)).get()))
    {
        arr = bus->getArrangement();
        return kResultTrue;
    }
    return kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::canProcessSampleSize(int32 symbolicSampleSize)
{
    return symbolicSampleSize == kSample32 ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API SingleComponentEffect::setupProcessing(ProcessSetup& setup)
{
    // The check is a virtual call, so a derived class that accepts another sample size also widens
    // what is stored here.
    if (canProcessSampleSize(setup.symbolicSampleSize) != kResultTrue)
        return kResultFalse;
    mProcessSetup = setup;
    return kResultOk;
}

uint32 PLUGIN_API SingleComponentEffect::getProcessContextRequirements()
{
    return IProcessContextRequirements::kNeedTempo | IProcessContextRequirements::kNeedTransportState |
           IProcessContextRequirements::kNeedProjectTimeMusic;
}

uint32 PLUGIN_API SingleComponentEffect::release()
{
    // The result of this one atomic step decides: when two threads release the last two references
    // at once, one gets 1 and the other 0, so exactly one deletes.
    const int32 left = FUnknownPrivate::atomicAdd(refCount, -1);
    if (left == 0)
    {
        delete this;
        return 0;
    }
    return static_cast<uint32>(left);
}

tresult PLUGIN_API SingleComponentEffect::queryInterface(const TUID iid, void** obj)
{
    // Each face sits at its own address inside the object, so the cast must match the iid asked
    // for. The reference added belongs to the caller. Ids not matched here, the controller's among
    // them, go to the base class.
    if (FUnknownPrivate::iidEqual(iid, IComponent::iid))
    {
        addRef();
        *obj = static_cast<IComponent*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IAudioProcessor::iid))
    {
        addRef();
        *obj = static_cast<IAudioProcessor*>(this);
        return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IProcessContextRequirements::iid))
    {
        addRef();
        *obj = static_cast<IProcessContextRequirements*>(this);
        return kResultOk;
    }
    return EditControllerEx1::queryInterface(iid, obj);
}

AudioBus* SingleComponentEffect::addAudioInput(const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
    auto* bus = new AudioBus(name, busType, flags, arr);
    // The false takes over the reference that new starts with instead of adding one. The list thus
    // owns the bus, and the returned pointer is only borrowed.
    mAudioInputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

AudioBus* SingleComponentEffect::addAudioOutput(const TChar* name, SpeakerArrangement arr, BusType busType, int32 flags)
{
    auto* bus = new AudioBus(name, busType, flags, arr);
    mAudioOutputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

EventBus* SingleComponentEffect::addEventInput(const TChar* name, int32 channels, BusType busType, int32 flags)
{
    auto* bus = new EventBus(name, busType, flags, channels);
    mEventInputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

EventBus* SingleComponentEffect::addEventOutput(const TChar* name, int32 channels, BusType busType, int32 flags)
{
    auto* bus = new EventBus(name, busType, flags, channels);
    mEventOutputs.push_back(IPtr<Vst::Bus>(bus, false));
    return bus;
}

void SingleComponentEffect::RemoveAllBusses()
{
    mAudioInputs.clear();
    mAudioOutputs.clear();
    mEventInputs.clear();
    mEventOutputs.clear();
}
} // namespace WrapperLib
