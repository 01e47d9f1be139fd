/*
 * Tests the plugin factory through its public interfaces: the class list it reports, the objects
 * it creates and the life of the shared factory itself. The fixture takes one factory reference
 * before a test and expects to drop the last one afterwards, so a test must release whatever it
 * acquires. Instrument creation goes through a replaceable creator function, which the tests point
 * at TestController or at functions that fail. TestController counts its live instances, which
 * exposes a leaked object even when the result codes look right.
 */
#include "testkit/LogCapture.h"
#include "generated/ProductInfo.h"
#include "wrapperlib/src/VST3/IPluginCompatibility.h"
#include "wrapperlib/src/VST3/PluginFactoryEntry.h"

#include "pluginterfaces/base/ipluginbase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
// Kept as uint8_t because values such as 0xFD in the next table do not fit a signed char in a
// braced initializer. Calls that expect a FIDString therefore need a cast.
const uint8_t kInstrumentId[16] = {'m', 'l', 'e', 'V', 'V', 'A', 'S', 'I', 'T', '3', '0', '3', 'P', 'r', 'o', 'c'};
const uint8_t kCompatibilityId[16] = {0x4A, 0xFD, 0x4B, 0x6A, 0x35, 0xD7, 0xC2, 0x40,
                                      0xA5, 0xC3, 0x14, 0x14, 0xFB, 0x7D, 0x15, 0xE6};
const TUID kUnknownId = {'n', 'o', 't', ' ', 'a', ' ', 'c', 'l', 'a', 's', 's', ' ', 'i', 'd', '!', '!'};

std::string Bytes(const void* data, size_t size)
{
    // The explicit size keeps zero bytes inside an id from ending the string early.
    return std::string(static_cast<const char*>(data), size);
}
// An ASCII text widened as the factory's Unicode class info carries it.
std::u16string Utf16(std::string_view ascii)
{
    // Each char is widened on its own, which is correct for ASCII but would garble multi-byte
    // UTF-8 text.
    return std::u16string(ascii.begin(), ascii.end());
}

// A stand-in for the controller: counts live objects and answers IPluginBase.
class TestController : public IPluginBase
{
public:
    // Shared by all instances and atomic; the fixture expects it to be back at zero after each
    // test.
    static inline std::atomic<int> sLive {0};

    TestController() { ++sLive; }

    tresult PLUGIN_API initialize(FUnknown*) override { return kResultOk; }
    tresult PLUGIN_API terminate() override { return kResultOk; }

    // Both accepted ids yield the same IPluginBase pointer, and success adds a reference that the
    // caller must release.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown_iid) || FUnknownPrivate::iidEqual(iid, IPluginBase_iid))
        {
            addRef();
            *obj = static_cast<IPluginBase*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return ++mRefs; }
    uint32 PLUGIN_API release() override
    {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        const uint32 left = --mRefs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    // Private, so outside code cannot delete a controller or put one on the stack; release() is
    // the way to end it.
    virtual ~TestController() { --sLive; }
    std::atomic<uint32> mRefs {1};
};

FUnknown* CreateTestController()
{
    // The new object carries its initial reference, which passes to whoever called the creator.
    return new TestController();
}
FUnknown* CreateNothing()
{
    return nullptr;
}
FUnknown* CreateThrowing()
{
    throw std::runtime_error("constructor failed");
}

// Holds one reference to the shared factory and checks that every test gives back what it took.
class PluginFactoryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFactory = WrapperLib::GetPluginFactory();
        ASSERT_NE(mFactory, nullptr);
        // One reference from the call above plus this one makes 2. A higher count means an earlier
        // holder never released the factory, which would blur the exact counts in the tests.
        ASSERT_EQ(mFactory->addRef(), 2u) << "a reference leaked from another test";
        mFactory->release();
    }

    void TearDown() override
    {
        // The creator outlives a single test, so it is reset here to keep the next test from
        // inheriting it.
        WrapperLib::SetControllerCreator(nullptr);
        // Zero requires that the fixture's reference is the last one. A test that replaces
        // mFactory must leave a pointer it owns here.
        EXPECT_EQ(mFactory->release(), 0u);
        EXPECT_EQ(TestController::sLive.load(), 0);
    }

    // Returns the factory under interface I, or null if refused. The caller owns the added
    // reference and has to release it.
    template <typename I>
    I* Query()
    {
        void* obj = nullptr;
        if (mFactory->queryInterface(I::iid, &obj) != kResultOk)
            return nullptr;
        return static_cast<I*>(obj);
    }

    IPluginFactory* mFactory = nullptr;
};
} // namespace

TEST_F(PluginFactoryTest, FactoryInfoNamesTheVendorAndAnswersWideQueries)
{
    PFactoryInfo info;
    ASSERT_EQ(mFactory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, ProductInfo::kVendor);
    // Searching backwards from position 0 can only match at the start, so a result of 0 means the
    // address has the mailto: prefix.
    EXPECT_EQ(std::string(info.email).rfind("mailto:", 0), 0u);
    EXPECT_NE(std::string(info.url), "");
    EXPECT_EQ(info.flags, 16);
    EXPECT_EQ(mFactory->getFactoryInfo(nullptr), kInvalidArgument);
}

TEST_F(PluginFactoryTest, ListsTheInstrumentThenTheCompatibilityClass)
{
    ASSERT_EQ(mFactory->countClasses(), 2);
    struct Expected
    {
        const uint8_t* cid;
        const char* category;
    };
    // The order matters, since the loop uses the same index for this table and for the factory.
    // Among the fields checked, the two classes differ only in id and category.
    const Expected expected[] = {{kInstrumentId, "Audio Module Class"},
                                 {kCompatibilityId, "Plugin Compatibility Class"}};

    IPluginFactory2* factory2 = Query<IPluginFactory2>();
    IPluginFactory3* factory3 = Query<IPluginFactory3>();
    ASSERT_NE(factory2, nullptr);
    ASSERT_NE(factory3, nullptr);
    for (int32 i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        PClassInfo info;
        ASSERT_EQ(mFactory->getClassInfo(i, &info), kResultOk);
        EXPECT_EQ(Bytes(info.cid, 16), Bytes(expected[i].cid, 16));
        EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ(info.category, expected[i].category);
        EXPECT_STREQ(info.name, ProductInfo::kProductName);

        PClassInfo2 info2;
        ASSERT_EQ(factory2->getClassInfo2(i, &info2), kResultOk);
        EXPECT_EQ(Bytes(info2.cid, 16), Bytes(expected[i].cid, 16));
        EXPECT_EQ(info2.cardinality, 0x7FFFFFFF);
        EXPECT_STREQ(info2.category, expected[i].category);
        EXPECT_STREQ(info2.name, ProductInfo::kProductName);
        EXPECT_EQ(info2.classFlags, 0u);
        EXPECT_STREQ(info2.subCategories, "Instrument|Synth");
        EXPECT_STREQ(info2.vendor, "");
        EXPECT_STREQ(info2.version, ProductInfo::kVersion);
        EXPECT_STREQ(info2.sdkVersion, "VST 3.7.5");

        PClassInfoW infoW;
        ASSERT_EQ(factory3->getClassInfoUnicode(i, &infoW), kResultOk);
        EXPECT_EQ(Bytes(infoW.cid, 16), Bytes(expected[i].cid, 16));
        EXPECT_STREQ(infoW.category, expected[i].category);
        // The cast views the SDK's 16-bit characters as char16_t, so the string constructor can
        // read up to the terminator.
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(infoW.name)), Utf16(ProductInfo::kProductName));
        EXPECT_STREQ(infoW.subCategories, "Instrument|Synth");
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(infoW.vendor)), u"");
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(infoW.version)), Utf16(ProductInfo::kVersion));
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(infoW.sdkVersion)), u"VST 3.7.5");
    }
    // The compatibility class id is the interface id of IPluginCompatibility.
    EXPECT_EQ(Bytes(kCompatibilityId, 16), Bytes(IPluginCompatibility_iid, 16));

    // With two classes the valid indices are 0 and 1, so these values probe just outside both
    // ends.
    for (int32 bad : {-1, 2})
    {
        PClassInfo info;
        PClassInfo2 info2;
        PClassInfoW infoW;
        EXPECT_EQ(mFactory->getClassInfo(bad, &info), kInvalidArgument);
        EXPECT_EQ(factory2->getClassInfo2(bad, &info2), kInvalidArgument);
        EXPECT_EQ(factory3->getClassInfoUnicode(bad, &infoW), kInvalidArgument);
    }
    // Each Query added a reference. Without these two releases the fixture's final release would
    // return 2 instead of 0.
    factory2->release();
    factory3->release();
}

TEST_F(PluginFactoryTest, QueryInterfaceAnswersEveryFactoryFaceAndRefusesOthers)
{
    for (const FUID* iid : {&FUnknown::iid, &IPluginFactory::iid, &IPluginFactory2::iid, &IPluginFactory3::iid})
    {
        void* obj = nullptr;
        ASSERT_EQ(mFactory->queryInterface(*iid, &obj), kResultOk);
        EXPECT_EQ(static_cast<FUnknown*>(obj), static_cast<FUnknown*>(mFactory));
        // The release undoes the query, leaving the fixture's own reference.
        EXPECT_EQ(static_cast<FUnknown*>(obj)->release(), 1u);
    }
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(mFactory->queryInterface(IPluginBase_iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    // With no place to store a result the call is rejected as a bad argument, even though this
    // interface is also unsupported.
    EXPECT_EQ(mFactory->queryInterface(IPluginBase::iid, nullptr), kInvalidArgument);
}

TEST_F(PluginFactoryTest, LaterCallsShareTheFactoryUntilItsLastReferenceGoes)
{
    // Second reference from a second call.
    IPluginFactory* again = WrapperLib::GetPluginFactory();
    EXPECT_EQ(again, mFactory);
    EXPECT_EQ(again->addRef(), 3u);
    EXPECT_EQ(again->release(), 2u);

    // Calls from several threads at once hand out one object.
    std::vector<IPluginFactory*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes its own element of a vector that is not resized, so no lock is needed.
    // The index is captured by value because the loop goes on changing it.
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = WrapperLib::GetPluginFactory(); });
    // The joins must come before the results are read, as they make the threads' writes visible
    // here.
    for (auto& thread : threads)
        thread.join();
    for (IPluginFactory* factory : seen)
        EXPECT_EQ(factory, mFactory);
    // The fixture's reference, the second call's and eight from the threads make 10, and this one
    // makes 11.
    EXPECT_EQ(mFactory->addRef(), 11u);
    EXPECT_EQ(mFactory->release(), 10u);
    // Drops the eight thread references, taking the count from 10 to 2, so the release of the
    // second call's reference leaves 1.
    for (IPluginFactory* factory : seen)
        factory->release();
    EXPECT_EQ(again->release(), 1u);

    // After the last release a new factory is built.
    EXPECT_EQ(mFactory->release(), 0u);
    // Stored in the member because TearDown releases it; the old pointer is dead after the release
    // above.
    mFactory = WrapperLib::GetPluginFactory();
    ASSERT_NE(mFactory, nullptr);
    EXPECT_EQ(mFactory->addRef(), 2u);
    EXPECT_EQ(mFactory->release(), 1u);
    EXPECT_EQ(mFactory->countClasses(), 2);
}

TEST_F(PluginFactoryTest, InstrumentCreationFailsWithOneLogLineUntilACreatorIsInstalled)
{
    testkit::LogCapture capture("internal debug\n");
    struct Case
    {
        const char* what;
        WrapperLib::ControllerCreator creator;
    };
    // The three ways to get no controller: no creator, a creator that returns null and one that
    // throws. The exception must not leave createInstance, and the outcome checked is the same for
    // all three.
    for (const Case& c : {Case {"none", nullptr}, Case {"null", &CreateNothing}, Case {"throws", &CreateThrowing}})
    {
        SCOPED_TRACE(c.what);
        // Cleared per case, so that the expected count of one line covers this attempt alone.
        capture.Clear();
        WrapperLib::SetControllerCreator(c.creator);
        void* obj = reinterpret_cast<void*>(1);
        // The test asks only for some failure code, not for a particular one.
        EXPECT_NE(mFactory->createInstance(reinterpret_cast<FIDString>(kInstrumentId), IPluginBase_iid, &obj),
                  kResultOk);
        EXPECT_EQ(obj, nullptr);
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].category, "internal");
        EXPECT_EQ(lines[0].level, "error");
        EXPECT_EQ(lines[0].message, "could not create instance of controller\n");
    }

    // The factory stays usable: with a creator installed the same call succeeds.
    WrapperLib::SetControllerCreator(&CreateTestController);
    void* obj = nullptr;
    ASSERT_EQ(mFactory->createInstance(reinterpret_cast<FIDString>(kInstrumentId), IPluginBase_iid, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    // Drops the sole reference, so the controller is deleted before TearDown checks the live
    // count.
    static_cast<IPluginBase*>(obj)->release();
}

TEST_F(PluginFactoryTest, CreatedObjectHoldsOnlyTheReferenceOfTheAskedFace)
{
    WrapperLib::SetControllerCreator(&CreateTestController);
    void* obj = nullptr;
    ASSERT_EQ(mFactory->createInstance(reinterpret_cast<FIDString>(kInstrumentId), IPluginBase_iid, &obj), kResultOk);
    auto* controller = static_cast<IPluginBase*>(obj);
    EXPECT_EQ(TestController::sLive.load(), 1);
    EXPECT_EQ(controller->initialize(nullptr), kResultOk);
    // The controller starts with one reference and the interface query adds another. Reaching zero
    // here shows that the factory gave its own back.
    EXPECT_EQ(controller->release(), 0u);
    EXPECT_EQ(TestController::sLive.load(), 0);

    // A face the object lacks: no interface, and the object is gone.
    obj = reinterpret_cast<void*>(1);
    // The refused query adds no reference, so the factory's release takes the count from 1 to 0
    // and deletes the controller.
    EXPECT_EQ(mFactory->createInstance(reinterpret_cast<FIDString>(kInstrumentId), IPluginFactory_iid, &obj),
              kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(TestController::sLive.load(), 0);
}

TEST_F(PluginFactoryTest, CreatesTheCompatibilityObjectAndRefusesUnknownOrMissingArguments)
{
    void* obj = nullptr;
    // The same id serves as class id and as interface id. No creator is installed in this test, so
    // this class does not depend on one.
    ASSERT_EQ(mFactory->createInstance(IPluginCompatibility_iid, IPluginCompatibility_iid, &obj), kResultOk);
    ASSERT_NE(obj, nullptr);
    EXPECT_EQ(static_cast<IPluginCompatibility*>(obj)->release(), 0u);

    obj = reinterpret_cast<void*>(1);
    // An unknown class id gives kNoInterface and a cleared pointer, unlike the null arguments
    // below, which give kInvalidArgument.
    EXPECT_EQ(mFactory->createInstance(kUnknownId, FUnknown_iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(mFactory->createInstance(nullptr, FUnknown_iid, &obj), kInvalidArgument);
    EXPECT_EQ(mFactory->createInstance(IPluginCompatibility_iid, nullptr, &obj), kInvalidArgument);
    EXPECT_EQ(mFactory->createInstance(IPluginCompatibility_iid, FUnknown_iid, nullptr), kInvalidArgument);
}
