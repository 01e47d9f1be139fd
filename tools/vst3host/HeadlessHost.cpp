#include "tools/vst3host/HeadlessHost.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>

namespace vst3host
{
namespace
{
class TransportPlayHead : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override { return mInfo; }
    PositionInfo mInfo;
};

struct TimedMessage
{
    juce::int64 sample;
    juce::MidiMessage message;
};

juce::int64 BeatToSample(double beat, double tempo, double rate)
{
    return static_cast<juce::int64>(std::llround(beat * 60.0 / tempo * rate));
}

std::vector<TimedMessage> ScheduleNotes(const RenderSettings& settings, double rate)
{
    std::vector<TimedMessage> messages;
    for (const NoteEvent& note : settings.notes)
    {
        const int number = std::clamp(note.note, 0, 127);
        const auto velocity = static_cast<juce::uint8>(std::clamp(note.velocity, 1, 127));
        messages.push_back({BeatToSample(note.startBeat, settings.tempo, rate), juce::MidiMessage::noteOn(1, number, velocity)});
        messages.push_back({BeatToSample(note.startBeat + note.lengthBeats, settings.tempo, rate),
                            juce::MidiMessage::noteOff(1, number)});
    }
    // At one sample a note-off goes before a note-on, so repeated notes retrigger.
    std::stable_sort(messages.begin(), messages.end(), [](const TimedMessage& a, const TimedMessage& b) {
        if (a.sample != b.sample)
            return a.sample < b.sample;
        return a.message.isNoteOff() && !b.message.isNoteOff();
    });
    return messages;
}
} // namespace

std::unique_ptr<HeadlessHost> HeadlessHost::Load(const std::string& bundlePath, double sampleRate, int blockSize,
                                                  std::string& error)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile(types, juce::String(bundlePath));
    if (types.isEmpty())
    {
        error = "No VST3 plug-in found in " + bundlePath;
        return nullptr;
    }
    const juce::PluginDescription* chosen = types[0];
    for (const auto* type : types)
        if (type->isInstrument)
        {
            chosen = type;
            break;
        }

    std::unique_ptr<HeadlessHost> host(new HeadlessHost());
    host->mDescription = *chosen;
    host->mSampleRate = sampleRate;
    host->mBlockSize = blockSize;
    juce::String message;
    host->mPlugin = format.createInstanceFromDescription(*chosen, sampleRate, blockSize, message);
    if (host->mPlugin == nullptr)
    {
        error = "Cannot create " + chosen->name.toStdString() + ": " + message.toStdString();
        return nullptr;
    }
    host->mPlugin->enableAllBuses();
    host->mPlugin->setNonRealtime(false);
    host->mPlugin->prepareToPlay(sampleRate, blockSize);
    return host;
}

HeadlessHost::~HeadlessHost()
{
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

juce::AudioBuffer<float> HeadlessHost::Render(const RenderSettings& settings)
{
    const auto total = static_cast<juce::int64>(std::llround(settings.seconds * mSampleRate));
    const int largest = settings.blockPattern.empty()
                            ? mBlockSize
                            : std::max(1, *std::max_element(settings.blockPattern.begin(), settings.blockPattern.end()));
    const int channels = std::max({2, mPlugin->getTotalNumInputChannels(), mPlugin->getTotalNumOutputChannels()});
    const int outputs = std::max(1, mPlugin->getTotalNumOutputChannels());

    juce::AudioBuffer<float> result(std::min(2, outputs), static_cast<int>(total));
    result.clear();
    juce::AudioBuffer<float> block(channels, largest);
    juce::MidiBuffer midi;

    TransportPlayHead head;
    mPlugin->setPlayHead(&head);

    const std::vector<TimedMessage> messages = ScheduleNotes(settings, mSampleRate);
    std::vector<Automation> automation = settings.automation;
    std::stable_sort(automation.begin(), automation.end(),
                     [](const Automation& a, const Automation& b) { return a.timeSeconds < b.timeSeconds; });
    size_t nextMessage = 0;
    size_t nextAutomation = 0;
    size_t patternIndex = 0;

    for (juce::int64 position = 0; position < total;)
    {
        int size = mBlockSize;
        if (!settings.blockPattern.empty())
            size = std::max(1, settings.blockPattern[patternIndex++ % settings.blockPattern.size()]);
        size = static_cast<int>(std::min<juce::int64>(size, total - position));

        juce::AudioPlayHead::PositionInfo info;
        info.setTimeInSamples(position);
        info.setTimeInSeconds(static_cast<double>(position) / mSampleRate);
        info.setBpm(settings.tempo);
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature{4, 4});
        const double ppq = static_cast<double>(position) / mSampleRate * settings.tempo / 60.0;
        info.setPpqPosition(ppq);
        info.setPpqPositionOfLastBarStart(std::floor(ppq / 4.0) * 4.0);
        info.setIsPlaying(settings.transportPlaying);
        head.mInfo = info;

        const double blockEnd = static_cast<double>(position + size) / mSampleRate;
        while (nextAutomation < automation.size() && automation[nextAutomation].timeSeconds < blockEnd)
        {
            if (auto* parameter = FindParameter(automation[nextAutomation].parameterName))
                parameter->setValue(std::clamp(automation[nextAutomation].value, 0.0f, 1.0f));
            ++nextAutomation;
        }

        midi.clear();
        while (nextMessage < messages.size() && messages[nextMessage].sample < position + size)
        {
            const auto offset = std::max<juce::int64>(0, messages[nextMessage].sample - position);
            midi.addEvent(messages[nextMessage].message, static_cast<int>(offset));
            ++nextMessage;
        }

        block.setSize(channels, size, false, false, true);
        block.clear();
        if (settings.aroundProcess)
            settings.aroundProcess(true);
        mPlugin->processBlock(block, midi);
        if (settings.aroundProcess)
            settings.aroundProcess(false);
        for (int channel = 0; channel < result.getNumChannels(); ++channel)
            result.copyFrom(channel, static_cast<int>(position), block, channel, 0, size);
        position += size;
    }
    mPlugin->setPlayHead(nullptr);
    return result;
}

juce::MemoryBlock HeadlessHost::GetState()
{
    juce::MemoryBlock state;
    mPlugin->getStateInformation(state);
    return state;
}

void HeadlessHost::SetState(const juce::MemoryBlock& state)
{
    mPlugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));
}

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
        {36, true, false},  {36, false, false}, {48, false, true},  {46, false, false},
        {0, false, false},  {36, false, false}, {39, true, true},   {41, false, false},
        {36, false, false}, {0, false, false},  {43, true, false},  {36, false, true},
        {48, false, false}, {34, false, false}, {36, true, true},   {39, false, false},
    };
    std::vector<NoteEvent> notes;
    for (int bar = 0; bar < std::max(1, bars); ++bar)
        for (int step = 0; step < 16; ++step)
        {
            const Step& s = kSteps[step];
            if (s.note == 0)
                continue;
            NoteEvent note;
            note.startBeat = bar * 4.0 + step * 0.25;
            // A slide holds the note past the next step's start; otherwise a half-step gate.
            note.lengthBeats = s.slide ? 0.3 : 0.125;
            note.note = s.note;
            note.velocity = s.accent ? 127 : 90;
            notes.push_back(note);
        }
    return notes;
}

bool ReadMidiFile(const std::string& path, std::vector<NoteEvent>& notes, double& tempo, std::string& error)
{
    const juce::File file{juce::String(path)};
    juce::FileInputStream stream(file);
    juce::MidiFile midiFile;
    if (!stream.openedOk() || !midiFile.readFrom(stream))
    {
        error = "Cannot read the MIDI file " + path;
        return false;
    }
    const int ticksPerQuarter = midiFile.getTimeFormat();
    if (ticksPerQuarter <= 0)
    {
        error = "SMPTE time in " + path + " is not supported";
        return false;
    }
    bool tempoFound = false;
    notes.clear();
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
    {
        juce::MidiMessageSequence sequence(*midiFile.getTrack(track));
        sequence.updateMatchedPairs();
        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto* event = sequence.getEventPointer(i);
            const juce::MidiMessage& message = event->message;
            if (message.isTempoMetaEvent() && !tempoFound && message.getTempoSecondsPerQuarterNote() > 0.0)
            {
                tempo = 60.0 / message.getTempoSecondsPerQuarterNote();
                tempoFound = true;
            }
            if (!message.isNoteOn())
                continue;
            NoteEvent note;
            note.startBeat = message.getTimeStamp() / ticksPerQuarter;
            const double end = event->noteOffObject != nullptr ? event->noteOffObject->message.getTimeStamp()
                                                               : message.getTimeStamp() + ticksPerQuarter / 4.0;
            note.lengthBeats = std::max(0.0, end / ticksPerQuarter - note.startBeat);
            note.note = message.getNoteNumber();
            note.velocity = message.getVelocity();
            notes.push_back(note);
        }
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const NoteEvent& a, const NoteEvent& b) { return a.startBeat < b.startBeat; });
    return true;
}

bool WriteWav(const std::string& path, const juce::AudioBuffer<float>& audio, double sampleRate, std::string& error)
{
    juce::File file(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(path)));
    juce::File temporary = file.getSiblingFile(file.getFileName() + ".part");
    temporary.deleteFile();
    {
        auto stream = std::make_unique<juce::FileOutputStream>(temporary);
        if (!stream->openedOk())
        {
            error = "Cannot write " + path;
            return false;
        }
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), sampleRate, static_cast<unsigned>(audio.getNumChannels()), 24, {}, 0));
        if (writer == nullptr)
        {
            error = "Cannot encode " + path;
            return false;
        }
        stream.release(); // the writer owns the stream now
        if (!writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()))
        {
            error = "Cannot write " + path;
            return false;
        }
    }
    if (!temporary.moveFileTo(file))
    {
        temporary.deleteFile();
        error = "Cannot replace " + path;
        return false;
    }
    return true;
}

Levels MeasureLevels(const juce::AudioBuffer<float>& audio)
{
    Levels levels;
    double sum = 0.0;
    size_t count = 0;
    for (int channel = 0; channel < audio.getNumChannels(); ++channel)
    {
        const float* data = audio.getReadPointer(channel);
        for (int i = 0; i < audio.getNumSamples(); ++i)
        {
            levels.peak = std::max(levels.peak, std::abs(data[i]));
            sum += static_cast<double>(data[i]) * data[i];
            ++count;
        }
    }
    levels.rms = count == 0 ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(count)));
    return levels;
}
} // namespace vst3host
