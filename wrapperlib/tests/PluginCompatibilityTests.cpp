/*
 * Exercises the compatibility object and the text form of class ids. NewCompatibility hands each
 * test an object with one reference, and the object writes its JSON into a TestStream, whose write
 * counter and refusal code show how the two interact. The failure test reads the log through
 * LogCapture. The id tests need no object: they convert between sixteen raw bytes and 32 hex
 * digits, and build ids from a plugin name.
 */
#include "testkit/LogCapture.h"
#include "wrapperlib/src/VST3/ClassIdText.h"
#include "wrapperlib/src/VST3/PluginCompatibility.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Steinberg;

namespace
{
// A memory stream that can be told to refuse writes.
class TestStream : public IBStream
{
public:
    tresult PLUGIN_API read(void*, int32, int32* numBytesRead) override
    {
        if (numBytesRead)
            *numBytesRead = 0;
        return kResultFalse;
    }
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        // Counted before the refusal check, so a refused attempt counts as well.
        ++writes;
        if (refuseWith != kResultOk)
            return refuseWith;
        data.append(static_cast<const char*>(buffer), static_cast<size_t>(numBytes));
        if (numBytesWritten)
            *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult PLUGIN_API seek(int64, int32, int64*) override { return kResultFalse; }
    tresult PLUGIN_API tell(int64* pos) override
    {
        if (pos)
            *pos = static_cast<int64>(data.size());
        return kResultOk;
    }
    tresult PLUGIN_API queryInterface(const TUID, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // The counts are constant because the stream lives on the test's stack and must not be deleted
    // by a release.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    std::string data;
    int writes = 0;
    tresult refuseWith = kResultOk;
};

IPluginCompatibility* NewCompatibility()
{
    return static_cast<IPluginCompatibility*>(WrapperLib::createCompatibilityInstance(nullptr));
}

const char* kExpectedJSON =
    "[{\"New\": \"56656C6D415649535433303350726F63\",\"Old\": [\"565354543330337A6F7276656B000000\"],},]";
} // namespace

TEST(PluginCompatibilityTest, WritesTheOneLineTextInOneWrite)
{
    IPluginCompatibility* compatibility = NewCompatibility();
    TestStream stream;
    EXPECT_EQ(compatibility->getCompatibilityJSON(&stream), kResultOk);
    EXPECT_EQ(stream.writes, 1);
    EXPECT_EQ(stream.data, kExpectedJSON);
    // The two ids take 64 characters and the keys and punctuation 27, so 91 leaves no room for a
    // terminator.
    EXPECT_EQ(stream.data.size(), 91u);
    EXPECT_EQ(stream.data.find('\0'), std::string::npos);
    EXPECT_EQ(compatibility->release(), 0u);
}

TEST(PluginCompatibilityTest, StreamFailuresAreLoggedAndAnswered)
{
    testkit::LogCapture capture("parameters debug\n");
    IPluginCompatibility* compatibility = NewCompatibility();

    EXPECT_EQ(compatibility->getCompatibilityJSON(nullptr), kResultFalse);
    TestStream stream;
    // This code differs from the kResultFalse given for a null stream, so the match below shows
    // that the stream's own result is passed on.
    stream.refuseWith = kInternalError;
    EXPECT_EQ(compatibility->getCompatibilityJSON(&stream), kInternalError);

    const auto lines = capture.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "[VST2 -> VST3] Failed to open the stream");
    EXPECT_EQ(lines[1].message, "[VST2 -> VST3] Failed to write into the stream");
    for (const auto& line : lines)
    {
        EXPECT_EQ(line.category, "parameters");
        EXPECT_EQ(line.level, "error");
    }
    compatibility->release();
}

TEST(PluginCompatibilityTest, AnswersItsOwnFacesAndCountsReferences)
{
    IPluginCompatibility* compatibility = NewCompatibility();
    for (const TUID* iid : {&FUnknown_iid, &IPluginCompatibility_iid})
    {
        void* obj = nullptr;
        ASSERT_EQ(compatibility->queryInterface(*iid, &obj), kResultOk);
        EXPECT_EQ(obj, static_cast<void*>(compatibility));
        // The query added a second reference; giving it back leaves the one from creation.
        EXPECT_EQ(compatibility->release(), 1u);
    }
    // The non-null start value lets the null check below prove that a refused query clears the
    // pointer.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(compatibility->queryInterface(IBStream_iid, &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(compatibility->addRef(), 2u);
    EXPECT_EQ(compatibility->release(), 1u);
    EXPECT_EQ(compatibility->release(), 0u);
}

TEST(ClassIdTextTest, PrintsInHostOrderAndReadsBack)
{
    const TUID id = {'m', 'l', 'e', 'V', 'V', 'A', 'S', 'I', 'T', '3', '0', '3', 'P', 'r', 'o', 'c'};
    const std::string text = WrapperLib::FormatClassId(id);
    EXPECT_EQ(text, "56656C6D415649535433303350726F63");

    TUID back = {};
    ASSERT_TRUE(WrapperLib::ParseClassId(text, back));
    EXPECT_EQ(std::memcmp(back, id, sizeof(TUID)), 0);
    ASSERT_TRUE(WrapperLib::ParseClassId("56656c6d415649535433303350726f63", back));
    EXPECT_EQ(std::memcmp(back, id, sizeof(TUID)), 0);

    // The marker in the first byte would change if a failed parse wrote its output from the start.
    TUID untouched = {1};
    // In turn: no digits, 28 digits, 31 digits, and 32 characters of which the last is not hex.
    for (const char* bad :
         {"", "56656C6D41564953543330335072", "56656C6D415649535433303350726F6", "56656C6D415649535433303350726F6G"})
    {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(WrapperLib::ParseClassId(bad, untouched));
        EXPECT_EQ(untouched[0], 1);
    }
}

TEST(ClassIdTextTest, Vst2CompatibleIdLowerCasesAndPadsOrCutsTheName)
{
    struct Case
    {
        const char* name;
        const char* expected;
    };
    // An id is 56 53 54, then the four code bytes 54 33 30 33, then nine name bytes. Zorvek is
    // filled up with three zero bytes, while ABCDEFGHIJK loses its J and K.
    const Case cases[] = {
        {"Zorvek", "565354543330337A6F7276656B000000"},
        {"", "56535454333033000000000000000000"},
        {"ABCDEFGHIJK", "56535454333033616263646566676869"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TUID id;
        WrapperLib::MakeVst2CompatibleClassId(c.name, 0x54333033u, id);
        EXPECT_EQ(WrapperLib::FormatClassId(id), c.expected);
    }
}
