// The AAX render call hosting the installed plug-in, with notes, mapped controllers and pitch bend arriving as
// MIDI packets, neither allocates nor blocks: every such call made on the rendering thread by the wrapper's
// code or the plug-in's is counted.
#include "fennick/src/Fennick_Parameters.h"
#include "fennick/src/vst3/CFakeHostVST3.h"
#include "fennick/tests/InstalledBundle.h"
#include "testkit/AaxRig.h"
#include "testkit/rt/RealtimeTripwire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST(FennickRealtime, AThousandBlocksWithMidiNeitherAllocateNorBlock)
{
    testkit::rt::WarmUp();
    fennick::testing::InstalledBundle installed;
    Fennick_Parameters model;
    ASSERT_NE(model.FakeHost(), nullptr);
    model.Initialize(nullptr);
    testkit::AaxInstanceContext instance(512);
    model.ResetFieldData(FennickField::PrivateData, &instance.privateData, sizeof instance.privateData);
    instance.Render(); // the first block may size what it needs
    // The wrapper is linked into this program; the plug-in is the loaded module.
    ASSERT_GT(testkit::rt::WatchCode({"", "zorvek3"}), 1);

    // Each block's packets are made before its render call.
    std::vector<std::vector<AAX_CMidiPacket>> blocks(16);
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        const auto step = static_cast<unsigned char>(b);
        blocks[b] = {{0, 3, {0x90, static_cast<unsigned char>(36 + b), 110, 0}, false},
                     {100, 3, {0xB0, 74, static_cast<unsigned char>(8 * b), 0}, false},
                     {200, 3, {0xE0, 0, static_cast<unsigned char>(0x20 + step), 0}, false},
                     {300, 2, {0xD0, static_cast<unsigned char>(4 * b), 0, 0}, false},
                     {400, 3, {0x80, static_cast<unsigned char>(36 + b), 0, 0}, false}};
    }
    float peak = 0.0f;
    testkit::rt::ResetCounts();
    for (int n = 0; n < 1000; ++n)
    {
        instance.midi.packets = blocks[static_cast<size_t>(n) % blocks.size()];
        instance.midi.GetNodeBuffer();
        {
            testkit::rt::ScopedArm arm;
            instance.Render();
        }
        for (float s : instance.left)
            peak = std::max(peak, std::fabs(s));
        if (n % 10 == 0)
            model.FakeHost()->TimerWakeup(); // the GUI tick, unarmed
    }
    EXPECT_GT(peak, 0.01f);
    EXPECT_EQ(testkit::rt::Allocations(), 0u);
    EXPECT_EQ(testkit::rt::BlockingCalls(), 0u) << "last: " << testkit::rt::LastBlockingCall();
}
