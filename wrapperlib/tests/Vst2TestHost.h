/*
 * Provides both ends of a VST2 wrapper test: a host callback that answers from adjustable state,
 * and a plug-in that keeps what it receives in public fields. HostCallback reads its answers from
 * the one HostState behind Host() and logs calls there, while FakeSynth::sLast leads a test to the
 * newest plug-in object. Parameter changes, events and context travel through FakeSynth::process,
 * which also produces fixed output. The host state and the static members last for the whole
 * process, so values set by one test remain for the next unless they are reset.
 */
#pragma once
// A small VST2 host and a fake single-object VST3 plug-in for the VST2 wrapper tests.
#include "platform/Vst2Abi.h"
#include "wrapperlib/src/VST3/NKSHostNotifier.h"

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Vst2Test
{
using namespace Steinberg;
using namespace Steinberg::Vst;

// Parameter ids of the fake plug-in.
enum : ParamID
{
    // No id equals its parameter's position in the list, so an index mistaken for an id matches no
    // parameter.
    kCutoffId = 10,
    kTuneId = 11,
    kBypassId = 12,
    // Doubles as the id of the program list, because the list's own parameter takes over the list
    // id.
    kProgramListId = 13,
    kLevelId = 14,
};

// What the host answers and what it was told.
struct HostState
{
    Vst2Abi::VstIntPtr version = 2400;
    std::string product = "Test Host";
    // False makes the product query return 0 and leaves the caller's buffer untouched.
    bool answersProduct = true;
    // Steers two answers together: the can-do query (1 or -1) and the vendor-specific call (1 or
    // 0).
    bool nksCallbacks = false;
    bool hasTimeInfo = true;
    // The callback hands out the address of this object, so a test can change it in place between
    // blocks.
    Vst2Abi::VstTimeInfo timeInfo {};

    // Keeps the scalar arguments only; the pointer argument is dropped, and MIDI events are copied
    // into midiOut instead.
    struct Call
    {
        Vst2Abi::VstInt32 opcode;
        Vst2Abi::VstInt32 index;
        Vst2Abi::VstIntPtr value;
        float opt;
    };
    std::vector<Call> calls;
    std::vector<std::vector<uint8_t>> midiOut;
    int wantMidi = 0;

    // Returns copies in order of arrival. The result is empty for the time, can-do and product
    // queries, which HostCallback leaves out of the log.
    std::vector<Call> CallsOf(Vst2Abi::VstInt32 opcode) const
    {
        std::vector<Call> out;
        for (const Call& c : calls)
            if (c.opcode == opcode)
                out.push_back(c);
        return out;
    }
};

inline HostState& Host()
{
    static HostState state;
    return state;
}

inline Vst2Abi::VstIntPtr HostCallback(Vst2Abi::AEffect* /*effect*/, Vst2Abi::VstInt32 opcode, Vst2Abi::VstInt32 index,
                                       Vst2Abi::VstIntPtr value, void* ptr, float opt)
{
    using namespace Vst2Abi;
    HostState& host = Host();
    // Logging comes before the switch, so opcodes that end in the default answer 0 are recorded
    // too.
    if (opcode != audioMasterGetTime && opcode != audioMasterCanDo && opcode != audioMasterGetProductString)
        host.calls.push_back({opcode, index, value, opt});
    switch (opcode)
    {
    case audioMasterVersion: return host.version;
    case audioMasterWantMidi: ++host.wantMidi; return 1;
    // The pointer travels as an integer; 0 tells the caller that there is no time info.
    case audioMasterGetTime: return host.hasTimeInfo ? reinterpret_cast<VstIntPtr>(&host.timeInfo) : 0;
    case audioMasterGetProductString:
        if (!host.answersProduct || ptr == nullptr)
            return 0;
        // strncpy writes kVstMaxProductStrLen bytes and pads a short name with zeros, so the
        // buffer must have room for that many.
        std::strncpy(static_cast<char*>(ptr), host.product.c_str(), kVstMaxProductStrLen);
        return 1;
    case audioMasterCanDo:
        // -1 is a definite no, while the 0 below for any other string means "don't know".
        if (ptr != nullptr && std::strcmp(static_cast<const char*>(ptr), "NIMKPIVendorSpecificCallbacks") == 0)
            return host.nksCallbacks ? 1 : -1;
        return 0;
    case audioMasterProcessEvents:
    {
        const auto* events = static_cast<const VstEvents*>(ptr);
        // The null test in the loop condition turns a missing event list into an empty one; the
        // call still returns 1.
        for (int i = 0; events != nullptr && i < events->numEvents; ++i)
        {
            const VstEvent* e = events->events[i];
            if (e->type == kVstMidiType)
            {
                const auto* m = reinterpret_cast<const VstMidiEvent*>(e);
                // Stores four bytes per event: the three MIDI bytes, then the low eight bits of
                // the frame offset. An offset of 300 would appear as 44.
                host.midiOut.push_back({uint8_t(m->midiData[0]), uint8_t(m->midiData[1]), uint8_t(m->midiData[2]),
                                        uint8_t(m->deltaFrames)});
            }
        }
        return 1;
    }
    case audioMasterVendorSpecific: return host.nksCallbacks ? 1 : 0;
    default: return 0;
    }
}

// The plug-in's editor.
class FakeView : public IPlugView
{
public:
    // The counters are static so that they can still be read after the view has deleted itself;
    // they add up over all views.
    static inline int sAttached = 0;
    static inline int sRemoved = 0;
    static inline float sWheel = 0.0f;

    tresult PLUGIN_API isPlatformTypeSupported(FIDString type) override
    {
        return std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultTrue : kResultFalse;
    }
    tresult PLUGIN_API attached(void* parent, FIDString) override
    {
        // Counts the attempt even when a null parent makes it fail.
        ++sAttached;
        return parent ? kResultOk : kResultFalse;
    }
    tresult PLUGIN_API removed() override
    {
        ++sRemoved;
        return kResultOk;
    }
    tresult PLUGIN_API onWheel(float distance) override
    {
        // Adds the distances up, so 1.0 followed by -0.5 leaves 0.5.
        sWheel += distance;
        return kResultTrue;
    }
    tresult PLUGIN_API onKeyDown(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API onKeyUp(char16, int16, int16) override { return kResultFalse; }
    tresult PLUGIN_API getSize(ViewRect* size) override
    {
        *size = ViewRect(0, 0, 400, 300);
        return kResultOk;
    }
    tresult PLUGIN_API onSize(ViewRect*) override { return kResultOk; }
    tresult PLUGIN_API onFocus(TBool) override { return kResultOk; }
    tresult PLUGIN_API setFrame(IPlugFrame* frame) override
    {
        // Stored without addRef, so the pointer is good only as long as the caller keeps the frame
        // alive.
        mFrame = frame;
        return kResultOk;
    }
    tresult PLUGIN_API canResize() override { return kResultFalse; }
    tresult PLUGIN_API checkSizeConstraint(ViewRect*) override { return kResultOk; }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPlugView::iid))
        {
            // Each successful query hands out a reference that the caller has to release.
            addRef();
            *obj = static_cast<IPlugView*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override
    {
        // The count is copied first because mRefs is gone once the object has deleted itself.
        const uint32 left = --mRefs;
        if (left == 0)
            delete this;
        return left;
    }

    IPlugFrame* mFrame = nullptr;

private:
    // Private, so a view can only live on the heap and end through release.
    virtual ~FakeView() = default;
    // Starts at 1: the reference belongs to whoever receives the view from createView.
    uint32 mRefs = 1;
};

// One object that is component, processor and controller, in the manner of the real controller.
class FakeSynth : public EditControllerEx1,
                  public IComponent,
                  public IAudioProcessor,
                  public IMidiMapping,
                  public WrapperLib::INKSHostNotifierOwner
{
public:
    static inline FakeSynth* sLast = nullptr;
    static inline int sLive = 0;

    struct ReceivedEvent
    {
        uint16 type;
        int32 offset;
        int16 pitch;
        // Carries the pressure for poly pressure events and stays 0 for data events.
        float velocity;
        // A copy of the bytes, since the event only points at memory owned by the sender.
        std::vector<uint8> data;
    };

    FakeSynth()
    {
        sLast = this;
        ++sLive;
    }

    // IPluginBase
    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        // When the base class refuses, nothing below runs and no parameters or units are added.
        if (EditControllerEx1::initialize(context) != kResultOk)
            return kResultFalse;
        String128 name {};
        // hostName stays empty if the context does not offer IHostApplication or gives no name.
        if (IPtr<IHostApplication> app = FUnknownPtr<IHostApplication>(context))
            if (app->getName(name) == kResultOk)
                hostName = name;
        parameters.addParameter(STR16("Cutoff"), STR16("Hz"), 0, 0.5, ParameterInfo::kCanAutomate, kCutoffId);
        // Ties the program list to the root unit, the same unit that getUnitByBus reports for the
        // event input.
        addUnit(new Unit(STR16("Root"), kRootUnitId, kNoParentUnitId, kProgramListId));
        addUnit(new Unit(STR16("Osc"), 1, kRootUnitId));
        // 24 steps give 25 positions, with the default 0.5 on the middle one. This is the one
        // parameter placed in unit 1 instead of the root.
        parameters.addParameter(STR16("Tune"), STR16("semitones"), 24, 0.5, ParameterInfo::kCanAutomate, kTuneId, 1,
                                STR16("Tun"));
        parameters.addParameter(STR16("Bypass"), nullptr, 1, 0.0,
                                ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass, kBypassId);
        auto* list = new ProgramList(STR16("Programs"), kProgramListId, kRootUnitId);
        for (const char16* name : {STR16("Init"), STR16("Acid"), STR16("Bass"), STR16("Lead")})
            list->addProgram(name);
        // Program 0 gets no instrument, 1 and 2 share "Bass" and 3 has "Lead", which covers
        // absent, shared and single categories.
        list->setProgramInfo(1, "MusicalInstrument", STR16("Bass"));
        list->setProgramInfo(2, "MusicalInstrument", STR16("Bass"));
        list->setProgramInfo(3, "MusicalInstrument", STR16("Lead"));
        addProgramList(list);
        parameters.addParameter(list->getParameter());
        // Read-only for the host: its value comes out of process as an output parameter change.
        parameters.addParameter(STR16("Level"), nullptr, 0, 0.0, ParameterInfo::kIsReadOnly, kLevelId);
        return kResultOk;
    }
    tresult PLUGIN_API terminate() override
    {
        ++terminated;
        return EditControllerEx1::terminate();
    }

    // IComponent
    tresult PLUGIN_API getControllerClassId(TUID) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode(IoMode) override { return kResultOk; }
    // One bus for each media type and direction, in line with getBusInfo, which accepts index 0
    // only.
    int32 PLUGIN_API getBusCount(MediaType type, BusDirection) override { return type == kAudio ? 1 : 1; }
    tresult PLUGIN_API getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) override
    {
        if (index != 0)
            return kInvalidArgument;
        bus = BusInfo {};
        bus.mediaType = type;
        bus.direction = dir;
        if (type == kAudio)
        {
            bus.channelCount = 2;
            UString(bus.name, 128).assign(dir == kOutput ? STR16("Stereo Out") : STR16("Sidechain"));
            // The audio input is an auxiliary sidechain that is off by default; only the output is
            // a main bus.
            bus.busType = dir == kOutput ? kMain : kAux;
            bus.flags = dir == kOutput ? BusInfo::kDefaultActive : 0;
        }
        else
        {
            bus.channelCount = 16;
            UString(bus.name, 128).assign(dir == kInput ? STR16("Midi In") : STR16("Midi Out"));
            bus.busType = kMain;
            bus.flags = BusInfo::kDefaultActive;
        }
        return kResultOk;
    }
    tresult PLUGIN_API getRoutingInfo(RoutingInfo&, RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus(MediaType, BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive(TBool state) override
    {
        active = state != 0;
        return kResultOk;
    }
    // Serialised state: "FAKE" and the values of cutoff and tune.
    tresult PLUGIN_API setState(IBStream* state) override
    {
        char magic[4] = {};
        double values[2] = {};
        int32 read = 0;
        // Tag and length are checked before any parameter is set, so a wrong or short state
        // changes nothing. A full state is 4 + 2 * 8 = 20 bytes.
        if (state == nullptr || state->read(magic, 4, &read) != kResultOk || read != 4 ||
            std::memcmp(magic, "FAKE", 4) != 0)
            return kResultFalse;
        if (state->read(values, sizeof(values), &read) != kResultOk || read != int32(sizeof(values)))
            return kResultFalse;
        setParamNormalized(kCutoffId, values[0]);
        setParamNormalized(kTuneId, values[1]);
        // Counts successful loads only.
        ++stateLoads;
        return kResultOk;
    }
    tresult PLUGIN_API getState(IBStream* state) override
    {
        // Cutoff comes first, then tune; setState reads them back in the same order as raw
        // doubles.
        double values[2] = {getParamNormalized(kCutoffId), getParamNormalized(kTuneId)};
        int32 written = 0;
        state->write(const_cast<char*>("FAKE"), 4, &written);
        state->write(values, sizeof(values), &written);
        return kResultOk;
    }

    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement* outputs,
                                          int32 numOuts) override
    {
        // The input arrangement is ignored. The count is tested first, so outputs[0] is read only
        // when there is exactly one output.
        return numOuts == 1 && outputs[0] == SpeakerArr::kStereo ? kResultOk : kResultFalse;
    }
    tresult PLUGIN_API getBusArrangement(BusDirection, int32 index, SpeakerArrangement& arr) override
    {
        if (index != 0)
            return kInvalidArgument;
        arr = SpeakerArr::kStereo;
        return kResultOk;
    }
    tresult PLUGIN_API canProcessSampleSize(int32 size) override
    {
        return size == kSample32 ? kResultTrue : kResultFalse;
    }
    uint32 PLUGIN_API getLatencySamples() override { return 32; }
    tresult PLUGIN_API setupProcessing(ProcessSetup& setup) override
    {
        // Counts refused attempts as well.
        ++setups;
        if (setup.processMode == kOffline && !acceptOffline)
            return kResultFalse;
        // Stored before the sample size is judged: a refused 64-bit setup is kept here, while a
        // refused offline setup leaves the previous one.
        this->setup = setup;
        return canProcessSampleSize(setup.symbolicSampleSize) == kResultTrue ? kResultOk : kResultFalse;
    }
    tresult PLUGIN_API setProcessing(TBool state) override
    {
        processing = state != 0;
        return kResultOk;
    }
    tresult PLUGIN_API process(ProcessData& data) override
    {
        ++blocks;
        blockSizes.push_back(data.numSamples);
        if (IParameterChanges* changes = data.inputParameterChanges)
        {
            // Points are appended per parameter id and pile up over all blocks. They are only
            // recorded, not applied, so getState does not reflect them.
            for (int32 i = 0; i < changes->getParameterCount(); ++i)
            {
                IParamValueQueue* queue = changes->getParameterData(i);
                int32 offset = 0;
                ParamValue value = 0;
                for (int32 p = 0; p < queue->getPointCount(); ++p)
                    if (queue->getPoint(p, offset, value) == kResultOk)
                        received[queue->getParameterId()].push_back({offset, value});
            }
        }
        if (IEventList* events = data.inputEvents)
        {
            for (int32 i = 0; i < events->getEventCount(); ++i)
            {
                Event e {};
                events->getEvent(i, e);
                ReceivedEvent r {e.type, e.sampleOffset, 0, 0.0f, {}};
                if (e.type == Event::kNoteOnEvent)
                {
                    r.pitch = e.noteOn.pitch;
                    r.velocity = e.noteOn.velocity;
                    // Note-ons are echoed to the output, which gives the wrapper events to pass on
                    // to the host; other kinds are not.
                    if (data.outputEvents)
                        data.outputEvents->addEvent(e);
                }
                else if (e.type == Event::kNoteOffEvent)
                {
                    r.pitch = e.noteOff.pitch;
                    r.velocity = e.noteOff.velocity;
                }
                else if (e.type == Event::kPolyPressureEvent)
                {
                    r.pitch = e.polyPressure.pitch;
                    r.velocity = e.polyPressure.pressure;
                }
                else if (e.type == Event::kDataEvent)
                    r.data.assign(e.data.bytes, e.data.bytes + e.data.size);
                events_.push_back(r);
            }
        }
        // Copied because the caller's structure need not outlive the call; a block without context
        // leaves the previous copy in place.
        if (data.processContext)
            context = *data.processContext;
        // Fills every output channel with a constant 0.25, so a test can tell samples that were
        // written from untouched ones.
        for (int32 b = 0; b < data.numOutputs; ++b)
            for (int32 c = 0; c < data.outputs[b].numChannels; ++c)
                for (int32 s = 0; s < data.numSamples; ++s)
                    data.outputs[b].channelBuffers32[c][s] = 0.25f;
        if (data.outputParameterChanges)
        {
            // Receives first the queue index and then the point index; neither is used afterwards.
            int32 index = 0;
            if (IParamValueQueue* queue = data.outputParameterChanges->addParameterData(kLevelId, index))
                queue->addPoint(0, 0.75, index);
        }
        return kResultOk;
    }
    uint32 PLUGIN_API getTailSamples() override { return 0; }

    // IEditController
    IPlugView* PLUGIN_API createView(FIDString name) override
    {
        ++viewsCreated;
        // The caller takes over the new view's first reference. Null stands for a plug-in without
        // an editor.
        return withView && std::strcmp(name, ViewType::kEditor) == 0 ? new FakeView() : nullptr;
    }

    // IUnitInfo: the event input belongs to the root unit.
    tresult PLUGIN_API getUnitByBus(MediaType type, BusDirection dir, int32, int32, UnitID& unitId) override
    {
        if (type != kEvent || dir != kInput)
            return kResultFalse;
        unitId = kRootUnitId;
        return kResultOk;
    }

    // IMidiMapping: controller 74 drives the cutoff, pitch bend the tune.
    tresult PLUGIN_API getMidiControllerAssignment(int32 bus, int16, CtrlNumber number, ParamID& id) override
    {
        // On any refusal id keeps the value the caller gave it.
        if (bus != 0)
            return kResultFalse;
        if (number == 74)
            id = kCutoffId;
        else if (number == kPitchBend)
            id = kTuneId;
        else
            return kResultFalse;
        return kResultOk;
    }

    // Points at a member, so it is valid only while this object lives.
    WrapperLib::NKSHostNotifier* PLUGIN_API GetNKSHostNotifier() override { return &notifier; }

    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // These four interfaces are unknown to the base class. Each needs its own cast, because
        // with multiple inheritance every base part has its own address.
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
        if (FUnknownPrivate::iidEqual(iid, IMidiMapping::iid))
        {
            addRef();
            *obj = static_cast<IMidiMapping*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, WrapperLib::INKSHostNotifierOwner::iid))
        {
            addRef();
            *obj = static_cast<WrapperLib::INKSHostNotifierOwner*>(this);
            return kResultOk;
        }
        return EditControllerEx1::queryInterface(iid, obj);
    }
    // Every inherited interface declares its own addRef and release; these two overrides send them
    // all to the one count in EditControllerEx1.
    uint32 PLUGIN_API addRef() override { return EditControllerEx1::addRef(); }
    uint32 PLUGIN_API release() override { return EditControllerEx1::release(); }

    // Static, so a test can choose the behaviour before the wrapper creates the object.
    static inline bool withView = true;
    static inline bool acceptOffline = false;

    WrapperLib::NKSHostNotifier notifier;
    std::u16string hostName;
    ProcessSetup setup {};
    ProcessContext context {};
    bool active = false;
    bool processing = false;
    int setups = 0;
    int blocks = 0;
    int terminated = 0;
    int stateLoads = 0;
    int viewsCreated = 0;
    std::vector<int32> blockSizes;
    // Sample offset and value of each point, by parameter id.
    std::map<ParamID, std::vector<std::pair<int32, ParamValue>>> received;
    std::vector<ReceivedEvent> events_;

private:
    ~FakeSynth() override
    {
        // Cleared only by the newest object: after creating A and then B, deleting A leaves sLast
        // at B.
        if (sLast == this)
            sLast = nullptr;
        --sLive;
    }
};

inline FUnknown* CreateFakeSynth()
{
    // FUnknown is reachable through several bases, so the conversion must name one path. The
    // caller owns the initial reference.
    return static_cast<IEditController*>(new FakeSynth());
}
} // namespace Vst2Test
