#pragma once

#include "processorsdk/IProcessor.h"
#include "processorsdk/IProcessorFactory.h"
#include "processorsdk/IProcessorHandler.h"
#include "processorsdk/ProcessorTypes.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace testkit
{
// Deletes a processor, after Terminate when it was initialised.
struct ProcessorDeleter
{
    bool mTerminate = false;
    void operator()(Processor::IProcessor_V9* processor) const;
};

// Plays an engine headless through its processor interface, the way the plug-in drives it: parameters by
// the names the engine reports, MIDI notes, the host's tempo and transport, and stereo output rendered in
// engine blocks.
class EnginePlayer
{
public:
    static constexpr uint32_t kNoIndex = ~0u;
    using UnknownNameHook = std::function<void(const std::string& name)>;

    // Takes over a processor (for example from an in-process factory), initialises it with the handler and
    // reads its parameter names; Ready() tells whether that worked. Prepare sets it up for processing (the
    // first block does it at 44.1 kHz when nothing did).
    explicit EnginePlayer(Processor::IProcessor_V9* processor, Processor::IProcessorHandler* handler = nullptr);
    // The same with a processor of the factory, which goes after it.
    explicit EnginePlayer(std::unique_ptr<Processor::IProcessorFactory> factory,
                          Processor::IProcessorHandler* handler = nullptr);

    // Loads the processor library at an absolute path and plays a processor of its factory. The library
    // stays loaded until the process ends: process-wide objects of its own outlive the processors. Null,
    // with the reason in `error`, when the library, its factory or its processor fails.
    static std::unique_ptr<EnginePlayer> Load(const std::string& library, std::string& error,
                                              Processor::IProcessorHandler* handler = nullptr);

    ~EnginePlayer();
    EnginePlayer(const EnginePlayer&) = delete;
    EnginePlayer& operator=(const EnginePlayer&) = delete;

    // Initialised, with a name for every parameter.
    bool Ready() const { return mReady; }
    const std::string& Error() const { return mError; }
    Processor::IProcessor_V9& Engine() { return *mProcessor; }
    // The library's factory when loaded, else null.
    Processor::IProcessorFactory* Factory() { return mFactory.get(); }

    // Whether destruction calls Terminate before it deletes the processor (a host does; on by default).
    void TerminateOnDestruction(bool terminate) { mProcessor.get_deleter().mTerminate = terminate && mInitialised; }

    // Sets up processing at the rate (false when the processor refuses); the buffers follow its block size.
    bool Prepare(float rate);
    float Rate() const { return mRate; }
    uint32_t BlockSize() const { return mBlockSize; }

    // The values a plug-in session starts from: 0 dB engine volume, master tune 1, bend centred, no
    // transposition or detune (the oscillator itself starts at -12 semitones and -99 cents until the
    // plug-in applies its values), direct play. False when a name is missing.
    bool StartSession();

    // ---- Parameters by name
    // Called with each name the engine does not have (besides the failed call's own result).
    void OnUnknownName(UnknownNameHook hook) { mUnknownName = std::move(hook); }
    std::optional<uint32_t> Find(std::string_view name) const;
    // The index of the name; kNoIndex (and the hook) when the engine has no such parameter.
    uint32_t Index(std::string_view name) const;
    std::string NameOf(uint32_t index) const;
    uint32_t ParameterCount() const { return static_cast<uint32_t>(mNames.size()); }
    // A normalised value, passed as it is; false when the name is unknown or the processor refuses it.
    bool Set(std::string_view name, float normalized);
    // The normalised value the processor reads back; -1 when the name is unknown.
    float Get(std::string_view name) const;
    float Get(uint32_t index) const;
    // Ends a group of parameter changes, as the plug-in does after each host block's changes.
    void EndChanges();

    // ---- MIDI, taken by the next block
    void Send(uint8_t status, uint8_t data1, uint8_t data2);
    void NoteOn(uint8_t note, uint8_t velocity) { Send(0x90, note, velocity); }
    void NoteOff(uint8_t note) { Send(0x80, note, 0); }

    // ---- Transport: tempo in bpm; while playing the song position (quarter notes) advances block by block.
    void SetTempo(double bpm);
    double Tempo() const { return mTempo; }
    void SetPlaying(bool playing) { mData.mPlaying = playing ? 1 : 0; }
    void SetSongPosition(double quarterNotes);
    // At the start of the next block.
    double SongPosition() const;

    // ---- Rendering
    // One engine block: processes, clears the input events and moves the song position on.
    void ProcessBlock();
    // Renders `samples` samples of the left channel in whole blocks (the last one cut).
    std::vector<float> Render(uint32_t samples);
    // The last block's output and the host block record the processor works on.
    const std::vector<float>& Left() const { return mLeft; }
    const std::vector<float>& Right() const { return mRight; }
    Processor::ProcessData& Data() { return mData; }

private:
    void Start(Processor::IProcessor_V9* processor, Processor::IProcessorHandler* handler);
    void ReadNames();
    void Unknown(std::string_view name) const;

    std::unique_ptr<Processor::IProcessorFactory> mFactory;
    std::unique_ptr<Processor::IProcessor_V9, ProcessorDeleter> mProcessor;
    // Looked up without a copy of the name, so that tests may set values by name around allocation counters.
    struct NameHash
    {
        using is_transparent = void;
        size_t operator()(std::string_view name) const { return std::hash<std::string_view>()(name); }
    };
    std::unordered_map<std::string, uint32_t, NameHash, std::equal_to<>> mIndex;
    std::vector<std::string> mNames;
    UnknownNameHook mUnknownName;
    bool mInitialised = false;
    bool mReady = false;
    std::string mError;

    float mRate = 44100.0f;
    uint32_t mBlockSize = 0;
    std::vector<float> mLeft, mRight;
    float* mOutputs[2] = {nullptr, nullptr};
    Processor::ProcessData mData {};
    double mTempo = 120.0;
    double mStartPosition = 0.0; // where the frame count starts (the last position, tempo or rate set)
    uint64_t mFrames = 0;        // frames played since
};

// For tests: a player of the factory's processor, prepared at the rate, with the values a plug-in session
// starts from; each name the engine lacks fails the running test. Null (and a failure) when it cannot start.
std::unique_ptr<EnginePlayer> MakeSessionPlayer(std::unique_ptr<Processor::IProcessorFactory> factory,
                                                float rate = 44100.0f);
} // namespace testkit
