#pragma once
#include <gtest/gtest.h>
// A small in-process VST3 host for controller tests: the toolkit's message thread is the test thread,
// the instrument description is a fixture of its own, and the engine is the built DSP library.
#include "basictools/Resources.h"
#include "generated/ProductInfo.h"
#include "platform/KnownFolders.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/GUI/JucedBaseView.h"
#include "wrapperlib/src/VST3/BaseController.h"

#include <juce_events/juce_events.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstevents.h>
#include "jucevelmoralib/src/StandaloneHostNotifier.h"

#include <public.sdk/source/vst/hosting/hostclasses.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace ctltest
{
inline const char* kDescriptionStem = "ctltest";

// The description every controller of the test process reads (it is parsed once per process).
inline std::string FixtureDescription()
{
    std::string text = std::string("<rootnode version=\"") + ProductInfo::kShortVersion + "\">" + R"(
<processor instance="Zorvek" libname="zorvek3Processor" libpath="." libpath64="."/>
<item_list name="Modes"><item text="A"/><item text="B"/><item text="C"/></item_list>
<item_list name="Sizes"><item text="50%"/><item text="100%"/></item_list>
<item_list name="LedLevels4"><item text="0"/><item text="1"/><item text="2"/><item text="3"/></item_list>
<vst>
  <param name="Cutoff" defaultvalnorm="0.25"/>
  <param name="Mode"><item_list name="Modes"/></param>
  <param name="Filter303_Resonance" defaultvalnorm="0" optimizesave="1"/>
  <param name="Panic" savedinstate="0" savedinpreset="0" ignoreonload="1" defaultvalnorm="0"/>
  <param name="VST3_PitchBend" automatable="0" savedinstate="0" savedinpreset="0" ignoreonload="1" defaultvalnorm="0.5"/>
  <param name="VST3_AfterTouch" automatable="0" savedinstate="0" savedinpreset="0" defaultvalnorm="0"/>
  <param name="VST3_CtrlAllNotesOff" automatable="0" savedinstate="0" savedinpreset="0" defaultvalnorm="0"/>
  <param name="VST3_CtrlAllSoundsOff" automatable="0" savedinstate="0" savedinpreset="0" defaultvalnorm="0"/>
</vst>
<internal>
  <param name="PresetLoading" defaultvalnorm="0"/>
  <param name="MidiEvent" defaultvalnorm="0"/>
  <param name="Blob" datasize="16" optimizesave="1"/>
  <param name="StandaloneTempo" mapping-min="20" mapping-max="300" savedinstate="0" savedinpreset="0" defaultvalnorm="0"/>
  <param name="StandaloneTempoExternalSync" savedinstate="0" savedinpreset="0" defaultvalnorm="0"/>
)";
    for (int i = 1; i <= 128; ++i)
        text += "  <param name=\"KeyboardNote" + std::to_string(i) + "\" defaultvalnorm=\"0\"/>\n";
    for (int i = 1; i <= 128; ++i)
        text += "  <param name=\"NoteColor" + std::to_string(i) + "\" defaultvalnorm=\"0\"/>\n";
    text += "  <param name=\"VU_LevelLeft\" enginelistener=\"1\" defaultvalnorm=\"0\"/>\n";
    text += "  <param name=\"Variations\" defaultvalnorm=\"0\" optimizesave=\"1\"/>\n";
    text += "  <param name=\"GUI Size\" savedinpreffile=\"1\" savedinstate=\"0\" savedinpreset=\"0\" "
            "transmittedtoprocessor=\"0\" defaultvalnorm=\"1\"><item_list name=\"Sizes\"/></param>\n";
    // The essential keyboard's four button lights.
    for (int i = 1; i <= 4; ++i)
        text += "  <param name=\"HardwareDisplayLEDControl" + std::to_string(i) +
                "\" transmittedtoprocessor=\"0\" savedinstate=\"0\" savedinpreset=\"0\" ignoreonload=\"1\" "
                "defaultvalnorm=\"0\"><item_list name=\"LedLevels4\"/></param>\n";
    // The mono layout the GUI side sets.
    for (const char* name : {"Mono", "MonoInput", "MonoOutput"})
        text += std::string("  <param name=\"") + name +
                "\" transmittedtoprocessor=\"0\" savedinstate=\"0\" savedinpreset=\"0\" defaultvalnorm=\"0\"/>\n";
    text += "</internal>\n</rootnode>\n";
    return text;
}

// The folder with the fixture files, made once per process; it is the resources folder of the tests.
inline const testkit::TempDir& FixtureFolder()
{
    static testkit::TempDir folder;
    static bool written = false;
    if (!written)
    {
        folder.Write(std::string(kDescriptionStem) + ".xml", FixtureDescription());
        folder.Write(std::string(kDescriptionStem) + "_gui.xml",
                     "<rootnode><database instruments=\"Zorvek\"/></rootnode>");
        written = true;
    }
    return folder;
}

// The user's data folder of the process's tests, a private one: parallel runs and the user's own folder stay
// apart. Set before any test starts (tests that change it put it back).
inline const testkit::TempDir& DataFolder()
{
    static testkit::TempDir folder;
    return folder;
}
inline const bool kPrivateDataFolder = [] {
    return ::setenv("ZORVEK_PROGRAMDATA", DataFolder().Path().c_str(), 1) == 0;
}();

// The controller's preference file, in the user's data folder.
inline std::filesystem::path PreferencesFile()
{
    return std::filesystem::path(platform::VendorDataFolder()) / "tmp" / "plugin.pref.xml";
}

// Writes the controllers file of a test and returns its path; the controller an earlier test of the process
// chose, kept in the preference file, is forgotten.
inline std::filesystem::path WriteControllersFile(const std::string& text)
{
    std::error_code error;
    std::filesystem::remove(PreferencesFile(), error);
    return FixtureFolder().Write("controllers/controllers.prefmidi.xml", text);
}

// The toolkit, once per process, on the test thread; shut down after the last test rather than by a static
// destructor, which would run after other statics the toolkit still uses.
inline std::unique_ptr<juce::ScopedJuceInitialiser_GUI>& JuceInitialiser()
{
    static std::unique_ptr<juce::ScopedJuceInitialiser_GUI> initialiser;
    return initialiser;
}

class JuceTestEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { JuceInitialiser().reset(); }
};

// The controller's editor view with its GUI built, as a host's first showing builds it: for tests that read
// the GUI without a host window.
inline Steinberg::IPlugView* CreateBuiltView(Steinberg::Vst::IEditController& controller)
{
    Steinberg::IPlugView* view = controller.createView(Steinberg::Vst::ViewType::kEditor);
    if (auto* editor = dynamic_cast<WrapperLib::JucedBaseView*>(view))
        editor->EnsureGui();
    return view;
}

inline void EnsureJuce()
{
    static const bool registered = [] {
        ::testing::AddGlobalTestEnvironment(new JuceTestEnvironment);
        return true;
    }();
    (void)registered;
    if (JuceInitialiser() == nullptr)
        JuceInitialiser() = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

// The process-wide description of an instrument other than the product is forgotten, so that the next reading
// of its file describes it afresh. Only while no controller holds a slot of that instrument.
inline void ForgetInstrumentDescription(int32_t instrumentId)
{
    if (auto* desc = WrapperLib::InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(instrumentId))
        *desc = WrapperLib::InstrumentParamDesc();
}

// An instrument other than the product is described once per process and file, in process-wide tables, as in
// a host. A test that reads one from a folder of its own holds this, so that it starts and ends without that
// instrument's description and the processors read with it, and its neighbours read their own afresh.
class ScopedInstrumentDescription
{
public:
    explicit ScopedInstrumentDescription(int32_t instrumentId)
        : mInstrumentId(instrumentId), mProcessors(WrapperLib::ProcessorDescriptors::GetInstance()->Size())
    {
        Forget();
    }
    ~ScopedInstrumentDescription()
    {
        Forget();
        WrapperLib::ProcessorDescriptors::GetInstance()->TruncateTo(mProcessors);
    }
    ScopedInstrumentDescription(const ScopedInstrumentDescription&) = delete;
    ScopedInstrumentDescription& operator=(const ScopedInstrumentDescription&) = delete;

private:
    void Forget() { ForgetInstrumentDescription(mInstrumentId); }
    int32_t mInstrumentId;
    size_t mProcessors;
};

// Runs the messages queued for the message thread.
inline void PumpMessages()
{
    for (int i = 0; i < 100 && juce::dispatchNextMessageOnSystemQueue(true); ++i)
    {
    }
}

// Work on a task of its own (a population, a load): waits for what it leaves, pumping the message thread, as
// long as a busy machine needs.
inline bool Eventually(const std::function<bool()>& done)
{
    for (int i = 0; i < 600; ++i)
    {
        if (done())
            return true;
        PumpMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

class TestController : public WrapperLib::BaseController
{
public:
    TestController()
    {
        Velmora::Resources::GetInstance()->SetResourcesFolder(FixtureFolder().Path().string() + "/");
        InitResourcePaths(std::string(kDescriptionStem) + ".so");
        // The processor descriptors are process-wide and other tests leave theirs behind: the controller
        // hosts the one processor of its description (added by the first read, which happens once).
        const WrapperLib::InstrumentParamDesc* description =
            WrapperLib::InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
                WrapperLib::kProductInstrumentId);
        WrapperLib::ProcessorDescriptors* processors = WrapperLib::ProcessorDescriptors::GetInstance();
        const bool read = description != nullptr && !description->mVstParamDescriptors.empty();
        if (!read)
        {
            processors->TruncateTo(0);
        }
        else if (processors->Size() != 1 || !processors->HasDescriptor("Zorvek"))
        {
            processors->TruncateTo(0);
            processors->AddDescriptor(".\\zorvek3Processor.dll", "Zorvek", true);
        }
    }

    std::string FindEngineLibrary() override
    {
#ifdef ZORVEK_PROCESSOR_LIBRARY
        return ZORVEK_PROCESSOR_LIBRARY;
#else
        return std::string();
#endif
    }

    WrapperLib::ParamId IdOf(const std::string& name)
    {
        const auto index = WrapperLib::InstrumentParamDescArray::GetInstance()->FindParamIndexByName(
            WrapperLib::kProductInstrumentId, name);
        return index ? *index : WrapperLib::kNoParamId;
    }

    // A stand-in for the standalone host application's link when set.
    JuceVelmoraLib::StandaloneHostNotifier* GetStandaloneHostLink() override
    {
        return standaloneLink != nullptr ? standaloneLink : BaseController::GetStandaloneHostLink();
    }
    JuceVelmoraLib::StandaloneHostNotifier* standaloneLink = nullptr;

    using BaseController::mHostFamily;
};

// Records what the controller hands to the host.
class RecordingHandler : public Steinberg::Vst::IComponentHandler
{
public:
    struct Edit
    {
        Steinberg::Vst::ParamID id;
        double value;
    };

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        mBegins.push_back(id);
        mGestureOrder.push_back({id, true});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        mEdits.push_back({id, value});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override
    {
        mEnds.push_back(id);
        mGestureOrder.push_back({id, false});
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        mRestarts.push_back(flags);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IComponentHandler::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid))
        {
            *obj = this;
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<Steinberg::Vst::ParamID> mBegins;
    std::vector<Edit> mEdits;
    std::vector<Steinberg::Vst::ParamID> mEnds;
    // Begins (true) and ends (false) in the order the host received them.
    std::vector<std::pair<Steinberg::Vst::ParamID, bool>> mGestureOrder;
    std::vector<Steinberg::int32> mRestarts;
};

// A fixed list of host events (no allocation while the plug-in reads it).
class FixedEventList : public Steinberg::Vst::IEventList
{
public:
    Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
    Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override
    {
        if (index < 0 || index >= mCount)
            return Steinberg::kResultFalse;
        e = mEvents[static_cast<size_t>(index)];
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override
    {
        if (mCount >= static_cast<Steinberg::int32>(mEvents.size()))
            return Steinberg::kResultFalse;
        mEvents[static_cast<size_t>(mCount++)] = e;
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    void AddNote(bool on, int pitch, float velocity, int offset)
    {
        Steinberg::Vst::Event e {};
        e.sampleOffset = offset;
        if (on)
        {
            e.type = Steinberg::Vst::Event::kNoteOnEvent;
            e.noteOn.pitch = static_cast<Steinberg::int16>(pitch);
            e.noteOn.velocity = velocity;
            e.noteOn.noteId = -1;
        }
        else
        {
            e.type = Steinberg::Vst::Event::kNoteOffEvent;
            e.noteOff.pitch = static_cast<Steinberg::int16>(pitch);
            e.noteOff.velocity = velocity;
            e.noteOff.noteId = -1;
        }
        addEvent(e);
    }
    void Clear() { mCount = 0; }

private:
    std::array<Steinberg::Vst::Event, 64> mEvents {};
    Steinberg::int32 mCount = 0;
};

// A test controller made fresh for each test, initialised on request and terminated and released after it.
class ControllerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureJuce();
        mController = new TestController();
    }

    void TearDown() override
    {
        if (mInitialized)
            mController->terminate();
        mController->release();
        PumpMessages();
    }

    void Initialize()
    {
        ASSERT_EQ(mController->initialize(&mHost), Steinberg::kResultOk);
        mInitialized = true;
    }

    Steinberg::Vst::HostApplication mHost;
    TestController* mController = nullptr;
    bool mInitialized = false;
};

// The fixture with the controller initialised, set up and active, and a stereo output bus to render into.
class ProcessingFixture : public ControllerFixture
{
protected:
    void StartProcessing(Steinberg::int32 maxBlock, double rate = 44100.0,
                         Steinberg::Vst::IParameterChanges* changes = nullptr)
    {
        Initialize();
        Steinberg::Vst::ProcessSetup setup {Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, maxBlock, rate};
        ASSERT_EQ(mController->setupProcessing(setup), Steinberg::kResultOk);
        ASSERT_EQ(mController->setActive(true), Steinberg::kResultOk);
        for (auto& channel : mOut)
            channel.assign(4096, 0.0f);
        mPointers[0] = mOut[0].data();
        mPointers[1] = mOut[1].data();
        mBus.numChannels = 2;
        mBus.channelBuffers32 = mPointers;
        mData.processMode = Steinberg::Vst::kRealtime;
        mData.symbolicSampleSize = Steinberg::Vst::kSample32;
        mData.numOutputs = 1;
        mData.outputs = &mBus;
        mData.inputEvents = &mEvents;
        mData.inputParameterChanges = changes;
    }

    // Renders blocks of n samples; the events go with the first one, `afterBlock` runs after each. Answers
    // the energy of the left channel.
    double RenderBlocks(int blocks, Steinberg::int32 n, const std::function<void()>& afterBlock = {})
    {
        double energy = 0.0;
        mData.numSamples = n;
        for (int b = 0; b < blocks; ++b)
        {
            EXPECT_EQ(mController->process(mData), Steinberg::kResultOk);
            mEvents.Clear();
            if (afterBlock)
                afterBlock();
            for (Steinberg::int32 i = 0; i < n; ++i)
                energy += double(mOut[0][static_cast<size_t>(i)]) * mOut[0][static_cast<size_t>(i)];
        }
        return energy;
    }

    std::array<std::vector<float>, 2> mOut;
    float* mPointers[2] {};
    Steinberg::Vst::AudioBusBuffers mBus {};
    Steinberg::Vst::ProcessData mData {};
    FixedEventList mEvents;
};
} // namespace ctltest
