/*
 * Sets routing slots on the modulations manager, runs one block and reads the resulting matrix
 * cells and destination buffers. Each destination has two slots, and a cell holds the sum of the
 * slots that join its destination to its source. A slot counts only while both its own switch and
 * the switch of its source are on. The last test drives a matrix without the manager, to see when
 * values are recomputed and when observers are told.
 */
#include "engine/core/ModulationsManager.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace
{
using dsp::ModulationsBase;
using dsp::MonoModulations;
using Processor::ModulationsManager;

constexpr uint32_t kCutoff = 1; // VCF_Cutoff
// Sources are numbered from 0; the value 3, one past the last of them, selects no source.
constexpr uint32_t kF1 = 0;
constexpr uint32_t kF2 = 1;
constexpr uint32_t kF3 = 2;

struct MatrixFixture : ::testing::Test
{
    MatrixFixture()
    {
        manager.Init(44100.0f, 44);
        context.mBlockSize = 44;
        // One block runs before each test, so the changes a test makes meet a manager that has
        // already processed its initial state.
        Run();
    }

    void Run() { dsp::RunModule(manager, context); }

    // Slot k of destination d is slot 2d + k - 1 (k = 1, 2).
    void Slot(uint32_t destination, uint32_t k, float source, float amount, bool on)
    {
        // Destination 1 owns slots 2 and 3, which is why the tests write 2 * kCutoff for its first
        // slot and 2 * kCutoff + 1 for its second.
        const uint32_t slot = 2 * destination + k - 1;
        // Plain values are used throughout, so the amount reaches the cell as given, whatever
        // curve the parameter has. The tests call Run() before they read the matrix.
        manager.SetParameterPlain(ModulationsManager::SourceIndex(slot), source);
        manager.SetParameterPlain(ModulationsManager::AmountIndex(slot), amount);
        manager.SetParameterPlain(ModulationsManager::OffOnIndex(slot), on ? 1.0f : 0.0f);
    }
    void SourceSwitch(uint32_t source, bool on)
    {
        manager.SetParameterPlain(ModulationsManager::FunctionOffOnIndex(source), on ? 1.0f : 0.0f);
    }
    float Cell(uint32_t destination, uint32_t source)
    {
        return manager.Matrix().GetAmount(ModulationsBase::CellIndex(destination, source));
    }
    bool Activated(uint32_t destination, uint32_t source)
    {
        return manager.Matrix().IsActivated(ModulationsBase::CellIndex(destination, source));
    }

    ModulationsManager manager;
    dsp::ProcessContext context;
};

TEST_F(MatrixFixture, TwoSlotsOnOneSourceAddUp)
{
    SourceSwitch(kF2, true);
    Slot(kCutoff, 1, kF2, 0.5f, true);
    Slot(kCutoff, 2, kF2, 0.25f, true);
    manager.Matrix().SetSourceValue(kF2, 0.8f);
    Run();
    // Both slots feed the same cell, which holds 0.5 + 0.25. The destination then gets 0.75 * 0.8
    // = 0.6.
    EXPECT_EQ(Cell(kCutoff, kF2), 0.75f);
    EXPECT_TRUE(manager.Matrix().IsDestinationActive(kCutoff));
    // The pointer is read again after later blocks, so the test relies on the buffer staying in
    // place. The element before the first sample carries the active flag.
    const float* buffer = manager.Matrix().GetDestinationBuffer(kCutoff);
    EXPECT_EQ(buffer[-1], MonoModulations::kActiveFlag);
    EXPECT_EQ(buffer[0], 0.75f * 0.8f);

    // This is slot 3, the one with 0.25; the other slot's 0.5 must remain.
    manager.SetParameterPlain(ModulationsManager::OffOnIndex(2 * kCutoff + 1), 0.0f);
    Run();
    EXPECT_EQ(Cell(kCutoff, kF2), 0.5f);
    EXPECT_EQ(buffer[0], 0.5f * 0.8f);
    // One value per destination and block: a new source value shows in the next block.
    manager.Matrix().SetSourceValue(kF2, -1.0f);
    Run();
    EXPECT_EQ(buffer[0], -0.5f);
}

TEST_F(MatrixFixture, MovingOneSlotKeepsThePartnersContribution)
{
    SourceSwitch(kF1, true);
    SourceSwitch(kF3, true);
    Slot(kCutoff, 1, kF1, 0.5f, true);
    Slot(kCutoff, 2, kF1, 0.25f, true);
    Run();
    EXPECT_EQ(Cell(kCutoff, kF1), 0.75f);

    // Moving slot 2 must take only its own 0.5 out of the old cell. The cell keeps 0.25 and its
    // flag, because slot 3 still feeds it.
    manager.SetParameterPlain(ModulationsManager::SourceIndex(2 * kCutoff), static_cast<float>(kF3));
    Run();
    EXPECT_EQ(Cell(kCutoff, kF1), 0.25f);
    EXPECT_TRUE(Activated(kCutoff, kF1));
    EXPECT_EQ(Cell(kCutoff, kF3), 0.5f);
    EXPECT_TRUE(Activated(kCutoff, kF3));

    manager.Matrix().SetSourceValue(kF1, 1.0f);
    manager.Matrix().SetSourceValue(kF3, 0.5f);
    Run();
    // Two sources now meet in one destination: 0.25 * 1 + 0.5 * 0.5 = 0.5.
    EXPECT_EQ(manager.Matrix().GetDestinationValue(kCutoff), 0.25f + 0.25f);
}

TEST_F(MatrixFixture, NoSourceRemovesTheContributionAndTheFlag)
{
    SourceSwitch(kF1, true);
    SourceSwitch(kF2, true);
    Slot(kCutoff, 1, kF1, 0.5f, true);
    Slot(kCutoff, 2, kF2, 0.3f, true);
    Run();
    EXPECT_TRUE(manager.Matrix().IsDestinationActive(kCutoff));

    // Source 3 empties the first slot's cell, but the destination stays active through the second
    // slot's source.
    manager.SetParameterPlain(ModulationsManager::SourceIndex(2 * kCutoff), 3.0f);
    Run();
    EXPECT_EQ(Cell(kCutoff, kF1), 0.0f);
    EXPECT_FALSE(Activated(kCutoff, kF1));
    EXPECT_EQ(Cell(kCutoff, kF2), 0.3f);
    EXPECT_TRUE(manager.Matrix().IsDestinationActive(kCutoff));

    // With the last contribution gone, the destination and the flag in front of its buffer must
    // both go inactive.
    manager.SetParameterPlain(ModulationsManager::OffOnIndex(2 * kCutoff + 1), 0.0f);
    Run();
    EXPECT_FALSE(manager.Matrix().IsDestinationActive(kCutoff));
    EXPECT_EQ(manager.Matrix().GetDestinationBuffer(kCutoff)[-1], 0.0f);
}

TEST_F(MatrixFixture, SourceSwitchSilencesEveryDestinationAtOnce)
{
    SourceSwitch(kF1, true);
    // The choice includes the first and the last of the 27 destinations.
    const uint32_t destinations[] = {0, 4, 11, 26};
    for (uint32_t d : destinations)
        Slot(d, 1, kF1, 0.5f, true);
    Run();
    for (uint32_t d : destinations)
        EXPECT_TRUE(manager.Matrix().IsDestinationActive(d)) << d;
    EXPECT_EQ(Cell(0, kF1), 0.5f); // plain amounts count as set, whatever their knob curve

    SourceSwitch(kF1, false);
    Run();
    for (uint32_t d : destinations)
    {
        EXPECT_EQ(Cell(d, kF1), 0.0f) << d;
        EXPECT_FALSE(manager.Matrix().IsDestinationActive(d)) << d;
    }
    // Nothing is sent to the slots again: they kept their settings while the source was off, so
    // the switch alone restores the amounts.
    SourceSwitch(kF1, true);
    Run();
    for (uint32_t d : destinations)
        EXPECT_EQ(Cell(d, kF1), 0.5f) << d;
}

TEST(ModulationMatrixNamesTest, ParameterNamesAndKinds)
{
    ModulationsManager manager;
    // The total is 2 * 81 matrix parameters (27 destinations by 3 sources, amount and flag), then
    // 3 * 54 slot parameters and 3 source switches: 162 + 162 + 3 = 327.
    EXPECT_EQ(ModulationsManager::kParameterCount, 327u);
    struct Case
    {
        uint32_t index;
        const char* name;
    };
    // Cells count through the sources first: index 5 is 1 * 3 + 2, destination 2 and source 3 when
    // counted from 1, and its flag lies 81 higher at 86. Slots follow from 162 in blocks of 54 for
    // source, amount and switch, so 165 is slot 3, the second slot of the second destination.
    for (const Case c :
         {Case {0, "Modulations_Dst1_Src1_Amount"}, Case {5, "Modulations_Dst2_Src3_Amount"},
          Case {86, "Modulations_Dst2_Src3_Activated"}, Case {161, "Modulations_Dst27_Src3_Activated"},
          Case {162, "Modulations_VCO_FreqSource1"}, Case {165, "Modulations_VCF_CutoffSource2"},
          Case {162 + 54, "Modulations_VCO_FreqAmount1"}, Case {162 + 107, "Modulations_Function3_ScaleAmount2"},
          Case {162 + 108, "Modulations_VCO_FreqOffOn1"}, Case {162 + 147, "Modulations_Sequencer_GateLengthOffOn2"},
          Case {324, "Modulations_Function1_OffOn"}, Case {326, "Modulations_Function3_OffOn"}})
    {
        dsp::BoundedStringBuffer<256> name;
        manager.GetParameterName(c.index, name);
        EXPECT_EQ(name.View(), c.name) << c.index;
    }
    // Own parameters are numbered without the 162 matrix parameters before them, so 54 and 55 are
    // the amounts of the first destination and 56 is the first amount of the second.
    EXPECT_EQ(manager.OwnParameter(54).mKind, MappingTools::kMappingBipolarExp);
    EXPECT_EQ(manager.OwnParameter(55).mKind, MappingTools::kMappingBipolarExp);
    EXPECT_EQ(manager.OwnParameter(56).mKind, MappingTools::kMappingLinear);
    // An untouched slot reads amount -1 and source 0, neither of which is neutral. That is why the
    // Slot helper sets all three values.
    EXPECT_EQ(manager.GetParameterPlain(ModulationsManager::AmountIndex(3)), -1.0f);
    EXPECT_EQ(manager.GetParameterPlain(ModulationsManager::SourceIndex(3)), 0.0f);
    // The four steps are the three sources and the choice of none.
    EXPECT_EQ(manager.OwnParameter(0).mStepCount, 4.0f);
}

struct RecordingObserver : dsp::IModulationObserver
{
    // The source comes first here, while CellIndex takes the destination first; the expected
    // tuples below follow this order.
    void PairStateChanged(uint32_t source, uint32_t destination, bool active) override
    {
        calls.emplace_back(source, destination, active);
    }
    std::vector<std::tuple<uint32_t, uint32_t, bool>> calls;
};

TEST(MonoModulationsTest, RecomputesOnlyWhatChangedOrANewBlockSize)
{
    // No source counts as changing by default here, so only routing changes recompute.
    MonoModulations matrix("", MappingTools::PotardMapper(-1.0f, 1.0f, MappingTools::kMappingLinear), 0);
    RecordingObserver observer;
    matrix.AddObserver(observer);
    matrix.Init(48000.0f, 32);
    dsp::ProcessContext context;
    context.mBlockSize = 32;
    matrix.Process(context);

    matrix.SetSourceValue(2, 0.5f);
    matrix.SetParameter(ModulationsBase::CellIndex(7, 2), 0.75f); // plain 0.5
    EXPECT_EQ(matrix.GetParameter(ModulationsBase::CellIndex(7, 2)), 0.75f);
    // The observer is told during SetParameter, before any block runs, and setting an amount is
    // enough to activate the pair.
    ASSERT_EQ(observer.calls.size(), 1u);
    EXPECT_EQ(observer.calls[0], std::make_tuple(2u, 7u, true));
    matrix.Process(context);
    EXPECT_EQ(matrix.GetDestinationValue(7), 0.25f);

    matrix.SetSourceValue(2, 1.0f);
    matrix.Process(context);
    EXPECT_EQ(matrix.GetDestinationValue(7), 0.25f); // the source is not marked as changed

    context.mBlockSize = 16;
    // A new block size forces the recompute that the source change alone did not cause: 0.5 * 1.0
    // = 0.5.
    matrix.Process(context);
    EXPECT_EQ(matrix.GetDestinationValue(7), 0.5f);

    // Switching the cell off drops its weight, its flag and its routing.
    matrix.SetParameter(ModulationsBase::kCellCount + ModulationsBase::CellIndex(7, 2), 0.0f);
    // The flags lie behind the amounts, so adding kCellCount to a cell's index addresses its
    // switch.
    EXPECT_EQ(matrix.GetParameter(ModulationsBase::kCellCount + ModulationsBase::CellIndex(7, 2)), 0.0f);
    matrix.Process(context);
    EXPECT_FALSE(matrix.IsDestinationActive(7));
    EXPECT_EQ(matrix.GetDestinationValue(7), 0.0f);
    EXPECT_EQ(observer.calls.back(), std::make_tuple(2u, 7u, false));
    // The matrix alone has 162 parameters, so 500 is out of range; it reads 0.
    EXPECT_EQ(matrix.GetParameter(500), 0.0f);
    matrix.SetParameter(500, 1.0f); // ignored
}
} // namespace
