// The sample loader built from the description over a recording samples manager: the duration check and its
// popup texts, unreadable files, the name signals and the short-name parameter, clearing by deleted paths,
// the result codes it reports, and its place in the manager's listeners.
#include "jucevelmoralib/src/Samples/SampleLoader.h"

#include "jucevelmoralib/src/Samples/SndfileWrapper.h"
#include "SampleGuiFixture.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::ISamplesManager;
using JuceVelmoraLib::ParamId;
using JuceVelmoraLib::SampleLoader;
using JuceVelmoraLib::SampleStatus;
using JuceVelmoraLib::SndfileWrapper;
using namespace JuceVelmoraLib::DeclarativeUI;

namespace
{
// Stores paths per parameter and tells its listeners, as the plug-in's manager does for a stored sample.
class RecordingSamples : public ISamplesManager
{
public:
    bool IndexFolder(const std::string&, int*) override { return false; }
    // The path is filled in even when mResolveCode is a failure, so a caller sees a failing code
    // together with a usable path.
    SampleStatus ResolveSample(const AudioSample& sample, std::string& outPath) override
    {
        outPath = sample.mPath.ToString();
        return mResolveCode;
    }
    bool SetIndexedFolder(int, const std::string&) override { return false; }
    SampleStatus UpdateProcessorPath(const AudioSample&, ParamId, bool, std::string&) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    // Each call is logged as id, space, path, so a load reads "1 /s/a.wav" and a clearing reads "1
    // " with nothing after the space. An empty path answers eSample_EmptySample whatever mSetCode
    // holds.
    SampleStatus SetSamplePath(const std::string& path, ParamId id, bool) override
    {
        mCalls.push_back(std::to_string(id) + " " + path);
        const SampleStatus code = path.empty() ? JuceVelmoraLib::eSample_EmptySample : mSetCode;
        // The path is stored before the listeners hear of it, so a listener that reads the
        // parameter back gets the new value. It is stored for failing codes too, and the
        // notification runs before the caller receives the code.
        mStored[id] = path;
        Notify(id, code, path);
        return code;
    }
    SampleStatus SetProcessorPath(const std::string&, ParamId) override
    {
        return JuceVelmoraLib::eSample_InternalError;
    }
    std::string GetSamplesRoot() override { return "/r"; }
    // The map's operator[] inserts an empty path for an id that was not stored yet, so asking for
    // an unset parameter gives an empty sample instead of an error.
    AudioSample GetAudioSample(ParamId id) override { return AudioSample(mStored[id], 0); }
    const std::vector<ParamId>& GetSampleParams() const override { return mIds; }
    const std::vector<std::string>& GetExtensions() const override { return mExtensions; }

    void Notify(ParamId id, SampleStatus code, const std::string& path)
    {
        // The walk goes over a copy because a listener may add or remove itself inside the
        // callback, which could invalidate an iterator into the live set. The copy holds plain
        // pointers, so a callback must not destroy another listener.
        const std::set<IListener*> listeners = mListeners;
        for (IListener* listener : listeners)
            listener->SampleChanged(id, code, path);
    }
    bool Has(IListener* listener) const { return mListeners.count(listener) != 0; }
    void Replace(ISamplesManager* successor)
    {
        // Here the copy is essential: the loader leaves this manager's set while it handles the
        // replacement.
        const std::set<IListener*> listeners = mListeners;
        for (IListener* listener : listeners)
            listener->SamplesManagerReplaced(successor);
    }

    // Answer for non-empty paths; a test sets it to a failure to see how the loader reacts to a
    // refused store.
    SampleStatus mSetCode = JuceVelmoraLib::eSample_Success;
    SampleStatus mResolveCode = JuceVelmoraLib::eSample_Success;
    std::map<ParamId, std::string> mStored;
    std::vector<std::string> mCalls;
    // The order matters: clearing across all parameters is expected to visit 1 and then 2.
    std::vector<ParamId> mIds {1, 2};
    std::vector<std::string> mExtensions {".wav"};
};

// A GUI with one loader bound to "Path 1" and a log of what the loader emits. The built-in manager
// is a member of this derived class and is destroyed before the inherited GUI, so in tests that
// use it the loader has to survive losing its manager.
class LoaderGui : public testfixtures::SampleGui
{
public:
    static constexpr std::int32_t kShortId = 60;

    // The manager must be in the builder's context before BuildLoader runs, because a loader
    // without one fails the build. A manager passed in stays owned by the caller.
    explicit LoaderGui(RecordingSamples* samples = nullptr)
    {
        mGui.mBuilder.GetContext().mSamplesManager = samples != nullptr ? samples : &mSamples;
        // The short name is a fixed field of eight bytes: longer names are cut to fit and shorter
        // ones are filled up with zero bytes.
        AddParameter("Short", kShortId).dataSize = 8;
        Parameter(kShortId).data = std::string(8, '\0');
    }
    // Signals are connected after a successful build, so whatever the loader emits while being
    // built does not appear in mEmitted. The attributes are pasted into the opening tag as they
    // are.
    bool BuildLoader(const std::string& attributes = {}, bool shortName = true)
    {
        if (!BuildWith({}, R"(<sampleloader title="Loader" x="0" y="0" w="50" h="20" param="Path 1" )" + attributes +
                               ">" +
                               (shortName ? R"(<multiple_params param="Short" title="sample-short-name"/>)" : "") +
                               "</sampleloader>"))
            return false;
        Record();
        return true;
    }
    // The lookup result is dereferenced unchecked, which is why tests assert that BuildLoader
    // succeeded before they use it.
    SampleLoader& Loader() { return *Find<SampleLoader>("Loader"); }

    // Invokes a slot by its name, the way another widget's signal would. Signature has to be given
    // explicitly, since the callable is fetched by that type.
    template <class Signature, class... Args>
    void Call(const char* name, Args... args)
    {
        SignalSlotEntry entry;
        // ASSERT_TRUE returns from this helper and not from the test, so after an unknown slot
        // name the test is marked failed but continues.
        ASSERT_TRUE(Loader().GetSlot(name, entry)) << name;
        (*entry.GetSlotCallable<Signature>())(args...);
    }
    // All three signals write to one vector, so a comparison with mEmitted also checks their
    // order. A signal that is not found is skipped here and shows up later as an absent entry.
    void Record()
    {
        SignalSlotEntry entry;
        for (const char* name : {"SampleNameLoaded", "SampleNameLoadedNoExt"})
            if (Loader().GetSignal(name, entry))
                GetSignalObject<void(const std::string&)>(entry)->connect(
                    [this, name](const std::string& text) { mEmitted.push_back(std::string(name) + " " + text); });
        if (Loader().GetSignal("SampleLoaded", entry))
            GetSignalObject<void()>(entry)->connect([this] { mEmitted.push_back("SampleLoaded"); });
    }
    // Returns all eight bytes, trailing zeros included, so expected values must be built with an
    // explicit length.
    std::string ShortName() const { return const_cast<LoaderGui*>(this)->Parameter(kShortId).data; }

    // Used when the constructor got no manager; otherwise it stays idle and the test inspects its
    // own.
    RecordingSamples mSamples;
    std::vector<std::string> mEmitted;
};

// Lengths are frames at 44100 per second: 88200 frames last 2000 ms and break a maximum of 1500,
// while 44100 frames last 1000 ms and pass it. A refused file must show its message and must not
// reach the manager.
TEST(SampleLoaderTests, TheCheckedRoadMeasuresTheFileAgainstItsLimits)
{
    struct Case
    {
        const char* attributes;
        std::int64_t frames;
        // Empty means the file is accepted, and it also decides the expected number of stores, one
        // or none.
        std::string message;
    };
    // The too-long text gives whole seconds, 1 for 1500 ms, while the too-short text keeps the
    // fraction, 1.5. A maximum without digits acts as 0 and not as no limit: "none" refuses 4410
    // frames, which last 100 ms. For "1x", 44 frames last just under 1 ms and pass.
    const Case cases[] = {
        {R"(max-duration="1500")", 88200, "Sample is longer than 1 seconds "},
        {R"(max-duration="1500")", 44100, ""},
        {R"(min-duration="1500")", 44100, "Sample is shorter than 1.5 seconds "},
        {R"(min-duration="2000")", 44100, "Sample is shorter than 2 seconds "},
        {R"(min-duration="100")", 4410, ""},
        // A duration equal to either limit is accepted.
        {R"(min-duration="1000" max-duration="1000")", 44100, ""},
        {R"(max-duration="1x")", 44, ""},
        {R"(max-duration="none")", 4410, "Sample is longer than 0 seconds "},
    };
    for (const Case& c : cases)
    {
        // A new GUI for each case keeps an earlier popup text or recorded call from leaking into
        // the next one.
        LoaderGui gui;
        ASSERT_TRUE(gui.BuildLoader(c.attributes)) << gui.Error();
        const std::string path = gui.Wav("s.wav", 1, c.frames);
        gui.Call<void(const std::string&)>("FileSelectedChecked", path);
        EXPECT_EQ(gui.PopupMessage(), c.message) << c.attributes << " " << c.frames;
        EXPECT_EQ(gui.mSamples.mCalls.size(), c.message.empty() ? 1u : 0u) << c.attributes;
        // The unchecked road loads whatever the length.
        gui.Call<void(const std::string&)>("FileSelected", path);
        EXPECT_EQ(gui.mSamples.mStored[1], path);
    }
    // Milliseconds become seconds without trailing zeros: 1500 gives "1.5", 2000 gives "2" and
    // 1234 gives "1.234".
    for (const auto& [ms, text] : std::vector<std::pair<std::uint64_t, std::string>> {
             {1500, "1.5"}, {2000, "2"}, {100, "0.1"}, {0, "0"}, {1234, "1.234"}})
        EXPECT_EQ(JuceVelmoraLib::ISampleLoader::SecondsText(ms), text) << ms;
}

TEST(SampleLoaderTests, UnreadableFilesOpenTheErrorPopupAndAnEmptyPathNothing)
{
    LoaderGui gui;
    ASSERT_TRUE(gui.BuildLoader(R"(max-duration="1500")")) << gui.Error();
    const std::string text = gui.mFiles.Write("text.wav", "no sound in here").string();
    gui.Call<void(const std::string&)>("FileSelectedChecked", text);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(gui.PopupMessage().rfind("An error happened while opening the sample. ", 0), 0u) << gui.PopupMessage();
    // Some reason must follow the prefix; its wording is left open.
    EXPECT_GT(gui.PopupMessage().size(), std::string("An error happened while opening the sample. ").size());
    EXPECT_TRUE(gui.mSamples.mCalls.empty());

    // After a good check, an empty path measures nothing and loads nothing.
    gui.Popup().setVisible(false);
    gui.Call<void(const std::string&)>("FileSelectedChecked", gui.Wav("one.wav", 1, 44100));
    gui.mSamples.mCalls.clear();
    gui.Call<void(const std::string&)>("FileSelectedChecked", std::string());
    EXPECT_TRUE(gui.mSamples.mCalls.empty());
    EXPECT_FALSE(gui.Popup().isVisible());

    // Without the library: the open error carries the exception's text.
    const std::string path = gui.Wav("two.wav", 1, 100);
    // The WAV file is written before the library is made unavailable, so opening it is the step
    // that fails. The exception must end in the popup and not leave the slot.
    SndfileWrapper::ResetLibraryForTests(std::string("/nonexistent/libsndfile.so.1"));
    EXPECT_NO_THROW(gui.Call<void(const std::string&)>("FileSelectedChecked", path));
    // The override is static state shared by the whole process, so it has to be undone before the
    // next file check.
    SndfileWrapper::ResetLibraryForTests(std::nullopt);
    EXPECT_EQ(gui.PopupMessage().rfind("An error happened while opening the sample. ", 0), 0u);
    EXPECT_TRUE(gui.mSamples.mCalls.empty());

    // With the popup off the refusal is silent.
    LoaderGui quiet;
    ASSERT_TRUE(quiet.BuildLoader(R"(max-duration="10" show-message-popup="0")")) << quiet.Error();
    EXPECT_EQ(quiet.Loader().GetMessagePopup(), nullptr);
    // One second against a maximum of 10 ms: refused, with no popup object to say so.
    quiet.Call<void(const std::string&)>("FileSelectedChecked", quiet.Wav("one.wav", 1, 44100));
    EXPECT_EQ(quiet.PopupMessage(), "");
    EXPECT_TRUE(quiet.mSamples.mCalls.empty());
}

TEST(SampleLoaderTests, LoadsPublishTheNameAndKeepTheShortNameInStep)
{
    LoaderGui gui;
    ASSERT_TRUE(gui.BuildLoader()) << gui.Error();
    gui.Call<void(const std::string&)>("FileSelected", std::string("/s/kick_808_long.wav"));
    EXPECT_EQ(gui.mEmitted, (std::vector<std::string> {"SampleNameLoaded kick_808_long.wav",
                                                       "SampleNameLoadedNoExt kick_808_long", "SampleLoaded"}));
    // "kick_808_long" is cut after eight bytes, which fills the field and leaves no room for a
    // terminating zero.
    EXPECT_EQ(gui.ShortName(), "kick_808");
    gui.Call<void(const std::string&)>("FileSelected", std::string("/s/kick.wav"));
    // The length 8 is needed because a string built from the literal alone would end at the first
    // zero byte.
    EXPECT_EQ(gui.ShortName(), std::string("kick\0\0\0\0", 8));
    // A path that ends in a separator names its last folder.
    gui.Loader().SetShortNameFromPath("/s/Bank/");
    EXPECT_EQ(gui.ShortName(), std::string("Bank\0\0\0\0", 8));

    // "FileDeleted": cleared, empty names, "SampleLoaded", nothing logged.
    testkit::LogCapture log("internal debug\n");
    gui.mEmitted.clear();
    gui.Call<void()>("FileDeleted");
    EXPECT_EQ(gui.mSamples.mStored[1], "");
    EXPECT_EQ(gui.mEmitted, (std::vector<std::string> {"SampleNameLoaded ", "SampleNameLoadedNoExt ", "SampleLoaded"}));
    // The manager answers the empty path with eSample_EmptySample, which is not a success code,
    // yet clearing must not be logged as a loading error.
    EXPECT_TRUE(log.Containing("[SAMPLE LOADER]").empty());

    // A failed store: the signals still fire and the code is logged; the load itself leaves the short name,
    // the manager's notification of the parameter then sets it whatever the code.
    gui.mSamples.mSetCode = JuceVelmoraLib::eSample_FileNotFound;
    gui.mEmitted.clear();
    gui.Call<void(const std::string&)>("FileSelected", std::string("/s/gone.wav"));
    EXPECT_EQ(gui.mEmitted.size(), 3u);
    EXPECT_EQ(gui.ShortName(), std::string("gone\0\0\0\0", 8));
    EXPECT_EQ(log.Containing("[SAMPLE LOADER] Error loading sample: File not found on filesystem").size(), 2u)
        << "one from the load, one from the manager's notification";
}

// Each case stores a path relative to the root "/r" and hands the loader a deleted path. A
// clearing shows up as a SetSamplePath call.
TEST(SampleLoaderTests, ClearingMatchesWholePathComponentsOnly)
{
    struct Case
    {
        std::string given;
        // Chooses the slot: ClearIfMatchCurrentFolder when true, ClearIfMatchCurrent when false.
        bool folder;
        std::string stored;
        bool clears;
    };
    // "Kick2" shares letters with "Kick" but is another folder, and "/r/MyUser/Kick/a.wav" ends in
    // the stored text yet starts inside a component, so neither clears. Backslashes count as
    // separators, and a folder may end in one. The file slot refuses the absolute folder
    // "/r/User/Kick" but accepts the relative "User/Kick". An empty path on either side clears
    // nothing.
    const Case cases[] = {
        {"", false, "User/Kick/a.wav", false},
        {"", true, "User/Kick/a.wav", false},
        {"/r/User/Kick2", true, "User/Kick/a.wav", false},
        {"/r/User/Kick/a.wav", false, "User/Kick/a.wav", true},
        {"/r/User/Kick/", true, "User/Kick/a.wav", true},
        {"/r/User/Kick", false, "User/Kick/a.wav", false},
        {"User/Kick", false, "User/Kick/a.wav", true},
        {"\\r\\User\\Kick\\a.wav", false, "User/Kick/a.wav", true},
        {"/r/User/Kick/a.wav.bak", false, "User/Kick/a.wav", false},
        {"/r/MyUser/Kick/a.wav", false, "User/Kick/a.wav", false},
        {"/r/Other/a.wav", true, "a.wav", false},
        {"/r/User/Kick/a.wav", false, "", false},
    };
    for (const Case& c : cases)
    {
        LoaderGui gui;
        ASSERT_TRUE(gui.BuildLoader()) << gui.Error();
        // Written straight into the map, so no listener is told and no call is recorded for the
        // setup.
        gui.mSamples.mStored[1] = c.stored;
        gui.mSamples.mCalls.clear();
        gui.Call<void(const std::string&)>(c.folder ? "ClearIfMatchCurrentFolder" : "ClearIfMatchCurrent", c.given);
        EXPECT_EQ(!gui.mSamples.mCalls.empty(), c.clears) << c.given << " | " << c.stored << " folder " << c.folder;
    }

    // Every sample parameter of the manager, in its order.
    LoaderGui gui;
    ASSERT_TRUE(gui.BuildLoader()) << gui.Error();
    gui.mSamples.mStored = {{1, "User/Kick/a.wav"}, {2, "User/Kick/b.wav"}};
    // Both parameters hold a sample here, so an empty path that matched everything would clear
    // them.
    gui.Call<void(const std::string&)>("ClearIfMatchAny", std::string());
    EXPECT_TRUE(gui.mSamples.mCalls.empty());
    gui.Call<void(const std::string&)>("ClearIfMatchAnyFolder", std::string("/r/User/Kick"));
    // Two entries with nothing after the space: each parameter was given an empty path.
    EXPECT_EQ(gui.mSamples.mCalls, (std::vector<std::string> {"1 ", "2 "}));
}

TEST(SampleLoaderTests, AStoredSampleThatCannotBeFoundIsReportedWhenTheGuiOpens)
{
    RecordingSamples samples;
    samples.mStored[1] = "User/Kick/gone.wav";
    // The stored path and the failing code are set before the build, because the loader resolves
    // its parameter's sample while the GUI opens.
    samples.mResolveCode = JuceVelmoraLib::eSample_FileNotFound;
    testkit::LogCapture log("internal debug\n");
    LoaderGui gui(&samples);
    ASSERT_TRUE(gui.BuildLoader()) << gui.Error();
    EXPECT_EQ(log.Containing("[SAMPLE LOADER] Error loading sample: File not found on filesystem").size(), 1u);
    EXPECT_EQ(gui.Loader().GetSamplesManager(), &samples);

    // Notifications of other parameters are ignored; the loader's own refresh the short name whatever the code.
    samples.Notify(2, JuceVelmoraLib::eSample_Success, "/s/other.wav");
    // Still eight zero bytes: neither the failed check at opening nor the notice for parameter 2
    // wrote the short name.
    EXPECT_EQ(gui.ShortName(), std::string(8, '\0'));
    samples.Notify(1, JuceVelmoraLib::eSample_FileNotFound, "/s/snare.wav");
    EXPECT_EQ(gui.ShortName(), std::string("snare\0\0\0", 8));
}

TEST(SampleLoaderTests, WithoutASamplesManagerTheBuildFails)
{
    // The plain fixture is used because LoaderGui puts a manager into the context in its
    // constructor.
    testfixtures::SampleGui gui;
    EXPECT_FALSE(gui.BuildWith({}, R"(<sampleloader title="Loader" x="0" y="0" w="50" h="20" param="Path 1"/>)"));
    EXPECT_NE(gui.Error().find("[SAMPLE LOADER] Unable to find samples manager"), std::string::npos) << gui.Error();
}

TEST(SampleLoaderTests, TheLoaderLeavesTheManagersListenersWhenDestroyedOrReplaced)
{
    // Both managers are declared outside the inner scope so that they outlive the GUI and can
    // still notify after it is gone.
    RecordingSamples samples;
    RecordingSamples successor;
    {
        LoaderGui gui(&samples);
        ASSERT_TRUE(gui.BuildLoader()) << gui.Error();
        SampleLoader& loader = gui.Loader();
        EXPECT_TRUE(samples.Has(&loader));
        // During this call the loader must leave the old set, join the successor's and redirect
        // later loads to it; the checks below cover each step.
        samples.Replace(&successor);
        EXPECT_FALSE(samples.Has(&loader));
        EXPECT_TRUE(successor.Has(&loader));
        EXPECT_EQ(loader.GetSamplesManager(), &successor);
        gui.Call<void(const std::string&)>("FileSelected", std::string("/s/a.wav"));
        EXPECT_EQ(successor.mCalls, (std::vector<std::string> {"1 /s/a.wav"}));
        EXPECT_TRUE(samples.mCalls.empty());
    }
    // The GUI is gone: a later sample change reaches no loader (AddressSanitizer watches this).
    EXPECT_NO_THROW(successor.Notify(1, JuceVelmoraLib::eSample_Success, "/s/b.wav"));
    // This manager lost the loader at the replacement, the successor when the GUI was destroyed,
    // so both paths out of the set are exercised.
    EXPECT_NO_THROW(samples.Notify(1, JuceVelmoraLib::eSample_Success, "/s/b.wav"));

    // A manager that goes first leaves the loader doing nothing.
    auto doomed = std::make_unique<RecordingSamples>();
    LoaderGui gui(doomed.get());
    ASSERT_TRUE(gui.BuildLoader()) << gui.Error();
    doomed.reset();
    // The loader has to drop its pointer when the manager dies, or the slot call below would use a
    // destroyed object.
    EXPECT_EQ(gui.Loader().GetSamplesManager(), nullptr);
    gui.Call<void(const std::string&)>("FileSelected", std::string("/s/a.wav"));
    // Unlike a failed store, which still fires all three signals, a load without a manager emits
    // nothing.
    EXPECT_TRUE(gui.mEmitted.empty());
}
} // namespace
