#include "platform/SharedLibrary.h"
#include "processorsdk/IProcessorFactory.h"
#include "testkit/EnginePlayer.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <malloc.h>
#include <memory>
#include <string>

namespace
{
TEST(EngineLibrary, ANoteRendersThroughTheBuiltLibrary)
{
    std::string error;
    auto player = testkit::EnginePlayer::Load(ZORVEK_PROCESSOR_LIBRARY, error);
    ASSERT_TRUE(player) << error;
    ASSERT_TRUE(player->Prepare(44100.0f));
    EXPECT_EQ(player->Engine().GetInfo()->mParameterNumber, 4942u);
    EXPECT_TRUE(player->Set("MasterVolume", 1.0f));
    EXPECT_TRUE(player->Set("Master Tune", 0.5f));
    EXPECT_TRUE(player->Set("Sequencer_OnOff", 0.0f));
    player->EndChanges();
    player->NoteOn(57, 100);
    const std::vector<float> out = player->Render(22050);
    EXPECT_TRUE(testkit::AllFinite(out));
    EXPECT_GT(testkit::Rms(out.data() + 4410, out.size() - 4410), 1e-3);
}

size_t HeapInUse()
{
    return mallinfo2().uordblks;
}

// One load of the built library: a processor created through the factory, prepared, destroyed, and the
// library closed again.
void LoadCreateAndUnload()
{
    platform::SharedLibrary library;
    ASSERT_TRUE(library.Open(ZORVEK_PROCESSOR_LIBRARY)) << library.ErrorText();
    {
        const auto getFactory = reinterpret_cast<Processor::GetProcessorFactoryFunction>(
            library.FindSymbol("GetProcessorFactory"));
        ASSERT_NE(getFactory, nullptr);
        testkit::EnginePlayer player {std::unique_ptr<Processor::IProcessorFactory>(getFactory())};
        ASSERT_TRUE(player.Ready()) << player.Error();
        ASSERT_TRUE(player.Prepare(44100.0f));
    }
    library.Close();
}

// The library's own logger (created with the first processor) goes with the library, so hosts that load
// and unload the engine again and again do not lose memory each time.
TEST(EngineLibrary, UnloadingTheLibraryFreesWhatItsProcessorsCreated)
{
    LoadCreateAndUnload(); // one-time allocations of the process and the loader
    const size_t before = HeapInUse();
    constexpr int kCycles = 3;
    for (int i = 0; i < kCycles; ++i)
        LoadCreateAndUnload();
    const size_t after = HeapInUse();
    // The logger alone held about 148 KB per load.
    EXPECT_LT(after, before + kCycles * 16 * 1024) << "grew by " << (after - before) << " bytes";
}
} // namespace
