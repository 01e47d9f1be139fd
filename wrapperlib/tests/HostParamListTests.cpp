// Slot 0's host-visible list: found by id as listed, after every kind of change.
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
using WrapperLib::HostParamList;
using WrapperLib::VstParam;

namespace
{
void Add(HostParamList& list, const std::vector<ParamID>& ids)
{
    for (const ParamID id : ids)
        list.Add(std::make_unique<VstParam>(id, false, "P" + std::to_string(id), "", 0.0f, 0, nullptr, 0,
                                            MappingTools::PotardMapper(), nullptr));
}

// The ids listed, in the listing's order, and what each id up to past the end finds.
std::string Describe(const HostParamList& list)
{
    std::string text = "listed";
    for (int32_t i = 0; i < list.Count(); ++i)
        text += " " + std::to_string(list.At(i)->GetId());
    text += "; found";
    for (ParamID id = 0; id < 12; ++id)
        if (const VstParam* found = list.Find(id))
            text += " " + std::to_string(id) + "@" + std::to_string(found->GetId());
    for (const ParamID id : {3000u, 100000u})
        if (const VstParam* found = list.Find(id))
            text += " " + std::to_string(id) + "@" + std::to_string(found->GetId());
    return text;
}
} // namespace

TEST(HostParamList, FindsEveryIdAsListedAfterEveryChange)
{
    struct Step
    {
        std::string name;
        std::function<void(HostParamList&, HostParamList&)> change;
        std::string expected;
    };
    const std::vector<Step> steps {
        {"listed out of id order",
         [](HostParamList& a, HostParamList&) {
             Add(a, {3, 0, 2, 1});
         },
         "listed 3 0 2 1; found 0@0 1@1 2@2 3@3"},
        {"one more added", [](HostParamList& a, HostParamList&) { Add(a, {4}); },
         "listed 3 0 2 1 4; found 0@0 1@1 2@2 3@3 4@4"},
        {"all removed", [](HostParamList& a, HostParamList&) { a.Clear(); }, "listed; found"},
        {"fewer ids",
         [](HostParamList& a, HostParamList&) {
             Add(a, {0, 1, 2, 3, 4});
             a.Clear();
             Add(a, {2, 0});
         },
         "listed 2 0; found 0@0 2@2"},
        {"swapped with another list",
         [](HostParamList& a, HostParamList& b) {
             Add(b, {1, 5, 0, 7});
             a.Swap(b);
         },
         "listed 1 5 0 7; found 0@0 1@1 5@5 7@7"},
        {"an id far past the count", [](HostParamList& a, HostParamList&) { Add(a, {100000}); },
         "listed 1 5 0 7 100000; found 0@0 1@1 5@5 7@7 100000@100000"},
    };
    HostParamList a;
    HostParamList b;
    for (const Step& step : steps)
    {
        step.change(a, b);
        EXPECT_EQ(Describe(a), step.expected) << step.name;
    }
    EXPECT_EQ(Describe(b), "listed 2 0; found 0@0 2@2");
    EXPECT_EQ(a.At(-1), nullptr);
    EXPECT_EQ(a.At(a.Count()), nullptr);

    // A host's order lists a high id before the low ones that make the table reach it.
    HostParamList ordered;
    Add(ordered, {1100});
    for (ParamID id = 0; id < 50; ++id)
        Add(ordered, {id});
    Add(ordered, {1101});
    for (const ParamID id : {1100u, 1101u, 0u, 49u})
    {
        const VstParam* found = ordered.Find(id);
        EXPECT_TRUE(found != nullptr && found->GetId() == id) << id;
    }
}

namespace
{
// An instrument of the given number of VST parameters, described once per process.
void DescribeInstrument(int32_t instrument, uint32_t count)
{
    WrapperLib::InstrumentParamDescArray* array = WrapperLib::InstrumentParamDescArray::GetInstance();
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
    constexpr int32_t kLive = 0x7A1D01;
    constexpr int32_t kSmall = 0x7A1D02;
    constexpr int32_t kLarge = 0x7A1D03;
    DescribeInstrument(kLive, 40);
    DescribeInstrument(kSmall, 8);
    DescribeInstrument(kLarge, 300);
    const auto notifier = std::make_unique<WrapperLib::ParameterNotifier>();
    WrapperLib::ControllerParamRegistry registry {notifier};
    ASSERT_TRUE(registry.CreateParameters(registry.GetTableSlotView(0, false), registry.GetReservedIds(false), kLive));

    std::atomic<bool> done {false};
    std::thread loader([&] {
        for (int round = 0; round < 200; ++round)
            registry.CreateParameters(registry.GetTableSlotView(0, true), registry.GetReservedIds(true),
                                      round % 2 == 0 ? kLarge : kSmall);
        done = true;
    });
    int wrong = 0;
    do
        for (uint32_t i = 0; i < 40; ++i)
        {
            const WrapperLib::ParamId id = WrapperLib::MakeParamId(0, i, false);
            const WrapperLib::BaseParameter* found = WrapperLib::ControllerParamRegistry::FindParameter(
                id, registry.GetTableSlotView(0, false));
            wrong += found == nullptr || found->GetId() != id;
        }
    while (!done);
    loader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(registry.HostParameters().Count(), 40);
    EXPECT_EQ(registry.ShadowParameters().Count(), 8);
}
