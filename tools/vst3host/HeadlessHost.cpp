/*
 * Plays a VST3 plug-in through JUCE without a window, block by block, and hands its sound to a
 * sink, a buffer or a WAV file. Describe picks the plug-in, Create prepares it, and Render walks
 * sorted messages and sorted automation side by side, on the caller's thread or on its own while
 * the caller runs the message loop. For sample-accurate rendering, Direct calls the audio
 * processor itself instead of JUCE's processBlock. SetState checks a saved state and asks the
 * plug-in to accept it before JUCE applies it. WavFileWriter must be opened, written and finished
 * in that order, since Finish commits the file.
 */
#include "tools/vst3host/HeadlessHost.h"
#include "tools/vst3host/HostLists.h"

#include "tools/render/MidiFile.h"

#include "basictools/InputFile.h"
#include "basictools/OutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>
#include <public.sdk/source/common/memorystream.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>

namespace juce
{
// The toolkit's Linux message loop step, defined by juce_events without a public declaration.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce

namespace vst3host
{
namespace
{
// Render fills mInfo before it processes a block and detaches the play head from the plug-in
// before this object leaves its scope.
class TransportPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return mInfo; }
    PositionInfo mInfo;
};

struct TimedMessage
{
    // Counted from the start of the render; the block loop turns it into an offset within a block.
    juce::int64 sample;
    juce::MidiMessage message;
};

// Handles what waits for the message thread when this is it; a bounded number, so that a plug-in that keeps
// posting cannot hold the render up. With a gate, each message is handled while holding it.
void RunPendingMessages(std::timed_mutex* gate = nullptr)
{
    // Asked for without creating it: a manager created here would take the calling thread for its
    // message thread.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || !manager->isThisTheMessageThread())
        return;
    for (int i = 0; i < 256; ++i)
    {
        // Taken anew for each message and dropped at the end of the iteration, so the thread that
        // plays the blocks can get the gate between two messages.
        std::unique_lock<std::timed_mutex> held;
        if (gate != nullptr)
            held = std::unique_lock<std::timed_mutex>(*gate);
        // The argument true makes the call return at once when the queue is empty, which ends the
        // loop.
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            break;
    }
}

// Counts the plug-in's reports of a changed program or changed parameter values.
class ProgramWatch : public juce::AudioProcessorListener
{
public:
    // Single parameter moves are ignored; only the general change report below counts.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++mReports;
    }
    // A count and not a flag: WaitForProgram compares it with a value taken before the block, so a
    // report that arrives while the block is processed is not missed. Atomic, because a report may
    // come on another thread than the one that reads it.
    std::atomic<int> mReports {0};
};

// Lets the message thread run until the plug-in reports the wanted program as its current one after `before`
// reports, or the time is up. Reports come for any restart of the plug-in: one that shows another program only
// ends the wait a second later (a program past the plug-in's bank loads nothing and is never shown).
void WaitForProgram(const ProgramWatch& watch, int before, double seconds, juce::AudioPluginInstance& plugin,
                    int wanted)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    // Set by the first report that shows another program. If that comes after 0.3 s, the wait ends
    // at about 1.3 s, unless the wanted program shows up or the whole time runs out before.
    std::optional<Clock::time_point> firstReport;
    while (Clock::now() < end)
    {
        RunPendingMessages();
        if (watch.mReports.load() != before)
        {
            // A negative number accepts the first report, whatever program it shows.
            if (wanted < 0 || plugin.getCurrentProgram() == wanted)
                return;
            if (!firstReport)
                firstReport = Clock::now();
            else if (Clock::now() > *firstReport + std::chrono::seconds(1))
                return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Rounds to the nearest sample: beat 1.5 at 120 bpm and 48000 Hz is 0.75 s, sample 36000. The
// tempo must not be zero.
juce::int64 BeatToSample(double beat, double tempo, double rate)
{
    return static_cast<juce::int64>(std::llround(beat * 60.0 / tempo * rate));
}

// Merges three sources into one list ordered by sample. Notes and beat events go through the
// tempo, while settings.midi already counts in samples and is taken as it is. Render depends on
// the order, as it reads the list with an index that only moves forward.
std::vector<TimedMessage> ScheduleNotes(const RenderSettings& settings, double rate)
{
    std::vector<TimedMessage> messages;
    for (const NoteEvent& note : settings.notes)
    {
        const int number = std::clamp(note.note, 0, 127);
        // At least 1, because a note-on with velocity 0 means a note-off in MIDI.
        const auto velocity = static_cast<juce::uint8>(std::clamp(note.velocity, 1, 127));
        messages.push_back(
            {BeatToSample(note.startBeat, settings.tempo, rate), juce::MidiMessage::noteOn(1, number, velocity)});
        // The end is rounded from the summed beats, so the rounding of the start is not added to
        // that of the length.
        messages.push_back({BeatToSample(note.startBeat + note.lengthBeats, settings.tempo, rate),
                            juce::MidiMessage::noteOff(1, number)});
    }
    for (const MidiEvent& event : settings.midi)
        messages.push_back({event.sample, event.message});
    for (const BeatEvent& event : settings.beatMidi)
        messages.push_back({BeatToSample(event.beat, settings.tempo, rate), event.message});
    // At one sample a note-off goes before a note-on, so repeated notes retrigger; other messages keep their order.
    std::stable_sort(messages.begin(), messages.end(), [](const TimedMessage& a, const TimedMessage& b) {
        if (a.sample != b.sample)
            return a.sample < b.sample;
        return a.message.isNoteOff() && !b.message.isNoteOff();
    });
    return messages;
}
} // namespace

// ---------------------------------------------------------------------------------------------------------
// The plug-in's audio processor called by this host itself, as a DAW calls it.
namespace
{
using namespace Steinberg;
} // namespace

// AddMidi and AddPoint queue what belongs to the next block; Process hands the queues over with
// the audio and empties them. It must not outlive the plug-in it was made from.
class HeadlessHost::Direct
{
public:
    explicit Direct(juce::AudioPluginInstance& plugin)
    {
        struct Visitor : juce::ExtensionsVisitor
        {
            // The component's pointer is borrowed from the toolkit and not released here, unlike
            // the two interfaces queried from it below.
            void visitVST3Client(const VST3Client& client) override { mComponent = client.getIComponentPtr(); }
            Vst::IComponent* mComponent = nullptr;
        } visitor;
        plugin.getExtensions(visitor);
        Vst::IComponent* component = visitor.mComponent;
        // Leaves mProcessor null: Usable then says no and Render falls back to the toolkit's
        // processBlock.
        if (component == nullptr)
            return;
        component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
        // May stay null when the plug-in maps no MIDI controllers; Map then answers false.
        component->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&mMapping));
        // The lists keep the component's own bus order, because a VST3 process call matches
        // buffers to buses by their index.
        for (const bool input : {true, false})
        {
            auto& buses = input ? mInputs : mOutputs;
            const int32 count = component->getBusCount(Vst::kAudio, input ? Vst::kInput : Vst::kOutput);
            for (int32 b = 0; b < count; ++b)
            {
                Vst::BusInfo info {};
                component->getBusInfo(Vst::kAudio, input ? Vst::kInput : Vst::kOutput, b, info);
                buses.push_back({info.channelCount, {}});
            }
        }
    }
    ~Direct()
    {
        if (mProcessor != nullptr)
            mProcessor->release();
        if (mMapping != nullptr)
            mMapping->release();
    }

    bool Usable() const { return mProcessor != nullptr; }

    // The host id a MIDI controller (or 128 pressure, 129 pitch bend) on a channel is mapped to.
    bool Map(int channel, int controller, Vst::ParamID& id)
    {
        // Asks for event bus 0. The id is meaningful only when the answer is true.
        return mMapping != nullptr &&
               mMapping->getMidiControllerAssignment(0, static_cast<int16>(channel),
                                                     static_cast<Vst::CtrlNumber>(controller), id) == kResultOk;
    }

    // Notes, key pressure and program changes become events. Controllers, pitch wheel and channel
    // pressure have no input event of their own in VST3: they become points of the parameter they
    // are mapped to, and are dropped without a mapping. A controller value of 64 becomes 64 / 127,
    // about 0.504. The offset counts samples from the start of the next block.
    void AddMidi(const juce::MidiMessage& message, int32 offset)
    {
        // JUCE counts channels from 1 and gives 0 for a message without one, VST3 counts from 0;
        // the clamp puts channel-less messages on channel 0.
        const int channel = std::clamp(message.getChannel() - 1, 0, 15);
        Vst::Event event {};
        event.sampleOffset = offset;
        Vst::ParamID id = 0;
        // A note-on with velocity 0 is no note-on for JUCE: it goes to the note-off branch.
        if (message.isNoteOn())
        {
            event.type = Vst::Event::kNoteOnEvent;
            // In order: channel, pitch, tuning, velocity, length and note id, where -1 stands for
            // no id. The note-off below has another order: velocity, note id, then tuning.
            event.noteOn = {static_cast<int16>(channel),
                            static_cast<int16>(message.getNoteNumber()),
                            0.0f,
                            message.getFloatVelocity(),
                            0,
                            -1};
            mEvents.addEvent(event);
        }
        else if (message.isNoteOff())
        {
            event.type = Vst::Event::kNoteOffEvent;
            event.noteOff = {static_cast<int16>(channel), static_cast<int16>(message.getNoteNumber()),
                             message.getFloatVelocity(), -1, 0.0f};
            mEvents.addEvent(event);
        }
        else if (message.isAftertouch())
        {
            event.type = Vst::Event::kPolyPressureEvent;
            event.polyPressure = {static_cast<int16>(channel), static_cast<int16>(message.getNoteNumber()),
                                  message.getAfterTouchValue() / 127.0f, -1};
            mEvents.addEvent(event);
        }
        else if (message.isController() && Map(channel, message.getControllerNumber(), id))
            AddPoint(id, offset, message.getControllerValue() / 127.0);
        else if (message.isPitchWheel() && Map(channel, Vst::kPitchBend, id))
            AddPoint(id, offset, message.getPitchWheelValue() / 16383.0);
        else if (message.isChannelPressure() && Map(channel, Vst::kAfterTouch, id))
            AddPoint(id, offset, message.getChannelPressureValue() / 127.0);
        else if (message.isProgramChange())
        {
            // No VST3 event stands for it: sent as the hosts built on JUCE send it.
            event.type = Vst::Event::kLegacyMIDICCOutEvent;
            event.midiCCOut.controlNumber = Vst::kCtrlProgramChange;
            event.midiCCOut.channel = static_cast<int8>(channel);
            event.midiCCOut.value = static_cast<int8>(message.getProgramChangeNumber());
            mEvents.addEvent(event);
        }
    }

    void AddPoint(Vst::ParamID id, int32 offset, double value)
    {
        // VST3 parameter values are normalised, so a value out of range is brought to its nearest
        // end.
        mChanges.Add(id, offset, std::clamp(value, 0.0, 1.0));
    }

    // Processes one block in place: the block's content is the input and is replaced by the
    // output. `around` is called with true right before the processor and with false right after
    // it, so the set-up stays outside. `outputEvents` gets the block's first sample with each
    // event, whose own offset counts from there. Either function may be empty.
    void Process(juce::AudioBuffer<float>& block, const juce::AudioPlayHead::PositionInfo& info, double rate,
                 bool offline, const std::function<void(bool)>& around,
                 const std::function<void(juce::int64, const Vst::Event&)>& outputEvents)
    {
        Vst::ProcessContext context {};
        context.sampleRate = rate;
        context.projectTimeSamples = info.getTimeInSamples().orFallback(0);
        // The same as the project time, since the transport runs straight on without loops or
        // jumps.
        context.continousTimeSamples = context.projectTimeSamples;
        context.tempo = info.getBpm().orFallback(120.0);
        context.projectTimeMusic = info.getPpqPosition().orFallback(0.0);
        context.barPositionMusic = info.getPpqPositionOfLastBarStart().orFallback(0.0);
        context.timeSigNumerator = 4;
        context.timeSigDenominator = 4;
        // The flags tell the plug-in which fields hold a value; fields left unset, such as the
        // system time, have no flag here.
        context.state = Vst::ProcessContext::kTempoValid | Vst::ProcessContext::kProjectTimeMusicValid |
                        Vst::ProcessContext::kBarPositionValid | Vst::ProcessContext::kTimeSigValid |
                        Vst::ProcessContext::kContTimeValid | (info.getIsPlaying() ? Vst::ProcessContext::kPlaying : 0);

        // Inputs and outputs share the block's channels, as a host processing in place does.
        std::vector<Vst::AudioBusBuffers> inputs;
        std::vector<Vst::AudioBusBuffers> outputs;
        for (auto* buses : {&mInputs, &mOutputs})
        {
            // Counts on across the buses of one direction: two stereo buses take channels 0, 1 and
            // 2, 3. Past the block's last channel the buses share that one, so in a block of two
            // channels they get 0, 1 and 1, 1.
            int channel = 0;
            for (Bus& bus : *buses)
            {
                // Rebuilt for each block, because resizing the block's buffer may move its
                // channels.
                bus.pointers.clear();
                for (int32 c = 0; c < bus.channels; ++c)
                    bus.pointers.push_back(block.getWritePointer(std::min(channel++, block.getNumChannels() - 1)));
                Vst::AudioBusBuffers buffers {};
                buffers.numChannels = bus.channels;
                // The pointers live in the Bus member, which outlasts the process call; the buffer
                // structure only refers to them.
                buffers.channelBuffers32 = bus.pointers.data();
                (buses == &mInputs ? inputs : outputs).push_back(buffers);
            }
        }

        Vst::ProcessData data {};
        data.processMode = offline ? Vst::kOffline : Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = block.getNumSamples();
        data.numInputs = static_cast<int32>(inputs.size());
        // A direction without buses passes null along with its count of 0.
        data.inputs = inputs.empty() ? nullptr : inputs.data();
        data.numOutputs = static_cast<int32>(outputs.size());
        data.outputs = outputs.empty() ? nullptr : outputs.data();
        data.inputParameterChanges = &mChanges;
        data.inputEvents = &mEvents;
        data.outputEvents = &mOutputEvents;
        data.processContext = &context;
        // Calling an empty std::function would throw, hence the test.
        if (around)
            around(true);
        mProcessor->process(data);
        if (around)
            around(false);
        if (outputEvents)
            for (const Vst::Event& event : mOutputEvents.mEvents)
                outputEvents(context.projectTimeSamples, event);
        // The queues hold one block's events. Left in place they would be played again in the next
        // block, and the output events would be reported twice.
        mEvents.mEvents.clear();
        mOutputEvents.mEvents.clear();
        mChanges.Clear();
    }

private:
    struct Bus
    {
        // As the component reported it when Direct was made; it is not read again.
        int32 channels;
        std::vector<float*> pointers;
    };
    // Both interfaces hold a reference from queryInterface, which the destructor releases.
    Vst::IAudioProcessor* mProcessor = nullptr;
    Vst::IMidiMapping* mMapping = nullptr;
    std::vector<Bus> mInputs;
    std::vector<Bus> mOutputs;
    EventList mEvents;
    EventList mOutputEvents;
    ParameterChanges mChanges;
};

// Describe names missing bundle parts in its own error; for a failed Create they are added here,
// as Create knows the description but not the bundle's path.
std::unique_ptr<HeadlessHost> HeadlessHost::Load(const std::string& bundlePath, double sampleRate, int blockSize,
                                                 std::string& error)
{
    juce::PluginDescription description;
    if (!Describe(bundlePath, description, error))
        return nullptr;
    auto host = Create(description, sampleRate, blockSize, error);
    if (host == nullptr)
        if (const std::string missing = MissingBundleParts(bundlePath); !missing.empty())
            error += " (" + missing + ")";
    return host;
}

bool HeadlessHost::Describe(const std::string& bundlePath, juce::PluginDescription& description, std::string& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, juce::String(bundlePath));
    if (types.isEmpty())
    {
        error = "No VST3 plug-in found in " + bundlePath;
        if (const std::string missing = MissingBundleParts(bundlePath); !missing.empty())
            error += ": " + missing;
        return false;
    }
    // The first type stands unless an instrument is found: of an effect followed by two
    // instruments, the first instrument is taken.
    const juce::PluginDescription* chosen = types[0];
    for (const auto* type : types)
        if (type->isInstrument)
        {
            chosen = type;
            break;
        }
    description = *chosen;
    return true;
}

std::unique_ptr<HeadlessHost> HeadlessHost::Create(const juce::PluginDescription& description, double sampleRate,
                                                   int blockSize, std::string& error)
{
    std::unique_ptr<HeadlessHost> host(new HeadlessHost());
    host->mDescription = description;
    host->mSampleRate = sampleRate;
    host->mBlockSize = blockSize;
    juce::VST3PluginFormat format;
    juce::String message;
    host->mPlugin = format.createInstanceFromDescription(description, sampleRate, blockSize, message);
    if (host->mPlugin == nullptr)
    {
        error = "Cannot create " + description.name.toStdString() + ": " + message.toStdString();
        return nullptr;
    }
    // The buses are enabled before prepareToPlay, because the layout is part of what the plug-in
    // prepares for.
    host->mPlugin->enableAllBuses();
    // Starts in real-time mode; Render compares this with the mode it needs and prepares the
    // plug-in again only when they differ.
    host->mPlugin->setNonRealtime(false);
    host->mPlugin->prepareToPlay(sampleRate, blockSize);
    return host;
}

HeadlessHost::~HeadlessHost()
{
    // Null when Create could not make the plug-in: the half-built host is destroyed through here
    // as well.
    if (mPlugin != nullptr)
    {
        mPlugin->releaseResources();
        mPlugin->setPlayHead(nullptr);
        mPlugin.reset();
    }
}

juce::AudioProcessorParameter* HeadlessHost::FindParameter(const std::string& name) const
{
    // "#id" names the parameter by its host id; display names need not be unique.
    const bool byId = !name.empty() && name[0] == '#';
    // The first match wins, so of two parameters with the same name only the first can be reached
    // by it. "#12" matches the host id "12". The result is null when nothing matches.
    for (auto* parameter : mPlugin->getParameters())
    {
        if (byId)
        {
            auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
            if (hosted != nullptr && hosted->getParameterID().toStdString() == name.substr(1))
                return parameter;
        }
        else if (parameter->getName(1024).toStdString() == name)
            return parameter;
    }
    return nullptr;
}

int HeadlessHost::OutputChannels() const
{
    // Between 1 and 2: a plug-in without outputs counts as mono, and one with six gives its first
    // two channels.
    return std::min(2, std::max(1, mPlugin->getTotalNumOutputChannels()));
}

// Collects the blocks of the other Render into one buffer. A length below zero or above
// kMaxBufferFrames gives an empty buffer.
juce::AudioBuffer<float> HeadlessHost::Render(const RenderSettings& settings)
{
    const auto total = static_cast<juce::int64>(std::llround(settings.seconds * mSampleRate));
    if (total < 0 || total > kMaxBufferFrames)
        return {};
    juce::AudioBuffer<float> result(OutputChannels(), static_cast<int>(total));
    // A new AudioBuffer does not set its samples, so they start as silence here.
    result.clear();
    int position = 0;
    // May run on the render's own thread; that thread is joined before the inner Render returns,
    // so the result is complete when it is read below.
    Render(settings, [&](const juce::AudioBuffer<float>& block, int samples) {
        for (int channel = 0; channel < result.getNumChannels(); ++channel)
            result.copyFrom(channel, position, block, channel, 0, samples);
        position += samples;
        return true;
    });
    return result;
}

// Returns false only when the sink stopped the render; a length of zero plays no block and returns
// true. In the paces that do not run on the caller, the sink and the callbacks of the settings are
// called on the thread that plays the blocks.
bool HeadlessHost::Render(const RenderSettings& settings, const BlockSink& sink)
{
    using Pace = RenderSettings::Pace;
    // The processing mode is part of the plug-in's set-up: it is prepared again when the mode changes.
    const bool offline = settings.pace == Pace::Offline || settings.pace == Pace::OfflineOnCaller;
    if (mPlugin->isNonRealtime() != offline)
    {
        mPlugin->releaseResources();
        mPlugin->setNonRealtime(offline);
        mPlugin->prepareToPlay(mSampleRate, mBlockSize);
    }
    const auto total = static_cast<juce::int64>(std::llround(settings.seconds * mSampleRate));
    // The block's buffer is sized once for the largest block of the pattern, so the resizing per
    // block can keep its memory.
    const int largest = settings.blockPattern.empty() ? mBlockSize
                                                      : std::max(1, *std::max_element(settings.blockPattern.begin(),
                                                                                      settings.blockPattern.end()));
    // The plug-in works in place, so the block needs room for its inputs or its outputs, whichever
    // are more, and at least for two channels.
    const int channels = std::max({2, mPlugin->getTotalNumInputChannels(), mPlugin->getTotalNumOutputChannels()});
    const int outputs = OutputChannels();

    juce::AudioBuffer<float> block(channels, largest);
    juce::MidiBuffer midi;
    TransportPlayHead head;
    // The play head is a local: it must be detached again before this method returns.
    mPlugin->setPlayHead(&head);
    std::unique_ptr<Direct> direct;
    if (settings.sampleAccurate)
    {
        // Null afterwards means that the toolkit's processBlock is used, either because sample
        // accuracy was not asked for or because the plug-in gave no processor.
        direct = std::make_unique<Direct>(*mPlugin);
        if (!direct->Usable())
            direct.reset();
    }

    const std::vector<TimedMessage> messages = ScheduleNotes(settings, mSampleRate);
    // A sorted copy, as the settings are constant. The stable sort keeps the given order of
    // changes at the same time.
    std::vector<Automation> automation = settings.automation;
    std::stable_sort(automation.begin(), automation.end(),
                     [](const Automation& a, const Automation& b) { return a.timeSeconds < b.timeSeconds; });
    // These indexes only move forward, so a message or a change is delivered once, in the block
    // that reaches it first.
    size_t nextMessage = 0;
    size_t nextAutomation = 0;
    size_t patternIndex = 0;
    bool stopped = false;
    ProgramWatch watch;
    mPlugin->addListener(&watch);
    const bool onCaller = settings.pace == Pace::OnCaller;
    const bool exportOnCaller = settings.pace == Pace::OfflineOnCaller;
    const auto started = std::chrono::steady_clock::now();
    // While the blocks run on a thread of their own, the message thread waits at this gate from the values set for
    // a block to the end of its processing: the toolkit's reset of its parameter values, which a restart the
    // plug-in asks for runs there, would otherwise put the controller's value in place of a value set for the block
    // before the block takes it, and the host's automation would be lost at whatever block the reset came.
    std::timed_mutex gate;
    // In the paces on the caller, messages are handled on the same thread between other steps, so
    // nothing runs beside the blocks. That thread must not take this mutex twice either.
    const bool gated = !onCaller && !exportOnCaller;

    const auto playBlocks = [&] {
        for (juce::int64 position = 0; position < total;)
        {
            // The wake-up time is derived from the position and not from the last block, so delays
            // do not add up: sample 48000 at 48000 Hz is due one second after the start. A late
            // block does not sleep.
            if (settings.pace == Pace::RealTime)
                std::this_thread::sleep_until(started + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                            std::chrono::duration<double>(position / mSampleRate)));
            int size = mBlockSize;
            // The pattern repeats: {64, 128} gives 64, 128, 64 and so on. A size below 1 becomes
            // 1, as the loop would not advance otherwise.
            if (!settings.blockPattern.empty())
                size = std::max(1, settings.blockPattern[patternIndex++ % settings.blockPattern.size()]);
            // The last block is cut to the rest: 1000 samples in blocks of 512 end with one of
            // 488.
            size = static_cast<int>(std::min<juce::int64>(size, total - position));
            // Only a block the host sets values for waits at the gate; a message that waits for the blocks holds it
            // up no longer than this.
            std::unique_lock<std::timed_mutex> held(gate, std::defer_lock);
            // Points queued in Direct do not pass through the toolkit's parameter values, so they
            // need no gate. When the wait runs out, the block is played without the lock, which is
            // why its ownership is tested before the unlock.
            if (gated && direct == nullptr && nextAutomation < automation.size() &&
                automation[nextAutomation].timeSeconds < static_cast<double>(position + size) / mSampleRate)
                (void)held.try_lock_for(std::chrono::milliseconds(100));

            juce::AudioPlayHead::PositionInfo info;
            info.setTimeInSamples(position);
            info.setTimeInSeconds(static_cast<double>(position) / mSampleRate);
            info.setBpm(settings.tempo);
            info.setTimeSignature(juce::AudioPlayHead::TimeSignature {4, 4});
            // Quarter notes since the start: sample 132000 at 48000 Hz and 120 bpm is 2.75 s, or
            // 5.5 quarter notes. With four to a bar, the last bar started at 4.
            const double ppq = static_cast<double>(position) / mSampleRate * settings.tempo / 60.0;
            info.setPpqPosition(ppq);
            info.setPpqPositionOfLastBarStart(std::floor(ppq / 4.0) * 4.0);
            info.setIsPlaying(settings.transportPlaying);
            head.mInfo = info;

            const double blockEnd = static_cast<double>(position + size) / mSampleRate;
            bool programSent = false;
            int wantedProgram = -1;
            // Taken before the block's changes are sent, so a report they cause during the block
            // already counts for the wait after it.
            const int reportsBefore = watch.mReports.load();
            // The block's end is exclusive: a change exactly on it belongs to the next block.
            while (nextAutomation < automation.size() && automation[nextAutomation].timeSeconds < blockEnd)
            {
                const Automation& change = automation[nextAutomation++];
                // An unknown name gives null, and the change is then passed over without an error.
                auto* parameter = FindParameter(change.parameterName);
                auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameter);
                const float value = std::clamp(change.value, 0.0f, 1.0f);
                // Remembered so that the comparison below can tell whether this change moved the
                // program parameter.
                const int program = mPlugin->getCurrentProgram();
                if (direct != nullptr && hosted != nullptr)
                {
                    // The offset from the block's start: 0.015 s at 48000 Hz is sample 720, which
                    // is 208 in a block that starts at 512. Rounding can reach the next block:
                    // 1023.6 becomes 1024, offset 512 in a block of 512 samples, and the clamp
                    // brings it back to 511.
                    const auto sample = std::llround(change.timeSeconds * mSampleRate) - position;
                    // The id's text is read as a 64-bit number first, so ids in the upper half of
                    // the 32-bit range keep their value.
                    direct->AddPoint(static_cast<Steinberg::Vst::ParamID>(hosted->getParameterID().getLargeIntValue()),
                                     static_cast<Steinberg::int32>(std::clamp<juce::int64>(sample, 0, size - 1)),
                                     value);
                }
                else if (parameter != nullptr)
                    parameter->setValue(value);
                // The toolkit reads the current program from the program parameter's value.
                if (direct == nullptr && mPlugin->getCurrentProgram() != program)
                {
                    programSent = true;
                    wantedProgram = mPlugin->getCurrentProgram();
                }
            }

            midi.clear();
            while (nextMessage < messages.size() && messages[nextMessage].sample < position + size)
            {
                // A message timed before the render's start gets offset 0 of the first block.
                const auto offset = static_cast<int>(std::max<juce::int64>(0, messages[nextMessage].sample - position));
                if (messages[nextMessage].message.isProgramChange())
                {
                    programSent = true;
                    // With several program changes in one block, the wait after it is for the last
                    // one.
                    wantedProgram = messages[nextMessage].message.getProgramChangeNumber();
                }
                if (direct != nullptr)
                    direct->AddMidi(messages[nextMessage].message, offset);
                else
                    midi.addEvent(messages[nextMessage].message, offset);
                ++nextMessage;
            }

            // The message loop's turn in this pace, once a block and before the processing;
            // OfflineOnCaller does not run it.
            if (settings.runMessageThread && onCaller)
                RunPendingMessages();
            // Keeps no content and reuses the memory; the size given is at most `largest`, for
            // which the buffer was made.
            block.setSize(channels, size, false, false, true);
            // The inputs share these channels, so without the clearing the last block's output
            // would be fed back in.
            block.clear();
            // Output events are reported on this path only; the toolkit's processBlock below does
            // not pass them to settings.outputEvents.
            if (direct != nullptr)
                direct->Process(block, info, mSampleRate, mPlugin->isNonRealtime(), settings.aroundProcess,
                                settings.outputEvents);
            else
            {
                if (settings.aroundProcess)
                    settings.aroundProcess(true);
                mPlugin->processBlock(block, midi);
                if (settings.aroundProcess)
                    settings.aroundProcess(false);
            }
            // Released before the sink runs, so a slow sink does not hold up the message thread.
            if (held.owns_lock())
                held.unlock();
            // The sink sees the output channels only; the view refers to the block's samples.
            const juce::AudioBuffer<float> outputView(block.getArrayOfWritePointers(), outputs, size);
            position += size;
            if (!sink(outputView, size))
            {
                stopped = true;
                break;
            }
            // Waits between two blocks, so the position stands still and the time spent adds no
            // frames to the output. Only this pace can wait here, because the wait itself runs the
            // message loop on this thread.
            if (programSent && onCaller && settings.programLoadTimeoutSeconds > 0.0)
                WaitForProgram(watch, reportsBefore, settings.programLoadTimeoutSeconds, *mPlugin, wantedProgram);
        }
    };
    if (onCaller || exportOnCaller)
        playBlocks();
    else
    {
        // The blocks on their own thread; this one runs the message loop until they end.
        std::atomic<bool> finished {false};
        // The thread works on this method's locals by reference, so it has to be joined before
        // they go.
        std::thread audio([&] {
            playBlocks();
            finished.store(true);
        });
        while (!finished.load())
        {
            RunPendingMessages(&gate);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        audio.join();
        // Handles what the last blocks posted; the audio thread has ended, so no gate is needed.
        RunPendingMessages();
    }
    // The watch is a local too, and the plug-in must not keep a pointer to it.
    mPlugin->removeListener(&watch);
    mPlugin->setPlayHead(nullptr);
    return !stopped;
}

juce::MemoryBlock HeadlessHost::GetState()
{
    juce::MemoryBlock state;
    mPlugin->getStateInformation(state);
    return state;
}

namespace
{
// What the toolkit's host writes: a word of its own, the length of the XML text, the text and a zero byte.
constexpr juce::uint32 kHostStateMagic = 0x21324356;

// A part of the host's state: its byte count, a dot and six bits a character in the toolkit's alphabet.
bool DecodeStatePart(const juce::String& text, juce::MemoryBlock& bytes)
{
    static const juce::String alphabet(".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+");
    const int dot = text.indexOfChar('.');
    // Between one and ten digits before the dot, so the size and its bits fit into 64 bits.
    if (dot <= 0 || dot > 10 || !text.substring(0, dot).containsOnly("0123456789"))
        return false;
    const juce::int64 size = text.substring(0, dot).getLargeIntValue();
    const juce::String digits = text.substring(dot + 1);
    // The character count must match the size exactly, rounded up to whole characters: 2 bytes are
    // 16 bits and take (16 + 5) / 6 = 3 characters, 3 bytes take 4. A part that was cut or padded
    // is refused before it is decoded.
    if (digits.length() != (size * 8 + 5) / 6 || !digits.containsOnly(alphabet))
        return false;
    return bytes.fromBase64Encoding(text) && static_cast<juce::int64>(bytes.getSize()) == size;
}
} // namespace

// The wrapper, its text and its parts are all checked before the plug-in is touched, so an error
// up to that point leaves it as it was. Then the component and, where it can be reached, the
// controller are asked to take their parts, and the toolkit applies the whole state last.
bool HeadlessHost::SetState(const juce::MemoryBlock& state, std::string& error)
{
    const auto* bytes = static_cast<const char*>(state.getData());
    const size_t size = state.getSize();
    // Nine bytes are the smallest wrapper: four for the word, four for the length and the closing
    // zero. The size is tested first, so the word is not read from fewer bytes.
    if (size < 9 || juce::ByteOrder::littleEndianInt(bytes) != kHostStateMagic)
    {
        error = "the state is damaged: it is no state of a VST3 host (" + std::to_string(size) + " bytes)";
        return false;
    }
    const size_t length = juce::ByteOrder::littleEndianInt(bytes + 4);
    // The size is at least 9 here, so the subtraction cannot wrap. With a length of 100 in 90
    // bytes, 100 exceeds 82 and the message says 90 of 109 bytes, the 9 being the header and the
    // closing zero.
    if (length > size - 8)
    {
        error = "the state is cut short: it holds " + std::to_string(size) + " of its " + std::to_string(length + 9) +
                " bytes";
        return false;
    }
    const std::unique_ptr<juce::XmlElement> xml = juce::parseXML(juce::String::fromUTF8(bytes + 8, int(length)));
    if (xml == nullptr || !xml->hasTagName("VST3PluginState"))
    {
        error = "the state is damaged: its text is no VST3 host state";
        return false;
    }
    juce::MemoryBlock parts[2];
    // The component's part is required; the controller's may be absent, and then the controller is
    // not asked.
    bool present[2] = {false, false};
    const char* const names[2] = {"IComponent", "IEditController"};
    for (int i = 0; i < 2; ++i)
        if (const juce::XmlElement* part = xml->getChildByName(names[i]))
        {
            present[i] = true;
            if (!DecodeStatePart(part->getAllSubText().trim(), parts[i]))
            {
                error = std::string("the state is damaged: its ") + names[i] + " part does not decode";
                return false;
            }
        }
    if (!present[0])
    {
        error = "the state holds no part for the plug-in's component";
        return false;
    }

    // The plug-in's own answers: the toolkit's host would drop them.
    using namespace Steinberg;
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client(const VST3Client& client) override { mComponent = client.getIComponentPtr(); }
        Vst::IComponent* mComponent = nullptr;
    } visitor;
    mPlugin->getExtensions(visitor);
    if (visitor.mComponent == nullptr)
    {
        // Without access to the component there is no answer to ask for: the toolkit applies the
        // state and the result is true.
        mPlugin->setStateInformation(bytes, static_cast<int>(size));
        return true;
    }
    // Found only when the component is its own controller. A separate controller leaves this null,
    // and its part reaches it through the toolkit alone.
    Vst::IEditController* controller = nullptr;
    if (present[1])
        visitor.mComponent->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&controller));
    // Taken before the first change, and only when the controller can still refuse after the
    // component has accepted.
    const juce::MemoryBlock previous = controller != nullptr ? GetState() : juce::MemoryBlock();
    Steinberg::MemoryStream componentStream(parts[0].getData(), static_cast<TSize>(parts[0].getSize()));
    // This call is made for its answer; an accepted state reaches the component again through
    // setStateInformation at the end.
    if (visitor.mComponent->setState(&componentStream) != kResultOk)
    {
        if (controller != nullptr)
            controller->release();
        error = "the plug-in refused the state; it keeps the state it had";
        return false;
    }
    if (controller != nullptr)
    {
        Steinberg::MemoryStream controllerStream(parts[1].getData(), static_cast<TSize>(parts[1].getSize()));
        const tresult answer = controller->setState(&controllerStream);
        // Released before the answer is looked at, so both outcomes are covered by this one call.
        controller->release();
        if (answer != kResultOk)
        {
            // The component took its part already: it goes back to what it had.
            mPlugin->setStateInformation(previous.getData(), static_cast<int>(previous.getSize()));
            error = "the plug-in refused the state of its controller; it keeps the state it had";
            return false;
        }
    }
    // Accepted: the toolkit's host applies it as usual and reads the parameters' values back.
    mPlugin->setStateInformation(bytes, static_cast<int>(size));
    return true;
}

// Repeats one bar of sixteenths with 14 notes, as two of its 16 steps are rests. Fewer than one
// bar counts as one.
std::vector<NoteEvent> DemoBassLine(int bars)
{
    // step: note (0 = rest), accent, slide into the next step
    struct Step
    {
        int note;
        bool accent;
        bool slide;
    };
    static constexpr Step kSteps[16] = {
        {36, true, false},  {36, false, false}, {48, false, true}, {46, false, false},
        {0, false, false},  {36, false, false}, {39, true, true},  {41, false, false},
        {36, false, false}, {0, false, false},  {43, true, false}, {36, false, true},
        {48, false, false}, {34, false, false}, {36, true, true},  {39, false, false},
    };
    std::vector<NoteEvent> notes;
    for (int bar = 0; bar < std::max(1, bars); ++bar)
        for (int step = 0; step < 16; ++step)
        {
            const Step& s = kSteps[step];
            if (s.note == 0)
                continue;
            NoteEvent note;
            // Four beats to a bar and a quarter beat to a step: step 3 of the second bar starts at
            // 4.75.
            note.startBeat = bar * 4.0 + step * 0.25;
            // A slide holds the note past the next step's start; otherwise a half-step gate.
            note.lengthBeats = s.slide ? 0.3 : 0.125;
            note.note = s.note;
            note.velocity = s.accent ? 127 : 90;
            notes.push_back(note);
        }
    return notes;
}

// `tempo` is changed only when the file sets one; otherwise the caller's value stays and also
// converts SMPTE times. `programs` may be null, which leaves program changes out. A file without
// notes is an error, even if it holds program changes.
bool ReadMidiFile(const std::string& path, std::vector<NoteEvent>& notes, double& tempo, std::string& error,
                  std::vector<BeatEvent>* programs)
{
    notes.clear();
    constexpr size_t kMaxMidiFileSize = 64 * 1024 * 1024;
    std::string data;
    std::string why;
    // Relative paths are resolved against the working directory first, since juce::File expects an
    // absolute path.
    const juce::File file = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
    if (!ReadRegularFile(file.getFullPathName().toStdString(), kMaxMidiFileSize, data, why))
    {
        error = "Cannot read the MIDI file " + path + ": " + why;
        return false;
    }
    const std::vector<uint8_t> bytes(data.begin(), data.end());
    // At 60 bpm a second is a quarter note: the times come back in the file's beats.
    std::vector<render::TimedMidiMessage> messages;
    double fileTempo = 0.0;
    if (!render::ReadMidiFile(bytes, 60.0, messages, why, &fileTempo))
    {
        error = "Cannot read the MIDI file " + path + ": " + why;
        return false;
    }
    if (fileTempo > 0.0)
        tempo = fileTempo;
    // SMPTE times are seconds whatever the tempo.
    const bool smpte = (bytes[12] & 0x80) != 0;
    // Times already in beats keep their value. With SMPTE times and a tempo of 120, a message at 3
    // s falls on beat 6.
    const double beatsPerTime = smpte ? tempo / 60.0 : 1.0;

    // A note lasts until its note-off or the next note-on of its key and channel; without either, a sixteenth.
    std::map<int, size_t> sounding;
    if (programs != nullptr)
        programs->clear();
    for (const render::TimedMidiMessage& message : messages)
    {
        const int kind = message.mStatus & 0xF0;
        // The status byte's low half is the channel from 0, while JUCE counts from 1.
        if (kind == 0xC0 && programs != nullptr)
            programs->push_back({message.mSeconds * beatsPerTime,
                                 juce::MidiMessage::programChange((message.mStatus & 0x0F) + 1, message.mData1)});
        // A note-on with velocity 0 ends a note. It passes the filter below by its kind and is
        // handled like a note-off.
        const bool on = kind == 0x90 && message.mData2 > 0;
        if (!on && kind != 0x80 && kind != 0x90)
            continue;
        const double beat = message.mSeconds * beatsPerTime;
        // One number for each pair of channel and key: key 60 on the second channel is 1 * 128 +
        // 60 = 188.
        const int key = (message.mStatus & 0x0F) * 128 + message.mData1;
        // Reached by note-offs and note-ons alike, so a repeated key ends the note before it. A
        // note from beat 1 that ends at 1.75 gets the length 0.75. A note-off without a sounding
        // note changes nothing.
        if (const auto it = sounding.find(key); it != sounding.end())
        {
            notes[it->second].lengthBeats = std::max(0.0, beat - notes[it->second].startBeat);
            sounding.erase(it);
        }
        if (!on)
            continue;
        NoteEvent note;
        note.startBeat = beat;
        note.lengthBeats = 0.25;
        note.note = message.mData1;
        note.velocity = message.mData2;
        // An index and not a pointer, because the vector may move its notes as it grows.
        sounding[key] = notes.size();
        notes.push_back(note);
    }
    if (notes.empty())
    {
        error = "The MIDI file " + path + " holds no notes";
        return false;
    }
    return true;
}

bool WriteFileReplacing(const std::string& path, const void* bytes, size_t size, std::string& error)
{
    OutputFile file;
    // The chain stops at the first failure, so Commit is reached only after all bytes were
    // written.
    return file.Open(path, OutputFile::Access::Stream, error) && file.Write(bytes, size, error) && file.Commit(error);
}

// Explains a failed load: the result is empty when nothing is missing, and the callers add it to
// their error text. The checks take an error code, so an unreadable folder does not throw while
// another error is being reported.
std::string MissingBundleParts(const std::string& bundlePath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path contents = fs::path(bundlePath) / "Contents";
    const fs::path binaries = contents / "x86_64-linux";
    if (!fs::is_directory(bundlePath, ec))
        return "the bundle folder " + bundlePath + " is missing";
    std::vector<std::string> missing;
    bool module = false;
    // The processor library has the same extension and must not pass for the module. A missing
    // folder sets the error code at once, the loop does not run, and the module counts as missing.
    for (fs::directory_iterator entry(binaries, ec), end; !ec && entry != end; entry.increment(ec))
        if (entry->path().extension() == ".so" && entry->path().filename() != "zorvek3Processor.so")
            module = true;
    if (!module)
        missing.push_back("its module (Contents/x86_64-linux/*.so)");
    if (!fs::is_regular_file(binaries / "zorvek3Processor.so", ec))
        missing.push_back("its processor library (Contents/x86_64-linux/zorvek3Processor.so)");
    if (!fs::is_directory(contents / "resources", ec))
        missing.push_back("its resources folder (Contents/resources)");
    std::string text;
    // The first part brings the opening words, later ones a comma: "the bundle lacks A, B".
    for (const std::string& part : missing)
        text += (text.empty() ? "the bundle lacks " : ", ") + part;
    return text;
}

juce::int64 MaxWavFrames(int channels)
{
    // The RIFF and data sizes are 32-bit; the toolkit's header takes less than the room kept for it.
    constexpr juce::int64 kMaxDataBytes = 0xFFFFFFFFLL - 1024;
    // Three bytes for a 24-bit sample: two channels allow 4294966271 / 6 = 715827711 frames, a
    // little over four hours at 48000 Hz. A channel count below 1 is taken as 1, which keeps the
    // division defined.
    return kMaxDataBytes / (3 * std::max(1, channels));
}

// The file's bytes written straight to its descriptor, so that a failed write keeps the system's reason.
class WavFileWriter::Stream : public juce::OutputStream
{
public:
    explicit Stream(int fd) : mFd(fd) {}
    // Why the last operation failed; empty while none did.
    const std::string& Error() const { return mError; }

    // Nothing is buffered in this class, as write passes the bytes on directly.
    void flush() override {}
    bool setPosition(juce::int64 position) override
    {
        // The encoder moves back to the header to fill in the final sizes. The remembered position
        // changes only when the system accepted the move.
        if (::lseek(mFd, static_cast<off_t>(position), SEEK_SET) < 0)
        {
            Fail(errno);
            return false;
        }
        mPosition = position;
        return true;
    }
    juce::int64 getPosition() override { return mPosition; }
    bool write(const void* data, size_t size) override
    {
        const char* bytes = static_cast<const char*>(data);
        // The system may take only part of the bytes, so the rest is offered again until all are
        // written; a call interrupted by a signal is repeated.
        while (size > 0)
        {
            const ssize_t n = ::write(mFd, bytes, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                // A write that takes nothing sets no errno, so it is reported as a general
                // input/output error.
                Fail(n == 0 ? EIO : errno);
                return false;
            }
            bytes += n;
            size -= static_cast<size_t>(n);
            mPosition += n;
        }
        return true;
    }

private:
    void Fail(int code)
    {
        // Keeps the first reason, as later failures often just follow from it.
        if (mError.empty())
            mError = std::strerror(code);
    }

    // Borrowed from the writer's OutputFile; this class does not close it.
    int mFd;
    juce::int64 mPosition = 0;
    std::string mError;
};

WavFileWriter::~WavFileWriter()
{
    Discard();
}

void WavFileWriter::Discard()
{
    // The encoder goes first: its destructor may still write the header through the descriptor,
    // which mFile holds open until it is discarded. mStream points into what the encoder owned, so
    // it is cleared along with it.
    mWriter.reset();
    mStream = nullptr;
    mFile.Discard();
}

bool WavFileWriter::Open(const std::string& path, double sampleRate, int channels, std::string& error)
{
    // An earlier file that was not finished is given up before the new one starts.
    Discard();
    mPath = path;
    mChannels = channels;
    mFrames = 0;
    const juce::File target = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path));
    std::string why;
    // Seek access, because the encoder returns to the header once the length is known.
    if (!mFile.Open(target.getFullPathName().toStdString(), OutputFile::Access::Seek, why))
    {
        error = "Cannot write " + path + ": " + why;
        return false;
    }
    auto stream = std::make_unique<Stream>(mFile.Descriptor());
    juce::WavAudioFormat wav;
    Stream* raw = stream.get();
    // 24 bits a sample, the size MaxWavFrames counts with; the two must change together. When no
    // writer comes back, `stream` still owns the stream and frees it.
    mWriter.reset(wav.createWriterFor(raw, sampleRate, static_cast<unsigned>(channels), 24, {}, 0));
    if (mWriter == nullptr)
    {
        error = "Cannot encode " + path;
        Discard();
        return false;
    }
    stream.release(); // the writer owns the stream now
    mStream = raw;
    return true;
}

bool WavFileWriter::Write(const juce::AudioBuffer<float>& audio, int samples, std::string& error)
{
    if (mWriter == nullptr)
    {
        error = "Cannot write " + mPath + ": it is not open";
        return false;
    }
    // Tested before anything is written, so the header's 32-bit sizes can hold the file's length.
    // Going over the limit discards the file, and later calls then report that it is not open.
    if (mFrames + samples > MaxWavFrames(mChannels))
    {
        error = "Cannot write " + mPath + ": a WAV file holds at most " + std::to_string(MaxWavFrames(mChannels)) +
                " frames";
        Discard();
        return false;
    }
    // The stream's own error is looked at as well as the encoder's answer, and its reason is
    // preferred in the message.
    if (!mWriter->writeFromAudioSampleBuffer(audio, 0, samples) || !mStream->Error().empty())
    {
        error = "Cannot write " + mPath + ": " + (mStream->Error().empty() ? "the encoder failed" : mStream->Error());
        Discard();
        return false;
    }
    mFrames += samples;
    return true;
}

// Completes the header, checks what reached the disk and commits the file. Without this call the
// destructor discards what was written.
bool WavFileWriter::Finish(std::string& error)
{
    if (mWriter == nullptr)
    {
        error = "Cannot write " + mPath + ": it is not open";
        return false;
    }
    // The header goes in before the file is completed; a write the disk cut short keeps the system's reason.
    const bool flushed = mWriter->flush();
    // The position and the error are read before the encoder is destroyed, because the stream goes
    // with it.
    const juce::int64 end = mStream->getPosition();
    std::string why = mStream->Error();
    mWriter.reset();
    mStream = nullptr;
    struct stat written
    {};
    // Compares the size on disk with the position the stream reached. Only a regular file is
    // judged, since the size of a pipe or a device says nothing about the bytes written.
    const bool shortFile = ::fstat(mFile.Descriptor(), &written) == 0 && S_ISREG(written.st_mode) &&
                           written.st_size < end;
    if (!flushed || !why.empty() || shortFile)
    {
        error = "Cannot write " + mPath + ": " + (why.empty() ? std::string("the disk took only part of it") : why);
        Discard();
        return false;
    }
    // Nothing is committed before all the checks above have passed.
    if (!mFile.Commit(why))
    {
        error = "Cannot write " + mPath + ": " + why;
        return false;
    }
    return true;
}

bool WriteWav(const std::string& path, const juce::AudioBuffer<float>& audio, double sampleRate, std::string& error)
{
    WavFileWriter writer;
    // Stops at the first step that fails, with that step's error; the writer's destructor then
    // discards the file.
    return writer.Open(path, sampleRate, audio.getNumChannels(), error) &&
           writer.Write(audio, audio.getNumSamples(), error) && writer.Finish(error);
}

// Can be called block after block; peak, sum and count carry on from one call to the next.
// `samples` must not exceed the buffer's length.
void LevelMeter::Add(const juce::AudioBuffer<float>& audio, int samples)
{
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const float* data = audio.getReadPointer(channel);
        for (int i = 0; i < samples; ++i)
        {
            mPeak = std::max(mPeak, std::abs(data[i]));
            // Squares are summed in double, as small ones would get lost in a large float sum.
            mSum += static_cast<double>(data[i]) * data[i];
        }
        // Counted for each channel, so the level covers all channels together: one channel at a
        // constant 1.0 beside a silent one gives the square root of 0.5, about 0.707.
        mCount += samples;
    }
}

Levels LevelMeter::Result() const
{
    Levels levels;
    levels.peak = mPeak;
    // Without samples the level is 0 instead of a division by zero.
    levels.rms = mCount == 0 ? 0.0f : static_cast<float>(std::sqrt(mSum / static_cast<double>(mCount)));
    return levels;
}
} // namespace vst3host
