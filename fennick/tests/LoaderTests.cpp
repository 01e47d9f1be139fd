#include "fennick/src/Fennick_AlgorithmContext.h"
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/vst3/CVST3Loader.h"
#include "testkit/AaxRig.h"

#include <gtest/gtest.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include <vector>

using namespace Steinberg;

namespace
{
// A single-component instrument that records what each process call brings.
class RecordingPlugin : public Vst::IComponent, public Vst::IAudioProcessor, public Vst::IEditController
{
public:
    struct Call
    {
        int32 samples;
        std::vector<Vst::Event> events;
        int32 changes;
    };
    std::vector<Call> calls;
    std::vector<std::pair<Vst::ParamID, double>> changes;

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
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }
    // IComponent
    tresult PLUGIN_API getControllerClassId(TUID) override { return kNotImplemented; }
    tresult PLUGIN_API setIoMode(Vst::IoMode) override { return kResultOk; }
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override
    {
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
        active = state;
        return kResultOk;
    }
    tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }
    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement* in, int32 numIn, Vst::SpeakerArrangement* out,
                                          int32 numOut) override
    {
        arrangements.emplace_back(numIn > 0 ? in[0] : 0, numOut > 0 ? out[0] : 0);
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
        Call call{data.numSamples, {}, 0};
        for (int32 i = 0; data.inputEvents && i < data.inputEvents->getEventCount(); ++i)
        {
            Vst::Event e{};
            data.inputEvents->getEvent(i, e);
            call.events.push_back(e);
        }
        if (data.inputParameterChanges)
            for (int32 i = 0; i < data.inputParameterChanges->getParameterCount(); ++i)
            {
                auto* queue = data.inputParameterChanges->getParameterData(i);
                int32 offset = 0;
                Vst::ParamValue value = 0;
                queue->getPoint(queue->getPointCount() - 1, offset, value);
                changes.emplace_back(queue->getParameterId(), value);
                ++call.changes;
            }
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
    tresult PLUGIN_API setParamNormalized(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler*) override { return kResultOk; }
    IPlugView* PLUGIN_API createView(FIDString) override { return nullptr; }
};

struct LoaderRig
{
    LoaderRig() : model([](Fennick_Parameters*) { return nullptr; }), loader(&model, &plugin)
    {
        loader.SetupProcessing(44100.0, false);
    }
    void Render(int32_t n)
    {
        left.assign(static_cast<size_t>(n), 0.0f);
        right.assign(static_cast<size_t>(n), 0.0f);
        float* outputs[] = {left.data(), right.data()};
        length = n;
        Fennick_AlgorithmContext context{};
        context.mMIDIInput = &midi;
        context.mOutputs = outputs;
        context.mBufferLength = &length;
        loader.Process(&context);
    }
    RecordingPlugin plugin;
    Fennick_Parameters model;
    fennick::vst3::CVST3Loader loader;
    testkit::AaxMidiNode midi;
    std::vector<float> left, right;
    int32_t length = 0;
};
} // namespace

TEST(FennickLoader, LongBlocksArriveInPiecesOf256WithEventsAtTheirOffsets)
{
    LoaderRig rig;
    rig.midi.packets = {{700, 3, {0x90, 45, 100, 0}, false}};
    rig.Render(1000);
    ASSERT_EQ(rig.plugin.calls.size(), 4u);
    EXPECT_EQ(rig.plugin.calls[0].samples, 256);
    EXPECT_EQ(rig.plugin.calls[1].samples, 256);
    EXPECT_EQ(rig.plugin.calls[2].samples, 256);
    EXPECT_EQ(rig.plugin.calls[3].samples, 232);
    ASSERT_EQ(rig.plugin.calls[2].events.size(), 1u);
    EXPECT_EQ(rig.plugin.calls[2].events[0].sampleOffset, 188);
    EXPECT_EQ(rig.plugin.calls[2].events[0].noteOn.pitch, 45);
    for (size_t i : {0u, 1u, 3u})
        EXPECT_TRUE(rig.plugin.calls[i].events.empty());
    EXPECT_EQ(rig.left, std::vector<float>(1000, 0.25f));
}

TEST(FennickLoader, MalformedMidiIsDroppedOrMasked)
{
    LoaderRig rig;
    rig.midi.packets = {
        {0, 0, {0x90, 60, 100, 0}, false},   // length 0
        {1, 3, {0xF0, 0x7E, 0x7F, 0}, false}, // SysEx status
        {2, 3, {0x45, 60, 100, 0}, false},   // data byte without status
        {3, 3, {0x91, 200, 255, 0}, true},   // data bytes above 127
    };
    rig.Render(64);
    ASSERT_EQ(rig.plugin.calls.size(), 1u);
    ASSERT_EQ(rig.plugin.calls[0].events.size(), 1u);
    const Vst::Event& e = rig.plugin.calls[0].events[0];
    EXPECT_EQ(e.type, Vst::Event::kNoteOnEvent);
    EXPECT_EQ(e.noteOn.channel, 1);
    EXPECT_EQ(e.noteOn.pitch, 200 & 0x7F);
    EXPECT_FLOAT_EQ(e.noteOn.velocity, (255 & 0x7F) / 127.0f);
    EXPECT_EQ(e.flags, Vst::Event::kIsLive);
}

TEST(FennickLoader, QueuedChangesReachTheNextBlockOnceAndARestoreDropsThem)
{
    LoaderRig rig;
    rig.loader.QueueInputChange(3, 0.5);
    rig.loader.QueueInputChange(4, 0.75);
    rig.Render(600);
    EXPECT_EQ(rig.plugin.calls[0].changes, 2);
    EXPECT_EQ(rig.plugin.calls[1].changes, 0);
    rig.loader.QueueInputChange(5, 0.1);
    rig.loader.MarkStateRestored();
    rig.Render(64);
    EXPECT_EQ(rig.plugin.changes, (std::vector<std::pair<Vst::ParamID, double>>{{3, 0.5}, {4, 0.75}}));
}

TEST(FennickLoader, AMonoInputArrangesTheBusesWithTheComponentInactive)
{
    LoaderRig rig;
    rig.loader.ArrangeMonoInput(true);
    EXPECT_EQ(rig.loader.ChannelLayout(), 2);
    rig.loader.ArrangeMonoInput(false);
    EXPECT_EQ(rig.loader.ChannelLayout(), 0);
    using Arrangement = std::pair<Vst::SpeakerArrangement, Vst::SpeakerArrangement>;
    EXPECT_EQ(rig.plugin.arrangements, (std::vector<Arrangement>{{0x80000, 3}, {0x80000, 0x80000}}));
    EXPECT_FALSE(rig.plugin.arrangedWhileActive);
    EXPECT_TRUE(rig.plugin.active);
}
