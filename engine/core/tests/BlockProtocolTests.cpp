/*
 * Checks how dsp::RunModule takes a module through one block: the channel counts are checked,
 * UpdateParameters sees the dirty flags, Process runs, and the flags are cleared only if the block
 * ran. A stub module records what it saw, and a container around one stub shows how Init, Reset
 * and running reach a child. The last test covers the layout of channel buffers cut from a single
 * aligned vector, and the block fill helper.
 */
#include "engine/core/ChannelBuffers.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/UnitModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{
class Gate : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 2;

    Gate() : dsp::UnitModule("Gate", 2, 2, {"Threshold", "Release"}) {}

    void InitImpl(float, int32_t) override {}
    void ResetImpl(bool full) override { mResets.push_back(full); }
    bool UpdateParameters(const dsp::ProcessContext&) override
    {
        // The flags are copied here because RunModule has already cleared them by the time a test
        // could look.
        mSeenDirty = {IsDirty(0), IsDirty(1)};
        // Returning false makes RunModule give up before Process, which is how the tests force a
        // skipped block.
        return mReady;
    }
    bool Process(const dsp::ProcessContext&) override
    {
        ++mProcessed;
        return true;
    }

    bool mReady = true;
    int mProcessed = 0;
    std::vector<bool> mSeenDirty;
    std::vector<bool> mResets;
};

class Pair : public dsp::ModuleContainer<Gate>
{
public:
    static constexpr uint32_t kParameterCount = kChildParameterCount + 1;

    Pair() : ModuleContainer("Pair", 2, 2, std::vector<std::string> {"Mix"}) {}
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    // The child gets its own update, process and flag clearing from this nested call, and a child
    // that is skipped makes the container's Process return false too.
    bool Process(const dsp::ProcessContext& context) override { return dsp::RunModule(Child<0>(), context); }
};

// Leaves the buffer pointers unset, which is enough because Gate::Process touches no audio.
dsp::ProcessContext Context(uint32_t inputs, uint32_t outputs)
{
    dsp::ProcessContext context;
    context.mInputCount = inputs;
    context.mOutputCount = outputs;
    context.mBlockSize = 4;
    return context;
}

TEST(BlockProtocol, ChangedValuesAreDirtyUntilTheBlockRan)
{
    Gate gate;
    gate.SetParameter(0, 0.0f); // the value it already has
    EXPECT_FALSE(gate.IsDirty(0));
    EXPECT_FALSE(gate.IsAnyDirty());

    gate.SetParameter(0, 0.5f);
    EXPECT_TRUE(gate.IsDirty(0));
    gate.SetParameter(0, 0.0f); // back to the old value: still dirty until applied
    EXPECT_TRUE(gate.IsDirty(0));
    gate.SetParameter(1, std::nanf("")); // an unordered comparison counts as equal
    EXPECT_FALSE(gate.IsDirty(1));

    gate.SetParameterPlain(1, 0.0f);
    EXPECT_FALSE(gate.IsDirty(1));
    gate.SetParameterPlain(1, 0.75f);
    EXPECT_TRUE(gate.IsDirty(1));
    EXPECT_EQ(gate.GetParameter(1), 0.75f);

    EXPECT_TRUE(dsp::RunModule(gate, Context(2, 2)));
    // Parameter 0 counts as changed although it is back at 0.0, and parameter 1 through its move
    // to 0.75.
    EXPECT_EQ(gate.mSeenDirty, (std::vector<bool> {true, true}));
    EXPECT_FALSE(gate.IsDirty(0));
    EXPECT_FALSE(gate.IsAnyDirty());
    EXPECT_FALSE(gate.NeedsUpdate());
}

TEST(BlockProtocol, ASkippedModuleKeepsItsDirtyFlags)
{
    Gate gate;
    gate.SetParameter(0, 0.5f);
    gate.mReady = false;
    EXPECT_FALSE(dsp::RunModule(gate, Context(2, 2)));
    EXPECT_EQ(gate.mProcessed, 0);
    EXPECT_TRUE(gate.IsDirty(0));
    EXPECT_TRUE(gate.NeedsUpdate());

    gate.mReady = true;
    // The declared counts are upper limits: 3 against 2 is refused on either side, while the
    // single input further down is accepted.
    EXPECT_FALSE(dsp::RunModule(gate, Context(3, 2))); // more inputs than the gate declares
    EXPECT_FALSE(dsp::RunModule(gate, Context(2, 3)));
    EXPECT_EQ(gate.mProcessed, 0);
    EXPECT_TRUE(gate.IsDirty(0));

    EXPECT_TRUE(dsp::RunModule(gate, Context(1, 2)));
    EXPECT_EQ(gate.mProcessed, 1);
    EXPECT_FALSE(gate.IsDirty(0));
}

TEST(BlockProtocol, InitAndResetMarkParametersAsTheirFlagSays)
{
    Pair pair;
    Gate& gate = pair.Child<0>();
    pair.Init(44100.0f, 44);
    EXPECT_TRUE(gate.IsDirty(0) && gate.IsDirty(1) && gate.NeedsUpdate());
    EXPECT_TRUE(pair.IsOwnDirty(0) && pair.NeedsUpdate());
    EXPECT_EQ(gate.mResets, (std::vector<bool> {true}));

    EXPECT_TRUE(dsp::RunModule(pair, Context(2, 2)));
    EXPECT_FALSE(pair.IsAnyOwnDirty());
    EXPECT_FALSE(gate.IsAnyDirty()); // cleared by the container that ran it

    // A partial reset leaves the parameter flags clean but still asks for an update, whereas a
    // full one marks the parameters dirty as well.
    pair.Reset(false);
    EXPECT_FALSE(gate.IsAnyDirty());
    EXPECT_FALSE(pair.IsAnyOwnDirty());
    EXPECT_TRUE(gate.NeedsUpdate() && pair.NeedsUpdate());
    pair.Reset(true);
    EXPECT_TRUE(gate.IsDirty(1));
    EXPECT_TRUE(pair.IsOwnDirty(0));
    // One entry for Init and one for each Reset of the container, so the flag reaches the child
    // unchanged and no reset is doubled.
    EXPECT_EQ(gate.mResets, (std::vector<bool> {true, false, true}));

    // A container's SetAllParametersDirty touches only its own flags.
    pair.SetAllParametersDirty(false);
    EXPECT_FALSE(pair.IsOwnDirty(0));
    EXPECT_TRUE(gate.IsDirty(1));
}

TEST(ChannelBuffers, BuffersAreAlignedRoundedAndReleasedWhenEmpty)
{
    dsp::AlignedFloatVector storage;
    float* buffers[3] = {};
    // 45 samples round up to 48, and 48 floats are 192 bytes, a multiple of 16, so each channel
    // starts aligned if the first one does.
    EXPECT_EQ(dsp::AllocateChannelBuffers(45, storage, buffers), 3u);
    EXPECT_EQ(storage.size(), 3u * 48u);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(buffers[i]) % 16, 0u);
        EXPECT_EQ(buffers[i], storage.data() + i * 48);
    }
    dsp::AllocateChannelBuffers(8, storage, buffers);
    EXPECT_EQ(storage.size(), 24u);
    // The capacity must shrink too: 3 x 8 floats, not the 144 of the earlier, larger allocation.
    EXPECT_EQ(storage.capacity(), 24u);
    dsp::AllocateChannelBuffers(0, storage, buffers);
    EXPECT_EQ(storage.capacity(), 0u);
    // The pointers are nulled with the release, so none is left pointing at freed memory.
    EXPECT_EQ(buffers[0], nullptr);

    EXPECT_EQ(dsp::RoundUpToMultipleOf4(44), 44u);
    EXPECT_EQ(dsp::RoundUpToMultipleOf4(1), 4u);

    std::vector<float> block(8, 1.0f);
    // Filling with negative zero must store positive zero, which only the sign bit can show
    // because -0.0f == 0.0f.
    dsp::FillBlock(block.data(), 8, -0.0f);
    for (float v : block)
        EXPECT_FALSE(std::signbit(v));
    dsp::FillBlock(block.data(), 4, 0.5f);
    EXPECT_EQ(block[3], 0.5f);
    // Still zero from the previous fill, so a count of 4 writes four samples and no more.
    EXPECT_EQ(block[4], 0.0f);
}
} // namespace
