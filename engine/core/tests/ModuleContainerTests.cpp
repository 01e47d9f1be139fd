/*
 * Builds a small tree of modules and checks how a container numbers, names, links, creates and
 * initialises its children. A container's index range starts with its children's parameters in
 * declaration order and ends with its own, and this repeats at each level, so one index at the
 * root reaches any leaf. Constructors, destructors and InitImpl add to a shared log from which the
 * order of events is read. The remaining tests cover truncated names and a child whose enum hides
 * an accessor.
 */
#include "engine/core/ModuleContainer.h"
#include "engine/core/UnitModule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// All the tests in this file that build these modules write here, so a test that reads the log
// must clear it first.
std::vector<std::string> gLifecycle;

// A leaf of three or two parameters that notes its construction and destruction.
template <uint32_t Count>
class Leaf : public dsp::UnitModule
{
public:
    static constexpr uint32_t kParameterCount = Count;

    // The name is not moved into the base, because the constructor body still reads it for the
    // log.
    explicit Leaf(std::string name) : dsp::UnitModule(name, 1, 1, Names()) { gLifecycle.push_back("+" + name); }
    // The base class still exists while this body runs, so mName can be read.
    ~Leaf() override { gLifecycle.push_back("-" + mName); }

    void InitImpl(float, int32_t) override { gLifecycle.push_back("init " + mName); }
    void ResetImpl(bool) override {}
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext&) override { return true; }

private:
    // This is static because it runs for the base class's argument, before the leaf itself is
    // constructed.
    static std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < Count; ++i)
            names.push_back("P" + std::to_string(i));
        return names;
    }
};

// "FX1": a leaf "Delay" (3), a leaf with an empty name (2), and one own parameter "DryWet" that drives
// parameter 0 of both leaves.
class Slot : public dsp::ModuleContainer<Leaf<3>, Leaf<2>>
{
public:
    // The leaves take 3 + 2 indices, so the own parameter is index 5 and the count is 6.
    static constexpr uint32_t kParameterCount = kChildParameterCount + 1;

    // Each tuple holds the constructor arguments of one child, in the order of the template
    // arguments.
    explicit Slot(std::string name)
        : ModuleContainer(std::move(name), 1, 1, std::vector<std::string> {"DryWet"},
                          std::make_tuple(std::string("Delay")), std::make_tuple(std::string("")))
    {
        OwnParameter(0).SetMapping(MappingTools::kMappingLinear, 0.0f, 100.0f, 1.0f, 0.5f, false);
        LinkOwnParameter(0, 0);
        // The target is an index into the children's joint range: 0 to 2 belong to the first leaf,
        // so 3 is parameter 0 of the second.
        LinkOwnParameter(0, 3);
    }

    void InitImpl(float, int32_t) override { gLifecycle.push_back("init " + mName); }
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext&) override { return true; }
};

// The root: the slot, a leaf "VCA303" and the own parameter "Panic", with an empty name.
class Root : public dsp::ModuleContainer<Slot, Leaf<3>>
{
public:
    // The slot's 6 and the leaf's 3 parameters come first, which puts "Panic" at index 9.
    static constexpr uint32_t kParameterCount = kChildParameterCount + 1;

    Root()
        : ModuleContainer("", 0, 2, std::vector<std::string> {"Panic"}, std::make_tuple(std::string("FX1")),
                          std::make_tuple(std::string("VCA303")))
    {
    }

    void InitImpl(float, int32_t) override { gLifecycle.push_back("init root"); }
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext&) override { return true; }
};

// The name is copied into a string because the view points into a local buffer.
std::string NameOf(const dsp::Module& module, uint32_t index)
{
    dsp::BoundedStringBuffer<256> name;
    module.GetParameterName(index, name);
    return std::string(name.View());
}

TEST(ModuleContainer, NumbersChildrenInDeclarationOrderThenOwnParameters)
{
    static_assert(Slot::kChildOffsets[1] == 3 && Slot::kParameterCount == 6);
    static_assert(Root::kChildOffsets[1] == 6 && Root::kParameterCount == 10);
    Root root;
    // Each non-empty module name on the way down adds a prefix and an underscore. The nameless
    // root and the nameless leaf add neither, hence "FX1_P0" without a doubled separator.
    const char* const expected[] = {"FX1_Delay_P0", "FX1_Delay_P1", "FX1_Delay_P2", "FX1_P0",    "FX1_P1",
                                    "FX1_DryWet",   "VCA303_P0",    "VCA303_P1",    "VCA303_P2", "Panic"};
    for (uint32_t i = 0; i < Root::kParameterCount; ++i)
        EXPECT_EQ(NameOf(root, i), expected[i]) << i;

    // Index 7 less the slot's 6 parameters is parameter 1 of the second child.
    root.SetParameter(7, 0.5f);
    EXPECT_EQ(root.Child<1>().GetParameter(1), 0.5f);
    EXPECT_EQ(root.GetParameter(7), 0.5f);
    root.SetParameter(9, 0.25f);
    EXPECT_EQ(root.OwnParameter(0).GetNormalized(), 0.25f);
}

TEST(ModuleContainer, IndicesBeyondTheOwnParametersAreIgnored)
{
    Root root;
    // Index 10 is the first one past the end. The setters still return true for it, so their
    // result does not tell whether a parameter exists.
    EXPECT_TRUE(root.SetParameter(10, 0.7f));
    EXPECT_TRUE(root.SetParameterPlain(10, 0.7f));
    EXPECT_TRUE(root.SetParameter(UINT32_MAX, 0.7f));
    EXPECT_EQ(root.GetParameter(10), 0.0f);
    EXPECT_EQ(root.GetParameterPlain(10), 0.0f);
    EXPECT_EQ(NameOf(root, 10), "");
    EXPECT_FALSE(root.IsAnyOwnDirty());
    for (uint32_t i = 0; i < Root::kParameterCount; ++i)
        EXPECT_EQ(root.GetParameter(i), 0.0f) << i;
}

TEST(ModuleContainer, LinkedParametersReceiveTheNormalisedValue)
{
    Root root;
    Slot& slot = root.Child<0>();
    // Root index 5 is the slot's "DryWet". The leaves get the new value at once, without a block
    // being run.
    root.SetParameter(5, 0.4f);
    EXPECT_EQ(slot.Child<0>().GetParameter(0), 0.4f);
    EXPECT_EQ(slot.Child<1>().GetParameter(0), 0.4f);
    EXPECT_TRUE(slot.IsOwnDirty(0));

    // On the 0..100 range 75 becomes 0.75, and it is this figure the leaves receive; their own
    // ranges may differ.
    root.SetParameterPlain(5, 75.0f); // plain of the own parameter, its normalised value to the links
    EXPECT_EQ(slot.OwnParameter(0).GetNormalized(), 0.75f);
    EXPECT_EQ(slot.Child<0>().GetParameter(0), 0.75f);
    EXPECT_EQ(slot.Child<1>().GetParameter(0), 0.75f);

    // The new mapping reaches the linked parameters too. The value does not survive it: the 0.75
    // held before would read 17.5 on 10..20, but the minimum, 10, is read.
    root.SetParameterMapping(5, MappingTools::kMappingLinear, 10.0f, 20.0f, 1.0f, 0.5f, false);
    EXPECT_EQ(slot.Child<0>().GetParameterPlain(0), 10.0f);
    EXPECT_EQ(slot.Child<1>().Parameter(0).mMax, 20.0f);
    EXPECT_EQ(root.GetParameterPlain(5), 10.0f);
    EXPECT_TRUE(slot.Child<1>().IsDirty(0));

    root.SetParameterDiscreteRange(6, 4, 0.0f, 1.0f);
    EXPECT_EQ(root.Child<1>().Parameter(0).mKind, dsp::ModuleParameter::kKindStepped);
    root.SetParameter(6, 0.6f);
    // A stepped parameter gives a whole step as its plain value: 0.6 over four steps lands on step
    // 2.
    EXPECT_EQ(root.GetParameterPlain(6), 2.0f);
}

TEST(ModuleContainer, ChildrenAreBuiltLastToFirstAndReleasedFirstToLast)
{
    gLifecycle.clear();
    {
        Root root;
        // Construction goes backwards at both levels: the second child first, then inside the slot
        // the nameless leaf before "Delay". The containers log no construction of their own.
        EXPECT_EQ(gLifecycle, (std::vector<std::string> {"+VCA303", "+", "+Delay"}));
        gLifecycle.clear();
        root.Init(48000.0f, 48);
        // Init goes forwards and from the bottom up, so a container's InitImpl can count on
        // children that are already initialised.
        EXPECT_EQ(gLifecycle,
                  (std::vector<std::string> {"init Delay", "init ", "init FX1", "init VCA303", "init root"}));
        gLifecycle.clear();
    }
    // Leaving the scope destroys the tree in the reverse of the order in which it was built.
    EXPECT_EQ(gLifecycle, (std::vector<std::string> {"-Delay", "-", "-VCA303"}));
}

TEST(BoundedString, TruncatesButCountsTheFullLength)
{
    Leaf<1> vca("VCA303");
    vca.Parameter(0).mName = "ConfAmpIn";
    dsp::BoundedStringBuffer<8> name;
    vca.GetParameterName(0, name);
    // Eight bytes hold seven characters and the terminator. The needed length is still that of the
    // whole name, 6 + 1 + 9 = 16, so a caller can detect the cut.
    EXPECT_STREQ(name.Data(), "VCA303_");
    EXPECT_EQ(name.Length(), 7u);
    EXPECT_EQ(name.NeededLength(), 16u);

    dsp::BoundedStringBuffer<4> small;
    small.AppendNumber(12345);
    // The buffer is already full; the separator is dropped but counted, giving 5 + 1 = 6.
    small.AppendSeparator();
    EXPECT_STREQ(small.Data(), "123");
    EXPECT_EQ(small.NeededLength(), 6u);

    // With a null target nothing is stored, whatever capacity is given, yet the needed length is
    // still counted.
    dsp::BoundedString none(nullptr, 16);
    none.Append("abc");
    EXPECT_EQ(none.Length(), 0u);
    EXPECT_EQ(none.NeededLength(), 3u);
}
} // namespace

namespace
{
// A leaf whose own parameter enum is named Parameter, hiding UnitModule::Parameter(i).
class EnumLeaf : public dsp::UnitModule
{
public:
    enum Parameter : uint32_t
    {
        kGain = 0
    };
    static constexpr uint32_t kParameterCount = 1;

    explicit EnumLeaf(std::string name) : dsp::UnitModule(name, 1, 1, std::vector<std::string> {"Gain"}) {}
    void InitImpl(float, int32_t) override {}
    void ResetImpl(bool) override {}
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext&) override { return true; }
};

class EnumHolder : public dsp::ModuleContainer<EnumLeaf>
{
public:
    static constexpr uint32_t kParameterCount = kChildParameterCount;
    // The list of own names is empty, so the count is just the child's and index 0 goes straight
    // to the leaf.
    EnumHolder() : ModuleContainer("Holder", 1, 1, std::vector<std::string> {}, std::make_tuple(std::string("Leaf"))) {}
    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }
    bool Process(const dsp::ProcessContext&) override { return true; }
};
} // namespace

TEST(ModuleContainerTests, MappingReachesAChildWhoseEnumHidesTheAccessor)
{
    EnumHolder holder;
    holder.SetParameterMapping(0, MappingTools::kMappingLinear, 10.0f, 20.0f, 1.0f, 0.5f, false);
    // The reference has the base type on purpose: looked up in EnumLeaf, Parameter would find the
    // enum and not the accessor.
    dsp::UnitModule& leaf = holder.Child<0>();
    // The middle of 10..20 is 15, which shows that the mapping arrived in the child.
    EXPECT_FLOAT_EQ(leaf.Parameter(0).NormalizedToPlain(0.5f), 15.0f);
}
