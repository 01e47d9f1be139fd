/*
 * Checks what the engine reports back block by block: when feedback chunks appear, what two of
 * their tracks hold, and when a sequence load ends. The fixture owns the engine, its output
 * buffers and the context; tests set parameters by name, then call Block, which runs the engine
 * and drains its data queue. Parameters set before a Block are what that block sees, so the order
 * of Set and Block calls is part of each test.
 */
#include "engine/core/BoundedString.h"
#include "engine/synth/Zorvek3.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{
uint32_t IndexOf(const Processor::Zorvek3& engine, const std::string& name)
{
    for (uint32_t index = 0; index < Processor::Zorvek3::kParameterCount; ++index)
    {
        char buffer[512] = {};
        dsp::BoundedString text(buffer, sizeof(buffer));
        engine.GetParameterName(index, text);
        if (text.View() == name)
            return index;
    }
    // Records the failure without ending the test; the value returned is one past the last valid
    // index.
    ADD_FAILURE() << "no parameter " << name;
    return Processor::Zorvek3::kParameterCount;
}

// One engine at 44.1 kHz with 44-sample blocks, run with the block protocol the processor interface uses.
class EngineBlocks : public testing::Test
{
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { mEngine->Terminate(); }

    // A new engine in place of the current one.
    void Fresh()
    {
        // Null only on the call from SetUp. Later calls terminate the old engine here and TearDown
        // terminates the last, so each gets one Terminate.
        if (mEngine)
            mEngine->Terminate();
        mEngine = std::make_unique<Processor::Zorvek3>();
        mEngine->Init(44100.0f, 44);
        mContext.mOutputs = mOutputs;
        mContext.mOutputCount = 2;
        mContext.mBlockSize = 44;
    }

    void Set(const std::string& name, float value) { mEngine->SetParameter(IndexOf(*mEngine, name), value); }

    void FinishPresetLoad()
    {
        Set("PresetLoading", 1.0f);
        Set("PresetLoading", 0.0f);
    }

    // Runs one block and answers the data records it handed out (then collected, as the interface does).
    std::vector<Processor::DataParameterChange> Block()
    {
        dsp::RunModule(*mEngine, mContext);
        auto& queue = mEngine->GetDataChangeQueue();
        // Copied before Clear empties the queue. The copy is shallow: mData still points at the
        // sender's buffer, so read it before running further blocks.
        std::vector<Processor::DataParameterChange> records(queue.Data(), queue.Data() + queue.Count());
        queue.Clear();
        return records;
    }

    std::unique_ptr<Processor::Zorvek3> mEngine;
    std::vector<float> mLeft = std::vector<float>(44), mRight = std::vector<float>(44);
    // Must stay declared after mLeft and mRight, whose storage it points to; resizing either
    // vector could leave it dangling.
    float* mOutputs[2] = {mLeft.data(), mRight.data()};
    dsp::ProcessContext mContext;
};

TEST_F(EngineBlocks, FeedbackChunksOnlyWhileShownOnlineAfterALoadAndRotateThroughThreeBuffers)
{
    const struct
    {
        const char* mCase;
        bool mLoaded, mVisible;
        int32_t mOffline;
        size_t mChunks; // in 128 blocks
    } cases[] = {
        {"shown online after a load", true, true, 0, 4},
        {"hidden", true, false, 0, 0},
        {"offline", true, true, 1, 0},
        {"before the first load", false, true, 0, 0},
    };
    for (const auto& c : cases)
    {
        Fresh();
        if (c.mLoaded)
            FinishPresetLoad();
        Set("GUI Visible", c.mVisible ? 1.0f : 0.0f);
        Set("FilterEnv303_Cutoff", 0.3f);
        // The context outlives Fresh, so every case sets this again; otherwise the offline case
        // would leak into the one after it.
        mContext.mOffline = c.mOffline;
        const uint32_t feedback = IndexOf(*mEngine, "Feedback_Chunk");
        std::vector<size_t> at;
        std::vector<const void*> data;
        for (size_t block = 0; block < 128; ++block)
            for (const auto& record : Block())
                if (record.mId == static_cast<int32_t>(feedback))
                {
                    at.push_back(block);
                    data.push_back(record.mData);
                    EXPECT_EQ(record.mSize, 960u) << c.mCase;
                    // 30 tracks of 8 points: the three sources, then the destinations; track 4 is VCF_Cutoff,
                    // unmodulated here, so it shows its base value.
                    const auto* chunk = static_cast<const float*>(record.mData);
                    // Track 4 occupies floats 32 to 39 of the 240 that make up the 960 bytes.
                    for (uint32_t point = 0; point < 8; ++point)
                        EXPECT_FLOAT_EQ(chunk[4 * 8 + point], 0.3f) << c.mCase << " point " << point;
                }
        // Chunks 32 blocks apart give 128 / 32 = 4.
        ASSERT_EQ(at.size(), c.mChunks) << c.mCase;
        for (size_t i = 1; i < at.size(); ++i)
            EXPECT_EQ(at[i] - at[i - 1], 32u) << c.mCase;
        // Four chunks are just enough to see the rotation: three distinct addresses, then the
        // first again.
        if (data.size() == 4)
        {
            EXPECT_EQ(std::set<const void*>(data.begin(), data.begin() + 3).size(), 3u) << c.mCase;
            EXPECT_EQ(data[3], data[0]) << c.mCase;
        }
    }
}

TEST_F(EngineBlocks, TheSequencerRateTrackShowsTheRateTheClockRunsAt)
{
    const struct
    {
        const char* mCase;
        float mControlType; // 0 free, 1/3 synced
        // Expected track value. The two rates are set to different values, so showing the wrong
        // one fails.
        float mBase;
    } cases[] = {{"free", 0.0f, 0.2f}, {"synced", 1.0f / 3.0f, 0.8f}};
    for (const auto& c : cases)
    {
        Fresh();
        FinishPresetLoad();
        Set("GUI Visible", 1.0f);
        Set("Sequencer_RateUnsynced", 0.2f);
        Set("Sequencer_RateSynced", 0.8f);
        Set("Sequencer_RateControlType", c.mControlType);
        const uint32_t feedback = IndexOf(*mEngine, "Feedback_Chunk");
        // Track 3 + 20 is Sequencer_Rate, unmodulated here.
        float base = -1.0f;
        // With a chunk every 32 blocks, 40 are enough to catch one. Only the first is kept; if
        // none came, base would stay -1 and fail below.
        for (size_t block = 0; block < 40; ++block)
            for (const auto& record : Block())
                if (record.mId == static_cast<int32_t>(feedback) && base < 0.0f)
                    base = static_cast<const float*>(record.mData)[23 * 8];
        EXPECT_FLOAT_EQ(base, c.mBase) << c.mCase;
    }
}

TEST_F(EngineBlocks, EndOfSequenceLoadingTakesEffectOneBlockLater)
{
    FinishPresetLoad();
    Block();
    Set("SequenceLoading", 1.0f);
    // The start shows at once, with no block run in between, unlike the end tested below.
    EXPECT_TRUE(mEngine->Sequencer().GetCore().IsLoading());
    Block();
    Set("SequenceLoading", 0.0f);
    Block(); // block n: still loading
    EXPECT_TRUE(mEngine->Sequencer().GetCore().IsLoading());
    Block(); // block n + 1
    EXPECT_FALSE(mEngine->Sequencer().GetCore().IsLoading());
}
} // namespace
