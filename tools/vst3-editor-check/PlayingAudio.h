/*
 * Drives a VST3 processor from a dedicated thread in fixed blocks, while another thread feeds it
 * parameter edits. The constructor activates the buses and lays out their sample memory, and Start
 * sets up and activates the processor before launching Run. Automate puts edits in a ring; Run
 * drains it at the top of each block, adds the notes due in that block, fills in the transport,
 * calls process and sleeps until the next deadline. The ring's two counters, the running flag and
 * the block counter are atomics shared between the threads. Stop ends the thread first and only
 * then deactivates the processor.
 */
#pragma once
// A host's audio thread for the editor benchmarks: the processor called in real time under a playing transport
// (120 BPM, 4/4), a note on every beat (released half a beat later), and the host's automation handed to the
// processor at the next block, as a host sends it to both halves. Nothing on the audio thread allocates or
// locks: the automation comes through a fixed ring.

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <pluginterfaces/vst/ivstprocesscontext.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

namespace hostkit
{
using namespace Steinberg;

// Gives a host-side list the COM-style base it needs without real reference counting. The count is
// a constant 1, so a plug-in's release never destroys the object: whoever declares it owns it, and
// it must outlive the process call it is passed to.
template <typename Face>
class FixedList : public Face
{
public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Face::iid))
        {
            *obj = static_cast<Face*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The component and the controller connected to each other while it lives, as a host connects them: the
// processor's meters and positions reach the editor.
class Connection
{
public:
    // FUnknownPtr queries each object for IConnectionPoint and stays null when the interface is
    // absent. Unless both sides have it, neither is connected, and the destructor makes the same
    // test so that it undoes just what was done here.
    Connection(Vst::IComponent& component, Vst::IEditController& controller)
        : mComponent(&component), mController(&controller)
    {
        if (mComponent && mController)
        {
            mComponent->connect(mController);
            mController->connect(mComponent);
        }
    }
    ~Connection()
    {
        if (mComponent && mController)
        {
            mComponent->disconnect(mController);
            mController->disconnect(mComponent);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

private:
    FUnknownPtr<Vst::IConnectionPoint> mComponent;
    FUnknownPtr<Vst::IConnectionPoint> mController;
};

class PlayingAudio
{
public:
    static constexpr double kRate = 48000.0;
    static constexpr int32 kBlock = 256;
    static constexpr double kTempo = 120.0;

    // With held, one note is held from the second beat on instead (a pattern that plays while a key is held
    // plays on).
    PlayingAudio(Vst::IComponent& component, Vst::IAudioProcessor& processor, bool held = false)
        : mComponent(component), mProcessor(processor), mHeld(held)
    {
        // Buses are switched on here, ahead of Start, because VST3 expects bus activation while
        // the component is inactive.
        for (const auto direction : {Vst::kInput, Vst::kOutput})
        {
            for (int32 b = 0; b < component.getBusCount(Vst::kEvent, direction); ++b)
                component.activateBus(Vst::kEvent, direction, b, true);
            for (int32 b = 0; b < component.getBusCount(Vst::kAudio, direction); ++b)
            {
                Vst::BusInfo info {};
                component.getBusInfo(Vst::kAudio, direction, b, info);
                component.activateBus(Vst::kAudio, direction, b, true);
                Bus& bus = (direction == Vst::kInput ? mInputs : mOutputs).emplace_back();
                // One flat, zeroed block per bus with the channels end to end: a stereo bus gets
                // 512 floats, and channel 1 starts at index 256. The input samples are not
                // refilled between blocks.
                bus.samples.assign(static_cast<size_t>(info.channelCount) * kBlock, 0.0f);
                for (int32 c = 0; c < info.channelCount; ++c)
                    bus.pointers.push_back(bus.samples.data() + static_cast<size_t>(c) * kBlock);
            }
        }
        // The buffers take raw pointers into each bus's pointer list, so they are built once those
        // lists are complete: a later push_back could move the storage. The buses must keep their
        // size from here on.
        for (auto* buses : {&mInputs, &mOutputs})
            for (Bus& bus : *buses)
            {
                Vst::AudioBusBuffers buffers {};
                buffers.numChannels = static_cast<int32>(bus.pointers.size());
                buffers.channelBuffers32 = bus.pointers.data();
                (buses == &mInputs ? mInputBuffers : mOutputBuffers).push_back(buffers);
            }
    }
    ~PlayingAudio() { Stop(); }
    PlayingAudio(const PlayingAudio&) = delete;
    PlayingAudio& operator=(const PlayingAudio&) = delete;

    // Call it only while stopped, since assigning over a joinable std::thread terminates the
    // program. False means that setup or activation was refused; no thread runs then, and mActive
    // stays false, so Stop leaves the processor alone.
    bool Start()
    {
        Vst::ProcessSetup setup {Vst::kRealtime, Vst::kSample32, kBlock, kRate};
        if (mProcessor.setupProcessing(setup) != kResultOk || mComponent.setActive(true) != kResultOk)
            return false;
        mActive = true;
        mProcessor.setProcessing(true);
        // Set before the thread exists, or Run could read false and leave its loop at once.
        mRunning = true;
        mThread = std::thread([this] { Run(); });
        return true;
    }
    // Can be called repeatedly, and the destructor relies on that. The join comes before
    // setProcessing(false), so the processor is never deactivated in the middle of a process call
    // from Run.
    void Stop()
    {
        if (mThread.joinable())
        {
            mRunning = false;
            mThread.join();
        }
        if (mActive)
        {
            mProcessor.setProcessing(false);
            mComponent.setActive(false);
            mActive = false;
        }
    }

    // One writer thread. False when the ring is full (the edit is dropped).
    bool Automate(Vst::ParamID id, Vst::ParamValue value)
    {
        // Both counters only grow, and the modulo picks the slot, so their difference is the
        // number of waiting edits: with read at 10 and write at 4106, all 4096 slots are taken.
        // The acquire load makes sure the reader has finished with a slot before it is reused.
        const size_t write = mWrite.load(std::memory_order_relaxed);
        if (write - mRead.load(std::memory_order_acquire) == mRing.size())
            return false;
        mRing[write % mRing.size()] = {id, value};
        // The release store publishes the slot written just above; Run's acquire load of mWrite
        // then sees the complete pair.
        mWrite.store(write + 1, std::memory_order_release);
        return true;
    }
    uint64_t Blocks() const { return mBlocks.load(); }

private:
    struct Bus
    {
        std::vector<float> samples;
        std::vector<float*> pointers;
    };

    class Events : public FixedList<Vst::IEventList>
    {
    public:
        int32 PLUGIN_API getEventCount() override { return static_cast<int32>(mCount); }
        tresult PLUGIN_API getEvent(int32 index, Vst::Event& e) override
        {
            if (index < 0 || static_cast<size_t>(index) >= mCount)
                return kResultFalse;
            e = mEvents[static_cast<size_t>(index)];
            return kResultOk;
        }
        // A full list refuses the 65th event rather than growing, which would allocate on the
        // audio thread.
        tresult PLUGIN_API addEvent(Vst::Event& e) override
        {
            if (mCount == mEvents.size())
                return kResultFalse;
            mEvents[mCount++] = e;
            return kResultOk;
        }
        void Clear() { mCount = 0; }

    private:
        std::array<Vst::Event, 64> mEvents {};
        size_t mCount = 0;
    };

    // One point per parameter and block: the latest value.
    class Queue : public FixedList<Vst::IParamValueQueue>
    {
    public:
        Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
        int32 PLUGIN_API getPointCount() override { return 1; }
        tresult PLUGIN_API getPoint(int32 index, int32& offset, Vst::ParamValue& value) override
        {
            if (index != 0)
                return kResultFalse;
            offset = 0;
            value = mValue;
            return kResultOk;
        }
        // The given offset is ignored and the previous value overwritten, so the point is always
        // index 0 at the start of the block.
        tresult PLUGIN_API addPoint(int32, Vst::ParamValue value, int32& index) override
        {
            mValue = value;
            index = 0;
            return kResultOk;
        }
        Vst::ParamID mId = 0;
        Vst::ParamValue mValue = 0.0;
    };

    class Changes : public FixedList<Vst::IParameterChanges>
    {
    public:
        int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(mUsed); }
        Vst::IParamValueQueue* PLUGIN_API getParameterData(int32 index) override
        {
            return index >= 0 && static_cast<size_t>(index) < mUsed ? &mQueues[static_cast<size_t>(index)] : nullptr;
        }
        // Returns the existing queue for a known id, so two edits of one parameter in a block end
        // as one queue holding the later value. Null once 1024 different parameters are in use.
        // Clear resets just the count: old ids stay in the array, but the search stops at mUsed.
        Vst::IParamValueQueue* PLUGIN_API addParameterData(const Vst::ParamID& id, int32& index) override
        {
            for (size_t i = 0; i < mUsed; ++i)
                if (mQueues[i].mId == id)
                {
                    index = static_cast<int32>(i);
                    return &mQueues[i];
                }
            if (mUsed == mQueues.size())
                return nullptr;
            mQueues[mUsed].mId = id;
            index = static_cast<int32>(mUsed);
            return &mQueues[mUsed++];
        }
        void Clear() { mUsed = 0; }

    private:
        std::array<Queue, 1024> mQueues {};
        size_t mUsed = 0;
    };

    void Run()
    {
        Vst::ProcessContext context {};
        Events events;
        Events outputEvents;
        // On the heap because the 1024 queues are large for a thread's stack; allocated once,
        // before the first block.
        auto changes = std::make_unique<Changes>();
        int64_t position = 0;
        auto deadline = std::chrono::steady_clock::now();
        const auto blockTime = std::chrono::microseconds(static_cast<int64_t>(1e6 * kBlock / kRate));
        // 24000 samples at 48 kHz and 120 BPM, so half a beat is 12000.
        const auto beatSamples = static_cast<int64_t>(kRate * 60.0 / kTempo);
        while (mRunning.load())
        {
            // mWrite is read again on each pass, so edits that arrive during the drain still join
            // this block. An edit that finds no free queue is dropped.
            for (size_t read = mRead.load(std::memory_order_relaxed); read != mWrite.load(std::memory_order_acquire);
                 ++read)
            {
                const auto& [id, value] = mRing[read % mRing.size()];
                int32 index = 0;
                if (Vst::IParamValueQueue* queue = changes->addParameterData(id, index))
                    queue->addPoint(0, value, index);
                // Released only after the value is used, as id and value are references into the
                // slot and the writer may overwrite it from this point.
                mRead.store(read + 1, std::memory_order_release);
            }
            // A note on at each beat, off half a beat later: a bass line's notes, an octave apart by bar.
            for (int64_t at = (position + beatSamples / 2 - 1) / (beatSamples / 2) * (beatSamples / 2);
                 at < position + kBlock; at += beatSamples / 2)
            {
                // Held: pressed at the second beat, after the edits the host made at the start.
                if (mHeld && at != beatSamples)
                    continue;
                // Even halves start a note and odd ones end it. Eight halves make a bar, and both
                // halves of a beat fall in the same bar, so a note-off has the pitch of its
                // note-on. That matters because the note id is -1, leaving channel and pitch to
                // match them.
                const int64_t half = at / (beatSamples / 2);
                const int16 pitch = static_cast<int16>((half / 8) % 2 == 0 ? 36 : 48);
                Vst::Event event {};
                event.sampleOffset = static_cast<int32>(at - position);
                if (half % 2 == 0)
                {
                    event.type = Vst::Event::kNoteOnEvent;
                    event.noteOn = {0, pitch, 0.0f, 0.8f, 0, -1};
                }
                else
                {
                    event.type = Vst::Event::kNoteOffEvent;
                    event.noteOff = {0, pitch, 0.0f, -1, 0.0f};
                }
                events.addEvent(event);
            }
            const double beats = static_cast<double>(position) / kRate * kTempo / 60.0;
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid |
                            Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kBarPositionValid |
                            Vst::ProcessContext::kTimeSigValid | Vst::ProcessContext::kContTimeValid;
            context.sampleRate = kRate;
            context.tempo = kTempo;
            context.timeSigNumerator = 4;
            context.timeSigDenominator = 4;
            context.projectTimeSamples = position;
            context.continousTimeSamples = position;
            context.projectTimeMusic = beats;
            // Start of the current bar in quarter notes: at sample 120000 beats is 5, which gives
            // 4.
            context.barPositionMusic = std::floor(beats / 4.0) * 4.0;

            Vst::ProcessData data {};
            data.processMode = Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = kBlock;
            data.numInputs = static_cast<int32>(mInputBuffers.size());
            data.inputs = mInputBuffers.empty() ? nullptr : mInputBuffers.data();
            data.numOutputs = static_cast<int32>(mOutputBuffers.size());
            data.outputs = mOutputBuffers.empty() ? nullptr : mOutputBuffers.data();
            data.inputParameterChanges = changes.get();
            data.inputEvents = &events;
            data.outputEvents = &outputEvents;
            data.processContext = &context;
            mProcessor.process(data);
            // The lists are reused for the next block. Without this, notes and edits would be sent
            // again, and the processor's output events, which are not read here, would fill their
            // list.
            events.Clear();
            outputEvents.Clear();
            changes->Clear();
            position += kBlock;
            ++mBlocks;

            // Paced as a sound card would; a thread that fell far behind starts again from now.
            deadline += blockTime;
            const auto now = std::chrono::steady_clock::now();
            if (now - deadline > std::chrono::milliseconds(200))
                deadline = now;
            std::this_thread::sleep_until(deadline);
        }
    }

    Vst::IComponent& mComponent;
    Vst::IAudioProcessor& mProcessor;
    std::vector<Bus> mInputs;
    std::vector<Bus> mOutputs;
    std::vector<Vst::AudioBusBuffers> mInputBuffers;
    std::vector<Vst::AudioBusBuffers> mOutputBuffers;
    std::array<std::pair<Vst::ParamID, Vst::ParamValue>, 4096> mRing {};
    std::atomic<size_t> mWrite {0};
    std::atomic<size_t> mRead {0};
    std::atomic<uint64_t> mBlocks {0};
    std::atomic<bool> mRunning {false};
    bool mActive = false;
    const bool mHeld;
    std::thread mThread;
};
} // namespace hostkit
