// The sample memories built from the GUI description: which parameters become slots, the files they read (mono,
// stereo, too short, too many channels, non-ASCII names), the read limit, the messages of failed loads (missing,
// FIFO, a header claiming billions of frames, no library), listeners and "HasSampleInSlot", the swappable memory's
// single resident slot, and the description errors.
#include "jucevelmoralib/src/Samples/MultiSampleMemory.h"

#include "jucevelmoralib/tests/SoundFileFixtures.h"
#include "platform/ProcessMemory.h"
#include "SampleGuiFixture.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

using JuceVelmoraLib::MultiSampleMemory;
using JuceVelmoraLib::SndfileWrapper;
using JuceVelmoraLib::SwappableSampleMemory;
using testfixtures::RecordingSampleListener;
using testfixtures::SampleGui;

namespace
{
// The whole popup text is compared with this, so the wording must match character for character.
// It is expected for a path that does not exist and equally for a FIFO, a text file and a
// directory.
std::string Missing(const std::string& path)
{
    return "An error occured when trying to load the sample " + path +
           ". The file may be missing or is not a valid audio file.";
}

// Expected where a load without a duration limit meets a header that claims far more frames than
// can be held.
std::string TooHeavy(const std::string& path)
{
    return "An unknown error occured when trying to load the sample " + path +
           ". It is possible that you are trying to load a file too heavy for your system.";
}

// Names and ids run in parallel, and a slot's index is its position in the result. The expected
// lists fit a single pass that waits for "sample-path-1", then "sample-path-2" and so on, passing
// over every name that is not the next one due.
TEST(SampleMemoryTests, SlotsAreTheSamplePathsInTheirOrder)
{
    using Names = std::vector<std::string>;
    struct Case
    {
        Names names;
        std::vector<std::int32_t> expected;
    };
    const std::vector<std::int32_t> ids {11, 12, 13, 14};
    // In the second row "sample-path-2" comes while 1 is still due and is passed over, then
    // "sample-path-1" gives 12, and no 2 follows. In the third the repeated "sample-path-1" is
    // skipped because 2 is due by then, which leaves 11 and 13. The last row shows that numbering
    // starts at 1 and that case and leading zeros count.
    const Case cases[] = {
        {{"sample-path-1", "sample-path-2", "x", "sample-path-3"}, {11, 12, 14}},
        {{"sample-path-2", "sample-path-1", "a", "b"}, {12}},
        {{"sample-path-1", "sample-path-1", "sample-path-2", "b"}, {11, 13}},
        {{"sample-path-0", "Sample-path-1", "sample-path-01", "b"}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MultiSampleMemory::CollectSamplePathParams(c.names, ids), c.expected) << c.names[0];
    // Filled by the call as an output. "selected-slot" occurs at ids 11 and 13, and the first one
    // wins. It takes no slot itself, so "sample-path-1" at 12 still becomes slot 0.
    std::int32_t selected = 0;
    EXPECT_EQ(SwappableSampleMemory::CollectSamplePathParams({"selected-slot", "sample-path-1", "selected-slot", "z"},
                                                             ids, selected),
              std::vector<std::int32_t> {12});
    EXPECT_EQ(selected, 11);
}

TEST(SampleMemoryTests, FilesLoadWithTheirChannelsAndLengthsOrAreRefusedWithTheirMessage)
{
    struct Case
    {
        const char* name;
        int channels;
        std::int64_t frames;
        bool loads;
    };
    // The limit of 1 ms lies between the first two rows: at 44100 Hz, 45 frames last 1.02 ms and
    // 44 frames 0.998 ms. In the escaped name, a hex escape takes in every hex digit after it, so
    // the character following one must not be 0-9 or a-f.
    const Case cases[] = {
        {"mono45.wav", 1, 45, true},    {"mono44.wav", 1, 44, false},
        {"stereo.wav", 2, 1300, true},  {"long.wav", 2, 100000, true},
        {"three.wav", 3, 88200, false}, {"B\xC3\xA4sse \xE2\x99\xAA \xE6\x97\xA5\xE6\x9C\xAC.wav", 1, 4410, true},
    };
    for (const Case& c : cases)
    {
        SampleGui gui;
        ASSERT_TRUE(gui.BuildWith(SampleGui::MultiMemory())) << gui.Error();
        MultiSampleMemory& memory = *gui.Memory();
        EXPECT_EQ(memory.GetSlotCount(), 2u);
        // Registered after the build and before the path is set, so what it records comes from
        // this one load.
        RecordingSampleListener listener(1, &memory);
        gui.RecordSlotSignal(memory);
        const std::string path = gui.Wav(c.name, c.channels, c.frames);
        // Parameter ids start at 1 and slots at 0, so parameter 2 feeds slot 1.
        gui.SetPath(2, path);

        const MultiSampleMemory::SampleData* sample = memory.GetSample(1);
        ASSERT_NE(sample, nullptr);
        // The name is the path that was asked for, and it is kept even when the load is refused.
        EXPECT_EQ(memory.GetSampleName(1), path);
        // The signal comes once per attempt, refused ones included. Its second value says whether
        // the slot holds a sample afterwards, not whether the load worked.
        EXPECT_EQ(gui.mSlotSignals, (std::vector<std::pair<int, int>> {{1, c.loads ? 1 : 0}})) << c.name;
        if (c.loads)
        {
            EXPECT_EQ(sample->mChannelCount, c.channels) << c.name;
            EXPECT_EQ(sample->mFrameCount, static_cast<std::uint64_t>(c.frames));
            EXPECT_EQ(sample->mSampleRate, 44100.0f);
            EXPECT_EQ(sample->mData[0].size(), static_cast<size_t>(c.frames));
            // A mono file leaves the second channel's vector empty instead of copying the first
            // into it, so readers must go by mChannelCount.
            EXPECT_EQ(sample->mData[1].size(), c.channels == 2 ? static_cast<size_t>(c.frames) : 0u);
            // The last frame is compared with the ramp written to the file, which shows that the
            // data was read to its end and not merely sized.
            EXPECT_EQ(sample->mData[0].back(), testfixtures::RampValue(c.frames - 1, 0));
            EXPECT_EQ(listener.mChanged, std::vector<std::int64_t> {1});
            EXPECT_EQ(gui.PopupMessage(), "");
        }
        else
        {
            EXPECT_TRUE(memory.IsSlotEmpty(1));
            EXPECT_TRUE(listener.mChanged.empty());
            EXPECT_EQ(gui.PopupMessage(), path + " length is less than 1ms.") << c.name;
        }
        EXPECT_TRUE(memory.IsSlotEmpty(0));
        // Index 2 is past the two slots. It reports "not empty" and yet has no sample, so a caller
        // must check the pointer from GetSample and not rely on IsSlotEmpty alone.
        EXPECT_FALSE(memory.IsSlotEmpty(2));
        EXPECT_EQ(memory.GetSample(2), nullptr);
        EXPECT_EQ(memory.GetSampleName(2), "");
    }
}

// The limit is in milliseconds and is turned into frames at the file's own rate: 1500 ms x 8000 Hz
// = 12000 frames. Without the attribute 480000 frames are read, which is 60 seconds, and 0 lifts
// the limit so that all 960000 arrive.
TEST(SampleMemoryTests, MaxDurationBoundsWhatIsRead)
{
    struct Case
    {
        const char* attributes;
        std::uint64_t frames;
    };
    // Two minutes at 8000 Hz.
    const Case cases[] = {{"", 480000}, {R"(max-duration="0")", 960000}, {R"(max-duration="1500")", 12000}};
    for (const Case& c : cases)
    {
        SampleGui gui;
        ASSERT_TRUE(gui.BuildWith(SampleGui::MultiMemory(c.attributes))) << gui.Error();
        gui.SetPath(1, gui.Wav("two-minutes.wav", 1, 960000, 8000));
        ASSERT_FALSE(gui.Memory()->IsSlotEmpty(0)) << gui.PopupMessage();
        EXPECT_EQ(gui.Memory()->GetSample(0)->mFrameCount, c.frames) << c.attributes;
        EXPECT_EQ(gui.Memory()->GetSample(0)->mSampleRate, 8000.0f);
    }
}

// After a failed load the slot is in a mixed state: GetSampleName gives the new, bad path while
// GetSample still gives the audio of the last good one. Code that pairs the two must allow for
// that.
TEST(SampleMemoryTests, AFailedLoadKeepsThePreviousSampleAndShowsItsMessage)
{
    SampleGui gui;
    ASSERT_TRUE(gui.BuildWith(SampleGui::MultiMemory())) << gui.Error();
    MultiSampleMemory& memory = *gui.Memory();
    RecordingSampleListener listener(0, &memory);
    gui.RecordSlotSignal(memory);
    const std::string good = gui.Wav("good.wav", 1, 1000);
    gui.SetPath(1, good);

    const std::string fifo = (gui.mFiles.Path() / "pipe.wav").string();
    // Opening a FIFO for reading normally blocks until a writer appears, and none ever does here.
    // A load that simply opened the path would hang the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string text = gui.mFiles.Write("text.wav", "no sound here").string();
    const std::string missing = (gui.mFiles.Path() / "missing.wav").string();
    for (const std::string& bad : {missing, fifo, text, gui.mFiles.Path().string()})
    {
        gui.Popup().setVisible(false);
        gui.SetPath(1, bad);
        EXPECT_EQ(gui.PopupMessage(), Missing(bad));
        EXPECT_EQ(memory.GetSampleName(0), bad);
        ASSERT_FALSE(memory.IsSlotEmpty(0));
        EXPECT_EQ(memory.GetSample(0)->mFrameCount, 1000u);
    }
    // Listeners hear only real changes of the sample, so the four failures add nothing. The signal
    // below comes for all five loads, each time with 1 because the good sample is still there.
    EXPECT_EQ(listener.mChanged, std::vector<std::int64_t> {0});
    EXPECT_EQ(gui.mSlotSignals, (std::vector<std::pair<int, int>> {{0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}));
}

TEST(SampleMemoryTests, AHeaderClaimingBillionsOfFramesIsRefusedWithoutExhaustingMemory)
{
    SampleGui gui;
    ASSERT_TRUE(gui.BuildWith(SampleGui::MultiMemory(R"(max-duration="0")"))) << gui.Error();
    const std::string flac = testfixtures::WriteOverstatedFlac(gui.mFiles.Path() / "huge.flac").string();
    // Taken just before the load, so the check below measures the growth caused by it. The
    // allowance of 100 MiB leaves room for ordinary use but not for a buffer sized by the header.
    const std::uint64_t before = platform::ResidentMemoryBytes();
    // A failed allocation has to end as a popup message and must not leave the call as an
    // exception.
    EXPECT_NO_THROW(gui.SetPath(1, flac));
    EXPECT_EQ(gui.PopupMessage(), TooHeavy(flac));
    EXPECT_TRUE(gui.Memory()->IsSlotEmpty(0));
    EXPECT_LT(platform::ResidentMemoryBytes(), before + 100u * 1024 * 1024);

    // With a limit the file reads up to where it really ends.
    SampleGui bounded;
    ASSERT_TRUE(bounded.BuildWith(SampleGui::MultiMemory(R"(max-duration="1000")"))) << bounded.Error();
    bounded.SetPath(1, flac);
    ASSERT_FALSE(bounded.Memory()->IsSlotEmpty(0)) << bounded.PopupMessage();
    EXPECT_EQ(bounded.Memory()->GetSample(0)->mFrameCount, 44100u);
}

TEST(SampleMemoryTests, WithoutTheLibraryALoadLogsAndThrowsNothing)
{
    // Must exist before the load, or the logged line would be missed.
    testkit::LogCapture log("gui debug\n");
    SampleGui gui;
    ASSERT_TRUE(gui.BuildWith(SampleGui::MultiMemory())) << gui.Error();
    const std::string path = gui.Wav("a.wav", 1, 1000);
    // Points the loader at a library in a directory that was never created. The call is static and
    // outlives this GUI, so it is undone right after the load; otherwise later loads would fail
    // too.
    SndfileWrapper::ResetLibraryForTests((gui.mFiles.Path() / "none" / "libsndfile.so.1").string());
    EXPECT_NO_THROW(gui.SetPath(1, path));
    SndfileWrapper::ResetLibraryForTests(std::nullopt);
    const std::string expected = "The following error occured when trying to load the sample " + path +
                                 ": ERROR : unable to load libsndfile at " + gui.mFiles.Path().string();
    // rfind with position 0 tests for a prefix. The expected text stops at the temporary
    // directory, so the rest of the library path and whatever follows it are not compared.
    EXPECT_EQ(gui.PopupMessage().rfind(expected, 0), 0u) << gui.PopupMessage();
    EXPECT_TRUE(log.Contains(expected));
    EXPECT_TRUE(gui.Memory()->IsSlotEmpty(0));

    // The earlier failure must not stick: the same path loads once the library can be found again.
    gui.SetPath(1, path);
    EXPECT_FALSE(gui.Memory()->IsSlotEmpty(0));
}

TEST(SampleMemoryTests, SettingTheSamePathRereadsAndAnEmptyPathClears)
{
    SampleGui gui;
    ASSERT_TRUE(gui.BuildWith(SampleGui::MultiMemory())) << gui.Error();
    MultiSampleMemory& memory = *gui.Memory();
    RecordingSampleListener listener(0, &memory);
    gui.RecordSlotSignal(memory);
    const std::string path = gui.Wav("a.wav", 2, 1000);
    gui.SetPath(1, path);
    // Replaces the file under the same name, with one channel and 2000 frames. Reading 2000 below
    // proves that an unchanged path is not taken as a reason to skip the load.
    gui.Wav("a.wav", 1, 2000);
    gui.SetPath(1, path);
    EXPECT_EQ(memory.GetSample(0)->mFrameCount, 2000u);
    gui.SetPath(1, "");
    EXPECT_TRUE(memory.IsSlotEmpty(0));
    EXPECT_EQ(memory.GetSampleName(0), "");
    gui.SetPath(1, "");
    // Two loads and the first clearing make three changes. Clearing the slot again changes nothing
    // and is not reported here, although the signal still comes a fourth time with {0, 0}.
    EXPECT_EQ(listener.mChanged, (std::vector<std::int64_t> {0, 0, 0}));
    EXPECT_EQ(gui.mSlotSignals, (std::vector<std::pair<int, int>> {{0, 1}, {0, 1}, {0, 0}, {0, 0}}));
    // Another parameter is not the memory's business.
    memory.UpdateViewFromModel(77);
    EXPECT_EQ(gui.mSlotSignals.size(), 4u);
}

TEST(SampleMemoryTests, ListenersHearTheirSlotsAndEitherSideMayGoFirst)
{
    SampleGui gui;
    ASSERT_TRUE(gui.BuildWith(SampleGui::MultiMemory())) << gui.Error();
    MultiSampleMemory* memory = gui.Memory();
    // Slot -1 listens to every slot. Slot 2 below lies past the two that exist and never hears
    // anything.
    RecordingSampleListener all(-1, memory);
    RecordingSampleListener second(1, memory);
    RecordingSampleListener beyond(2, memory);
    {
        // Destroyed before slot 0 loads. If its destructor left it registered, the load below
        // would call a dead object.
        RecordingSampleListener gone(0, memory);
    }
    gui.SetPath(1, gui.Wav("a.wav", 1, 1000));
    gui.SetPath(2, gui.Wav("b.wav", 1, 1000));
    EXPECT_EQ(all.mChanged, (std::vector<std::int64_t> {0, 1}));
    EXPECT_EQ(second.mChanged, std::vector<std::int64_t> {1});
    EXPECT_TRUE(beyond.mChanged.empty());

    // Destroys the memory while three listeners are still alive, so the raw pointer "memory" must
    // not be used from here on. The listeners' own pointers have to be null by then, because their
    // destructors run later.
    gui.mGui.mBuilder.GetContext().mSampleMemories.clear();
    EXPECT_EQ(all.mDeleted, 1);
    EXPECT_EQ(second.mDeleted, 1);
    EXPECT_EQ(beyond.mDeleted, 0);
    EXPECT_EQ(all.mMemory, nullptr);
    EXPECT_EQ(second.mMemory, nullptr);
    EXPECT_EQ(beyond.mMemory, nullptr) << "a listener of no slot keeps no pointer to a memory that cannot tell it";
}

TEST(SampleMemoryTests, StoredPathsLoadWhileTheGuiIsBuiltAndTheSignalIsConnectable)
{
    SampleGui gui;
    // Set before the build, so the sample can only have been loaded during it. No listener can be
    // registered that early, so one created later has to ask the memory for its present state.
    gui.Parameter(2).data = gui.Wav("stored.wav", 2, 3000);
    ASSERT_TRUE(gui.BuildWith(SampleGui::MultiMemory())) << gui.Error();
    EXPECT_TRUE(gui.Memory()->IsSlotEmpty(0));
    ASSERT_FALSE(gui.Memory()->IsSlotEmpty(1));
    EXPECT_EQ(gui.Memory()->GetSample(1)->mFrameCount, 3000u);
    EXPECT_EQ(gui.mGui.mBuilder.GetContext().GetSignalsOf("Memory"), gui.Memory());
}

TEST(SampleMemoryTests, TheSwappableMemoryHoldsOnlyTheSelectedSlot)
{
    SampleGui gui(3);
    // "selected-slot" stands between the paths on purpose: slots count the paths alone, so "Path
    // 2" is still slot 1 and "Path 3" slot 2.
    std::vector<std::pair<std::string, std::string>> params {{"Path 1", "sample-path-1"},
                                                             {"Selected", "selected-slot"},
                                                             {"Path 2", "sample-path-2"},
                                                             {"Path 3", "sample-path-3"}};
    ASSERT_TRUE(gui.BuildWith(SampleGui::MemoryElement("swappable_sample_memory", "", params))) << gui.Error();
    auto* memory = dynamic_cast<SwappableSampleMemory*>(gui.Memory());
    ASSERT_NE(memory, nullptr);
    ASSERT_EQ(memory->GetSlotCount(), 3u);
    RecordingSampleListener all(-1, memory);
    gui.RecordSlotSignal(*memory);
    const auto select = [&](int slot) { gui.SelectSlot(slot); };

    gui.SetPath(1, gui.Wav("a.wav", 1, 1000));
    // Slot 2 is not the selected one, so its path is only stored and the signal reports it as
    // empty.
    gui.SetPath(3, gui.Wav("c.wav", 2, 3000));
    EXPECT_FALSE(memory->IsSlotEmpty(0));
    EXPECT_TRUE(memory->IsSlotEmpty(2));
    EXPECT_EQ(memory->GetSample(2), nullptr);
    EXPECT_EQ(memory->GetSampleName(2), gui.mFiles.Path() / "c.wav");
    EXPECT_EQ(gui.mSlotSignals, (std::vector<std::pair<int, int>> {{0, 1}, {2, 0}}));

    // Selecting drops slot 0's sample and reads slot 2 from its stored path. Listeners of the new
    // slot are told.
    select(2);
    EXPECT_EQ(memory->GetCurrentSlot(), 2u);
    EXPECT_EQ(memory->GetSample(0), nullptr);
    ASSERT_NE(memory->GetSample(2), nullptr);
    EXPECT_EQ(memory->GetSample(2)->mFrameCount, 3000u);
    EXPECT_EQ(all.mChanged, (std::vector<std::int64_t> {0, 2}));
    // Neither call changes anything: slot 2 is already selected and 3 is past the last slot.
    select(2);
    select(3);
    EXPECT_EQ(all.mChanged.size(), 2u);

    gui.SetPath(2, gui.Wav("b.wav", 1, 500));
    EXPECT_EQ(gui.mSlotSignals.back(), (std::pair<int, int> {1, 0}));
    // Slot 2 is selected, so reloading slot 1 or clearing slot 0 is refused with false.
    EXPECT_FALSE(memory->ReloadSample(1, gui.mFiles.Path() / "b.wav"));
    EXPECT_FALSE(memory->ClearSample(0));

    // Back to slot 0: read again from its stored path; a never-set slot would stay empty, silently.
    select(0);
    EXPECT_EQ(memory->GetSample(0)->mFrameCount, 1000u);
    EXPECT_EQ(all.mChanged.back(), 0);
    EXPECT_EQ(gui.PopupMessage(), "");
}

// Selecting a slot without a path is not a failed load: no message appears, yet listeners are told
// because the slot they show has changed.
TEST(SampleMemoryTests, ASwappableSlotNeverSetStaysEmptyAndItsListenersHearIt)
{
    SampleGui gui(2);
    std::vector<std::pair<std::string, std::string>> params {
        {"Path 1", "sample-path-1"}, {"Path 2", "sample-path-2"}, {"Selected", "selected-slot"}};
    ASSERT_TRUE(gui.BuildWith(SampleGui::MemoryElement("swappable_sample_memory", "", params))) << gui.Error();
    MultiSampleMemory* memory = gui.Memory();
    RecordingSampleListener second(1, memory);
    gui.SelectSlot(1);
    EXPECT_TRUE(memory->IsSlotEmpty(1));
    EXPECT_EQ(second.mChanged, std::vector<std::int64_t> {1});
    EXPECT_EQ(gui.PopupMessage(), "");
}

TEST(SampleMemoryTests, DescriptionErrorsEndTheBuildWithTheirMessage)
{
    struct Case
    {
        std::string element;
        std::string error;
        bool floatBytes = false;
    };
    // The first element declares only "sample-path-2", which gives no slot because numbering
    // starts at 1. The last memory-index is 2147483648, one more than a signed 32-bit integer can
    // hold.
    const std::vector<Case> cases {
        {SampleGui::MemoryElement("multi_sample_memory", "", {{"Path 1", "sample-path-2"}}),
         "MultiSampleMemory : multi_sample_memory must declare at least one sample with a multiple_params titled "
         "sample-path-N."},
        {SampleGui::MemoryElement("swappable_sample_memory", "", {{"Selected", "selected-slot"}}),
         "SwappableSampleMemory : swappable_sample_memory must declare at least one sample with a multiple_params "
         "titled sample-path-N."},
        {SampleGui::MemoryElement("swappable_sample_memory", "", {{"Path 1", "sample-path-1"}}),
         "SwappableSampleMemory : swappable_sample_memory must declare one selected slot param titled selected-slot."},
        {SampleGui::MemoryElement("multi_sample_memory", "", {{"Selected", "sample-path-1"}}),
         "MultiSampleMemory : sample path parameters should all be data."},
        // A float parameter is no path even when its controller answers bytes for it.
        {SampleGui::MemoryElement("multi_sample_memory", "", {{"Selected", "sample-path-1"}}),
         "MultiSampleMemory : sample path parameters should all be data.", true},
        {R"(<multi_sample_memory title="M"><multiple_params param="Path 1" title="sample-path-1"/></multi_sample_memory>)",
         "memory-index"},
        {R"(<multi_sample_memory memory-index="1"><multiple_params param="Path 1" title="sample-path-1"/></multi_sample_memory>)",
         "title"},
        {R"(<multi_sample_memory title="M" memory-index="2147483648"><multiple_params param="Path 1" title="sample-path-1"/></multi_sample_memory>)",
         "too big"},
    };
    for (const Case& c : cases)
    {
        SampleGui gui;
        // Has to be set before the build, since the parameter types are checked during it.
        gui.Parameter(SampleGui::kSelectedSlotId).floatBytes = c.floatBytes;
        EXPECT_FALSE(gui.BuildWith(c.element)) << c.element;
        // Looks for a part of the message, so the short entries need only name the attribute at
        // fault.
        EXPECT_NE(gui.Error().find(c.error), std::string::npos) << gui.Error();
    }
}
} // namespace
