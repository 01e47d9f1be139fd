/*
 * Drives the player with a fake processor and checks both sides: what the player returns, and what
 * reached the processor. The fake writes its block count into the samples and logs the song
 * position and the pending MIDI events of each block, so a test can tell which block a sample came
 * from and what the block was given. Tests keep a raw pointer to the processor to read these logs,
 * and use it only while the player exists.
 */
#include "testkit/EnginePlayer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// A processor with three named parameters that records what the player hands it.
class RecordingProcessor : public Processor::IProcessor_V9
{
public:
    // The count of terminations belongs to the test, so it can still be read after the player, and
    // the processor with it, has gone.
    explicit RecordingProcessor(int* terminated) : mTerminated(terminated) {}

    bool Init(Processor::IProcessorHandler*) noexcept override
    {
        mInfoRecord->mParameterNumber = 3;
        return true;
    }
    bool Terminate() noexcept override
    {
        ++*mTerminated;
        return true;
    }
    bool SetUpProcessing(const float* rate) noexcept override
    {
        // The block size depends on the rate, so that a change of rate shows: 44100 gives blocks
        // of 44 frames, 96000 gives blocks of 96.
        mInfoRecord->mBufferSize = *rate > 50000.0f ? 96 : 44;
        return *rate > 0.0f;
    }
    bool FillParameterInfo(uint32_t index, Processor::ParameterInfo* info) noexcept override
    {
        static const char* const kNames[3] = {"Volume", "Master Tune", "A_Very_Long_Parameter_Name"};
        if (index >= 3)
            return false;
        // A name shorter than the field is padded with zeros by strncpy; the last byte of mName is
        // left as the caller passed it.
        std::strncpy(info->mName, kNames[index], sizeof(info->mName) - 1);
        return true;
    }
    bool GetParameterValue(uint32_t index, float* value) noexcept override
    {
        if (index >= 3)
            return false;
        *value = mValues[index];
        return true;
    }
    bool SetParameterValue(uint32_t index, float value) noexcept override
    {
        if (index >= 3)
            return false;
        mValues[index] = value;
        return true;
    }
    bool PushMidiEvent(const Processor::MIDIPacket* packet) noexcept override
    {
        mMidi.push_back(*packet);
        return true;
    }
    bool Process(Processor::ProcessData* data) noexcept override
    {
        mPositions.push_back(data->mSongPosition);
        // Taken before the events are cleared, so a note that was sent again with a later block
        // would show here as a second non-zero entry.
        mPendingAtProcess.push_back(mMidi.size());
        // Both channels carry the number of this block, counted from 1 since the log was last
        // cleared, because its position was pushed just above.
        for (uint32_t i = 0; i < data->mNumSamples; ++i)
            data->mOutputs[0][i] = data->mOutputs[1][i] = static_cast<float>(mPositions.size());
        return true;
    }
    bool ClearInputEvents() noexcept override
    {
        mMidi.clear();
        return true;
    }

    float mValues[3] = {};
    std::vector<Processor::MIDIPacket> mMidi;
    std::vector<float> mPositions;
    std::vector<size_t> mPendingAtProcess;

private:
    int* mTerminated;
};

TEST(EnginePlayer, SetsByNameAndReportsUnknownNames)
{
    int terminated = 0;
    auto* processor = new RecordingProcessor(&terminated);
    testkit::EnginePlayer player(processor);
    ASSERT_TRUE(player.Ready()) << player.Error();
    std::vector<std::string> unknown;
    player.OnUnknownName([&](const std::string& name) { unknown.push_back(name); });

    EXPECT_TRUE(player.Set("Master Tune", 0.25f));
    EXPECT_TRUE(player.Set("A_Very_Long_Parameter_Name", 2.0f)); // passed as it is
    EXPECT_FALSE(player.Set("Master", 1.0f));
    EXPECT_EQ(player.Get("Nothing"), -1.0f);
    EXPECT_EQ(player.Index("Volume"), 0u);
    EXPECT_EQ(player.Index("volume"), testkit::EnginePlayer::kNoIndex);
    EXPECT_EQ(processor->mValues[1], 0.25f);
    EXPECT_EQ(player.Get("A_Very_Long_Parameter_Name"), 2.0f);
    EXPECT_EQ(player.NameOf(2), "A_Very_Long_Parameter_Name");
    EXPECT_EQ(player.NameOf(3), "");
    // Set, Get and Index each report a name they cannot find, in the order of the calls;
    // NameOf(3), which takes an index, reports nothing.
    EXPECT_EQ(unknown, (std::vector<std::string> {"Master", "Nothing", "volume"}));
}

TEST(EnginePlayer, RendersWholeBlocksAndMovesTheSongPositionWhilePlaying)
{
    int terminated = 0;
    auto* processor = new RecordingProcessor(&terminated);
    testkit::EnginePlayer player(processor);
    ASSERT_TRUE(player.Prepare(44100.0f));
    EXPECT_EQ(player.BlockSize(), 44u);

    player.NoteOn(45, 100);
    const std::vector<float> out = player.Render(100); // three blocks, the last one cut
    ASSERT_EQ(out.size(), 100u);
    // The 100 frames split as 44 + 44 + 12: frames 0 to 43 hold 1, 44 to 87 hold 2, and 88 to 99
    // hold 3.
    EXPECT_EQ(out[43], 1.0f);
    EXPECT_EQ(out[44], 2.0f);
    EXPECT_EQ(out[99], 3.0f);
    EXPECT_EQ(processor->mPendingAtProcess, (std::vector<size_t> {1, 0, 0})) << "the note reaches one block only";
    EXPECT_EQ(processor->mPositions, (std::vector<float> {0.0f, 0.0f, 0.0f})) << "stopped";

    // Running at 120 bpm: 44 frames are 44 / 44100 * 2 quarter notes; a new tempo goes on from there.
    processor->mPositions.clear();
    player.SetPlaying(true);
    player.Render(88);
    player.SetTempo(60.0);
    player.Render(44);
    const double step = 44.0 / 44100.0 * 2.0;
    ASSERT_EQ(processor->mPositions.size(), 3u);
    EXPECT_FLOAT_EQ(processor->mPositions[1], static_cast<float>(step));
    EXPECT_FLOAT_EQ(processor->mPositions[2], static_cast<float>(2.0 * step));
    // Each block is given the position at its start. The blocks start at 0, step and 2 * step; the
    // third runs at 60 bpm, half the tempo, and so adds only step / 2.
    EXPECT_DOUBLE_EQ(player.SongPosition(), 2.0 * step + step / 2.0);

    // A new rate gives new blocks and keeps the position.
    ASSERT_TRUE(player.Prepare(96000.0f));
    EXPECT_EQ(player.BlockSize(), 96u);
    EXPECT_EQ(player.Left().size(), 96u);
    EXPECT_DOUBLE_EQ(player.SongPosition(), 2.0 * step + step / 2.0);
    player.SetSongPosition(8.0);
    player.ProcessBlock();
    EXPECT_EQ(processor->mPositions.back(), 8.0f);
}

TEST(EnginePlayer, TerminatesAnInitialisedProcessorOnceWhenItGoes)
{
    int terminated = 0;
    {
        testkit::EnginePlayer player(new RecordingProcessor(&terminated));
    }
    EXPECT_EQ(terminated, 1);
    {
        testkit::EnginePlayer player(new RecordingProcessor(&terminated));
        // With this switched off the second processor must not be terminated, so the count stays
        // at the 1 left by the first.
        player.TerminateOnDestruction(false);
    }
    EXPECT_EQ(terminated, 1);
    testkit::EnginePlayer none(static_cast<Processor::IProcessor_V9*>(nullptr));
    EXPECT_FALSE(none.Ready());
    EXPECT_FALSE(none.Error().empty());
}
} // namespace
