/*
 * Tests that the audio side's calls into the outgoing MIDI queues refuse when full instead of
 * waiting or allocating. An armed loop overfills the parameter and note rings, the signal lets the
 * manager drain them, and a second round refills the note ring. The log is read last, since a
 * drain reports its drops after sending.
 */
#include "wrapperlib/src/Midi/OutputMidiManager.h"

#include "testkit/LogCapture.h"
#include "testkit/rt/RealtimeTripwire.h"
#include "testkit/RecordingMidiPort.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace WrapperLib;

TEST(OutputMidiRealtime, FullRingsRefuseWithoutAllocatingAndReportTheDropsOnce)
{
    testkit::rt::WarmUp();
    ASSERT_GE(testkit::rt::WatchCode({""}), 1);
    testkit::LogCapture log("parameters info\nmidi info\n");
    auto record = std::make_shared<WrapperLibTest::PortRecord>();
    OutputMidiManager manager(nullptr, {});
    manager.ReplacePort(std::make_unique<WrapperLibTest::RecordingMidiPort>(record));

    int params = 0;
    int notes = 0;
    int allOff = 0;
    testkit::rt::ResetCounts();
    {
        testkit::rt::ScopedArm arm;
        for (int i = 0; i < 600; ++i)
        {
            AudioParamPacket packet;
            packet.mParamId = i;
            packet.mValue = 0.5f;
            params += manager.AddParameterPacketOnAudioMidiOutputQueue(packet) ? 1 : 0;
            notes += manager.AddMidiNoteOnAudioMidiOutputQueue(60, 100, 1, 1, 0) ? 1 : 0;
        }
        // Signalled only after the loop: a drain during it would free room, and more than 512 of
        // the 600 would be accepted.
        manager.SignalDataReady();
    }
    EXPECT_EQ(testkit::rt::Allocations(), 0u);
    EXPECT_EQ(testkit::rt::BlockingCalls(), 0u) << "last: " << testkit::rt::LastBlockingCall();
    EXPECT_EQ(params, 512);
    EXPECT_EQ(notes, 512);

    // One deadline covers the waits of both rounds, so a stuck drain ends in a failure after about
    // 30 seconds instead of a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (record->Count() < 512 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Only the notes show up at the port: 512 arrive, not 1024, though the parameter ring was full
    // as well.
    ASSERT_EQ(record->Count(), 512u);
    // The pass reports its drops after draining.
    while (log.Containing("midi notes outputqueue").empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // The ring has room again: all-notes-off words fill it to the same limit.
    testkit::rt::ResetCounts();
    {
        testkit::rt::ScopedArm arm;
        for (int i = 0; i < 600; ++i)
            allOff += manager.SendAllNotesOffOnAudioMidiOutputQueue(1) ? 1 : 0;
        manager.SignalDataReady();
    }
    EXPECT_EQ(testkit::rt::Allocations(), 0u);
    EXPECT_EQ(allOff, 512);
    while (record->Count() < 1024 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(record->Count(), 1024u);
    // The report follows the drain of the same pass.
    while (log.Containing("midi notes outputqueue").size() < 2 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Each report says 600 - 512 = 88. The second one for notes says 88 again and not 176, so the
    // count starts afresh after a report.
    EXPECT_EQ(log.Containing("No more space available in the parameter outputqueue (88 dropped)").size(), 1u);
    EXPECT_EQ(log.Containing("No more space available in the midi notes outputqueue (88 dropped)").size(), 2u);
    EXPECT_EQ(log.Containing("dropped").size(), 3u);
}
