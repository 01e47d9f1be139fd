#include "engine/core/ResourceManager.h"
#include "engine/distortion/tests/EffectChainTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The delay-line memory of an effect slot: held only for the types that can run, built at once while the
// slot does not render, and brought by the engine's worker while it renders (the worker here is run by the
// test, pass by pass), with the type change then sounding as if it had been set in that block.
namespace
{
using namespace fxtest;

constexpr uint32_t kModuleType = FXVariant::kModuleTypeIndex;
constexpr uint32_t kDryWet = FXVariant::kDryWetIndex;
constexpr uint32_t kFadeOnModuleChange = FXVariant::kFadeOnModuleChangeIndex;

float TypeValue(uint32_t type)
{
    return static_cast<float>(type) / 17.0f;
}

// The first sample where two renders differ, or -1.
long FirstDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    if (a.size() != b.size())
        return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return static_cast<long>(i);
    return -1;
}

// A slot rendered block by block, with a worker the test runs itself when it has one.
struct Slot
{
    explicit Slot(bool withWorker)
    {
        if (withWorker)
            bench.module->SetLineMemoryWorker(&worker);
        bench.module->Child<FXVariant::kTapeEcho>().SetRandomSeed(7);
    }
    FXVariant& operator*() { return *bench.module; }
    FXVariant* operator->() { return bench.module.get(); }

    void Init(float rate = kRate) { bench.module->Init(rate, static_cast<int32_t>(kBlock)); }
    // Renders block b of the signal and appends it.
    void Block(size_t b)
    {
        const std::vector<float> in(signal.begin() + static_cast<long>(b * kBlock),
                                    signal.begin() + static_cast<long>((b + 1) * kBlock));
        const std::vector<float> block = bench.Render(in);
        out.insert(out.end(), block.begin(), block.end());
    }

    SlotBench bench {108, "FX1"};
    dsp::EngineResourceManager worker; // never started
    std::vector<float> signal = Sine(330.0, 400 * kBlock, 0.5);
    std::vector<float> out;
};

// Both slots play the delay half wet for 10 blocks; answers the next block.
size_t PlayDelayInBoth(Slot& live, Slot& reference)
{
    for (Slot* slot : {&live, &reference})
    {
        (*slot)->SetParameter(kModuleType, TypeValue(FXVariant::kDelay));
        (*slot)->SetParameter(kDryWet, 0.5f);
        slot->Init();
    }
    size_t b = 0;
    for (; b < 10; ++b)
    {
        live.Block(b);
        reference.Block(b);
    }
    return b;
}

bool HasLines(uint32_t type)
{
    return type == FXVariant::kReverb || type == FXVariant::kDelay || type == FXVariant::kTapeEcho ||
           type == FXVariant::kOctaverDelay || type == FXVariant::kChorus || type == FXVariant::kFlanger;
}

TEST(EffectSlotLineMemory, EmptySlotHoldsNoneAndATypeSetBeforeRenderingHasItsMemoryAtOnce)
{
    Slot slot(true);
    slot.Init();
    EXPECT_EQ(slot->GetLineMemoryFloats(), 0u);
    for (uint32_t type = 0; type < FXVariant::kEffectTypeCount; ++type)
        EXPECT_EQ(slot->HasLineMemory(type), !HasLines(type)) << "type " << type;

    for (const uint32_t type : {FXVariant::kReverb, FXVariant::kDelay, FXVariant::kTapeEcho, FXVariant::kOctaverDelay,
                                FXVariant::kChorus, FXVariant::kFlanger})
    {
        SCOPED_TRACE(type);
        Slot slot(true);
        slot.Init();
        slot->SetParameter(kModuleType, TypeValue(type));
        slot->SetParameter(kDryWet, 0.5f);
        EXPECT_FALSE(slot->IsTypeChangePending());
        EXPECT_TRUE(slot->HasLineMemory(type));
        for (size_t b = 0; b < 100; ++b)
            slot.Block(b);
        const std::vector<float> dry(slot.signal.begin(), slot.signal.begin() + 100 * kBlock);
        EXPECT_NE(FirstDifference(slot.out, dry), -1) << "the effect is heard";
        // A type set before Init has its memory from Init on.
        Slot before(true);
        before->SetParameter(kModuleType, TypeValue(type));
        before.Init();
        EXPECT_EQ(before->GetLineMemoryFloats(), slot->GetLineMemoryFloats());
    }
}

struct Change
{
    uint32_t mFrom;
    uint32_t mTo;
    bool mFade;
};

class EffectSlotLiveChange : public testing::TestWithParam<Change>
{};

// While rendering, a change to a type without memory waits for the worker, the type it leaves playing on; the
// memory of the type left goes back to the worker once that type has stopped. From the first block after the
// memory arrives, a change without a fade sounds exactly as in a slot that took it at the change (the new type
// first plays what the slot played meanwhile); a faded change sounds as in a slot that took it in that block.
// Before, every change sounded as if set when its memory arrived.
TEST_P(EffectSlotLiveChange, WaitsForItsMemoryThenSoundsAsIfSetAtTheChange)
{
    drivetest::ScopedFlushDenormals ftz;
    const Change change = GetParam();
    Slot live(true);
    Slot reference(false);
    for (Slot* slot : {&live, &reference})
    {
        (*slot)->SetParameter(kFadeOnModuleChange, change.mFade ? 1.0f : 0.0f);
        (*slot)->SetParameter(kModuleType, TypeValue(change.mFrom));
        (*slot)->SetParameter(kDryWet, 0.5f);
        slot->Init();
    }
    size_t b = 0;
    for (; b < 20; ++b)
    {
        live.Block(b);
        reference.Block(b);
    }
    live->SetParameter(kModuleType, TypeValue(change.mTo));
    if (!change.mFade)
        reference->SetParameter(kModuleType, TypeValue(change.mTo));
    const bool waits = HasLines(change.mTo) && change.mTo != change.mFrom;
    EXPECT_EQ(live->IsTypeChangePending(), waits);
    EXPECT_EQ(live->GetParameter(kModuleType), TypeValue(change.mTo));
    if (waits)
    {
        for (; b < 25; ++b)
        {
            live.Block(b);
            reference.Block(b);
        }
        EXPECT_TRUE(live->IsTypeChangePending());
        EXPECT_EQ(live->GetParameterPlain(kModuleType), static_cast<float>(change.mFrom)) << "the slot keeps its type";
        live.worker.RunWorkerPass();
    }
    const auto arrival = static_cast<long>(b * kBlock);
    if (change.mFade)
        reference->SetParameter(kModuleType, TypeValue(change.mTo));
    live.Block(b);
    reference.Block(b);
    ++b;
    EXPECT_FALSE(live->IsTypeChangePending());
    EXPECT_TRUE(live->HasLineMemory(change.mTo));
    if (change.mFade && HasLines(change.mFrom))
    {
        EXPECT_TRUE(live->HasLineMemory(change.mFrom)) << "the fading type keeps its memory";
    }
    for (; b < 400; ++b)
    {
        live.Block(b);
        reference.Block(b);
        if (b % 10 == 0)
            live.worker.RunWorkerPass();
    }
    EXPECT_EQ(FirstDifference(std::vector<float>(live.out.begin() + arrival, live.out.end()),
                              std::vector<float>(reference.out.begin() + arrival, reference.out.end())),
              -1);
    if (!waits)
    {
        EXPECT_EQ(FirstDifference(live.out, reference.out), -1);
    }
    if (change.mFrom != change.mTo && HasLines(change.mFrom))
    {
        EXPECT_FALSE(live->HasLineMemory(change.mFrom)) << "the memory of the type left goes back";
    }
    EXPECT_EQ(live->GetLineMemoryFloats(), reference->GetLineMemoryFloats());
}

INSTANTIATE_TEST_SUITE_P(Changes, EffectSlotLiveChange,
                         testing::Values(Change {FXVariant::kNone, FXVariant::kDelay, false},
                                         Change {FXVariant::kDelay, FXVariant::kOctaverDelay, false},
                                         Change {FXVariant::kReverb, FXVariant::kTapeEcho, true},
                                         Change {FXVariant::kTapeEcho, FXVariant::kChorus, true},
                                         Change {FXVariant::kChorus, FXVariant::kReverb, true},
                                         Change {FXVariant::kNone, FXVariant::kFlanger, false},
                                         Change {FXVariant::kFlanger, FXVariant::kChorus, true},
                                         Change {FXVariant::kOctaverDelay, FXVariant::kNone, false}));

TEST(EffectSlotLineMemory, AChangeTakenBackBeforeItsMemoryArrivesLeavesTheSlotAsItWas)
{
    drivetest::ScopedFlushDenormals ftz;
    Slot live(true);
    Slot reference(false);
    size_t b = PlayDelayInBoth(live, reference);
    live->SetParameter(kModuleType, TypeValue(FXVariant::kTapeEcho));
    live.Block(b);
    reference.Block(b++);
    live.worker.RunWorkerPass(); // builds the tape echo's memory
    live->SetParameter(kModuleType, TypeValue(FXVariant::kDelay));
    EXPECT_FALSE(live->IsTypeChangePending());
    for (; b < 100; ++b)
    {
        live.Block(b);
        reference.Block(b);
        live.worker.RunWorkerPass();
    }
    EXPECT_EQ(FirstDifference(live.out, reference.out), -1);
    EXPECT_FALSE(live->HasLineMemory(FXVariant::kTapeEcho));
    EXPECT_EQ(live->GetLineMemoryFloats(), reference->GetLineMemoryFloats());
}

// A program's values come after its reset, whatever type played then. The distortion's drive model follows its
// type in the distortion's own update, and a program also holds the model's stored value, written over the one
// the type gave; a distortion chosen again after a reverb played must take the program's reset as a playing type
// does, or it keeps the stored model. Whether the reverb arrived at once or after the worker built its memory
// (the distortion playing on meanwhile, as in real time), the distortion then sounds as in a slot that played it
// throughout and took the same program. Before, it played the waveshaper model instead of the overdrive.
TEST(EffectSlotLineMemory, ATypeChosenAgainAfterAProgramsResetPlaysAsIfItHadPlayedThroughout)
{
    drivetest::ScopedFlushDenormals ftz;
    using Distortion = Processor::DistoContainer<Processor::DistoDefaultFilterModes>;
    static constexpr uint32_t kDistortion = FXVariant::kTypeOffset[FXVariant::kDistortion];
    static constexpr uint32_t kDriveModel = kDistortion + Distortion::kSelectorFirst +
                                            Processor::DistoVariant::kModuleTypeIndex;
    static constexpr uint32_t kDistortionType = kDistortion + Distortion::kType;
    // A program: the reset, then its values: its type, the distortion's type (the overdrive) and the model's
    // stored value.
    const auto program = [](Slot& slot, uint32_t type) {
        slot->Reset(true);
        slot->SetParameter(kModuleType, TypeValue(type));
        slot->SetParameter(kDriveModel, 0.0f);
        slot->SetParameter(kDistortionType, 0.0f);
        slot->SetParameter(kDryWet, 0.5f);
    };
    for (const bool worker : {false, true})
    {
        SCOPED_TRACE(worker ? "the reverb waits for its memory" : "the reverb arrives at once");
        Slot live(worker);
        Slot throughout(false);
        for (Slot* slot : {&live, &throughout})
        {
            program(*slot, FXVariant::kDistortion);
            slot->Init();
        }
        size_t b = 0;
        for (; b < 10; ++b)
        {
            live.Block(b);
            throughout.Block(b);
        }
        program(live, FXVariant::kReverb);
        for (; b < 20; ++b)
        {
            live.Block(b);
            throughout.Block(b);
            live.worker.RunWorkerPass();
        }
        ASSERT_EQ(live->GetActiveType(), FXVariant::kReverb);
        for (Slot* slot : {&live, &throughout})
            program(*slot, FXVariant::kDistortion);
        const auto from = static_cast<long>(b * kBlock);
        for (; b < 60; ++b)
        {
            live.Block(b);
            throughout.Block(b);
        }
        EXPECT_EQ(live->GetParameterPlain(kDriveModel), throughout->GetParameterPlain(kDriveModel));
        EXPECT_EQ(FirstDifference(std::vector<float>(live.out.begin() + from, live.out.end()),
                                  std::vector<float>(throughout.out.begin() + from, throughout.out.end())),
                  -1);
    }
}

TEST(EffectSlotLineMemory, APlainTypeChangeWaitsTheSameWay)
{
    Slot live(true);
    live.Init();
    live.Block(0);
    live->SetParameterPlain(kModuleType, static_cast<float>(FXVariant::kDelay));
    EXPECT_TRUE(live->IsTypeChangePending());
    EXPECT_FLOAT_EQ(live->GetParameter(kModuleType), TypeValue(FXVariant::kDelay));
    live.Block(1);
    live.worker.RunWorkerPass();
    live.Block(2);
    EXPECT_FALSE(live->IsTypeChangePending());
    EXPECT_EQ(live->GetParameterPlain(kModuleType), static_cast<float>(FXVariant::kDelay));
    EXPECT_TRUE(live->HasLineMemory(FXVariant::kDelay));
}

// The end of a preset load, between blocks, settles a waiting change where it is called: the next block
// plays the new type, as a slot that builds its memory at once does, whenever the worker runs. Before, the
// change waited for the worker's pass.
TEST(EffectSlotLineMemory, ASettledChangePlaysFromTheNextBlock)
{
    drivetest::ScopedFlushDenormals ftz;
    Slot live(true);
    Slot reference(false);
    size_t b = PlayDelayInBoth(live, reference);
    for (Slot* slot : {&live, &reference})
        (*slot)->SetParameter(kModuleType, TypeValue(FXVariant::kChorus));
    ASSERT_TRUE(live->IsTypeChangePending());
    live->SettlePendingType();
    EXPECT_FALSE(live->IsTypeChangePending());
    EXPECT_TRUE(live->HasLineMemory(FXVariant::kChorus));
    for (; b < 100; ++b)
    {
        live.Block(b);
        reference.Block(b);
        live.worker.RunWorkerPass();
    }
    EXPECT_EQ(FirstDifference(live.out, reference.out), -1);
    EXPECT_EQ(live->GetLineMemoryFloats(), reference->GetLineMemoryFloats());
}

TEST(EffectSlotLineMemory, InitAtAnotherRateResizesTheMemoryAndTakesAWaitingChange)
{
    Slot slot(true);
    slot->SetParameter(kModuleType, TypeValue(FXVariant::kDelay));
    slot.Init(44100.0f);
    const size_t at44 = slot->GetLineMemoryFloats();
    EXPECT_GT(at44, 0u);
    slot.Block(0);
    slot->SetParameter(kModuleType, TypeValue(FXVariant::kReverb));
    ASSERT_TRUE(slot->IsTypeChangePending());
    slot.Init(96000.0f);
    EXPECT_FALSE(slot->IsTypeChangePending());
    EXPECT_TRUE(slot->HasLineMemory(FXVariant::kReverb));
    EXPECT_FALSE(slot->HasLineMemory(FXVariant::kDelay)) << "the type left is freed while the slot does not render";
    slot->SetParameter(kModuleType, TypeValue(FXVariant::kDelay));
    EXPECT_GT(slot->GetLineMemoryFloats(), 2 * at44);
    for (size_t b = 1; b < 50; ++b)
        slot.Block(b);
    EXPECT_TRUE(AllFinite(slot.out));
}
} // namespace

namespace
{
TEST(EffectSlotLineMemory, ASwitchedOffChainStillTakesTheSlotsMemoryAndTypeChanges)
{
    ChainBench chain(FX9Container::kInputCount, false);
    dsp::EngineResourceManager worker; // never started
    chain.module->SetLineMemoryWorker(&worker);
    chain.module->SetParameter(FX9Container::kEnable, 0.0f);
    chain.module->SetParameter(kModuleType, TypeValue(FXVariant::kReverb));
    chain.Init();
    const std::vector<float> x = Sine(330.0, 10 * kBlock, 0.5);
    chain.Render(x);
    FXVariant& slot = chain.module->Slot(0);
    slot.SetParameter(kModuleType, TypeValue(FXVariant::kDelay));
    EXPECT_TRUE(slot.IsTypeChangePending());
    chain.Render(x);
    worker.RunWorkerPass();
    EXPECT_EQ(chain.Render(x), x) << "switched off, the chain passes its input";
    EXPECT_FALSE(slot.IsTypeChangePending());
    EXPECT_TRUE(slot.HasLineMemory(FXVariant::kDelay));
}
} // namespace

namespace
{
struct ChainChange
{
    uint32_t slot;
    uint32_t type;
    // The block after the first change it comes in.
    int block;
};

// Both chains play empty slots half wet, take the changes and play on; the live one's worker runs after three
// blocks. Answers the live and the reference renders from the block after the worker ran.
std::pair<std::vector<float>, std::vector<float>> PlayChainChanges(const std::vector<ChainChange>& changes)
{
    ChainBench live(FX9Container::kInputCount, false);
    ChainBench reference(FX9Container::kInputCount, false);
    dsp::EngineResourceManager worker; // never started
    live.module->SetLineMemoryWorker(&worker);
    for (ChainBench* chain : {&live, &reference})
    {
        chain->module->SetParameter(FX9Container::kEnable, 1.0f);
        for (uint32_t slot = 0; slot < FX9Container::kSlotCount; ++slot)
            chain->module->Slot(slot).SetParameter(kDryWet, 0.5f);
        chain->Init();
    }
    const std::vector<float> x = Sine(330.0, 40 * kBlock, 0.5);
    const auto block = [&](int b) {
        return std::vector<float>(x.begin() + static_cast<long>(b) * kBlock,
                                  x.begin() + static_cast<long>(b + 1) * kBlock);
    };
    std::pair<std::vector<float>, std::vector<float>> renders;
    for (int b = 0; b < 40; ++b)
    {
        for (const ChainChange& change : changes)
            if (b == 5 + change.block)
                for (ChainBench* chain : {&live, &reference})
                    chain->module->Slot(change.slot).SetParameter(kModuleType, TypeValue(change.type));
        if (b == 9)
            worker.RunWorkerPass();
        const std::vector<float> l = live.Render(block(b));
        const std::vector<float> r = reference.Render(block(b));
        if (b >= 9)
        {
            renders.first.insert(renders.first.end(), l.begin(), l.end());
            renders.second.insert(renders.second.end(), r.begin(), r.end());
        }
    }
    return renders;
}
} // namespace

// Slots in series whose changes wait for their memory together: from the arrival on the chain sounds exactly
// as a chain that took every change at once, when an empty slot lies between two waiting ones, when a slot
// between them changes to a type that needs no memory, and when the later slot began to wait a block before
// the earlier one. Before, the later slot played through the input the earlier one played while it waited,
// in all three.
TEST(EffectSlotLineMemory, WaitingSlotsInSeriesSoundAsAChainThatTookTheChangesAtOnce)
{
    struct Case
    {
        const char* name;
        std::vector<ChainChange> changes;
    };
    const Case cases[] = {
        {"past an empty slot", {{0, FXVariant::kReverb, 0}, {2, FXVariant::kDelay, 0}}},
        {"through a slot that changes to a type without memory",
         {{0, FXVariant::kReverb, 0}, {1, FXVariant::kPhaser, 0}, {2, FXVariant::kDelay, 0}}},
        {"the later slot waiting first", {{2, FXVariant::kDelay, 0}, {1, FXVariant::kReverb, 1}}},
    };
    for (const Case& c : cases)
    {
        const auto [live, reference] = PlayChainChanges(c.changes);
        ASSERT_EQ(live.size(), reference.size()) << c.name;
        EXPECT_EQ(FirstDifference(live, reference), -1) << c.name;
    }
}

// A type that played on while a change waited and then gave way to a type that needs no memory has, when it
// is chosen again, the random state it had at the first change: the tape echo then sounds as in a slot that
// took every change at once. Before, it kept what it drew while it played on.
TEST(EffectSlotLineMemory, ATypeThatPlayedOnWhileAChangeWaitedDrawsOnFromTheChange)
{
    Slot live(true);
    Slot reference(false);
    for (Slot* slot : {&live, &reference})
    {
        (*slot)->SetParameter(kModuleType, TypeValue(FXVariant::kTapeEcho));
        (*slot)->SetParameter(kDryWet, 0.5f);
        slot->Init();
    }
    size_t b = 0;
    const auto play = [&](size_t blocks) {
        for (const size_t end = b + blocks; b < end; ++b)
        {
            live.Block(b);
            reference.Block(b);
        }
    };
    play(10);
    for (const uint32_t type : {FXVariant::kReverb, FXVariant::kPhaser, FXVariant::kTapeEcho})
    {
        live->SetParameter(kModuleType, TypeValue(type));
        reference->SetParameter(kModuleType, TypeValue(type));
        play(type == FXVariant::kReverb ? 2 : 10);
    }
    ASSERT_TRUE(live->IsTypeChangePending());
    live.worker.RunWorkerPass();
    const size_t from = live.out.size();
    play(20);
    ASSERT_FALSE(live->IsTypeChangePending());
    EXPECT_EQ(FirstDifference(std::vector<float>(live.out.begin() + static_cast<long>(from), live.out.end()),
                              std::vector<float>(reference.out.begin() + static_cast<long>(from), reference.out.end())),
              -1);
}
