// The audio side's stream writes with a display open: while a tracer drains the streams and builds its traces
// on its own thread, the writing thread neither allocates nor blocks.
#include "jucevelmoralib/src/widgets/displays/StreamRegistry.h"
#include "jucevelmoralib/src/widgets/displays/StreamTraces.h"
#include "wrapperlib/src/VelmoraProcessor/AudioHistoryBuffer.h"

#include "testkit/rt/RealtimeTripwire.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using JuceVelmoraLib::StreamRegistry;
using JuceVelmoraLib::StreamTraces;
using WrapperLib::AudioHistoryBuffer;

TEST(StreamDisplayRealtime, WritesNeitherAllocateNorBlockWhileATracerReads)
{
    testkit::rt::WarmUp();
    ASSERT_GE(testkit::rt::WatchCode({""}), 1);
    auto audio = std::make_shared<AudioHistoryBuffer>();
    auto value = std::make_shared<AudioHistoryBuffer>();
    audio->SetSampleRate(44100.0f);
    value->SetSampleRate(44100.0f);
    auto& registry = StreamRegistry::Get();
    const StreamRegistry::Key keys[] = {registry.Add(audio), registry.Add(value)};

    std::atomic<bool> stop {false};
    std::atomic<int> ticks {0};
    // Sums what ReadStreams returns. Above zero at the end, it shows that the display did read, so
    // the zero counts were not taken beside an idle reader.
    std::atomic<std::size_t> read {0};
    std::thread display([&] {
        StreamTraces traces(1, 1, 3.0f);
        traces.SetSampleRate(44100.0f);
        traces.Resize(800);
        StreamTraces::Frame frame;
        frame.mWidth = 800;
        frame.mHeight = 200.0f;
        frame.mUsableHeight = 180.0f;
        std::vector<JuceVelmoraLib::IAudioStream*> pointers(2);
        while (!stop.load())
        {
            // As the tracer's tick: each key locked for the tick only.
            const auto first = registry.Find(keys[0]).lock();
            const auto second = registry.Find(keys[1]).lock();
            if (first && second)
            {
                // The raw pointers are good only while first and second hold the streams, to the
                // end of this block. The vector already has two elements, so the assignment reuses
                // its storage.
                pointers = {first.get(), second.get()};
                read.fetch_add(traces.ReadStreams(pointers, 800));
                traces.BuildAll(frame);
            }
            ticks.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Waits for the first finished tick, so that starting the thread and setting up its traces
    // fall before the counting.
    while (ticks.load() == 0)
        std::this_thread::yield();

    std::vector<float> block(64);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(std::sin(0.1 * static_cast<double>(i)));
    testkit::rt::ResetCounts();
    std::size_t written = 0;
    {
        // Only atomic loads and the two writes run in the armed loop. If ticks stands at 1, it
        // runs until 21, so the writes overlap many reads.
        testkit::rt::ScopedArm arm;
        // Blocks of audio for as long as the display takes twenty ticks.
        const int until = ticks.load() + 20;
        while (ticks.load() < until)
        {
            written += audio->Write(block.data(), block.size());
            value->Write(block.data(), block.size());
        }
    }
    // EXPECT and not ASSERT up to the join: leaving the test early would destroy a joinable
    // thread, which terminates the process.
    EXPECT_EQ(testkit::rt::Allocations(), 0u);
    EXPECT_EQ(testkit::rt::BlockingCalls(), 0u) << "last: " << testkit::rt::LastBlockingCall();
    stop.store(true);
    display.join();
    EXPECT_GT(written, 0u);
    EXPECT_GT(read.load(), 0u);
    // The registry is reached through Get() and not owned by the test, so the keys are taken out
    // again, once the display thread no longer looks them up.
    for (const auto key : keys)
        registry.Remove(key);
}
