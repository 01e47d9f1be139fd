// The index of a parameter container by id: it answers as the container's own lookup does after every kind
// of change, whether it was rebuilt after the change or not.
#include "wrapperlib/src/VST3/ControllerParamRegistry.h"

#include "wrapperlib/src/Params/ParameterNotifier.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using Steinberg::Vst::ParamID;
using Steinberg::Vst::Parameter;
using Steinberg::Vst::ParameterContainer;
using WrapperLib::ContainerIdIndex;

namespace
{
// Appends one parameter for each id, in the order given, so the position in the container and the
// id can differ. The container takes ownership of the new objects.
void Add(ParameterContainer& container, const std::vector<ParamID>& ids)
{
    for (const ParamID id : ids)
    {
        Steinberg::Vst::ParameterInfo info {};
        info.id = id;
        container.addParameter(new Parameter(info));
    }
}

// Every id up to past the end, through the index and through the container.
void ExpectSameAnswers(const ContainerIdIndex& index, const ParameterContainer& container, const std::string& step)
{
    // The steps use small ids up to 7, so this range also covers ids that are absent. The pointers
    // are compared, so an answer must be the very object the container holds now.
    for (ParamID id = 0; id < 12; ++id)
        EXPECT_EQ(index.Find(container, id), container.getParameter(id)) << step << ", id " << id;
}
} // namespace

// The steps build on each other and run twice. In the second pass the index is built just once,
// over the empty container, so Find has to give right answers although the index describes none of
// the changes made since.
TEST(ContainerIdIndex, AnswersAsTheContainerAfterEveryChangeRebuiltOrNot)
{
    struct Step
    {
        std::string name;
        // The first container is the one being looked up; the second takes part in the swap only.
        std::function<void(ParameterContainer&, ParameterContainer&)> change;
    };
    const std::vector<Step> steps {
        {"listed out of id order",
         [](ParameterContainer& a, ParameterContainer&) {
             Add(a, {3, 0, 2, 1});
         }},
        {"one more added", [](ParameterContainer& a, ParameterContainer&) { Add(a, {4}); }},
        {"all removed", [](ParameterContainer& a, ParameterContainer&) { a.removeAll(); }},
        {"the same ids in another order",
         [](ParameterContainer& a, ParameterContainer&) {
             // These are the ids held before the removal, but as new objects at new positions: id
             // 3 was first and is now fourth. A remembered position or pointer would give a wrong
             // answer here.
             Add(a, {0, 1, 2, 3, 4});
         }},
        {"fewer ids",
         [](ParameterContainer& a, ParameterContainer&) {
             a.removeAll();
             Add(a, {2, 0});
         }},
        {"swapped with another container",
         [](ParameterContainer& a, ParameterContainer& b) {
             Add(b, {1, 5, 0, 7});
             // After this the first container holds 1, 5, 0, 7 and the second holds the former 2,
             // 0.
             WrapperLib::ControllerParamRegistry::SwapContainers(a, b);
         }},
        {"an id far past the count", [](ParameterContainer& a, ParameterContainer&) { Add(a, {100000}); }},
    };
    for (const bool rebuilt : {true, false})
    {
        ParameterContainer a;
        ParameterContainer b;
        a.init();
        b.init();
        ContainerIdIndex index;
        index.Rebuild(a);
        for (const Step& step : steps)
        {
            step.change(a, b);
            if (rebuilt)
                index.Rebuild(a);
            ExpectSameAnswers(index, a, step.name + (rebuilt ? " (rebuilt)" : " (not rebuilt)"));
            // The loop in ExpectSameAnswers stops at 11, so the large id is asked for separately.
            // It is absent until the last step and must be found after it.
            EXPECT_EQ(index.Find(a, 100000), a.getParameter(100000)) << step.name;
        }
    }
}

namespace
{
// An instrument of the given number of VST parameters, described once per process.
void DescribeInstrument(int32_t instrument, uint32_t count)
{
    WrapperLib::InstrumentParamDescArray* array = WrapperLib::InstrumentParamDescArray::GetInstance();
    // The description array is shared by the whole process, so running the test again finds the
    // instrument there and must not append its descriptors a second time.
    if (array->HasInstrument(instrument))
        return;
    array->CreateInstrumentParamDesc(instrument);
    WrapperLib::InstrumentParamDesc& desc = array->GetInstrumentParamDesc(instrument);
    for (uint32_t i = 0; i < count; ++i)
    {
        WrapperLib::ParamDescriptor d;
        d.mName = d.mDisplayName = "Knob" + std::to_string(i);
        desc.AddDescriptor(desc.mVstParamDescriptors, d, i);
    }
}
} // namespace

// The preset loader's thread sets slot 0 of the shadow set up while the message thread looks the live set's
// parameters up: the live index is never rebuilt under its readers (ThreadSanitizer sees it otherwise).
TEST(ControllerParamRegistry, SettingTheShadowSlotUpLeavesTheLiveLookupsAlone)
{
    // The loader alternates between 300 and 8 parameters, so the shadow set grows and shrinks, and
    // neither size equals the 40 of the live set.
    constexpr int32_t kLive = 0x7A1D01;
    constexpr int32_t kSmall = 0x7A1D02;
    constexpr int32_t kLarge = 0x7A1D03;
    DescribeInstrument(kLive, 40);
    DescribeInstrument(kSmall, 8);
    DescribeInstrument(kLarge, 300);
    const auto notifier = std::make_unique<WrapperLib::ParameterNotifier>();
    ParameterContainer host;
    WrapperLib::ControllerParamRegistry registry {host, notifier};
    // The live slot is filled before the thread starts and is not set up again, so the lookups
    // below have fixed answers. The flag passed to the view and to the reserved ids picks the set:
    // false for live, true for shadow.
    ASSERT_TRUE(registry.CreateParameters(registry.GetTableSlotView(0, false), registry.GetReservedIds(false), kLive));

    std::atomic<bool> done {false};
    std::thread loader([&] {
        // Rounds run from 0 to 199, so the last one is odd and leaves the small instrument in the
        // shadow set.
        for (int round = 0; round < 200; ++round)
            registry.CreateParameters(registry.GetTableSlotView(0, true), registry.GetReservedIds(true),
                                      round % 2 == 0 ? kLarge : kSmall);
        done = true;
    });
    int wrong = 0;
    // Testing the flag at the end guarantees one full pass over the 40 ids even if the loader
    // finishes first.
    do
        for (uint32_t i = 0; i < 40; ++i)
        {
            const WrapperLib::ParamId id = WrapperLib::MakeParamId(0, i, false);
            const WrapperLib::BaseParameter* found = WrapperLib::ControllerParamRegistry::FindParameter(
                id, registry.GetTableSlotView(0, false));
            // The null test comes first, so GetId is not called on a missing parameter. Mismatches
            // are added up and checked once after the loop.
            wrong += found == nullptr || found->GetId() != id;
        }
    while (!done);
    // The shadow container may be read only once its writer has ended, so the join has to precede
    // the count below.
    loader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(host.getParameterCount(), 40);
    // Each setup replaces the one before: after 200 rounds there are 8 parameters, not a running
    // total.
    EXPECT_EQ(registry.ShadowParameters().getParameterCount(), 8);
}
