/*
 * Runs CVST3Loader against small plug-ins defined here, so that a test sees exactly what reaches
 * the plug-in. RecordingPlugin logs its process calls, and the classes derived from it vary the
 * MIDI mapping, the buses, the parameter count, the answer to the set-up or the connection point.
 * BasicLoaderRig joins one of them to a loader and sets up processing; a test then queues changes
 * or MIDI packets, calls Render and reads the records. Values meant for the controller take a
 * further step: they wait in the loader until ForwardMidiEcho or OnTimer is called.
 */
#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/vst3/CVST3Loader.h"
#include "testkit/AaxRig.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>

#include <map>
#include <vector>

using namespace Steinberg;

namespace
{
// A single-component instrument that records what each process call brings.
class RecordingPlugin : public Vst::IComponent, public Vst::IAudioProcessor, public Vst::IEditController
{
public:
    // One automation point as the processor receives it. The offset counts from the start of the
    // piece, not of the host's block: a message at sample 300 shows up as 44 in the second piece
    // of 256.
    struct Point
    {
        Vst::ParamID id;
        int32 offset;
        double value;
        // Compares the doubles exactly, so expected values are written as the same division the
        // loader has to make, such as 64 / 127.0.
        bool operator==(const Point&) const = default;
    };
    struct Call
    {
        int32 samples;
        std::vector<Vst::Event> events;
        // Counts the parameter queues of the call, while points lists every point of every queue.
        int32 changes;
        std::vector<Point> points;
        int32 mode = Vst::kRealtime;
    };
    // Written as output changes by every process call.
    std::vector<std::pair<Vst::ParamID, double>> outputs;
    // What the controller was told, in order.
    std::vector<std::pair<Vst::ParamID, double>> controllerSets;
    // One entry per piece, so a long block adds several.
    std::vector<Call> calls;
    // The last point of each queue, gathered over all calls in order of arrival and not split by
    // piece.
    std::vector<std::pair<Vst::ParamID, double>> changes;

    // Each interface is a separate base with its own address, so the pointer must be cast to the
    // base that was asked for. FUnknown is reached through IComponent, because a bare conversion
    // would be ambiguous among the three bases.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Vst::IAudioProcessor::iid))
            *obj = static_cast<Vst::IAudioProcessor*>(this);
        else if (FUnknownPrivate::iidEqual(iid, Vst::IEditController::iid))
            *obj = static_cast<Vst::IEditController*>(this);
        else if (FUnknownPrivate::iidEqual(iid, Vst::IComponent::iid) || FUnknownPrivate::iidEqual(iid, FUnknown::iid))
            *obj = static_cast<Vst::IComponent*>(this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        return kResultOk;
    }
    // The plug-in is a plain member of the rig, so references are not counted and release must not
    // delete it.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }
    // IComponent
    tresult PLUGIN_API getControllerClassId(TUID) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode(Vst::IoMode) override { return kResultOk; }
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override
    {
        // One audio output, no audio input, one event input and no event output.
        return type == Vst::kAudio ? (dir == Vst::kOutput ? 1 : 0) : (dir == Vst::kInput ? 1 : 0);
    }
    tresult PLUGIN_API getBusInfo(Vst::MediaType, Vst::BusDirection, int32, Vst::BusInfo& bus) override
    {
        bus = {};
        bus.channelCount = 2;
        return kResultOk;
    }
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo&, Vst::RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus(Vst::MediaType, Vst::BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive(TBool state) override
    {
        // Remembered so that setBusArrangements can tell whether it was called at a time when the
        // component was active.
        active = state;
        return kResultOk;
    }
    tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }
    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement* in, int32 numIn, Vst::SpeakerArrangement* out,
                                          int32 numOut) override
    {
        // Keeps the first bus of each direction as an input and output pair; a direction without
        // buses counts as 0.
        arrangements.emplace_back(numIn > 0 ? in[0] : 0, numOut > 0 ? out[0] : 0);
        // Once set this stays set, so a single call at the wrong time is still visible at the end
        // of the test.
        arrangedWhileActive = arrangedWhileActive || active;
        return kResultOk;
    }
    std::vector<std::pair<Vst::SpeakerArrangement, Vst::SpeakerArrangement>> arrangements;
    bool active = false;
    bool arrangedWhileActive = false;
    tresult PLUGIN_API getBusArrangement(Vst::BusDirection, int32, Vst::SpeakerArrangement&) override
    {
        return kResultOk;
    }
    tresult PLUGIN_API canProcessSampleSize(int32) override { return kResultOk; }
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup&) override { return kResultOk; }
    tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }
    tresult PLUGIN_API process(Vst::ProcessData& data) override
    {
        Call call {data.numSamples, {}, 0, {}, data.processMode};
        // A null event list counts as empty: the first condition ends the loop before the list is
        // used.
        for (int32 i = 0; data.inputEvents && i < data.inputEvents->getEventCount(); ++i)
        {
            Vst::Event e {};
            data.inputEvents->getEvent(i, e);
            call.events.push_back(e);
        }
        if (data.inputParameterChanges)
            for (int32 i = 0; i < data.inputParameterChanges->getParameterCount(); ++i)
            {
                auto* queue = data.inputParameterChanges->getParameterData(i);
                int32 offset = 0;
                Vst::ParamValue value = 0;
                // The last point is the value the parameter ends the piece with. This needs a
                // queue with at least one point, since an empty one would ask for index -1.
                queue->getPoint(queue->getPointCount() - 1, offset, value);
                changes.emplace_back(queue->getParameterId(), value);
                ++call.changes;
                // The second pass keeps all points, reusing offset and value, so that several
                // changes of one parameter within a piece can be told apart.
                for (int32 p = 0; p < queue->getPointCount(); ++p)
                {
                    queue->getPoint(p, offset, value);
                    call.points.push_back({queue->getParameterId(), offset, value});
                }
            }
        for (const auto& [id, value] : outputs)
        {
            int32 index = 0;
            // A null queue means the host side has no room for this parameter, and the value is
            // then left out.
            if (auto* queue = data.outputParameterChanges->addParameterData(id, index))
                queue->addPoint(0, value, index);
        }
        // A constant that differs from the zeros the rig puts in its buffers, so a sample the
        // plug-in never reached can be told from a rendered one. Only the first output bus is
        // filled.
        for (int32 c = 0; c < data.outputs[0].numChannels; ++c)
            for (int32 s = 0; s < data.numSamples; ++s)
                data.outputs[0].channelBuffers32[c][s] = 0.25f;
        calls.push_back(std::move(call));
        return kResultOk;
    }
    uint32 PLUGIN_API getTailSamples() override { return 0; }
    // IEditController
    tresult PLUGIN_API setComponentState(IBStream*) override { return kResultOk; }
    int32 PLUGIN_API getParameterCount() override { return 0; }
    tresult PLUGIN_API getParameterInfo(int32, Vst::ParameterInfo&) override { return kResultFalse; }
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID, Vst::ParamValue, Vst::String128) override
    {
        return kResultFalse;
    }
    tresult PLUGIN_API getParamValueByString(Vst::ParamID, Vst::TChar*, Vst::ParamValue&) override
    {
        return kResultFalse;
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID, Vst::ParamValue v) override { return v; }
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID, Vst::ParamValue v) override { return v; }
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID) override { return 0; }
    tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override
    {
        // Appended rather than stored by id, so the tests can check how many times and in what
        // order the controller was told.
        controllerSets.emplace_back(id, value);
        return kResultOk;
    }
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler*) override { return kResultOk; }
    // No editor view is offered.
    IPlugView* PLUGIN_API createView(FIDString) override { return nullptr; }
};

// The recording plug-in with a MIDI mapping and one program-change parameter (id 7, 4 steps) in unit 1, which
// the event input bus plays on channel 0.
class MappedPlugin : public RecordingPlugin, public Vst::IMidiMapping, public Vst::IUnitInfo
{
public:
    // {channel, entry} -> parameter id; entry 128 is channel aftertouch, 129 pitch bend.
    std::map<std::pair<int, int>, Vst::ParamID> mapping = {
        {{0, 74}, 10}, {{0, 129}, 11}, {{0, 128}, 12}, {{1, 74}, 13}};

    // The two added interfaces are answered here and the rest goes to the base class, which would
    // reply kNoInterface for both of them.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, Vst::IMidiMapping::iid))
        {
            *obj = static_cast<Vst::IMidiMapping*>(this);
            return kResultOk;
        }
        if (FUnknownPrivate::iidEqual(iid, Vst::IUnitInfo::iid))
        {
            *obj = static_cast<Vst::IUnitInfo*>(this);
            return kResultOk;
        }
        return RecordingPlugin::queryInterface(iid, obj);
    }
    // The base class versions do not override the addRef and release that come in through
    // IMidiMapping and IUnitInfo, so this class has to define them again.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    int32 PLUGIN_API getParameterCount() override { return 1; }
    tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo& info) override
    {
        if (index != 0)
            return kResultFalse;
        info = {};
        info.id = 7;
        // Four steps mean five programs, 0 to 4, so program 4 is normalised to 4 / 4 = 1.0 and
        // program 5 is out of range.
        info.stepCount = 4;
        // Unit 1 is also the answer of getUnitByBus for channel 0; the shared number is what ties
        // this parameter to that channel.
        info.unitId = 1;
        info.flags = Vst::ParameterInfo::kIsProgramChange;
        return kResultOk;
    }
    // IMidiMapping
    tresult PLUGIN_API getMidiControllerAssignment(int32 bus, int16 channel, Vst::CtrlNumber entry,
                                                   Vst::ParamID& id) override
    {
        // Channels count from 0 here, so status 0xB1 with controller 74 is looked up as {1, 74}
        // and gives parameter 13. The map is read at each call, which lets a test replace it while
        // the loader runs.
        const auto found = mapping.find({channel, entry});
        if (bus != 0 || found == mapping.end())
            return kResultFalse;
        id = found->second;
        return kResultOk;
    }
    // IUnitInfo
    int32 PLUGIN_API getUnitCount() override { return 1; }
    tresult PLUGIN_API getUnitInfo(int32 index, Vst::UnitInfo& info) override
    {
        if (index != 0)
            return kResultFalse;
        info = {};
        info.id = 1;
        info.programListId = 3;
        return kResultOk;
    }
    int32 PLUGIN_API getProgramListCount() override { return 0; }
    tresult PLUGIN_API getProgramListInfo(int32, Vst::ProgramListInfo&) override { return kResultFalse; }
    tresult PLUGIN_API getProgramName(Vst::ProgramListID, int32, Vst::String128) override { return kResultFalse; }
    tresult PLUGIN_API getProgramInfo(Vst::ProgramListID, int32, Vst::CString, Vst::String128) override
    {
        return kResultFalse;
    }
    tresult PLUGIN_API hasProgramPitchNames(Vst::ProgramListID, int32) override { return kResultFalse; }
    tresult PLUGIN_API getProgramPitchName(Vst::ProgramListID, int32, int16, Vst::String128) override
    {
        return kResultFalse;
    }
    Vst::UnitID PLUGIN_API getSelectedUnit() override { return 1; }
    tresult PLUGIN_API selectUnit(Vst::UnitID) override { return kResultOk; }
    tresult PLUGIN_API getUnitByBus(Vst::MediaType type, Vst::BusDirection dir, int32 bus, int32 channel,
                                    Vst::UnitID& unit) override
    {
        // Only channel 0 of the event input has a unit; for the other channels there is nothing
        // that leads to the program-change parameter.
        if (type != Vst::kEvent || dir != Vst::kInput || bus != 0 || channel != 0)
            return kResultFalse;
        unit = 1;
        return kResultOk;
    }
    tresult PLUGIN_API setUnitProgramData(int32, int32, IBStream*) override { return kResultFalse; }
};

// The recording plug-in with a mono main input, a stereo side-chain input, a stereo main output and two
// auxiliary outputs, the first of them active by default; it records every bus switch.
class MultiBusPlugin : public RecordingPlugin
{
public:
    struct Switch
    {
        Vst::BusDirection direction;
        int32 index;
        bool on;
        bool operator==(const Switch&) const = default;
    };
    // Filled from the moment the loader sets the plug-in up, so it has entries before the first
    // Render.
    std::vector<Switch> switches;

    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override
    {
        if (type == Vst::kEvent)
            return dir == Vst::kInput ? 1 : 0;
        // The event bus was answered above, so these are the audio counts: two inputs and three
        // outputs.
        return dir == Vst::kInput ? 2 : 3;
    }
    tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
    {
        bus = {};
        bus.mediaType = type;
        bus.direction = dir;
        bus.busType = index == 0 ? Vst::kMain : Vst::kAux;
        // Only the main input is mono; the side-chain input and the outputs have two channels.
        bus.channelCount = dir == Vst::kInput && index == 0 ? 1 : 2;
        // Of the two auxiliary outputs only index 1 claims to be active by default; index 2 is the
        // one the loader should leave alone.
        bus.flags = dir == Vst::kOutput && index == 1 ? Vst::BusInfo::kDefaultActive : 0;
        return kResultOk;
    }
    tresult PLUGIN_API activateBus(Vst::MediaType type, Vst::BusDirection dir, int32 index, TBool state) override
    {
        // Switches of the event bus are accepted but not recorded, so the expected list in the
        // test holds audio buses only.
        if (type == Vst::kAudio)
            switches.push_back({dir, index, state != 0});
        return kResultOk;
    }
};

// The recording plug-in with 1000 plain parameters, ids equal to their positions.
class ManyParametersPlugin : public RecordingPlugin
{
public:
    static constexpr int32 kCount = 1000;
    int32 PLUGIN_API getParameterCount() override { return kCount; }
    tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo& info) override
    {
        // Valid positions are 0 to 999.
        if (index < 0 || index >= kCount)
            return kResultFalse;
        info = {};
        info.id = static_cast<Vst::ParamID>(index);
        info.flags = Vst::ParameterInfo::kCanAutomate;
        return kResultOk;
    }
};

// The recording plug-in refusing the processing set-up while asked to.
class RefusingPlugin : public RecordingPlugin
{
public:
    // True from the start, so the set-up made by the rig's constructor is already refused.
    bool refuse = true;
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup&) override { return refuse ? kResultFalse : kResultOk; }
};

// The recording plug-in with a connection point; it counts connections and component states it is given.
class ConnectablePlugin : public RecordingPlugin, public Vst::IConnectionPoint
{
public:
    // Both counters should stay 0 when the loader treats the component as its own controller.
    int connections = 0;
    int componentStates = 0;
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        // The interface is really offered, so a count of 0 cannot come from the loader finding no
        // connection point.
        if (FUnknownPrivate::iidEqual(iid, Vst::IConnectionPoint::iid))
        {
            *obj = static_cast<Vst::IConnectionPoint*>(this);
            return kResultOk;
        }
        return RecordingPlugin::queryInterface(iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API connect(Vst::IConnectionPoint*) override
    {
        ++connections;
        return kResultOk;
    }
    tresult PLUGIN_API disconnect(Vst::IConnectionPoint*) override { return kResultOk; }
    tresult PLUGIN_API notify(Vst::IMessage*) override { return kResultOk; }
    tresult PLUGIN_API setComponentState(IBStream*) override
    {
        ++componentStates;
        return kResultOk;
    }
};

// Holds a plug-in, a parameter model and the loader between them, and plays the host's part by
// handing over one block at a time.
template <typename Plugin>
struct BasicLoaderRig
{
    // The callback given to the model returns null, so the loader under test is the separate
    // member built here around the test plug-in.
    BasicLoaderRig() : model([](Fennick_Parameters*) { return nullptr; }), loader(&model, &plugin)
    {
        // The result is not checked, which lets the same rig hold a plug-in that refuses the
        // set-up.
        loader.SetupProcessing(44100.0, false);
    }
    void Render(int32_t n)
    {
        // Both channels are zeroed for each block, so output of an earlier block cannot pass for
        // output of this one.
        left.assign(static_cast<size_t>(n), 0.0f);
        right.assign(static_cast<size_t>(n), 0.0f);
        float* outputs[] = {left.data(), right.data()};
        length = n;
        // The braces clear the fields that are not filled below. The context points at local and
        // member data, so it is good only for the one Process call.
        Fennick_AlgorithmContext context {};
        context.mMIDIInput = &midi;
        context.mOutputs = outputs;
        context.mBufferLength = &length;
        loader.Process(&context);
    }
    // Declared ahead of the loader, which is given pointers to the plug-in and the model: members
    // are built in this order and destroyed in reverse, so both outlive it.
    Plugin plugin;
    Fennick_Parameters model;
    fennick::vst3::CVST3Loader loader;
    // Render does not empty the packets; a test that renders again replaces or clears them itself
    // when it wants other input.
    testkit::AaxMidiNode midi;
    std::vector<float> left, right;
    int32_t length = 0;
};
using LoaderRig = BasicLoaderRig<RecordingPlugin>;
using MappedRig = BasicLoaderRig<MappedPlugin>;
using MultiBusRig = BasicLoaderRig<MultiBusPlugin>;
using ManyParametersRig = BasicLoaderRig<ManyParametersPlugin>;
using RefusingRig = BasicLoaderRig<RefusingPlugin>;
using ConnectableRig = BasicLoaderRig<ConnectablePlugin>;
using Point = RecordingPlugin::Point;
} // namespace

// The loader says on the standard output when it starts and when it goes.
TEST(FennickLoader, ItsStartAndItsEndArePrinted)
{
    // Capturing has to begin before the rig exists, because the first word is printed while the
    // loader is built.
    testing::internal::CaptureStdout();
    {
        // The inner scope ends the loader before the captured text is read; without it the second
        // word would be missing.
        LoaderRig rig;
        rig.Render(16);
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Init\nDelete\n");
}

TEST(FennickLoader, LongBlocksArriveInPiecesOf256WithEventsAtTheirOffsets)
{
    LoaderRig rig;
    // Sample 700 is 2 x 256 + 188, so the note belongs in the third piece at offset 188.
    rig.midi.packets = {{700, 3, {0x90, 45, 100, 0}, false}};
    rig.Render(1000);
    ASSERT_EQ(rig.plugin.calls.size(), 4u);
    EXPECT_EQ(rig.plugin.calls[0].samples, 256);
    EXPECT_EQ(rig.plugin.calls[1].samples, 256);
    EXPECT_EQ(rig.plugin.calls[2].samples, 256);
    // The remainder: 1000 - 3 x 256 = 232.
    EXPECT_EQ(rig.plugin.calls[3].samples, 232);
    ASSERT_EQ(rig.plugin.calls[2].events.size(), 1u);
    EXPECT_EQ(rig.plugin.calls[2].events[0].sampleOffset, 188);
    EXPECT_EQ(rig.plugin.calls[2].events[0].noteOn.pitch, 45);
    // The event must not be repeated in the pieces around its own.
    for (size_t i : {0u, 1u, 3u})
        EXPECT_TRUE(rig.plugin.calls[i].events.empty());
    // All 1000 samples carry the plug-in's constant, which shows that the output position moves on
    // with each piece; writing each piece at the start would leave zeros after sample 255.
    EXPECT_EQ(rig.left, std::vector<float>(1000, 0.25f));
}

TEST(FennickLoader, EachBlockCarriesTheProcessModeOfTheSetUp)
{
    LoaderRig rig;
    rig.Render(64);
    // The second argument selects offline processing. A new set-up on a loader that has already
    // rendered must show in the very next block.
    rig.loader.SetupProcessing(44100.0, true);
    rig.Render(64);
    rig.loader.SetupProcessing(48000.0, false);
    rig.Render(64);
    ASSERT_EQ(rig.plugin.calls.size(), 3u);
    EXPECT_EQ(rig.plugin.calls[0].mode, Vst::kRealtime);
    EXPECT_EQ(rig.plugin.calls[1].mode, Vst::kOffline);
    EXPECT_EQ(rig.plugin.calls[2].mode, Vst::kRealtime);
}

TEST(FennickLoader, MalformedMidiIsDroppedOrMasked)
{
    LoaderRig rig;
    rig.midi.packets = {
        {0, 0, {0x90, 60, 100, 0}, false},    // length 0
        {1, 3, {0xF0, 0x7E, 0x7F, 0}, false}, // SysEx status
        {2, 3, {0x45, 60, 100, 0}, false},    // data byte without status
        {3, 3, {0x91, 200, 255, 0}, true},    // data bytes above 127
    };
    rig.Render(64);
    ASSERT_EQ(rig.plugin.calls.size(), 1u);
    // Three of the four packets are dropped whole; only the last one, whose status is valid,
    // becomes an event.
    ASSERT_EQ(rig.plugin.calls[0].events.size(), 1u);
    const Vst::Event& e = rig.plugin.calls[0].events[0];
    EXPECT_EQ(e.type, Vst::Event::kNoteOnEvent);
    EXPECT_EQ(e.noteOn.channel, 1);
    // 200 & 0x7F is 72: the top bit is cut off, the value is not clamped to 127.
    EXPECT_EQ(e.noteOn.pitch, 200 & 0x7F);
    // 255 & 0x7F is 127, so the velocity comes out as 1.0.
    EXPECT_FLOAT_EQ(e.noteOn.velocity, (255 & 0x7F) / 127.0f);
    // The last field of the packet, true only for this one, comes back as the live flag.
    EXPECT_EQ(e.flags, Vst::Event::kIsLive);
}

TEST(FennickLoader, QueuedChangesReachTheNextBlockOnceAndARestoreDropsThem)
{
    LoaderRig rig;
    rig.loader.QueueInputChange(3, 0.5);
    rig.loader.QueueInputChange(4, 0.75);
    // 600 samples make three pieces; both changes travel with the first and must not be sent again
    // with the second.
    rig.Render(600);
    EXPECT_EQ(rig.plugin.calls[0].changes, 2);
    EXPECT_EQ(rig.plugin.calls[1].changes, 0);
    rig.loader.QueueInputChange(5, 0.1);
    // The change to parameter 5 is queued but not yet delivered, so the restore must discard it:
    // an old value would otherwise overwrite the restored state.
    rig.loader.MarkStateRestored();
    rig.Render(64);
    // Gathered over all calls, so the absence of parameter 5 covers the block after the restore
    // too.
    EXPECT_EQ(rig.plugin.changes, (std::vector<std::pair<Vst::ParamID, double>> {{3, 0.5}, {4, 0.75}}));
}

// The input ring holds twice the parameter count less one; a burst larger than one block's change set reaches
// the processor over the next blocks, each change once.
TEST(FennickLoader, ABurstOfChangesToManyParametersArrivesWholeOverTheNextBlocks)
{
    ManyParametersRig rig;
    // 2000 changes are one more than the ring's 2 x 1000 - 1 = 1999 places.
    const int32_t queued = 2 * ManyParametersPlugin::kCount;
    for (int32_t id = 0; id < queued; ++id)
        rig.loader.QueueInputChange(static_cast<uint32_t>(id), 0.5);
    // With 1999 changes to deliver, 40 blocks suffice if about 50 go out per block.
    for (int block = 0; block < 40; ++block)
        rig.Render(64);
    std::map<Vst::ParamID, int> arrivals;
    for (const auto& change : rig.plugin.changes)
        ++arrivals[change.first];
    // Nothing is rendered while the queue fills, so one change finds the ring full and is lost.
    ASSERT_EQ(arrivals.size(), static_cast<size_t>(queued - 1));
    EXPECT_EQ(arrivals.begin()->first, 0u);
    // The highest id to arrive is 1998: a full ring turns away the newest change, id 1999, and
    // keeps the older ones.
    EXPECT_EQ(arrivals.rbegin()->first, static_cast<Vst::ParamID>(queued - 2));
    for (const auto& [id, count] : arrivals)
        EXPECT_EQ(count, 1) << "parameter " << id;
}

// A restore drops also the changes still waiting for room.
TEST(FennickLoader, ARestoreDropsTheChangesStillWaitingInTheRing)
{
    ManyParametersRig rig;
    for (uint32_t id = 0; id < 500; ++id)
        rig.loader.QueueInputChange(id, 0.5);
    rig.Render(64);
    const size_t first = rig.plugin.changes.size();
    // These two bounds make sure that one block took some of the changes and left others waiting;
    // otherwise the restore would have nothing to drop and the test would pass for no reason.
    ASSERT_GT(first, 0u);
    ASSERT_LT(first, 500u);
    rig.loader.MarkStateRestored();
    for (int block = 0; block < 10; ++block)
        rig.Render(64);
    // Ten further blocks give leftover changes ample chance to arrive, so an unchanged count means
    // the ring was emptied.
    EXPECT_EQ(rig.plugin.changes.size(), first);
}

TEST(FennickLoader, AMonoInputArrangesTheBusesWithTheComponentInactive)
{
    LoaderRig rig;
    // The argument changes the output side only: the recorded pair goes from {0x80000, 3} to
    // {0x80000, 0x80000}, and the reported layout from 2 to 0.
    rig.loader.ArrangeMonoInput(true);
    EXPECT_EQ(rig.loader.ChannelLayout(), 2);
    rig.loader.ArrangeMonoInput(false);
    EXPECT_EQ(rig.loader.ChannelLayout(), 0);
    using Arrangement = std::pair<Vst::SpeakerArrangement, Vst::SpeakerArrangement>;
    EXPECT_EQ(rig.plugin.arrangements, (std::vector<Arrangement> {{0x80000, 3}, {0x80000, 0x80000}}));
    // Together with the next check this fixes the order: the loader must deactivate the component,
    // arrange the buses and then activate it again.
    EXPECT_FALSE(rig.plugin.arrangedWhileActive);
    EXPECT_TRUE(rig.plugin.active);
}

TEST(FennickLoader, MappedControllersBecomePointsInTheirPieceAndOneEchoPerParameter)
{
    MappedRig rig;
    rig.midi.packets = {
        {10, 3, {0xB0, 74, 64, 0}, false},     // CC 74, channel 1
        {20, 3, {0xE0, 0x00, 0x40, 0}, false}, // pitch bend centre
        {30, 2, {0xD0, 100, 0, 0}, false},     // channel aftertouch
        {40, 3, {0xB0, 5, 9, 0}, false},       // CC 5 is not mapped
        {50, 3, {0xB1, 74, 127, 0}, false},    // CC 74, channel 2
        {300, 3, {0xB0, 74, 127, 0}, false},   // CC 74 again, in the second piece
    };
    // Pieces of 256, 256 and 88 samples, so the message at sample 300 falls in the second one at
    // 300 - 256 = 44.
    rig.Render(600);
    ASSERT_EQ(rig.plugin.calls.size(), 3u);
    // A bend carries its low seven bits first: 0x00 and 0x40 give 0x40 x 128 = 8192 out of 16383,
    // a little above one half. The unmapped controller 5 leaves no point.
    EXPECT_EQ(
        rig.plugin.calls[0].points,
        (std::vector<Point> {{10, 10, 64 / 127.0}, {11, 20, 8192 / 16383.0}, {12, 30, 100 / 127.0}, {13, 50, 1.0}}));
    EXPECT_EQ(rig.plugin.calls[1].points, (std::vector<Point> {{10, 44, 1.0}}));
    EXPECT_TRUE(rig.plugin.calls[2].points.empty());

    // Process itself must not call the controller; the echo waits for ForwardMidiEcho.
    EXPECT_TRUE(rig.plugin.controllerSets.empty());
    rig.loader.ForwardMidiEcho();
    using Set = std::pair<Vst::ParamID, double>;
    // Parameter 10 changed twice, to 64 / 127 and then to 1.0, and only the later value is passed
    // on.
    EXPECT_EQ(rig.plugin.controllerSets,
              (std::vector<Set> {{10, 1.0}, {11, 8192 / 16383.0}, {12, 100 / 127.0}, {13, 1.0}}));
}

TEST(FennickLoader, EachConvertedMessageKindIsLoggedInCategoryMidi)
{
    // Created before the rig, so the capture is in place for all that the loader logs.
    testkit::LogCapture log("midi debug\n");
    MappedRig rig;
    rig.midi.packets = {
        {0, 3, {0x90, 60, 100, 0}, false}, {1, 3, {0x80, 60, 0, 0}, false}, {2, 3, {0xA0, 60, 50, 0}, false},
        {3, 3, {0xB0, 74, 64, 0}, false},  {4, 3, {0xB0, 5, 9, 0}, false},  {5, 3, {0xE0, 0, 0x40, 0}, false},
        {6, 2, {0xD0, 100, 0, 0}, false},  {7, 2, {0xC0, 3, 0, 0}, false},
    };
    rig.Render(64);
    // Lines of other categories are left out, so the count below concerns MIDI messages alone.
    std::vector<std::string> messages;
    for (const auto& line : log.Lines())
        if (line.category == "midi")
            messages.push_back(line.message);
    const std::string prefix = "CHandleMidi::PushInputMidiEvents ";
    const std::vector<std::string> expected = {prefix + "kNoteOn - pitch:60", prefix + "kNoteOff - pitch:60",
                                               prefix + "kPolyPressure",      prefix + "kController AddPoint index ",
                                               prefix + "Param not define",   prefix + "kPitchBendStatus",
                                               prefix + "kAfterTouchStatus",  prefix + "kProgramChangeStatus"};
    // Must be an ASSERT: the loop and the check of messages[3] index into the list.
    ASSERT_EQ(messages.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(messages[i].rfind(expected[i], 0), 0u) << messages[i];
    // 64 / 127 printed with six decimals is 0.503937, and 3 is the packet's own sample position.
    EXPECT_NE(messages[3].find(" - value 0.503937 timestamp 3"), std::string::npos) << messages[3];
}

TEST(FennickLoader, PitchBendAndProgramChangeValues)
{
    struct Case
    {
        AAX_CMidiPacket packet;
        std::vector<Point> points;
    };
    // 0x7F and 0x7F join to 127 x 128 + 127 = 16383, the full range and so 1.0. Programs are
    // divided by the 4 steps. An empty list means the message must leave no point at all.
    const Case cases[] = {
        {{0, 3, {0xE0, 0x00, 0x40, 0}, false}, {{11, 0, 8192 / 16383.0}}},
        {{0, 3, {0xE0, 0x7F, 0x7F, 0}, false}, {{11, 0, 1.0}}},
        {{0, 3, {0xE0, 0x00, 0x00, 0}, false}, {{11, 0, 0.0}}},
        {{0, 2, {0xC0, 4, 0, 0}, false}, {{7, 0, 1.0}}},
        {{0, 2, {0xC0, 0, 0, 0}, false}, {{7, 0, 0.0}}},
        {{0, 2, {0xC0, 5, 0, 0}, false}, {}},   // beyond the parameter's 4 steps
        {{0, 2, {0xC1, 1, 0, 0}, false}, {}},   // channel 2 has no program-change parameter
        {{0, 3, {0x7F, 74, 10, 0}, false}, {}}, // running status
    };
    for (const Case& c : cases)
    {
        // A new rig for each case, so no mapping or value carries over from the one before.
        MappedRig rig;
        rig.midi.packets = {c.packet};
        rig.Render(64);
        ASSERT_EQ(rig.plugin.calls.size(), 1u);
        // Prints the status and first data byte of the packet, which identifies the failing case.
        EXPECT_EQ(rig.plugin.calls[0].points, c.points) << int(c.packet.mData[0]) << " " << int(c.packet.mData[1]);
    }
}

TEST(FennickLoader, TheEchoRingHoldsAtMost128ChangesUntilTheNextTick)
{
    MappedRig rig;
    // 200 controller messages over two blocks before any tick: values 0..127, then 0 for the rest.
    for (int block = 0; block < 2; ++block)
    {
        // The first block's packets would otherwise be sent again with the second.
        rig.midi.packets.clear();
        // k counts through both blocks, 0 to 199, while the sample position starts again at 0 in
        // each.
        for (int k = block * 100; k < block * 100 + 100; ++k)
            rig.midi.packets.push_back(
                {static_cast<uint32_t>(k % 100), 3, {0xB0, 74, static_cast<unsigned char>(k < 128 ? k : 0), 0}, false});
        rig.Render(256);
    }
    rig.loader.ForwardMidiEcho();
    using Set = std::pair<Vst::ParamID, double>;
    // The ring takes the first 128 messages, the last of which has value 127 and so gives 1.0. The
    // 72 later ones, all 0, are lost; had they pushed out older ones, the result would be 0.0.
    EXPECT_EQ(rig.plugin.controllerSets, (std::vector<Set> {{10, 1.0}}));
    // The ring is free again.
    rig.midi.packets = {{0, 3, {0xB0, 74, 0, 0}, false}};
    rig.Render(64);
    rig.loader.ForwardMidiEcho();
    // The new value gets through only because forwarding emptied the ring.
    EXPECT_EQ(rig.plugin.controllerSets.back(), (Set {10, 0.0}));
}

TEST(FennickLoader, OutputChangesReachTheControllerOnTheTimerAndNewAssignmentsAreReadOnRestart)
{
    MappedRig rig;
    rig.plugin.outputs = {{20, 0.3}};
    // 300 samples make two pieces, and the plug-in reports its output change in both.
    rig.Render(300);
    // Output changes wait for the timer and are not handed over from the process call.
    EXPECT_TRUE(rig.plugin.controllerSets.empty());
    rig.loader.OnTimer();
    using Set = std::pair<Vst::ParamID, double>;
    // One change per piece, but a plug-in of one parameter has a ring of two slots: the second is lost.
    EXPECT_EQ(rig.plugin.controllerSets, (std::vector<Set> {{20, 0.3}}));

    EXPECT_EQ(rig.loader.MidiControllerTarget(0, 74), 10);
    rig.plugin.mapping = {{{0, 74}, 30}};
    // Still the old target: the loader answers from its own table and does not ask the plug-in
    // each time.
    EXPECT_EQ(rig.loader.MidiControllerTarget(0, 74), 10);
    // This flag makes the loader read the assignments again.
    EXPECT_EQ(rig.loader.restartComponent(Vst::kMidiCCAssignmentChanged), kResultOk);
    EXPECT_EQ(rig.loader.MidiControllerTarget(0, 74), 30);
    // The new mapping has no pitch-bend entry, and -1 stands for no target.
    EXPECT_EQ(rig.loader.MidiControllerTarget(0, 129), -1);
    // With no flag set there is nothing to do, which is reported as kResultFalse.
    EXPECT_EQ(rig.loader.restartComponent(0), kResultFalse);
}

TEST(FennickLoader, WithoutAMidiMappingControllersChangeNothing)
{
    LoaderRig rig;
    // Both messages have targets in MappedPlugin; here the plug-in offers no IMidiMapping, so they
    // must yield neither a point nor an echo.
    rig.midi.packets = {{0, 3, {0xB0, 74, 64, 0}, false}, {1, 3, {0xE0, 0, 0x40, 0}, false}};
    rig.Render(64);
    EXPECT_TRUE(rig.plugin.calls[0].points.empty());
    rig.loader.ForwardMidiEcho();
    EXPECT_TRUE(rig.plugin.controllerSets.empty());
}

// Every main bus and the side-chain input are switched on; an auxiliary output that starts active is
// switched off, one that starts inactive is left alone.
TEST(FennickLoader, TheSetUpActivatesMainAndSideChainBusesAndSilencesDefaultAuxiliaryOutputs)
{
    MultiBusRig rig;
    using Switch = MultiBusPlugin::Switch;
    // The calls are compared in order, inputs before outputs. Output 2 is absent because it starts
    // inactive and gets no call at all.
    EXPECT_EQ(rig.plugin.switches,
              (std::vector<Switch> {
                  {Vst::kInput, 0, true}, {Vst::kInput, 1, true}, {Vst::kOutput, 0, true}, {Vst::kOutput, 1, false}}));
    rig.Render(64);
    ASSERT_EQ(rig.plugin.calls.size(), 1u);
    // The main output still reaches the rig's buffer when further output buses exist.
    EXPECT_EQ(rig.left[10], 0.25f);
}

// A plug-in that refuses the set-up stays inactive and gets no block until it takes one.
TEST(FennickLoader, ARefusedSetUpLeavesTheComponentInactiveAndProcessesNothing)
{
    // Has to exist before the rig, since the refusal is logged during the rig's constructor.
    testkit::LogCapture log("fakehost debug\n");
    RefusingRig rig;
    EXPECT_FALSE(rig.plugin.active);
    rig.Render(64);
    // Render was called, yet the plug-in must not see a block it was never set up for.
    EXPECT_TRUE(rig.plugin.calls.empty());
    // Exactly one line: the block that was skipped does not log the refusal again.
    EXPECT_EQ(log.Containing("The plug-in refused the processing set-up").size(), 1u);

    rig.plugin.refuse = false;
    // An accepted set-up is enough to bring the same loader back; it need not be built anew.
    EXPECT_TRUE(rig.loader.SetupProcessing(44100.0, false));
    EXPECT_TRUE(rig.plugin.active);
    rig.Render(64);
    EXPECT_EQ(rig.plugin.calls.size(), 1u);

    // A refusal after a good set-up must also switch the component off rather than let it run on
    // with the former settings.
    rig.plugin.refuse = true;
    EXPECT_FALSE(rig.loader.SetupProcessing(48000.0, true));
    EXPECT_FALSE(rig.plugin.active);
    rig.Render(64);
    // Still 1: the block after the second refusal was not passed on.
    EXPECT_EQ(rig.plugin.calls.size(), 1u);
}

// A single-component plug-in is its own controller: it is neither connected to itself nor given its own state.
TEST(FennickLoader, ASingleComponentIsNotConnectedToItselfNorGivenItsOwnState)
{
    ConnectableRig rig;
    EXPECT_EQ(rig.plugin.connections, 0);
    EXPECT_EQ(rig.plugin.componentStates, 0);
    rig.Render(64);
    // Leaving out the connection and the state must not keep the plug-in from processing.
    EXPECT_EQ(rig.plugin.calls.size(), 1u);
}
