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
// Appends one parameter per id in the order given and hands its ownership to the list.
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
    // Each hit is written as the id asked for and the id of the parameter found, so a wrong lookup
    // shows up as, say, 2@3. Ids that find nothing leave no text, which also proves that removed
    // ids are gone.
    for (ParamID id = 0; id < 12; ++id)
        if (const VstParam* found = list.Find(id))
            text += " " + std::to_string(id) + "@" + std::to_string(found->GetId());
    // 3000 is never listed, while 100000 is listed by the last step only.
    for (const ParamID id : {3000u, 100000u})
        if (const VstParam* found = list.Find(id))
            text += " " + std::to_string(id) + "@" + std::to_string(found->GetId());
    return text;
}
} // namespace

TEST(HostParamList, FindsEveryIdAsListedAfterEveryChange)
{
    // The steps share one pair of lists and run in order, so each expected text builds on what the
    // steps before it left behind.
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
             // Ids 1, 3 and 4 were findable a moment ago; after the shorter refill only 0 and 2
             // may be found.
             a.Clear();
             Add(a, {2, 0});
         },
         "listed 2 0; found 0@0 2@2"},
        {"swapped with another list",
         [](HostParamList& a, HostParamList& b) {
             Add(b, {1, 5, 0, 7});
             // The lookup must travel with the listing: a now answers for 1 5 0 7, and b keeps 2
             // 0, which is checked after the loop.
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
    // One before the first and one past the last position both give null.
    EXPECT_EQ(a.At(-1), nullptr);
    EXPECT_EQ(a.At(a.Count()), nullptr);

    // A host's order lists a high id before the low ones that make the table reach it.
    HostParamList ordered;
    Add(ordered, {1100});
    for (ParamID id = 0; id < 50; ++id)
        Add(ordered, {id});
    Add(ordered, {1101});
    // Probes both high ids, added before and after the low run, and the two ends of that run.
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
    // The description array outlives a single test, so a second call, as in a repeated run, must
    // not append the same descriptors again.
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
    // All three descriptions are complete before the loader thread starts, so neither thread adds
    // descriptors while the other reads them.
    DescribeInstrument(kLive, 40);
    DescribeInstrument(kSmall, 8);
    DescribeInstrument(kLarge, 300);
    const auto notifier = std::make_unique<WrapperLib::ParameterNotifier>();
    // The registry gets a bare pointer, so the notifier is declared first and destroyed last.
    WrapperLib::ControllerParamRegistry registry {notifier.get()};
    // The false arguments select the live set; the loader passes true for the shadow set.
    ASSERT_TRUE(registry.CreateParameters(registry.GetTableSlotView(0, false), registry.GetReservedIds(false), kLive));

    std::atomic<bool> done {false};
    std::thread loader([&] {
        // Even rounds set up 300 parameters and odd rounds 8, so the shadow's lookup has to grow
        // and shrink over and over. The last round is 199, an odd one, which leaves 8 parameters
        // in the shadow list.
        for (int round = 0; round < 200; ++round)
            registry.CreateParameters(registry.GetTableSlotView(0, true), registry.GetReservedIds(true),
                                      round % 2 == 0 ? kLarge : kSmall);
        done = true;
    });
    int wrong = 0;
    // The body runs before done is tested, so the live set is looked up at least once even if the
    // loader finishes first.
    do
        for (uint32_t i = 0; i < 40; ++i)
        {
            const WrapperLib::ParamId id = WrapperLib::MakeParamId(0, i, false);
            const WrapperLib::BaseParameter* found = WrapperLib::ControllerParamRegistry::FindParameter(
                id, registry.GetTableSlotView(0, false));
            // Adds 1 for a missing or mismatched parameter; the total is judged once, after the
            // join.
            wrong += found == nullptr || found->GetId() != id;
        }
    while (!done);
    loader.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(registry.HostParameters().Count(), 40);
    EXPECT_EQ(registry.ShadowParameters().Count(), 8);
}

namespace
{
// The host facts, the name, the unit and the value of every parameter of slot 0, in listing order.
std::vector<std::string> SlotZero(WrapperLib::ControllerParamRegistry& registry)
{
    std::vector<std::string> lines;
    const WrapperLib::HostParamList& list = registry.HostParameters();
    for (int32_t i = 0; i < list.Count(); ++i)
    {
        const VstParam* p = list.At(i);
        // The host facts are read next to the parameter's own name and unit because the two can
        // differ: a unit of s-ms reaches the host as s.
        const Steinberg::Vst::ParameterInfo info = p->GetHostInfo();
        std::string title;
        // The title is zero-terminated UTF-16; narrowing each unit to char is enough for the plain
        // ASCII names used here.
        for (size_t c = 0; info.title[c] != 0; ++c)
            title += static_cast<char>(info.title[c]);
        std::string units;
        for (size_t c = 0; info.units[c] != 0; ++c)
            units += static_cast<char>(info.units[c]);
        lines.push_back(std::to_string(info.id) + " " + title + "|" + units + "|" + p->GetName() + "|" + p->GetUnit() +
                        " steps " + std::to_string(info.stepCount) + " flags " + std::to_string(info.flags) +
                        " default " + std::to_string(info.defaultNormalizedValue) + " value " +
                        std::to_string(p->getNormalized()));
    }
    // Internal parameters are not in the host's list, so they are read from the slot itself and
    // always come last.
    for (const auto& internal : registry.Slots()[0].mInternalParameters)
        lines.push_back("internal " + internal.GetName() + "|" + internal.GetUnit() + " " +
                        std::to_string(internal.GetDefaultValue()));
    return lines;
}
} // namespace

// A description shares its parameters' facts once it is read; a parameter made from them is the one made from
// its descriptor, and a descriptor changed since takes its own.
TEST(ControllerParamRegistry, ParametersMadeFromSharedFactsAreThoseOfTheirDescriptors)
{
    constexpr int32_t kInstrument = 0x7A1D04;
    WrapperLib::InstrumentParamDescArray* array = WrapperLib::InstrumentParamDescArray::GetInstance();
    // The descriptors are appended below and checked by position, so the id must not have been
    // described before.
    ASSERT_FALSE(array->HasInstrument(kInstrument));
    array->CreateInstrumentParamDesc(kInstrument);
    WrapperLib::InstrumentParamDesc& desc = array->GetInstrumentParamDesc(kInstrument);
    // Static because the descriptor keeps a pointer to it and the process-wide description
    // outlives this test.
    static WrapperLib::ItemList waves;
    waves.mTexts = {"Saw", "Square", "Tri"};
    const auto add = [&](bool vst, const std::string& name, const std::string& display, const std::string& unit,
                         float defaultValue, uint32_t flags, WrapperLib::ItemList* items) {
        WrapperLib::ParamDescriptor d;
        d.mName = name;
        d.mDisplayName = display;
        d.mUnit = unit;
        d.mDefaultValue = WrapperLib::ParamValue(defaultValue);
        d.mVstFlags = flags;
        d.mItemList = items;
        // Only a parameter with an item list is discrete; here that is Wave with its three texts.
        d.mIsDiscrete = items != nullptr;
        auto& target = vst ? desc.mVstParamDescriptors : desc.mInternalParamDescriptors;
        // The index is the next free position in the descriptor's own list, so VST and internal
        // parameters count separately. Held is the first internal one and gets index 0 with the
        // internal bit set.
        const auto index = static_cast<uint32_t>(target.size()) | (vst ? 0u : WrapperLib::kInternalParamBit);
        desc.AddDescriptor(target, d, index);
    };
    add(true, "Cutoff", "Filter Cutoff", "Hz", 0.25f, WrapperLib::VstFlags::CanAutomate, nullptr);
    add(true, "Decay", "Decay", "s-ms", 0.5f, WrapperLib::VstFlags::CanAutomate, nullptr);
    add(true, "Wave", "Wave", "", 1.0f, WrapperLib::VstFlags::CanAutomate, &waves);
    add(true, "Meter", "Meter", "dB", 0.0f, WrapperLib::VstFlags::ReadOnly, nullptr);
    add(false, "Held", "Held Note", "st", 0.75f, 0, nullptr);

    const auto notifier = std::make_unique<WrapperLib::ParameterNotifier>();
    // Builds a new registry on each call, so the lines reflect the descriptors as they are at that
    // moment.
    const auto made = [&] {
        WrapperLib::ControllerParamRegistry registry {notifier.get()};
        EXPECT_TRUE(registry.CreateParameters(registry.GetTableSlotView(0, false), registry.GetReservedIds(false),
                                              kInstrument));
        return SlotZero(registry);
    };
    const std::vector<std::string> direct = made();
    // Four VST parameters and one internal parameter.
    ASSERT_EQ(direct.size(), 5u);
    EXPECT_EQ(direct[0], "0 Filter Cutoff|Hz|Filter Cutoff|Hz steps 0 flags 1 default 0.250000 value 0.250000");
    EXPECT_EQ(direct[1], "1 Decay|s|Decay|s-ms steps 0 flags 1 default 0.500000 value 0.500000");

    // The lines in direct were made before the facts were shared, so comparing them with a
    // registry built afterwards sets the two ways of making a parameter against each other.
    WrapperLib::ShareParamFacts(desc);
    {
        WrapperLib::ControllerParamRegistry registry {notifier.get()};
        ASSERT_TRUE(registry.CreateParameters(registry.GetTableSlotView(0, false), registry.GetReservedIds(false),
                                              kInstrument));
        EXPECT_EQ(SlotZero(registry), direct);
    }

    // Each edit touches another kind of fact on another parameter: name, host automation, default
    // and unit. Wave stays as it was and must still match its earlier line.
    desc.mVstParamDescriptors[0].mDisplayName = "Renamed";
    desc.mVstParamDescriptors[1].mHostAutomation = false;
    desc.mVstParamDescriptors[3].mDefaultValue = WrapperLib::ParamValue(0.5f);
    desc.mInternalParamDescriptors[0].mUnit = "ct";
    const std::vector<std::string> changed = made();
    ASSERT_EQ(changed.size(), 5u);
    EXPECT_EQ(changed[0], "0 Renamed|Hz|Renamed|Hz steps 0 flags 1 default 0.250000 value 0.250000");
    // No longer automatable: listed after those that are.
    EXPECT_EQ(changed[1], direct[2]);
    // Decay keeps id 1 though it is now third in the listing, and its flags drop from 1 to 0.
    EXPECT_EQ(changed[2], "1 Decay|s|Decay|s-ms steps 0 flags 0 default 0.500000 value 0.500000");
    // The new default of 0.5 is also the starting value. Meter was never automatable, so it
    // follows Decay in index order.
    EXPECT_EQ(changed[3], "3 Meter|dB|Meter|dB steps 0 flags 2 default 0.500000 value 0.500000");
    EXPECT_EQ(changed[4], "internal Held Note|ct 0.750000");
}
