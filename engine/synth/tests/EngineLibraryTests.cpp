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

// A processor of the built library, made through its factory; both go when this goes.
struct LibraryProcessor
{
    Processor::IProcessorFactory* factory = nullptr;
    Processor::IProcessor_V9* processor = nullptr;
    ~LibraryProcessor()
    {
        if (processor != nullptr)
        {
            processor->Terminate();
            delete processor;
        }
        delete factory;
    }
};

// Makes the processor and prepares it at 44.1 kHz (fatal test failures when it cannot).
void MakePreparedProcessor(platform::SharedLibrary& library, LibraryProcessor& out)
{
    ASSERT_TRUE(library.IsOpen()) << library.ErrorText();
    auto getFactory = reinterpret_cast<GetFactory>(library.FindSymbol("GetProcessorFactory"));
    ASSERT_NE(getFactory, nullptr);
    out.factory = getFactory();
    ASSERT_NE(out.factory, nullptr);
    out.processor = out.factory->CreateProcessor();
    ASSERT_NE(out.processor, nullptr);
    const float rate = 44100.0f;
    ASSERT_TRUE(out.processor->Init(nullptr));
    ASSERT_TRUE(out.processor->SetUpProcessing(&rate));
}

TEST(EngineLibrary, ANoteRendersThroughTheBuiltLibrary)
{
    static platform::SharedLibrary* library = [] {
        auto* opened = new platform::SharedLibrary();
        opened->Open(ZORVEK_PROCESSOR_LIBRARY);
        return opened;
    }();
    LibraryProcessor made;
    ASSERT_NO_FATAL_FAILURE(MakePreparedProcessor(*library, made));
    Processor::IProcessor_V9* processor = made.processor;
    EXPECT_EQ(processor->GetInfo()->mParameterNumber, 4942u);
    processor->SetParameterValue(enginetest::kMasterVolume, 1.0f);
    processor->SetParameterValue(enginetest::kMasterTune, 0.5f);
    processor->SetParameterValue(enginetest::kSequencerOnOff, 0.0f);
    processor->EndParameterChanges();
    enginetest::Send(*processor, 0x90, 57, 100);
    const std::vector<float> out = enginetest::Render(*processor, 22050);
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
        LibraryProcessor made;
        ASSERT_NO_FATAL_FAILURE(MakePreparedProcessor(library, made));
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
