// The audio side's view of the mappings: what it computes, and reading it while the GUI thread reassigns.
#include "MappingFixture.h"
#include "MappingStress.h"

#include "testkit/CountingAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

using namespace mappingtest;

using mappingstress::Mirror;

// The manager writes effective values into the parameters, whereas the view derives them from its
// mappings, the base values and a mirror of the parameters. Both ways must give the same numbers,
// first for the current macro value and then for one that is only tried out.
TEST_F(MappingFixture, TheAudioViewComputesWhatTheGuiWrites)
{
    mParams.SetFloat(Id("Cutoff"), 0.4f);
    mParams.SetFloat(Id("Reso"), 0.1f);
    mManager->AssignMacroDestination(Macro(0), Id("Cutoff"), 0);
    mManager->AssignMacroDestination(Macro(0), Id("Reso"), 1);
    mManager->SetMacroValue(Macro(0), 0.9f);

    // The view takes parameter values from the mirror, so it is copied after the last macro move;
    // an earlier copy would compute with the old macro value.
    Mirror mirror;
    mirror.CopyFrom(mParams);
    const MappingAudioView* view = mManager->GetAudioView().Acquire();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->TargetCount(), 2u);
    EXPECT_NEAR(view->ComputeDestination(Id("Cutoff"), mirror), Float("Cutoff"), 1e-6f);
    EXPECT_NEAR(view->ComputeDestination(Id("Reso"), mirror), Float("Reso"), 1e-6f);
    std::array<BaseValue, 8> bases {};
    EXPECT_EQ(view->CopyBaseValues(bases.data(), bases.size()), 2u);

    // Offline evaluation with the macro elsewhere matches moving it there.
    std::array<BaseValue, 8> results {};
    // The list is a pointer, the count in use and the capacity: two entries in room for eight.
    BaseValueList list {bases.data(), view->CopyBaseValues(bases.data(), bases.size()), bases.size()};
    // The mirror still holds the macro at 0.9, so the 0.2 passed here has to take precedence over
    // it. The results are pairs of parameter and value, one for each of the two targets.
    ASSERT_EQ(view->EvaluateMacroOffline(Macro(0), 0.2f, mirror, list, results.data(), results.size()), 2u);
    // The results lie in the test's own array and outlive the view. It is released before the real
    // move, which then supplies the values to compare with.
    mManager->GetAudioView().Release(view);
    mManager->SetMacroValue(Macro(0), 0.2f);
    for (size_t i = 0; i < 2; ++i)
        EXPECT_NEAR(results[i].second, mParams.Float(results[i].first), 1e-6f) << results[i].first;
}

// A control driving a macro: the macro follows the control, then the macro's own targets follow the macro.
TEST_F(MappingFixture, AnEvaluationFollowsATargetThatIsASourceItself)
{
    // The chain runs from HwKnob to the macro and on to Cutoff, so evaluating the knob has to
    // carry on past its direct target.
    mParams.SetFloat(Id("Cutoff"), 0.4f);
    mManager->AssignMacroDestination(Macro(0), Id("Cutoff"), 0);
    mManager->AssignMacroDestination(Id("HwKnob"), Macro(0), 0);
    mManager->SetMacroValue(Macro(0), 0.9f);
    ASSERT_EQ(mManager->GetMappedTarget(Id("__HW_Mapped__0"), kAnySlot), Macro(0));

    Mirror mirror;
    mirror.CopyFrom(mParams);
    const MappingAudioView* view = mManager->GetAudioView().Acquire();
    ASSERT_NE(view, nullptr);
    std::array<BaseValue, 8> copies {};
    BaseValueList bases {copies.data(), view->CopyBaseValues(copies.data(), copies.size()), copies.size()};
    std::array<BaseValue, 8> results {};
    const size_t count = view->EvaluateMacroOffline(Id("HwKnob"), 0.3f, mirror, bases, results.data(), results.size());
    mManager->GetAudioView().Release(view);

    // The macro, the control that drives it one to one (at the macro's base), then the macro's target.
    ASSERT_EQ(count, 3u);
    // The first two values are compared exactly because 0.3 is passed along the one-to-one link as
    // it is; the macro's own target is computed, so it gets a tolerance below.
    EXPECT_EQ(results[0], BaseValue(Macro(0), 0.3f));
    EXPECT_EQ(results[1], BaseValue(Id("HwKnob"), 0.3f));
    EXPECT_EQ(results[2].first, Id("Cutoff"));
    // The caller's list is also an output: after the evaluation the macro's base in it is the 0.3
    // it was driven to.
    const BaseValue* macroBase = bases.Find(Macro(0));
    ASSERT_NE(macroBase, nullptr);
    EXPECT_EQ(macroBase->second, 0.3f);
    mManager->SetMacroValue(Macro(0), 0.3f);
    EXPECT_NEAR(results[2].second, Float("Cutoff"), 1e-6f);
}

// The base values are the caller's: an entry it holds is taken, and a base the evaluation chooses is added.
TEST_F(MappingFixture, AnEvaluationReadsAndCompletesTheCallersBaseValues)
{
    mParams.SetFloat(Id("Cutoff"), 0.4f);
    mManager->AssignMacroDestination(Macro(0), Id("Cutoff"), 0);
    mManager->SetMacroValue(Macro(0), 0.6f);
    // The companion parameter sets the minimum of the macro's first mapping. It is written before
    // the mirror is copied, or the view would still compute with the earlier minimum.
    mParams.SetFloat(Id(Companion(0, 0, "Min")), 0.25f);

    Mirror mirror;
    mirror.CopyFrom(mParams);
    const MappingAudioView* view = mManager->GetAudioView().Acquire();
    ASSERT_NE(view, nullptr);
    // The offset is what the mappings add to a base, so both expected results below are base plus
    // offset, clamped to 0..1.
    const float offset = view->DestinationOffset(Id("Cutoff"), mirror);
    std::array<BaseValue, 4> copies {};
    // The list starts with a count of 0 and room for four, which forces the evaluation to choose a
    // base itself: it takes 0.25 and appends it.
    BaseValueList bases {copies.data(), 0, copies.size()};
    std::array<BaseValue, 4> results {};
    // Without an entry the target starts from its range's minimum, which the list then keeps.
    ASSERT_EQ(view->EvaluateMacroOffline(Macro(0), 0.6f, mirror, bases, results.data(), results.size()), 1u);
    EXPECT_NEAR(results[0].second, std::clamp(0.25f + offset, 0.0f, 1.0f), 1e-6f);
    ASSERT_EQ(bases.mCount, 1u);
    EXPECT_EQ(copies[0], BaseValue(Id("Cutoff"), 0.25f));

    // The kept entry is changed by hand. The next evaluation must start from 0.05 and not from the
    // minimum again, and the count stays at 1 because an existing entry is not added twice.
    copies[0].second = 0.05f;
    ASSERT_EQ(view->EvaluateMacroOffline(Macro(0), 0.6f, mirror, bases, results.data(), results.size()), 1u);
    EXPECT_NEAR(results[0].second, std::clamp(0.05f + offset, 0.0f, 1.0f), 1e-6f);
    EXPECT_EQ(bases.mCount, 1u);
    mManager->GetAudioView().Release(view);
}

// A whole preset's load empties the base values on both sides and keeps the mappings themselves.
TEST_F(MappingFixture, APresetLoadEmptiesTheBaseValuesAndKeepsTheMappings)
{
    mManager->AssignMacroDestination(Macro(0), Id("Cutoff"), 0);
    mManager->AssignMacroDestination(Macro(0), Id("Reso"), 1);
    mManager->SetMacroValue(Macro(0), 0.9f);
    float base = 0.0f;
    // The base must exist beforehand, or its absence after the reset would prove nothing.
    ASSERT_TRUE(mManager->FindBaseValue(Id("Cutoff"), base));

    mManager->ResetForPresetLoad();
    EXPECT_FALSE(mManager->FindBaseValue(Id("Cutoff"), base));
    EXPECT_FALSE(mManager->FindBaseValue(Id("Reso"), base));
    EXPECT_EQ(Target(0, 0), Id("Cutoff"));
    // The view is acquired after the reset, so it shows what the audio side gets from then on: no
    // base values, but still two targets.
    const MappingAudioView* view = mManager->GetAudioView().Acquire();
    ASSERT_NE(view, nullptr);
    std::array<BaseValue, 8> bases {};
    EXPECT_EQ(view->CopyBaseValues(bases.data(), bases.size()), 0u);
    EXPECT_EQ(view->TargetCount(), 2u);
    mManager->GetAudioView().Release(view);
}

TEST_F(MappingFixture, TheAudioViewCarriesThePlainLinksOfTheCurrentMappings)
{
    // A view is acquired for each question, so every answer reflects the latest assignment. The
    // null case is handled by hand because ASSERT_NE cannot be used in a lambda that returns a
    // value.
    const auto linked = [this](ParamId source) {
        const MappingAudioView* view = mManager->GetAudioView().Acquire();
        EXPECT_NE(view, nullptr);
        const ParamId target = view != nullptr ? view->LinkedTarget(source) : kNoParamId;
        mManager->GetAudioView().Release(view);
        return target;
    };
    mManager->AssignMacroDestination(Id("HwKnob"), Id("Cutoff"), 0);
    mManager->AssignMacroDestination(Macro(0), Id("Reso"), 0);
    ASSERT_EQ(mManager->GetMappedTarget(Id("__HW_Mapped__0"), kAnySlot), Id("Cutoff"));
    EXPECT_EQ(linked(Id("HwKnob")), Id("Cutoff"));
    // A macro with several mappings is no link.
    EXPECT_EQ(linked(Macro(0)), kNoParamId);
    // Links run from source to target: Cutoff is the knob's target and has no link of its own.
    EXPECT_EQ(linked(Id("Cutoff")), kNoParamId);

    // Assigning kNoParamId removes the mapping, and the next view no longer has the link.
    mManager->AssignMacroDestination(Id("HwKnob"), kNoParamId, 0);
    EXPECT_EQ(linked(Id("HwKnob")), kNoParamId);
}

TEST_F(MappingFixture, TheAudioSideReadsWithoutAllocatingWhileTheGuiReassigns)
{
    const ParamId targets[] = {Id("Cutoff"), Id("Reso"), Id("Drive")};
    Mirror mirror;
    mirror.CopyFrom(mParams);
    std::atomic<bool> stop {false};
    std::atomic<uint64_t> allocations {0};
    std::atomic<uint64_t> reads {0};
    std::thread audio([&] {
        std::array<BaseValue, 128> bases {};
        // The counter is created inside the thread and read before it ends, so starting the thread
        // is left out and the whole reading loop is covered.
        testkit::ScopedAllocationCounter counter;
        while (!stop.load())
        {
            if (const MappingAudioView* view = mManager->GetAudioView().Acquire())
            {
                view->CopyBaseValues(bases.data(), bases.size());
                float sum = 0.0f;
                for (ParamId target : targets)
                    sum += view->ComputeDestination(target, mirror);
                // Using the sum keeps the computations from being optimised away. A NaN fails the
                // comparison, so such a round is not counted as a read.
                if (sum >= 0.0f)
                    reads.fetch_add(1);
                mManager->GetAudioView().Release(view);
            }
            std::this_thread::yield();
        }
        allocations.store(counter.Allocations());
    });

    for (int i = 0; i < 200; ++i)
    {
        // Macro, target and mapping index cycle with periods 2, 3 and 4, so the combinations
        // repeat after 12 rounds. Round 5, for example, assigns Drive to macro 1 at index 1 and
        // removes it again, since 5 % 3 is 2.
        const uint32_t macro = static_cast<uint32_t>(i % 2);
        const ParamId target = targets[i % 3];
        mManager->AssignMacroDestination(Macro(macro), target, i % 4);
        mManager->SetMacroValue(Macro(macro), static_cast<float>(i % 10) / 10.0f);
        if (i % 3 == 2)
            mManager->AssignMacroDestination(Macro(macro), kNoParamId, i % 4);
        mParams.SetParamValue(11, target, ParamValue(static_cast<float>(i % 7) / 7.0f));
        mirror.CopyFrom(mParams);
        mManager->PublishAudioView();
        // Let the audio side read between the changes (bounded, in case it never gets the processor).
        const uint64_t seen = reads.load();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (i % 4 == 0 && reads.load() == seen && std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
    }
    // Once quiet, the audio side's view agrees with the GUI's effective values.
    while (mManager->HasPendingAudioView())
    {
        mManager->PublishAudioView();
        std::this_thread::yield();
    }
    // The reader keeps running until no view is pending, so it takes part in the last handover.
    // The join comes before the checks because the allocation count is stored when the loop ends.
    stop.store(true);
    audio.join();
    EXPECT_EQ(allocations.load(), 0u);
    EXPECT_GT(reads.load(), 0u);

    mirror.CopyFrom(mParams);
    const MappingAudioView* view = mManager->GetAudioView().Acquire();
    ASSERT_NE(view, nullptr);
    for (ParamId target : targets)
        EXPECT_NEAR(view->ComputeDestination(target, mirror), mParams.Float(target), 1e-5f) << target;
}

TEST_F(MappingFixture, BlocksRenderAutomationWithoutAllocatingWhileTheGuiAssignsMovesAndUnassigns)
{
    std::atomic<uint64_t> allocations {0};
    uint64_t before = 0;
    // The two hooks bracket the measured work: the first stores the thread's count, the second
    // adds the difference. The subtraction makes sense only if both run on the same thread. Frees
    // count as well, because releasing memory can block a render thread just as allocating can.
    const mappingstress::StressResult result = mappingstress::RunMappingStress(
        *mManager, mParams, [this](const std::string& name) { return Id(name); },
        [&] { before = testkit::ThreadAllocationCount() + testkit::ThreadDeallocationCount(); },
        [&] { allocations.fetch_add(testkit::ThreadAllocationCount() + testkit::ThreadDeallocationCount() - before); });
    // Without at least one rendered block, zero mismatches and zero allocations would mean
    // nothing.
    EXPECT_GT(result.mBlocks, 0u);
    EXPECT_EQ(result.mMismatches, 0);
    EXPECT_EQ(allocations.load(), 0u);
}
