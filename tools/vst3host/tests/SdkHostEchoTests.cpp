// A host built on the VST3 interfaces alone, as Ardour hosts: the bundle's module loaded once, each instance's
// component and controller made from its factory and connected, the processor called block by block with the
// program parameter's points at their samples. After each load it reads the controller's values and sends the
// ones that changed back with the next change, at that change's sample.
#include "testkit/SignalAnalysis.h"
#include "tools/vst3-editor-check/HostKit.h"
#include "tools/vst3-editor-check/PlayingAudio.h"
#include "tools/vst3host/HostLists.h"

#include <pluginterfaces/vst/ivstevents.h>
#include <pluginterfaces/vst/ivstmidicontrollers.h>
#include <pluginterfaces/vst/ivstparameterchanges.h>
#include <public.sdk/source/common/memorystream.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Steinberg;

constexpr double kRate = 44100.0;
constexpr int32 kBlock = 512;

// The bundle's module, entered once for the whole program and left after its last test.
class ModuleEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The engine's seeds are drawn when an instance starts: set before any.
        setenv("ZORVEK_RANDOM_SEED", "7", 1);
        setenv("DISPLAY", ":65535", 0);
        const std::string library = std::string(ZORVEK3_BUNDLE) + "/Contents/x86_64-linux/zorvek3_vst3.so";
        if (!sLibrary.Open(library))
            return;
        using EntryFunction = bool (*)(void*);
        using FactoryFunction = IPluginFactory* (*)();
        const auto entry = reinterpret_cast<EntryFunction>(sLibrary.FindSymbol("ModuleEntry"));
        sExit = reinterpret_cast<bool (*)()>(sLibrary.FindSymbol("ModuleExit"));
        const auto getFactory = reinterpret_cast<FactoryFunction>(sLibrary.FindSymbol("GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr || !entry(sLibrary.NativeHandle()))
            return;
        platform::KeepLoadedUntilExit(reinterpret_cast<const void*>(getFactory));
        sFactory = getFactory();
    }
    void TearDown() override
    {
        if (sFactory != nullptr)
            sFactory->release();
        sFactory = nullptr;
        if (sExit != nullptr)
            sExit();
    }

    static inline platform::SharedLibrary sLibrary;
    static inline bool (*sExit)() = nullptr;
    static inline IPluginFactory* sFactory = nullptr;
};
const ::testing::Environment* const kModule = ::testing::AddGlobalTestEnvironment(new ModuleEnvironment);

// Notes and program changes of a line, in samples.
struct Line
{
    struct Note
    {
        int64 on;
        int64 off;
        int16 pitch;
    };
    std::vector<std::pair<int64, int>> changes;
    // What the host sends with each change, at its sample after the program: values by parameter title.
    std::vector<std::vector<std::pair<std::string, double>>> values;
    // Program changes sent as MIDI events rather than by the program parameter.
    std::vector<std::pair<int64, int>> midiChanges;
    // States the host restores (offline, between two blocks).
    std::vector<std::pair<int64, const std::vector<char>*>> restores;
    std::vector<Note> notes;
    int64 length = 0;
    // The program the controller shows at the end; -1: the last change's.
    int shownAtEnd = -1;
};

int64 Samples(double seconds)
{
    return static_cast<int64>(std::llround(seconds * kRate));
}

// Two seconds of rest (the process's first instance reads the programs for real time meanwhile), then a change
// every half second, each with two eighth notes.
Line MakeLine(const std::vector<int>& programs)
{
    Line line;
    for (size_t i = 0; i < programs.size(); ++i)
    {
        const double at = 2.0 + 0.5 * static_cast<double>(i);
        line.changes.emplace_back(Samples(at), programs[i]);
        for (const double from : {at, at + 0.25})
            line.notes.push_back({Samples(from), Samples(from + 0.2), static_cast<int16>(43 + i % 5)});
    }
    line.length = Samples(2.0 + 0.5 * static_cast<double>(programs.size()) + 0.3);
    return line;
}

struct Render
{
    std::array<std::vector<float>, 2> channels;
    // Values sent back with the changes, in all.
    size_t echoed = 0;
    // The channel's program and the cutoff the controller shows at the end.
    int shownProgram = -1;
    double cutoff = -1.0;
    // The program the controller shows right after each restore.
    std::vector<int> shownAfterRestores;
};

enum class Pace
{
    Offline,
    RealTime
};

// One instance of the module: component and controller connected, the controller given the component's state,
// the host's copy of every value as the controller shows it.
class EchoingHost
{
public:
    EchoingHost()
    {
        IPluginFactory* factory = ModuleEnvironment::sFactory;
        if (factory == nullptr)
            return;
        for (int32 i = 0; i < factory->countClasses() && mComponent == nullptr; ++i)
        {
            PClassInfo info {};
            if (factory->getClassInfo(i, &info) == kResultOk && std::strcmp(info.category, kVstAudioEffectClass) == 0)
                factory->createInstance(info.cid, Vst::IComponent::iid, reinterpret_cast<void**>(&mComponent));
        }
        if (mComponent == nullptr || mComponent->initialize(&mContext) != kResultOk)
            return;
        TUID controllerId {};
        if (mComponent->getControllerClassId(controllerId) == kResultOk)
            factory->createInstance(controllerId, Vst::IEditController::iid, reinterpret_cast<void**>(&mController));
        else
            mSingle = mComponent->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&mController)) ==
                      kResultOk;
        if (mController == nullptr)
            return;
        // Its answer may be a note of what it could not read; the controller runs either way. One object that is
        // both halves is initialised and connected as one.
        if (!mSingle)
        {
            mController->initialize(&mContext);
            mConnection = std::make_unique<hostkit::Connection>(*mComponent, *mController);
        }
        mComponent->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&mProcessor));
        mController->setComponentHandler(&mHandler);
        MemoryStream state;
        if (mComponent->getState(&state) == kResultOk)
        {
            state.seek(0, IBStream::kIBSeekSet, nullptr);
            mController->setComponentState(&state);
        }
        for (int32 i = 0; i < mController->getParameterCount(); ++i)
        {
            Vst::ParameterInfo info {};
            if (mController->getParameterInfo(i, info) != kResultOk)
                continue;
            std::string title;
            for (size_t c = 0; c < 128 && info.title[c] != 0; ++c)
                title += static_cast<char>(info.title[c]);
            if (title == "VST_ProgramChange_0")
                mProgram = info.id;
            else if (title == "Cutoff")
                mCutoff = info.id;
            mTitles.emplace(title, info.id);
            mIds.push_back(info.id);
        }
    }
    ~EchoingHost()
    {
        if (mActive)
        {
            mProcessor->setProcessing(false);
            mComponent->setActive(false);
        }
        mConnection.reset();
        if (mProcessor != nullptr)
            mProcessor->release();
        if (mController != nullptr)
        {
            mController->setComponentHandler(nullptr);
            if (!mSingle)
                mController->terminate();
            mController->release();
        }
        if (mComponent != nullptr)
        {
            mComponent->terminate();
            mComponent->release();
        }
    }
    EchoingHost(const EchoingHost&) = delete;
    EchoingHost& operator=(const EchoingHost&) = delete;

    bool Usable() const { return mProcessor != nullptr && mProgram && mCutoff; }

    // The line at the pace in blocks of block samples; with echo the values read back go with each next change,
    // with automation the cutoff goes to it at every change's sample (and is never sent back).
    Render Play(const Line& line, Pace pace, bool echo, std::optional<double> automation, int32 block = kBlock)
    {
        Render render;
        const bool offline = pace == Pace::Offline;
        mLineValues.clear();
        for (const auto& values : line.values)
        {
            auto& ids = mLineValues.emplace_back();
            for (const auto& [title, value] : values)
            {
                const auto found = mTitles.find(title);
                if (found == mTitles.end())
                {
                    ADD_FAILURE() << "no parameter is titled " << title;
                    return render;
                }
                ids.emplace_back(found->second, value);
            }
        }
        Vst::ProcessSetup setup {offline ? Vst::kOffline : Vst::kRealtime, Vst::kSample32, block, kRate};
        if (mActive)
        {
            mProcessor->setProcessing(false);
            mComponent->setActive(false);
            mActive = false;
        }
        if (mProcessor->setupProcessing(setup) != kResultOk)
            return render;
        for (const auto direction : {Vst::kInput, Vst::kOutput})
        {
            for (int32 b = 0; b < mComponent->getBusCount(Vst::kEvent, direction); ++b)
                mComponent->activateBus(Vst::kEvent, direction, b, true);
            for (int32 b = 0; b < mComponent->getBusCount(Vst::kAudio, direction); ++b)
                mComponent->activateBus(Vst::kAudio, direction, b, true);
        }
        mComponent->setActive(true);
        mProcessor->setProcessing(true);
        mActive = true;
        for (const Vst::ParamID id : mIds)
            mCopy[id] = mController->getParamNormalized(id);

        std::atomic<size_t> changesPlayed {0};
        std::atomic<bool> done {false};
        const auto play = [&] {
            PlayBlocks(line, offline, echo, automation, block, render, changesPlayed);
            done = true;
        };
        if (offline)
        {
            // An export on the host's own thread: it reads the controller after each change's block.
            size_t read = 0;
            mAfterBlock = [&] {
                if (changesPlayed.load() != read || Restarts() != mRestartsRead)
                {
                    read = changesPlayed.load();
                    ReadBack(echo, automation.has_value());
                }
            };
            play();
            mAfterBlock = nullptr;
        }
        else
        {
            // The audio thread paced by the clock; this thread is the host's message thread, which reads the
            // controller once a change has played and at each restart the plug-in asks for.
            std::thread audio(play);
            size_t read = 0;
            while (!done.load())
            {
                if (changesPlayed.load() != read || Restarts() != mRestartsRead)
                {
                    read = changesPlayed.load();
                    ReadBack(echo, automation.has_value());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            audio.join();
        }
        render.echoed = mEchoed;
        const int last = line.shownAtEnd >= 0 ? line.shownAtEnd
                         : !line.midiChanges.empty() &&
                                 (line.changes.empty() || line.midiChanges.back().first > line.changes.back().first)
                             ? line.midiChanges.back().second
                             : line.changes.back().second;
        hostkit::WaitUntil([&] { return Shown() == last; }, 10000);
        render.shownProgram = Shown();
        render.cutoff = mController->getParamNormalized(*mCutoff);
        return render;
    }

    // The component's state, as a host saves it.
    std::vector<char> SaveState()
    {
        MemoryStream stream;
        if (mComponent->getState(&stream) != kResultOk)
            return {};
        return std::vector<char>(stream.getData(), stream.getData() + stream.getSize());
    }
    // The state once it names the preset (the controller has followed the program's load); empty if it never does.
    std::vector<char> SaveStateNaming(const std::string& preset)
    {
        std::vector<char> state;
        const bool named = hostkit::WaitUntil(
            [&] {
                state = SaveState();
                return std::search(state.begin(), state.end(), preset.begin(), preset.end()) != state.end();
            },
            10000);
        return named ? state : std::vector<char>();
    }

private:
    void RestoreState(const std::vector<char>& bytes)
    {
        std::vector<char> copy = bytes;
        MemoryStream stream(copy.data(), static_cast<TSize>(copy.size()));
        mComponent->setState(&stream);
    }

    size_t Restarts() { return mHandler.Restarts().size(); }
    int Shown() { return static_cast<int>(std::lround(mController->getParamNormalized(*mProgram) * 127.0)); }

    // What the controller shows now against the host's copy: the values that changed wait for the next change.
    // The channel's own program parameter is the one the host sends itself, as is an automated cutoff.
    void ReadBack(bool echo, bool automates)
    {
        mRestartsRead = Restarts();
        std::map<Vst::ParamID, double> changed;
        for (const Vst::ParamID id : mIds)
        {
            if (id == *mProgram || (automates && id == *mCutoff))
                continue;
            const double value = mController->getParamNormalized(id);
            if (std::fabs(value - mCopy[id]) > 1e-7)
                changed[id] = mCopy[id] = value;
        }
        if (!echo)
            return;
        const std::lock_guard<std::mutex> lock(mEchoMutex);
        for (const auto& [id, value] : changed)
            mEcho[id] = value;
    }

    void PlayBlocks(const Line& line, bool offline, bool echo, std::optional<double> automation, int32 block,
                    Render& render, std::atomic<size_t>& changesPlayed)
    {
        std::array<std::vector<float>, 2> buffers {std::vector<float>(block), std::vector<float>(block)};
        std::array<float*, 2> pointers {buffers[0].data(), buffers[1].data()};
        Vst::AudioBusBuffers output {};
        output.numChannels = 2;
        output.channelBuffers32 = pointers.data();
        vst3host::EventList events;
        vst3host::EventList outputEvents;
        vst3host::ParameterChanges changes;
        Vst::ProcessContext context {};
        auto deadline = std::chrono::steady_clock::now();
        for (int64 position = 0; position < line.length; position += block)
        {
            const auto inBlock = [&](int64 at) { return at >= position && at < position + block; };
            const auto offset = [&](int64 at) { return static_cast<int32>(at - position); };
            events.mEvents.clear();
            changes.Clear();
            for (const auto& [at, state] : line.restores)
                if (inBlock(at))
                {
                    // The host reads the controller's values again after a restore.
                    RestoreState(*state);
                    render.shownAfterRestores.push_back(Shown());
                    ReadBack(echo, automation.has_value());
                }
            for (const auto& [at, program] : line.midiChanges)
                if (inBlock(at))
                {
                    Vst::Event event {};
                    event.type = Vst::Event::kLegacyMIDICCOutEvent;
                    event.sampleOffset = offset(at);
                    event.midiCCOut.controlNumber = Vst::kCtrlProgramChange;
                    event.midiCCOut.value = static_cast<int8>(program);
                    events.mEvents.push_back(event);
                }
            for (const Line::Note& note : line.notes)
            {
                Vst::Event event {};
                if (inBlock(note.off))
                {
                    event.type = Vst::Event::kNoteOffEvent;
                    event.sampleOffset = offset(note.off);
                    event.noteOff = {0, note.pitch, 0.0f, -1, 0.0f};
                    events.mEvents.push_back(event);
                }
                if (inBlock(note.on))
                {
                    event.type = Vst::Event::kNoteOnEvent;
                    event.sampleOffset = offset(note.on);
                    event.noteOn = {0, note.pitch, 0.0f, 0.8f, 0, -1};
                    events.mEvents.push_back(event);
                }
            }
            size_t played = 0;
            for (size_t c = 0; c < line.changes.size(); ++c)
            {
                const auto [at, program] = line.changes[c];
                if (!inBlock(at))
                {
                    played += at < position ? 1 : 0;
                    continue;
                }
                // The change first, then the line's values, what the host read back and its automation, all at
                // the change's sample.
                changes.Add(*mProgram, offset(at), program / 127.0);
                if (c < mLineValues.size())
                    for (const auto& [id, value] : mLineValues[c])
                        changes.Add(id, offset(at), value);
                {
                    const std::lock_guard<std::mutex> lock(mEchoMutex);
                    for (const auto& [id, value] : mEcho)
                        changes.Add(id, offset(at), value);
                    mEchoed += mEcho.size();
                    mEcho.clear();
                }
                if (automation)
                    changes.Add(*mCutoff, offset(at), *automation);
                ++played;
            }
            const double beats = static_cast<double>(position) / kRate * 2.0;
            context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid |
                            Vst::ProcessContext::kProjectTimeMusicValid | Vst::ProcessContext::kTimeSigValid |
                            Vst::ProcessContext::kContTimeValid;
            context.sampleRate = kRate;
            context.tempo = 120.0;
            context.timeSigNumerator = 4;
            context.timeSigDenominator = 4;
            context.projectTimeSamples = position;
            context.continousTimeSamples = position;
            context.projectTimeMusic = beats;

            const auto samples = static_cast<int32>(std::min<int64>(block, line.length - position));
            Vst::ProcessData data {};
            data.processMode = offline ? Vst::kOffline : Vst::kRealtime;
            data.symbolicSampleSize = Vst::kSample32;
            data.numSamples = samples;
            data.numOutputs = 1;
            data.outputs = &output;
            data.inputParameterChanges = &changes;
            data.inputEvents = &events;
            data.outputEvents = &outputEvents;
            data.processContext = &context;
            mProcessor->process(data);
            outputEvents.mEvents.clear();
            for (size_t c = 0; c < 2; ++c)
                render.channels[c].insert(render.channels[c].end(), buffers[c].begin(), buffers[c].begin() + samples);
            changesPlayed = played;
            if (mAfterBlock)
                mAfterBlock();
            if (!offline)
            {
                deadline += std::chrono::microseconds(static_cast<int64>(1e6 * block / kRate));
                std::this_thread::sleep_until(deadline);
            }
        }
    }

    Vst::HostApplication mContext;
    hostkit::Handler mHandler;
    Vst::IComponent* mComponent = nullptr;
    Vst::IEditController* mController = nullptr;
    Vst::IAudioProcessor* mProcessor = nullptr;
    std::unique_ptr<hostkit::Connection> mConnection;
    bool mSingle = false;
    bool mActive = false;
    std::optional<Vst::ParamID> mProgram;
    std::optional<Vst::ParamID> mCutoff;
    std::vector<Vst::ParamID> mIds;
    std::map<std::string, Vst::ParamID> mTitles;
    // The line's values of each change, by id.
    std::vector<std::vector<std::pair<Vst::ParamID, double>>> mLineValues;
    std::map<Vst::ParamID, double> mCopy;
    size_t mRestartsRead = 0;
    std::mutex mEchoMutex;
    std::map<Vst::ParamID, double> mEcho;
    size_t mEchoed = 0;
    std::function<void()> mAfterBlock;
};

// The energy of the difference of two renders over [from, to), against the energy of the first, in dB.
double DifferenceDb(const Render& reference, const Render& other, int64 from, int64 to)
{
    double signal = 0.0;
    double difference = 0.0;
    for (size_t c = 0; c < 2; ++c)
        for (auto i = static_cast<size_t>(from); i < static_cast<size_t>(to); ++i)
        {
            const double x = reference.channels[c][i];
            const double d = x - other.channels[c][i];
            signal += x * x;
            difference += d * d;
        }
    return 10.0 * std::log10((difference + 1e-30) / (signal + 1e-30));
}

// The mean distance of the left channel's octave bands from 62.5 Hz to 16 kHz over [from, to), in dB.
double BandDistance(const Render& a, const Render& b, int64 from, int64 to)
{
    double distance = 0.0;
    const auto count = static_cast<size_t>(to - from);
    for (int band = 0; band < 8; ++band)
    {
        const double low = 62.5 * std::pow(2.0, band);
        const auto level = [&](const Render& render) {
            return 10.0 *
                   std::log10(testkit::BandEnergy(render.channels[0].data() + from, count, kRate, low, 2.0 * low) +
                              1e-20);
        };
        distance += std::fabs(level(a) - level(b));
    }
    return distance / 8.0;
}

// Presets that sound apart: Deep Sine Sub, Square Acid, Stab Pulse and Transistor Bite (the last three hold a
// pattern).
const std::vector<int> kPrograms = {4, 23, 24, 29};
} // namespace

// Offline and in real time, a host that reads the controller's values after each load and sends the changed
// ones back with its next change (the other channels' program parameters among them) plays the line as a host
// that sends none does, and each stretch has its own program's sound. Its own cutoff at each change's sample holds
// over every program alike, since it is never what the program before set.
TEST(SdkHostedProgram, AHostEchoingTheControllerHearsEachProgramAndItsAutomationHoldsEveryTime)
{
    ASSERT_NE(ModuleEnvironment::sFactory, nullptr) << "the bundle's module does not load";
    std::vector<int> order;
    for (int round = 0; round < 2; ++round)
        order.insert(order.end(), kPrograms.begin(), kPrograms.end());
    const Line line = MakeLine(order);
    constexpr double kAutomation = 0.9;

    // The cutoff each program sets: the automation must sound apart from all of them.
    for (const int program : kPrograms)
    {
        EchoingHost host;
        ASSERT_TRUE(host.Usable());
        Line own = MakeLine({program});
        own.length = line.changes.front().first + Samples(0.2);
        const Render render = host.Play(own, Pace::Offline, false, std::nullopt);
        ASSERT_EQ(render.shownProgram, program);
        ASSERT_GT(std::fabs(render.cutoff - kAutomation), 0.3) << "program " << program;
    }

    for (const bool automates : {false, true})
    {
        const std::optional<double> automation = automates ? std::optional<double>(kAutomation) : std::nullopt;
        const std::string way = automates ? "with its automation" : "without automation";
        // Each program's own render, and the line sent with no values back.
        std::map<int, Render> references;
        for (const int program : kPrograms)
        {
            Line own = line;
            for (auto& change : own.changes)
                change.second = program;
            EchoingHost host;
            ASSERT_TRUE(host.Usable());
            references[program] = host.Play(own, Pace::Offline, false, automation);
            ASSERT_EQ(references[program].channels[0].size(), static_cast<size_t>(line.length));
        }
        Render plain;
        {
            EchoingHost host;
            plain = host.Play(line, Pace::Offline, false, automation);
        }
        Render unautomated;
        if (automates)
        {
            EchoingHost host;
            unautomated = host.Play(line, Pace::Offline, false, std::nullopt);
        }
        for (const Pace pace : {Pace::Offline, Pace::RealTime})
        {
            const std::string label = std::string(pace == Pace::Offline ? "offline, " : "in real time, ") + way;
            EchoingHost host;
            const Render echoed = host.Play(line, pace, true, automation);
            ASSERT_EQ(echoed.channels[0].size(), static_cast<size_t>(line.length)) << label;
            // The host did send values back: the tens a program sets apart, at each change after the first.
            EXPECT_GT(echoed.echoed, 20u * (line.changes.size() - 1)) << label;
            EXPECT_EQ(echoed.shownProgram, line.changes.back().second) << label;
            for (size_t i = 0; i < line.changes.size(); ++i)
            {
                const auto [from, program] = line.changes[i];
                const int64 to = i + 1 < line.changes.size() ? line.changes[i + 1].first : line.length;
                const std::string stretch = label + ", program " + std::to_string(program) + " at change " +
                                            std::to_string(i + 1);
                EXPECT_LT(DifferenceDb(plain, echoed, from, to), -60.0) << stretch << ": against no values sent back";
                if (automates)
                {
                    EXPECT_GT(DifferenceDb(unautomated, echoed, from + Samples(0.01), to), -30.0)
                        << stretch << ": the automation gave way to the program";
                }
                double own = 0.0;
                double nearestOther = 1e9;
                for (const auto& [number, reference] : references)
                {
                    const double distance = BandDistance(echoed, reference, from + Samples(0.01), to);
                    if (number == program)
                        own = distance;
                    else
                        nearestOther = std::min(nearestOther, distance);
                }
                EXPECT_LT(own, nearestOther) << stretch << ": its bands are " << own
                                             << " dB from its own render's, another program's " << nearestOther;
            }
        }
    }
}

namespace
{
// The preset names of the programs used below.
const std::map<int, std::string> kPresetNames = {{4, "Deep Sine Sub"}, {23, "Square Acid"}, {24, "Stab Pulse"}};
} // namespace

// After the host took a program it restores a state whose preset is another one (a session reopened, an undo, a
// track preset): a factory preset's state shows its program, and any other's a value that still loads. A later
// change to the program taken before loads it, by the program parameter and by MIDI, and a host that reads the
// controller after the restore and sends the changed values back with its next change hears that change's program.
TEST(SdkHostedProgram, AChangeAfterARestoredStateLoadsItsProgramWhateverTheHostSendsBack)
{
    ASSERT_NE(ModuleEnvironment::sFactory, nullptr) << "the bundle's module does not load";
    constexpr int kTaken = 4;
    constexpr int kRestored = 23;
    constexpr int kOther = 24;
    // The start-up sound is the bank's "Init", program 11.
    constexpr int kStartUp = 11;
    std::vector<char> startUp;
    std::vector<char> factory;
    {
        EchoingHost host;
        ASSERT_TRUE(host.Usable());
        startUp = host.SaveState();
        Line own = MakeLine({kRestored});
        own.length = own.changes.front().first + Samples(0.2);
        host.Play(own, Pace::Offline, false, std::nullopt);
        factory = host.SaveStateNaming(kPresetNames.at(kRestored));
    }
    ASSERT_FALSE(startUp.empty());
    ASSERT_FALSE(factory.empty()) << "the state never named the program's preset";
    // The same values under a preset of the user's.
    std::string text(factory.begin(), factory.end());
    const std::string identity = "11 Square Acid 7 Factory";
    const size_t at = text.find(identity);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, identity.size(), "7 My Bass 4 User");
    const std::vector<char> user(text.begin(), text.end());

    // The taken program at 2 s and, once the controller has followed it, a second line: the restore at 0.2 s and
    // the change at 0.6 s, with a note every quarter second.
    const auto play = [](int taken, int later, bool midi, const std::vector<char>* state, bool echo) {
        EchoingHost host;
        Line first = MakeLine({taken});
        first.length = first.changes.front().first + Samples(0.2);
        host.Play(first, Pace::Offline, echo, std::nullopt);
        EXPECT_FALSE(host.SaveStateNaming(kPresetNames.at(taken)).empty())
            << "the program " << taken << " never loaded";
        Line line;
        (midi ? line.midiChanges : line.changes).emplace_back(Samples(0.6), later);
        for (const double from : {0.1, 0.35, 0.6, 0.85})
            line.notes.push_back({Samples(from), Samples(from + 0.2), 45});
        line.length = Samples(1.1);
        if (state != nullptr)
            line.restores.emplace_back(Samples(0.2), state);
        return host.Play(line, Pace::Offline, echo, std::nullopt);
    };
    const int64 restore = Samples(0.21);
    const int64 change = Samples(0.6);
    const int64 length = Samples(1.1);
    std::map<int, Render> references;
    for (const int program : {kTaken, kRestored, kOther})
    {
        references[program] = play(program, program, false, nullptr, false);
        ASSERT_EQ(references[program].channels[0].size(), static_cast<size_t>(length));
    }

    struct Case
    {
        const char* what;
        const std::vector<char>* state;
        int later;
        bool midi;
        bool echo;
        // What the program parameter shows after the restore; -1: any value.
        int shown;
    };
    const Case cases[] = {
        {"a factory preset's state, the program taken before by the parameter", &factory, kTaken, false, false,
         kRestored},
        {"a factory preset's state, the program taken before by MIDI", &factory, kTaken, true, false, kRestored},
        {"a factory preset's state, another program with the values sent back", &factory, kOther, false, true,
         kRestored},
        {"a user preset's state, the program taken before by the parameter", &user, kTaken, false, false, -1},
        {"a user preset's state, the program taken before by MIDI", &user, kTaken, true, false, -1},
        {"a user preset's state, another program with the values sent back", &user, kOther, false, true, -1},
        {"the start-up sound's state, the program taken before by the parameter", &startUp, kTaken, false, false,
         kStartUp},
    };
    for (const Case& c : cases)
    {
        const Render render = play(kTaken, c.later, c.midi, c.state, c.echo);
        ASSERT_EQ(render.channels[0].size(), static_cast<size_t>(length)) << c.what;
        ASSERT_EQ(render.shownAfterRestores.size(), 1u) << c.what;
        if (c.shown >= 0)
        {
            EXPECT_EQ(render.shownAfterRestores.front(), c.shown) << c.what;
        }
        if (c.state != &startUp)
        {
            EXPECT_LT(BandDistance(render, references[kRestored], restore, change),
                      BandDistance(render, references[kTaken], restore, change))
                << c.what << ": the restored state plays";
        }
        EXPECT_EQ(render.shownProgram, c.later) << c.what;
        double own = 0.0;
        double nearestOther = 1e9;
        for (const auto& [number, reference] : references)
        {
            const double distance = BandDistance(render, reference, change + Samples(0.01), length);
            if (number == c.later)
                own = distance;
            else
                nearestOther = std::min(nearestOther, distance);
        }
        EXPECT_LT(own, nearestOther) << c.what << ": after the change its bands are " << own
                                     << " dB from its program's, another's " << nearestOther;
    }
}

// A state saved while a program plays, restored while it still plays and then given again (as a host that gives
// the component and the controller the same state does): the second finds it in effect and changes nothing the
// host hears, and a change to that program keeps what plays.
TEST(SdkHostedProgram, AStateOfTheProgramThatPlaysGivenAgainChangesNothing)
{
    ASSERT_NE(ModuleEnvironment::sFactory, nullptr) << "the bundle's module does not load";
    constexpr int kTaken = 4;
    const auto play = [&](int restores) {
        EchoingHost host;
        Line taken = MakeLine({kTaken});
        taken.length = taken.changes.front().first + Samples(0.2);
        host.Play(taken, Pace::Offline, false, std::nullopt);
        const std::vector<char> saved = host.SaveStateNaming(kPresetNames.at(kTaken));
        EXPECT_FALSE(saved.empty()) << "the state never named the program's preset";
        Line line;
        for (int i = 0; i < restores; ++i)
            line.restores.emplace_back(Samples(0.2), &saved);
        line.changes.emplace_back(Samples(0.6), kTaken);
        for (const double from : {0.1, 0.35, 0.6, 0.85})
            line.notes.push_back({Samples(from), Samples(from + 0.2), 45});
        line.length = Samples(1.1);
        return host.Play(line, Pace::Offline, false, std::nullopt);
    };
    const Render once = play(1);
    const Render twice = play(2);
    ASSERT_EQ(once.channels[0].size(), static_cast<size_t>(Samples(1.1)));
    ASSERT_EQ(twice.channels[0].size(), once.channels[0].size());
    EXPECT_EQ(twice.shownAfterRestores, (std::vector<int> {kTaken, kTaken}));
    EXPECT_EQ(twice.shownProgram, kTaken);
    EXPECT_LT(DifferenceDb(once, twice, 0, Samples(1.1)), -60.0);
}

// A host that saves right after a program change (a session saved as an automation's change plays, a host that
// changes program and saves) stores the program that plays, as a save once the controller followed it does.
TEST(SdkHostedProgram, AStateSavedRightAfterAProgramChangeIsOfTheProgramThatPlays)
{
    ASSERT_NE(ModuleEnvironment::sFactory, nullptr) << "the bundle's module does not load";
    for (const int program : {4, 23})
    {
        EchoingHost host;
        ASSERT_TRUE(host.Usable());
        Line line = MakeLine({program});
        line.length = line.changes.front().first + Samples(0.05);
        host.Play(line, Pace::Offline, false, std::nullopt);
        const std::vector<char> now = host.SaveState();
        const std::vector<char> followed = host.SaveStateNaming(kPresetNames.at(program));
        ASSERT_FALSE(followed.empty()) << "program " << program << " never loaded";
        // The identity leads the text: its start names the preset.
        EXPECT_TRUE(now == followed) << "program " << program << ": saved right after its change, \""
                                     << std::string(now.begin(), now.begin() + std::min<size_t>(now.size(), 60))
                                     << "\"";
    }
}

// A state restored right after a program change, while the controller may still follow the change: the restored
// state plays and stays the controller's, and the program it names is what a later save stores.
TEST(SdkHostedProgram, AStateRestoredRightAfterAProgramChangeWinsOverTheChange)
{
    ASSERT_NE(ModuleEnvironment::sFactory, nullptr) << "the bundle's module does not load";
    constexpr int kRestored = 23;
    constexpr int kChanged = 4;
    std::vector<char> state;
    std::map<int, Render> references;
    for (const int program : {kRestored, kChanged})
    {
        EchoingHost host;
        ASSERT_TRUE(host.Usable());
        Line own = MakeLine({program});
        own.length = own.changes.front().first + Samples(0.6);
        references[program] = host.Play(own, Pace::Offline, false, std::nullopt);
        if (program == kRestored)
            state = host.SaveStateNaming(kPresetNames.at(kRestored));
    }
    ASSERT_FALSE(state.empty());
    EchoingHost host;
    Line line = MakeLine({kChanged});
    line.restores.emplace_back(line.changes.front().first + kBlock, &state);
    line.length = line.changes.front().first + Samples(0.6);
    line.shownAtEnd = kRestored;
    const Render render = host.Play(line, Pace::Offline, false, std::nullopt);
    ASSERT_EQ(render.channels[0].size(), static_cast<size_t>(line.length));
    // The second note, started after the restore.
    const int64 from = line.changes.front().first + Samples(0.25);
    EXPECT_LT(BandDistance(render, references[kRestored], from, line.length),
              BandDistance(render, references[kChanged], from, line.length))
        << "the restored state plays";
    // Whatever load of the change was under way has ended by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const std::vector<char> saved = host.SaveState();
    const std::string text(saved.begin(), saved.end());
    EXPECT_NE(text.find(kPresetNames.at(kRestored)), std::string::npos) << "the save names the restored preset";
    EXPECT_EQ(text.find(kPresetNames.at(kChanged)), std::string::npos) << "the save names the changed-to preset";
}

namespace
{
// The effect types by their place in the type list (0: empty); those that build line memory: reverb, delay, tape
// echo, octaver delay, chorus and flanger.
constexpr int kEffectTypes = 18;
// A round of every type but the tape echo in which each type is arrived at from a line-memory type and left to
// one, and each line-memory type also from and to another; read round from any place and back to it, it holds
// every step.
const std::vector<int> kTypeRound = {1,  0, 2,  6, 4,  8, 5,  9, 7,  10, 1, 11, 2, 12, 4,
                                     13, 5, 14, 7, 15, 1, 16, 2, 17, 4,  5, 7,  2, 1,  4};
// Where each of the four slots starts in the round, so that the slots hold other types at each change.
constexpr std::array<size_t, 4> kSlotStarts = {0, 8, 15, 23};
// Factory presets without a pattern and with effects on, some with a reverb or chorus of their own: Dirty Lead,
// Pluck Chamber, Warm Chorus, Frozen Drone and Sub Shaped. In this order the host never sets a slot to the
// line-memory type its program brings there.
const std::vector<int> kBasePrograms = {5, 16, 32, 9, 27};
// What a real-time stretch may differ by before the types it brings have their line memory (10 to 20 ms).
constexpr double kArrival = 0.1;

// A change every half second through the round in every slot at once, the host sending each slot's type and
// mix with the program (the mix in turn 0.5 and 0.6: a value that repeats what played before gives way to
// the program's); with types false, the same programs alone.
Line EffectSlotLine(bool types)
{
    const size_t steps = kTypeRound.size() + 1;
    std::vector<int> programs;
    for (size_t i = 0; i < steps; ++i)
        programs.push_back(kBasePrograms[i % kBasePrograms.size()]);
    Line line = MakeLine(programs);
    for (size_t i = 0; types && i < steps; ++i)
    {
        auto& values = line.values.emplace_back();
        for (size_t slot = 0; slot < kSlotStarts.size(); ++slot)
        {
            const int type = kTypeRound[(kSlotStarts[slot] + i) % kTypeRound.size()];
            const std::string name = "FX" + std::to_string(slot + 1);
            values.emplace_back(name + " Effect Type", type / static_cast<double>(kEffectTypes - 1));
            values.emplace_back(name + " Mix", i % 2 == 0 ? 0.5 : 0.6);
        }
    }
    return line;
}

// The line through the round in every slot, offline and in real time at the block size: each real-time
// stretch from kArrival after its change is the offline one within -60 dB, and each offline stretch sounds apart
// from the same programs without the host's types.
void PlayEveryTypeInEverySlot(int32 block)
{
    ASSERT_NE(ModuleEnvironment::sFactory, nullptr) << "the bundle's module does not load";
    const Line line = EffectSlotLine(true);
    Render plain;
    {
        EchoingHost host;
        ASSERT_TRUE(host.Usable());
        plain = host.Play(EffectSlotLine(false), Pace::Offline, false, std::nullopt, block);
    }
    Render offline;
    {
        EchoingHost host;
        offline = host.Play(line, Pace::Offline, false, std::nullopt, block);
    }
    Render live;
    {
        EchoingHost host;
        live = host.Play(line, Pace::RealTime, false, std::nullopt, block);
    }
    ASSERT_EQ(offline.channels[0].size(), static_cast<size_t>(line.length));
    ASSERT_EQ(live.channels[0].size(), offline.channels[0].size());
    ASSERT_EQ(plain.channels[0].size(), offline.channels[0].size());
    double worst = -300.0;
    double nearestPlain = -300.0;
    for (size_t i = 0; i < line.changes.size(); ++i)
    {
        const auto [from, program] = line.changes[i];
        const int64 to = i + 1 < line.changes.size() ? line.changes[i + 1].first : line.length;
        std::string stretch = "blocks of " + std::to_string(block) + ", change " + std::to_string(i + 1) +
                              " to program " + std::to_string(program) + " with types";
        for (const auto& [title, value] : line.values[i])
            if (title.find("Type") != std::string::npos)
                stretch += " " + std::to_string(std::lround(value * (kEffectTypes - 1)));
        const double difference = DifferenceDb(offline, live, from + Samples(kArrival), to);
        worst = std::max(worst, difference);
        EXPECT_LT(difference, -60.0) << stretch << ": in real time against offline";
        const double apart = DifferenceDb(offline, plain, from + Samples(0.01), to);
        nearestPlain = std::max(nearestPlain, -apart);
        EXPECT_GT(apart, -20.0) << stretch << ": offline, as the programs without the host's types";
    }
    std::printf("blocks of %d: the real-time stretches at most %.1f dB from the offline ones past %.0f ms; the "
                "offline ones at least %.1f dB from the programs alone\n",
                block, worst, 1000.0 * kArrival, -nearestPlain);
}
} // namespace

// A host that sends each effect slot's type (and mix) with every program change, the four slots through every
// type but the tape echo at once, each type arrived at from and left to a type that builds line memory: in real
// time each stretch plays as the export of the same line, at blocks of 512 and of 128. Before, a slot after one
// that waited for its memory played through what that one played meanwhile, up to 16 dB off. (A tape echo set
// so in real time resets once more than in the export and draws other flutter phases.)
TEST(SdkHostedProgram, EachEffectTypeButTheTapeEchoInEverySlotPlaysInRealTimeAsTheExportAtBlocksOf512)
{
    PlayEveryTypeInEverySlot(512);
}

TEST(SdkHostedProgram, EachEffectTypeButTheTapeEchoInEverySlotPlaysInRealTimeAsTheExportAtBlocksOf128)
{
    PlayEveryTypeInEverySlot(128);
}
