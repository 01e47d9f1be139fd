#include "platform/SharedLibrary.h"
#include "processorsdk/IProcessor.h"
#include "processorsdk/IProcessorFactory.h"

#include "engine/synth/tests/EngineTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <malloc.h>

namespace
{
using GetFactory = Processor::IProcessorFactory* (*)();

TEST(EngineLibrary, ANoteRendersThroughTheBuiltLibrary)
{
    static platform::SharedLibrary* library = [] {
        auto* opened = new platform::SharedLibrary();
        opened->Open(ZORVEK_PROCESSOR_LIBRARY);
        return opened;
    }();
    ASSERT_TRUE(library->IsOpen()) << library->ErrorText();
    auto getFactory = reinterpret_cast<GetFactory>(library->FindSymbol("GetProcessorFactory"));
    ASSERT_NE(getFactory, nullptr);
    Processor::IProcessorFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    Processor::IProcessor_V9* processor = factory->CreateProcessor();
    ASSERT_NE(processor, nullptr);
    const float rate = 44100.0f;
    ASSERT_TRUE(processor->Init(nullptr));
    ASSERT_TRUE(processor->SetUpProcessing(&rate));
    EXPECT_EQ(processor->GetInfo()->mParameterNumber, 4942u);
    processor->SetParameterValue(enginetest::kMasterVolume, 1.0f);
    processor->SetParameterValue(enginetest::kMasterTune, 0.5f);
    processor->SetParameterValue(enginetest::kSequencerOnOff, 0.0f);
    processor->EndParameterChanges();
    enginetest::Send(*processor, 0x90, 57, 100);
    const std::vector<float> out = enginetest::Render(*processor, 22050);
    EXPECT_TRUE(testkit::AllFinite(out));
    EXPECT_GT(testkit::Rms(out.data() + 4410, out.size() - 4410), 1e-3);
    processor->Terminate();
    delete processor;
    delete factory;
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
    auto getFactory = reinterpret_cast<GetFactory>(library.FindSymbol("GetProcessorFactory"));
    ASSERT_NE(getFactory, nullptr);
    Processor::IProcessorFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    Processor::IProcessor_V9* processor = factory->CreateProcessor();
    ASSERT_NE(processor, nullptr);
    const float rate = 44100.0f;
    EXPECT_TRUE(processor->Init(nullptr));
    EXPECT_TRUE(processor->SetUpProcessing(&rate));
    processor->Terminate();
    delete processor;
    delete factory;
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
