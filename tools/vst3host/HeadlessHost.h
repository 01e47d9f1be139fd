#pragma once
// A host without a window: loads a VST3 instrument through JUCE, plays notes and parameter automation through
// it block by block with a running transport, and hands back the audio.
#include "basictools/OutputFile.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Steinberg::Vst
{
struct Event;
}

namespace vst3host
{
struct NoteEvent
{
    double startBeat = 0.0;
    double lengthBeats = 0.25;
    int note = 36;
    int velocity = 100;
};

// A parameter set to a normalised value at a time, by its host-visible name.
struct Automation
{
    std::string parameterName;
    double timeSeconds = 0.0;
    float value = 0.0f;
};

// A MIDI message sent at a sample of the render: controllers, pitch bend, pressure or notes.
struct MidiEvent
{
    juce::int64 sample = 0;
    juce::MidiMessage message;
};

// A MIDI message other than a note at a beat: the program changes of a MIDI file.
struct BeatEvent
{
    double beat = 0.0;
    juce::MidiMessage message;
};

struct RenderSettings
{
    double seconds = 4.0;
    double tempo = 120.0;
    bool transportPlaying = true;
    std::vector<NoteEvent> notes;
    std::vector<Automation> automation;
    std::vector<MidiEvent> midi;
    std::vector<BeatEvent> beatMidi;
    // As a DAW does: the host calls the plug-in's audio processor itself and sends MIDI controllers, pitch bend
    // and automation as parameter changes at their sample offsets, through the plug-in's MIDI mapping. Off,
    // the toolkit hosts the plug-in and delivers them at the start of each block.
    bool sampleAccurate = false;
    // With sampleAccurate: each event the plug-in puts on its event output, as it gave it, with the first sample
    // of its block.
    std::function<void(juce::int64 blockStart, const Steinberg::Vst::Event& event)> outputEvents;
    // Block sizes used in turn; empty means the prepared block size throughout.
    std::vector<int> blockPattern;
    // Called with true right before and false right after each block the plug-in processes.
    std::function<void(bool)> aroundProcess;
    // Before each block the messages waiting for the message thread are handled, as a DAW's message thread
    // runs while it renders. Off, they wait until the render ends.
    bool runMessageThread = true;
    // After a block that sent a program change (a MIDI one, or automation of the program parameter), the
    // render waits until the plug-in reports the new program as its current one, at most this long: a render
    // faster than real time would otherwise outrun the preset's load. 0 does not wait.
    double programLoadTimeoutSeconds = 5.0;
    // How the blocks are paced. OnCaller: on the calling thread, as fast as it goes, waiting for programs as
    // above. Offline and RealTime render on a thread of their own while the calling thread runs the message
    // loop, as a DAW's audio thread and message thread do: Offline tells the plug-in it processes offline
    // (`setProcessing` with kOffline) and renders as fast as it can, never waiting for the plug-in; RealTime
    // hands each block over no sooner than its place on the clock. OfflineOnCaller: offline as Offline, on the
    // calling thread (a host's export on its message thread), which handles no messages until the render ends.
    enum class Pace
    {
        OnCaller,
        Offline,
        RealTime,
        OfflineOnCaller
    };
    Pace pace = Pace::OnCaller;
};

class HeadlessHost
{
public:
    // Loads the first instrument of the bundle; null with `error` set when it cannot.
    static std::unique_ptr<HeadlessHost> Load(const std::string& bundlePath, double sampleRate, int blockSize,
                                              std::string& error);
    // The instrument the bundle describes; false with `error` set when there is none.
    static bool Describe(const std::string& bundlePath, juce::PluginDescription& description, std::string& error);
    // An instance of a described instrument, prepared to play; null with `error` set when it cannot start.
    static std::unique_ptr<HeadlessHost> Create(const juce::PluginDescription& description, double sampleRate,
                                                int blockSize, std::string& error);
    ~HeadlessHost();

    juce::AudioPluginInstance& Plugin() { return *mPlugin; }
    const juce::PluginDescription& Description() const { return mDescription; }
    double SampleRate() const { return mSampleRate; }
    int BlockSize() const { return mBlockSize; }

    // The channels a render hands out: the plug-in's first two outputs, or its only one.
    int OutputChannels() const;

    // Receives each rendered block: its first `samples` samples of OutputChannels() channels. False stops the
    // render.
    using BlockSink = std::function<bool(const juce::AudioBuffer<float>& block, int samples)>;
    // Renders from song position 0 block by block into the sink, so that memory does not grow with the length;
    // the plug-in keeps its state between renders. False when the sink stopped the render.
    bool Render(const RenderSettings& settings, const BlockSink& sink);
    // The same into one buffer; empty when the length does not fit one (kMaxBufferFrames).
    juce::AudioBuffer<float> Render(const RenderSettings& settings);
    static constexpr juce::int64 kMaxBufferFrames = std::numeric_limits<int>::max();

    juce::MemoryBlock GetState();
    // Gives the plug-in a state GetState made, as a host restores a project. False with `error` set when the
    // state is damaged or the plug-in refuses it; the plug-in then keeps the state it had.
    bool SetState(const juce::MemoryBlock& state, std::string& error);

    // The parameter with this host-visible name, or "#" and its host id; null when there is none.
    juce::AudioProcessorParameter* FindParameter(const std::string& name) const;

private:
    HeadlessHost() = default;
    class Direct;

    juce::PluginDescription mDescription;
    std::unique_ptr<juce::AudioPluginInstance> mPlugin;
    double mSampleRate = 44100.0;
    int mBlockSize = 512;
};

// Sixteen sixteenth-note steps of a bass line with accents (velocity 127) and slides (overlapping notes).
std::vector<NoteEvent> DemoBassLine(int bars = 1);

// The notes of a standard MIDI file, in beats, and its program changes when `programs` is given; the file's
// first tempo goes to `tempo` when it has one.
bool ReadMidiFile(const std::string& path, std::vector<NoteEvent>& notes, double& tempo, std::string& error,
                  std::vector<BeatEvent>* programs = nullptr);

// Writes bytes to path as OutputFile does: a regular file is replaced through a temporary file of the process's
// own, synced and renamed over it, a FIFO or a device written in place; on any failure (a full disk, a read-only
// folder, a folder as the target) the old file is left as it was and `error` says why.
bool WriteFileReplacing(const std::string& path, const void* bytes, size_t size, std::string& error);

// What a VST3 bundle lacks to be loaded ("" when its parts are there): its module, the processor library
// beside it, its resources folder.
std::string MissingBundleParts(const std::string& bundlePath);

// The most sample frames of a 24-bit WAV file of `channels` channels: its sizes are 32-bit.
juce::int64 MaxWavFrames(int channels);

// A 24-bit WAV file written block by block as OutputFile does: into a temporary file beside it, which replaces the
// file only when Finish succeeds, or into a FIFO or device in place. On any failure (a full disk, a read-only
// folder) neither a partial file nor the temporary one is left, and the old file stays as it was.
class WavFileWriter
{
public:
    WavFileWriter() = default;
    ~WavFileWriter();
    WavFileWriter(const WavFileWriter&) = delete;
    WavFileWriter& operator=(const WavFileWriter&) = delete;

    bool Open(const std::string& path, double sampleRate, int channels, std::string& error);
    bool Write(const juce::AudioBuffer<float>& audio, int samples, std::string& error);
    bool Finish(std::string& error);

private:
    class Stream;
    void Discard();

    std::string mPath;
    OutputFile mFile;
    Stream* mStream = nullptr; // owned by the writer
    std::unique_ptr<juce::AudioFormatWriter> mWriter;
    juce::int64 mFrames = 0;
    int mChannels = 0;
};

// 24-bit WAV; false with `error` set when the file cannot be written.
bool WriteWav(const std::string& path, const juce::AudioBuffer<float>& audio, double sampleRate, std::string& error);

struct Levels
{
    float peak = 0.0f;
    float rms = 0.0f;
};

// Peak and RMS over blocks handed in one after another.
class LevelMeter
{
public:
    void Add(const juce::AudioBuffer<float>& audio, int samples);
    Levels Result() const;

private:
    float mPeak = 0.0f;
    double mSum = 0.0;
    juce::int64 mCount = 0;
};
} // namespace vst3host
