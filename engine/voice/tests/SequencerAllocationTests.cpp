/*
 * Runs the sequencer for 2000 blocks in each of three play modes and expects no heap allocation
 * while a scoped counter is alive. The rig's own listeners are detached first and a silent one
 * takes their place, so that only the sequencer's work is measured. Three blocks run before
 * counting starts, which keeps the work of the first blocks out of the result. Notes then arrive
 * both through the direct queue and as MIDI.
 */
#include "engine/voice/tests/Sequencer303TestRig.h"
#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

using namespace seqtest;

namespace
{
// A listener that keeps nothing, as the engine's does.
class QuietListener : public Processor::Sequencer303::Listener
{
public:
    void GateChanged(bool) override {}
    void AccentChanged(bool) override {}
    void NoteStarted(bool) override {}
    void NoteTriggered(bool) override {}
    void EnvelopeRetriggered(bool) override {}
    void SequenceRestarted(bool) override {}
    void AccentedNoteStarted(bool) override {}
};
} // namespace

TEST(SequencerAllocation, PlayingNeverAllocates)
{
    struct Case
    {
        const char* name;
        float onOff;
        float playMode;
    };
    for (const Case& c : {Case {"direct play", 0, 0}, Case {"sequencer", 1, 0}, Case {"arpeggiator", 1, 1}})
    {
        SequencerRig rig;
        QuietListener quiet;
        rig.seq.RemoveListener(&rig.listener);
        rig.seq.SetSequencerListener(nullptr);
        rig.seq.AddListener(&quiet);
        rig.Pattern({{0, 127, 0, 1}, {3, 1, 1, 1}, {7, 1, 0, 1}, {10, 1, 1, 0}});
        rig.Set(Sequencer303::kOnOff, c.onOff);
        rig.Set(Sequencer303::kPlayMode, c.playMode);
        rig.Set(Sequencer303::kRateControlType, 0.0f);
        rig.SetNormalized(Sequencer303::kRateUnsynced, 1.0f);
        rig.Set(Sequencer303::kForceVibrato, 1.0f);
        rig.Run(3);
        // Lives outside the counted scope, so the counter is gone before the test framework builds
        // its message.
        uint64_t allocations = 0;
        {
            testkit::ScopedAllocationCounter counter;
            for (int b = 0; b < 2000; ++b)
            {
                if (b % 97 == 0)
                {
                    rig.seq.QueueDirectNote(static_cast<uint8_t>(36 + b % 24), 100);
                    rig.block.mMidiIn.PushMessage(0, 0x90, static_cast<uint8_t>(36 + b % 24), 100);
                }
                // Releases the key pressed 50 blocks earlier: block 97 presses 36 + 97 % 24 = 37,
                // and block 147 works out the same 37.
                if (b % 97 == 50)
                    rig.block.mMidiIn.PushMessage(0, 0x80, static_cast<uint8_t>(36 + (b - 50) % 24), 0);
                rig.block.mMidiOut.Clear();
                RunBlock(rig.seq, rig.block.mContext);
                // Cleared after the block, so each message is seen by one block only.
                rig.block.mMidiIn.Clear();
            }
            allocations = counter.Allocations();
        }
        EXPECT_EQ(allocations, 0u) << c.name;
    }
}
