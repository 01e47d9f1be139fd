// The Ardour check's baseline: a VST3 instrument that shows its host exactly the parameters of the installed
// plug-in (the list the build dumps from it: ids, names, units, step counts, defaults, units and flags), plays
// silence and holds nothing but one value per parameter. What Ardour keeps of it per add, remove and reload is
// what Ardour keeps for that set of parameters; the plug-in's own figures are read beside it.
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/gui/iplugview.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>

using namespace Steinberg;

namespace
{
// The position in this table is the parameter index the host sees, and also the index into
// Baseline::mValues. The included list must hold at least one entry, since an array without a
// given size cannot be initialised from an empty list.
const Vst::ParameterInfo kParameters[] = {
#include "BaselineParameters.inc"
};
constexpr int32 kParameterCount = static_cast<int32>(std::size(kParameters));

// The index of a parameter id, or -1.
int32 IndexOf(Vst::ParamID id)
{
    // If an id stood in the table twice, the first entry would answer for both.
    for (int32 i = 0; i < kParameterCount; ++i)
        if (kParameters[i].id == id)
            return i;
    return -1;
}

// Both class descriptions and createInstance use this one id. Hosts recognise a plug-in by it, so
// a changed id is a different plug-in to a saved session.
const FUID kBaselineId(0x5A4F5242, 0x41534531, 0x4C494E45, 0x00000001);

// Copies at most 127 characters and always ends the text, which fills the 128 places of a
// String128 at most. The step through unsigned char keeps a byte above 127 from being
// sign-extended: 0xE9 becomes 0x00E9, not 0xFFE9.
void CopyAscii(const char* from, Vst::String128 to)
{
    int i = 0;
    for (; i < 127 && from[i] != '\0'; ++i)
        to[i] = static_cast<Vst::TChar>(static_cast<unsigned char>(from[i]));
    to[i] = 0;
}

// Component, processor and controller in one object, as hosts accept.
class Baseline final : public Vst::IComponent, public Vst::IAudioProcessor, public Vst::IEditController
{
public:
    // Every parameter starts at the default the table gives, so the host reads the same values
    // from a new instance each time.
    Baseline() : mValues(static_cast<size_t>(kParameterCount))
    {
        for (int32 i = 0; i < kParameterCount; ++i)
            mValues[static_cast<size_t>(i)] = kParameters[i].defaultNormalizedValue;
    }

    // Each of the three bases has its own FUnknown part, so the casts choose which pointer is
    // handed out, and FUnknown is always answered through IComponent to give the object one
    // identity. The host finds the controller by asking here for IEditController, since
    // getControllerClassId names no separate class. A successful answer adds a reference that the
    // caller must release.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginBase::iid) ||
            FUnknownPrivate::iidEqual(iid, Vst::IComponent::iid))
            *obj = static_cast<Vst::IComponent*>(this);
        else if (FUnknownPrivate::iidEqual(iid, Vst::IAudioProcessor::iid))
            *obj = static_cast<Vst::IAudioProcessor*>(this);
        else if (FUnknownPrivate::iidEqual(iid, Vst::IEditController::iid))
            *obj = static_cast<Vst::IEditController*>(this);
        else
        {
            *obj = nullptr;
            return kNoInterface;
        }
        addRef();
        return kResultOk;
    }
    uint32 PLUGIN_API addRef() override { return ++mReferences; }
    uint32 PLUGIN_API release() override
    {
        // The result is kept in a local because no member may be touched after delete this. The
        // decrement is atomic, so only one caller can see 0.
        const uint32 left = --mReferences;
        if (left == 0)
            delete this;
        return left;
    }

    // Plug-in base
    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override
    {
        mHandler = nullptr;
        return kResultOk;
    }

    // Component: one MIDI input, one stereo output.
    tresult PLUGIN_API getControllerClassId(TUID) override { return kResultFalse; }
    tresult PLUGIN_API setIoMode(Vst::IoMode) override { return kResultOk; }
    int32 PLUGIN_API getBusCount(Vst::MediaType type, Vst::BusDirection dir) override
    {
        // Answers 1 for audio out and for events in, and 0 for the other two pairs. getBusInfo
        // relies on this to refuse a bus that does not exist.
        return (type == Vst::kAudio && dir == Vst::kOutput) || (type == Vst::kEvent && dir == Vst::kInput) ? 1 : 0;
    }
    tresult PLUGIN_API getBusInfo(Vst::MediaType type, Vst::BusDirection dir, int32 index, Vst::BusInfo& bus) override
    {
        if (index != 0 || getBusCount(type, dir) == 0)
            return kInvalidArgument;
        bus = {};
        bus.mediaType = type;
        bus.direction = dir;
        // For the event bus this is the number of MIDI channels, not of audio channels.
        bus.channelCount = type == Vst::kAudio ? 2 : 16;
        CopyAscii(type == Vst::kAudio ? "Output" : "MIDI", bus.name);
        bus.busType = Vst::kMain;
        bus.flags = Vst::BusInfo::kDefaultActive;
        return kResultOk;
    }
    tresult PLUGIN_API getRoutingInfo(Vst::RoutingInfo&, Vst::RoutingInfo&) override { return kNotImplemented; }
    tresult PLUGIN_API activateBus(Vst::MediaType, Vst::BusDirection, int32, TBool) override { return kResultOk; }
    tresult PLUGIN_API setActive(TBool) override { return kResultOk; }
    // Nothing to keep: the state is empty, and an empty or any other state is taken (these serve the
    // controller's state calls as well).
    tresult PLUGIN_API setState(IBStream*) override { return kResultOk; }
    tresult PLUGIN_API getState(IBStream*) override { return kResultOk; }

    // Processor: silence.
    tresult PLUGIN_API setBusArrangements(Vst::SpeakerArrangement*, int32 numIns, Vst::SpeakerArrangement* outputs,
                                          int32 numOuts) override
    {
        // Only the fixed layout is accepted, no input and one stereo output. After a refusal the
        // host can ask getBusArrangement for the layout that holds.
        return numIns == 0 && numOuts == 1 && outputs != nullptr && outputs[0] == Vst::SpeakerArr::kStereo
                   ? kResultOk
                   : kResultFalse;
    }
    tresult PLUGIN_API getBusArrangement(Vst::BusDirection dir, int32 index, Vst::SpeakerArrangement& arr) override
    {
        if (dir != Vst::kOutput || index != 0)
            return kInvalidArgument;
        arr = Vst::SpeakerArr::kStereo;
        return kResultOk;
    }
    tresult PLUGIN_API canProcessSampleSize(int32 size) override
    {
        // process writes through channelBuffers32 only, so 64-bit samples have to be refused here.
        return size == Vst::kSample32 ? kResultOk : kResultFalse;
    }
    uint32 PLUGIN_API getLatencySamples() override { return 0; }
    tresult PLUGIN_API setupProcessing(Vst::ProcessSetup&) override { return kResultOk; }
    tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }
    // Clears every output buffer the host supplies and marks it silent. A host may call with no
    // samples or no outputs, for instance just to pass parameter changes, hence the tests on the
    // pointers and on numSamples. Events and parameter changes in data are not read; values change
    // through setParamNormalized alone.
    tresult PLUGIN_API process(Vst::ProcessData& data) override
    {
        for (int32 bus = 0; bus < data.numOutputs && data.outputs != nullptr; ++bus)
        {
            Vst::AudioBusBuffers& out = data.outputs[bus];
            for (int32 channel = 0; channel < out.numChannels && out.channelBuffers32 != nullptr; ++channel)
                if (out.channelBuffers32[channel] != nullptr && data.numSamples > 0)
                    std::memset(out.channelBuffers32[channel], 0, sizeof(float) * static_cast<size_t>(data.numSamples));
            // One bit per channel: stereo gives (1 << 2) - 1 = 3. From 64 channels on all bits are
            // set directly, because shifting a 64-bit value by 64 is undefined.
            out.silenceFlags = out.numChannels >= 64 ? ~uint64(0) : (uint64(1) << out.numChannels) - 1;
        }
        return kResultOk;
    }
    uint32 PLUGIN_API getTailSamples() override { return 0; }

    // Controller
    tresult PLUGIN_API setComponentState(IBStream*) override { return kResultOk; }
    int32 PLUGIN_API getParameterCount() override { return kParameterCount; }
    tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo& info) override
    {
        if (index < 0 || index >= kParameterCount)
            return kInvalidArgument;
        info = kParameters[index];
        return kResultOk;
    }
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID id, Vst::ParamValue value, Vst::String128 text) override
    {
        const int32 index = IndexOf(id);
        if (index < 0)
            return kInvalidArgument;
        char plain[32];
        // A stepped parameter shows its whole step and a continuous one its normalized value: with
        // 4 steps 0.5 reads "2", without steps it reads "0.500".
        if (kParameters[index].stepCount > 0)
            std::snprintf(plain, sizeof plain, "%d", static_cast<int>(normalizedParamToPlain(id, value)));
        else
            std::snprintf(plain, sizeof plain, "%.3f", value);
        CopyAscii(plain, text);
        return kResultOk;
    }
    // Reads a number from the start of the text and ignores what follows it, so "3 dB" counts as
    // 3; with 4 steps that gives 0.75. On failure value is left untouched.
    tresult PLUGIN_API getParamValueByString(Vst::ParamID id, Vst::TChar* text, Vst::ParamValue& value) override
    {
        char plain[64];
        int i = 0;
        for (; i < 63 && text[i] != 0; ++i)
            plain[i] = text[i] < 128 ? static_cast<char>(text[i]) : '?';
        plain[i] = '\0';
        char* end = nullptr;
        const double number = std::strtod(plain, &end);
        // end == plain means that no number was found. strtod also accepts "inf" and "nan", which
        // isfinite turns away.
        if (IndexOf(id) < 0 || end == plain || !std::isfinite(number))
            return kResultFalse;
        value = plainParamToNormalized(id, number);
        return kResultOk;
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue value) override
    {
        const int32 index = IndexOf(id);
        const int32 steps = index < 0 ? 0 : kParameters[index].stepCount;
        // With 4 steps, 0.6 gives round(2.4) = 2. A continuous parameter, like an unknown id, has
        // its value passed through.
        return steps > 0 ? std::round(value * steps) : value;
    }
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID id, Vst::ParamValue plain) override
    {
        const int32 index = IndexOf(id);
        const int32 steps = index < 0 ? 0 : kParameters[index].stepCount;
        const double value = steps > 0 ? plain / steps : plain;
        // The limits apply after the division: with 4 steps a plain value of 6 becomes 1.5 and
        // then 1.
        return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
    }
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID id) override
    {
        const int32 index = IndexOf(id);
        return index < 0 ? 0.0 : mValues[static_cast<size_t>(index)];
    }
    tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override
    {
        const int32 index = IndexOf(id);
        if (index < 0)
            return kInvalidArgument;
        mValues[static_cast<size_t>(index)] = value;
        return kResultOk;
    }
    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler* handler) override
    {
        mHandler = handler;
        return kResultOk;
    }
    // A null view tells the host that there is no editor.
    IPlugView* PLUGIN_API createView(FIDString) override { return nullptr; }

private:
    // Starts at 1, the reference held by whoever creates the object; createInstance gives that one
    // up.
    std::atomic<uint32> mReferences {1};
    // One normalized value for each entry of kParameters, in the same order. The size is fixed in
    // the constructor, so setting a value allocates nothing.
    std::vector<Vst::ParamValue> mValues;
    Vst::IComponentHandler* mHandler = nullptr;
};

// Describes and creates the one class of the module. The single instance is a static object, so
// its reference count is a constant and release must never delete it. IPluginFactory2 derives from
// IPluginFactory, so one pointer serves all three interfaces it answers for.
class Factory final : public IPluginFactory2
{
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
            FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid))
        {
            *obj = static_cast<IPluginFactory2*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // The factory lives as long as the module.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override
    {
        *info = PFactoryInfo("Velmora", "", "", PFactoryInfo::kUnicode);
        return kResultOk;
    }
    int32 PLUGIN_API countClasses() override { return 1; }
    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override
    {
        if (index != 0)
            return kInvalidArgument;
        TUID cid;
        kBaselineId.toTUID(cid);
        *info = PClassInfo(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, "Zorvek Baseline");
        return kResultOk;
    }
    // Must agree with getClassInfo in id and name, as a host may use either. The added category
    // "Instrument|Synth" is what lets hosts list the module as an instrument.
    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override
    {
        if (index != 0)
            return kInvalidArgument;
        TUID cid;
        kBaselineId.toTUID(cid);
        *info = PClassInfo2(cid, PClassInfo::kManyInstances, kVstAudioEffectClass, "Zorvek Baseline", 0,
                            "Instrument|Synth", "Velmora", "1.0.0", kVstVersionString);
        return kResultOk;
    }
    // A new Baseline holds one reference and a successful query adds a second, so the release
    // leaves exactly the one the host owns. If the interface is unknown, the release drops the
    // count from 1 to 0 and deletes the object, and obj stays null.
    tresult PLUGIN_API createInstance(FIDString cid, FIDString iid, void** obj) override
    {
        *obj = nullptr;
        if (!FUnknownPrivate::iidEqual(cid, kBaselineId.toTUID()))
            return kNoInterface;
        auto* baseline = new Baseline;
        const tresult result = baseline->queryInterface(iid, obj);
        baseline->release();
        return result;
    }
};

Factory gFactory;
} // namespace

extern "C"
{
    // On Linux the host calls this after loading the module and ModuleExit before unloading it.
    // Neither has work to do, since the factory is a static object.
    SMTG_EXPORT_SYMBOL bool ModuleEntry(void*)
    {
        return true;
    }
    SMTG_EXPORT_SYMBOL bool ModuleExit()
    {
        return true;
    }
    // Each call hands out the same factory, without addRef because the factory does not count
    // references.
    SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory()
    {
        return &gFactory;
    }
}
