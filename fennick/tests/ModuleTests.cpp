/*
 * Loads the built module through FakeAaxHost and checks it from the outside: its exported symbols,
 * the description it hands over, and the life of one instance. Describe() fills host.collection,
 * which the description checks then read, and the instance test describes the module before
 * instantiating it. A fresh host is made for each test and each failure case, so nothing recorded
 * by one description carries into the next.
 */
#include "fennick/tests/FakeAaxHost.h"
#include "testkit/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
// The array reference of five accepts exactly four characters plus the terminator; the cast
// matches the int32_t values of the property list.
constexpr int32_t FourCC(const char (&code)[5])
{
    return static_cast<int32_t>(AAX_FourCC(code));
}

// Points HOME at an empty folder for the test's lifetime.
class ScopedHome
{
public:
    ScopedHome()
    {
        const char* old = std::getenv("HOME");
        // Copied before setenv, which may invalidate the pointer getenv returned; the null check
        // is needed because a std::string cannot be built from null.
        mOld = old ? old : "";
        setenv("HOME", mDir.Path().c_str(), 1);
    }
    // The body runs before the members are destroyed, so HOME has stopped pointing at the folder
    // by the time mDir goes.
    ~ScopedHome() { setenv("HOME", mOld.c_str(), 1); }
    const std::filesystem::path& Path() const { return mDir.Path(); }

private:
    testkit::TempDir mDir;
    std::string mOld;
};
} // namespace

TEST(FennickModule, ExportsOnlyTheEntryPoints)
{
    FakeAaxHost host(FENNICK_MODULE_PATH);
    ASSERT_TRUE(host.Loaded());
    for (const char* name : {"ACFRegisterPlugin", "ACFRegisterComponent", "ACFGetClassFactory", "ACFCanUnloadNow",
                             "ACFStartup", "ACFShutdown", "ACFGetSDKVersion"})
        EXPECT_NE(host.Symbol(name), nullptr) << name;
    // Internal functions that must stay hidden; the last name is the mangled form of
    // Fennick_Parameters::Create().
    for (const char* name :
         {"GetEffectDescriptions", "Fennick_AlgorithmProcessFunction", "_ZN18Fennick_Parameters6CreateEv"})
        EXPECT_EQ(host.Symbol(name), nullptr) << name;
}

TEST(FennickModule, DescribesOneStereoInstrumentWithMidiAndTransport)
{
    FakeAaxHost host(FENNICK_MODULE_PATH);
    ASSERT_TRUE(host.Loaded());
    ASSERT_EQ(host.Describe(), AAX_SUCCESS);
    const auto& c = host.collection;
    EXPECT_EQ(c.effectId, "com.velmora.aax.Zorvek");
    EXPECT_EQ(c.manufacturer, "Velmora");
    EXPECT_EQ(c.package, "Zorvek");
    EXPECT_EQ(c.version, 1u);
    EXPECT_EQ(c.effect.name, "Zorvek");
    EXPECT_EQ(c.effect.category, 0x800u);
    EXPECT_EQ(c.effect.procs.size(), 2u);
    EXPECT_TRUE(host.services.asserts.empty());

    const auto& component = c.effect.component;
    // Compared as a sequence, so moving a field fails the test even though each index from 0 to 10
    // is still there once.
    EXPECT_EQ(component.order, (std::vector<AAX_CFieldIndex> {5, 6, 7, 9, 8, 2, 3, 4, 1, 0, 10}));
    const auto& f = component.fields;
    EXPECT_EQ(f.at(0).kind, "data in");
    EXPECT_EQ(f.at(0).b, 4u);
    EXPECT_EQ(f.at(0).a, 1);
    EXPECT_EQ(f.at(1).kind, "sample rate");
    // Pairs of field index and expected a: field 2 has 0, field 3 has 1 and field 4 has 3, while
    // mask and name are the same for all three.
    for (auto [index, type] : {std::pair {2, 0}, {3, 1}, {4, 3}})
    {
        EXPECT_EQ(f.at(index).kind, "midi");
        EXPECT_EQ(f.at(index).a, type);
        EXPECT_EQ(f.at(index).b, 0xffffu);
        EXPECT_EQ(f.at(index).name, "Zorvek");
    }
    for (int index : {7, 9, 10})
        EXPECT_EQ(f.at(index).a, 8);
    EXPECT_EQ(f.at(8).kind, "buffer length");
    // The whole list is compared, so an added, missing or reordered property fails just as a
    // changed value does.
    const std::vector<std::pair<AAX_CTypeID, int32_t>> properties = {
        {11, FourCC("Vmra")}, {12, FourCC("T303")}, {60, 1},  {151, 0},        {51, 0x10002},
        {52, 0x10002},        {13, FourCC("T303")}, {116, 0}, {58, 0x7fffffff}};
    EXPECT_EQ(component.properties, properties);
    EXPECT_NE(component.proc, nullptr);
}

// A collection without an effect descriptor, or an effect without a component descriptor, fails the description
// with the null-object result; the collection's own names are set all the same and no effect is added.
TEST(FennickModule, AMissingDescriptorFailsTheDescriptionAndStillNamesThePackage)
{
    const struct
    {
        const char* name;
        bool effect;
        bool component;
        // Checks reported to the host: a missing effect descriptor fails by its result alone, a
        // missing component descriptor also fails one check.
        std::vector<std::string> asserts;
    } cases[] = {
        {"no effect descriptor", false, true, {}},
        {"no component descriptor", true, false, {"result == AAX_SUCCESS"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeAaxHost host(FENNICK_MODULE_PATH);
        ASSERT_TRUE(host.Loaded());
        // Both switches have to be set before Describe(), which is when the module asks for the
        // descriptors.
        host.collection.givesEffect = c.effect;
        host.collection.effect.givesComponent = c.component;
        EXPECT_EQ(host.Describe(), AAX_ERROR_NULL_OBJECT);
        const auto& collection = host.collection;
        EXPECT_TRUE(collection.effectId.empty());
        EXPECT_EQ(collection.manufacturer, "Velmora");
        EXPECT_EQ(collection.package, "Zorvek");
        EXPECT_EQ(collection.version, 1u);
        EXPECT_TRUE(collection.effect.component.order.empty());
        EXPECT_EQ(host.services.asserts, c.asserts);
    }
}

TEST(FennickModule, AnInstanceWithoutAnInstalledPluginHasMasterBypassOnly)
{
    // Declared before the host, so HOME is already redirected when the module loads and is put
    // back only after the host is gone.
    ScopedHome home;
    FakeAaxHost host(FENNICK_MODULE_PATH);
    ASSERT_TRUE(host.Loaded());
    ASSERT_EQ(host.Describe(), AAX_SUCCESS);
    auto canUnload = host.Entry<ACFCanUnloadNowProc>("ACFCanUnloadNow");
    {
        // The inner block bounds the instance's life: canUnload answers 0 while the model exists
        // and 1 once it is destroyed.
        auto model = host.Instantiate(nullptr);
        ASSERT_NE(model, nullptr);
        EXPECT_EQ(canUnload(), 0);
        ASSERT_EQ(model->Parameters().NumParameters(), 1);
        EXPECT_EQ(model->Parameters().GetParameter(0)->Identifier(), "MasterBypassID");
        // Starts at a non-zero value, so the 0 expected below must have been written by the call.
        uint32_t size = 7;
        EXPECT_EQ(model->GetChunkSize(AAX_FourCC("T303"), &size), AAX_SUCCESS);
        EXPECT_EQ(size, 0u);
    }
    EXPECT_EQ(canUnload(), 1);
}
