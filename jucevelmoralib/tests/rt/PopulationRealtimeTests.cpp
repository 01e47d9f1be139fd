// The engine keeps rendering on an armed audio thread while a background population indexes 5,000 presets
// and the GUI thread reads and writes rows: no render allocates or blocks, every GUI statement returns, and
// the population completes.
#include "jucevelmoralib/src/Preset/PresetArchive.h"
#include "jucevelmoralib/src/PresetDatabase/PresetBrowserController.h"
#include "jucevelmoralib/tests/DatabaseTestSupport.h"
#include "testkit/EnginePlayer.h"
#include "testkit/rt/RealtimeTripwire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

using namespace JuceVelmoraLib;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Presets go to disk first, then the engine is loaded and warmed, and after that three activities
// overlap: the audio thread renders under the tripwire, the population runs, and this thread plays
// the GUI with timed statements. The counters are read after the audio thread has been joined, so
// the expectations see final values.
TEST(PopulationRealtime, TheEngineRendersCleanlyWhileTheLibraryIndexes)
{
    testkit::rt::WarmUp();
    dbtest::ScopedProgramData programData;
    testkit::TempDir dir;
    PresetData record;
    record.mId.mInstrumentId = 87;
    record.mId.mType = "Bass";
    record.mId.mSubtype = "Sub Bass";
    record.mId.mCharacteristics = {{"Styles", {"Dark"}}};
    // The index modulo 50 spreads the files over 50 packs of 100 presets: P0 and P50 land in Pack
    // 0, P4999 in Pack 49. The GUI loop below looks up Pack 0/P0 by this same path, so the layout
    // and the lookup must change together.
    for (int i = 0; i < 5000; ++i)
    {
        record.mId.mName = "P" + std::to_string(i);
        record.mId.mPackName = "Pack " + std::to_string(i % 50);
        const fs::path path = dir.Path() / "Zorvek/User" / record.mId.mPackName / record.mId.mName;
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the population can read the file.
        std::ofstream(path, std::ios::binary) << PresetArchive::Write(record);
    }

    std::string error;
    auto player = testkit::EnginePlayer::Load(ZORVEK_PROCESSOR_LIBRARY, error);
    ASSERT_TRUE(player) << error;
    ASSERT_TRUE(player->Prepare(44100.0f));
    ASSERT_TRUE(player->StartSession());
    player->NoteOn(45, 100);
    player->Render(44100); // the first blocks may size what they need
    // The watch has to take hold of something, or the zero counts expected at the end would prove
    // nothing.
    ASSERT_GT(testkit::rt::WatchCode({"zorvek3Processor"}), 0);

    PresetBrowserControllerSeams seams;
    seams.model.libraryPath = dbtest::ShimPath();
    seams.resourcesFolder = (dir.Path() / "resources").string();
    auto controller = std::make_unique<PresetBrowserController>(nullptr, seams);
    controller->Open((dir.Path() / "db.db3").string(), {"Zorvek"});
    PresetBrowserModel& model = controller->GetModel();

    std::atomic<bool> stop {false};
    std::atomic<int> blocks {0};
    std::atomic<int64_t> slowestBlockUs {0};
    // Resetting here keeps whatever loading and warming up recorded out of the final counts.
    testkit::rt::ResetCounts();
    std::thread audio([&] {
        while (!stop.load())
        {
            const auto start = Clock::now();
            {
                // The arm covers ProcessBlock alone. The clock reads, the atomics and the sleep
                // stand outside its scope, so the loop's own sleep is not held against the engine.
                testkit::rt::ScopedArm arm;
                player->ProcessBlock();
            }
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            // A separate load and store is enough because this thread is the sole writer.
            slowestBlockUs.store(std::max<int64_t>(slowestBlockUs.load(), us));
            ++blocks;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });

    controller->Start(true);
    double longest = 0;
    int rounds = 0;
    std::string key;
    // The round limit keeps a population that never finishes from hanging the test. With 2 ms of
    // sleep a round it allows at least 200 seconds.
    while (controller->mIsPopulating.load() && rounds < 100000)
    {
        const auto start = Clock::now();
        // Rounds ask for the key until a non-empty one comes back. From then on each round writes
        // instead, setting the favourite on even rounds and clearing it on odd ones.
        if (key.empty())
            key = model.GetPresetKey((dir.Path() / "Zorvek/User/Pack 0/P0").string());
        else
            model.SetFavoriteInDatabase(key, rounds % 2 == 0);
        model.GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Preset_Id");
        longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
        ++rounds;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    controller->WaitForDatabasePopulation();
    // The count is taken after the wait, so it is the final one, and before the controller goes,
    // because model refers into it.
    const int rows = model.GetDatabase().ExecuteInt("SELECT COUNT(*) FROM Preset_Id");
    // The controller is destroyed while the audio thread still renders, so its teardown falls
    // under the tripwire as well.
    controller.reset();
    stop = true;
    audio.join();

    EXPECT_EQ(rows, 5000);
    // Without at least one rendered block the two zero counts below would pass emptily.
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(testkit::rt::Allocations(), 0u);
    EXPECT_EQ(testkit::rt::BlockingCalls(), 0u) << "last: " << testkit::rt::LastBlockingCall();
    // A disk shared with other work can hold a statement for a batch or two; nothing waits for the run.
    EXPECT_LT(longest, 2.0) << rounds << " rounds";
    std::printf("%d blocks rendered during the population, the slowest in %.2f ms; the longest GUI statement "
                "took %.1f ms\n",
                blocks.load(), static_cast<double>(slowestBlockUs.load()) / 1000.0, longest * 1000.0);
}
