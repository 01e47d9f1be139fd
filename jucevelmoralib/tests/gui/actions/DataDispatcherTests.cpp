// Data dispatchers: a data parameter cut into blocks and rebuilt from them (byte offsets, skips, blocks that
// do not fit), the compare flag, 1-byte blocks, forward mode with discrete offsets and conditions, re-entry,
// and the errors of a malformed element.
#include "jucevelmoralib/src/actions/DataDispatcher.h"

#include "ActionTestSupport.h"
#include "testkit/ExceptionMessage.h"
#include "testkit/LogCapture.h"
#include "testkit/gui/BuilderFakes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using JuceVelmoraLib::DataDispatcher;
using namespace actiontest;
using testkit::gui::FakeParameter;

namespace
{
constexpr std::int32_t kData = 1;

std::string Floats(std::initializer_list<std::pair<size_t, float>> values, size_t length)
{
    std::string bytes(length, '\x5a');
    for (const auto& [offset, value] : values)
        std::memcpy(bytes.data() + offset, &value, sizeof(float));
    return bytes;
}

class DataDispatchers : public ActionFixture
{
protected:
    FakeParameter& Param(std::int32_t id, const std::string& name, float value = 0.0f, std::size_t dataSize = 0)
    {
        FakeParameter& parameter = generator.mParameters[id];
        parameter.name = name;
        parameter.value = value;
        parameter.dataSize = dataSize;
        return parameter;
    }

    std::unique_ptr<DataDispatcher> Make(const std::string& xml)
    {
        return DataDispatcher::Create(Parse(xml), "dd", context);
    }

    std::string& Data() { return generator.mParameters[kData].data; }
};

struct RoundTrip
{
    const char* label;
    const char* blocks;
    size_t length;
    std::string data;
    // Parameter 2 and 3 after the distribution (-1: not set).
    float first;
    float second;
};

class DataDispatcherRoundTrips : public DataDispatchers, public testing::WithParamInterface<RoundTrip>
{};

void PrintTo(const RoundTrip& row, std::ostream* out)
{
    *out << row.label;
}

// Distribute, rebuild from the blocks, distribute again: the same values, and bytes no block covers kept.
TEST_P(DataDispatcherRoundTrips, RebuildGivesBackTheDistributedValues)
{
    testkit::LogCapture log("parameters debug\n");
    const RoundTrip& row = GetParam();
    Param(kData, "Data", 0.0f, row.length).data = row.data;
    Param(2, "First", -1.0f);
    Param(3, "Second", -1.0f, 0);
    auto dispatcher = Make(std::string(R"X(<data_dispatcher param="Data" build_data_when_children_changed="1">)X") +
                           row.blocks + "</data_dispatcher>");
    dispatcher->UpdateViewFromModel(kData);
    EXPECT_FLOAT_EQ(generator.mParameters[2].value, row.first);
    EXPECT_FLOAT_EQ(generator.mParameters[3].value, row.second);

    const std::string before = Data();
    dispatcher->UpdateViewFromModel(2);
    EXPECT_EQ(Data().size(), row.length);
    EXPECT_EQ(Data(), before);

    generator.mParameters[2].value = -1.0f;
    generator.mParameters[3].value = -1.0f;
    dispatcher->UpdateViewFromModel(kData);
    EXPECT_FLOAT_EQ(generator.mParameters[2].value, row.first);
    EXPECT_FLOAT_EQ(generator.mParameters[3].value, row.second);
}

const RoundTrip kRoundTrips[] = {
    {"FourThenSixOverEight", R"X(<data_block forward_to="First"/><data_block forward_to="Second" block_size="6"/>)X", 8,
     Floats({{0, 0.25f}, {4, 0.5f}}, 8), 0.25f, -1.0f},
    {"FourSkipTwoFourOverTen",
     R"X(<data_block forward_to="First"/><data_block skip="2"/><data_block forward_to="Second"/>)X", 10,
     Floats({{0, 0.25f}, {6, 0.75f}}, 10), 0.25f, 0.75f},
    {"HugeBlockOverEight", R"X(<data_block forward_to="First" block_size="2147483647"/>)X", 8, Floats({{0, 0.25f}}, 8),
     -1.0f, -1.0f},
};

INSTANTIATE_TEST_SUITE_P(Blocks, DataDispatcherRoundTrips, testing::ValuesIn(kRoundTrips),
                         [](const testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.label); });
} // namespace

TEST_F(DataDispatchers, ExtraBlockLogsTheOverflowAndIsNotRead)
{
    testkit::LogCapture log("parameters debug\n");
    Param(kData, "Data", 0.0f, 8).data = Floats({{0, 0.1f}, {4, 0.2f}}, 8);
    Param(2, "A");
    Param(3, "B");
    Param(4, "C", 0.9f);
    auto dispatcher = Make(R"X(<data_dispatcher param="Data"><data_block forward_to="A"/><data_block forward_to="B"/>
                               <data_block forward_to="C"/></data_dispatcher>)X");
    dispatcher->UpdateViewFromModel(kData);
    EXPECT_FLOAT_EQ(generator.mParameters[2].value, 0.1f);
    EXPECT_FLOAT_EQ(generator.mParameters[3].value, 0.2f);
    EXPECT_FLOAT_EQ(generator.mParameters[4].value, 0.9f);
    const auto lines = log.Containing("Data Dispatcher : there is more target blocks than available data !");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].message.find("[UpdateViewFromModel]"), std::string::npos);
}

TEST_F(DataDispatchers, ByteBlocksScaleAndTheCompareFlagSkipsEqualValues)
{
    Param(kData, "Data", 0.0f, 10).data = std::string("\xff\x00", 2) + Floats({{0, 0.5f}, {4, 0.5f}}, 8);
    Param(2, "Full");
    Param(3, "Empty", 0.7f);
    Param(4, "Checked", 0.5f);
    Param(5, "Unchecked", 0.5f);
    auto dispatcher = Make(R"X(<data_dispatcher param="Data"><data_block forward_to="Full" block_size="1"/>
        <data_block forward_to="Empty" block_size="1"/><data_block forward_to="Checked"/>
        <data_block forward_to="Unchecked" check_value="0"/></data_dispatcher>)X");
    dispatcher->UpdateViewFromModel(kData);
    EXPECT_FLOAT_EQ(generator.mParameters[2].value, 1.0f);
    EXPECT_FLOAT_EQ(generator.mParameters[3].value, 0.0f);
    const std::vector<std::string> expected {"set Full 1.0000 notify", "set Empty 0.0000 notify",
                                             "set Unchecked 0.5000"};
    EXPECT_EQ(generator.mJournal, expected);
}

TEST_F(DataDispatchers, OutOfRangeFloatsStayWithinTheNormalisedRange)
{
    Param(kData, "Data", 0.0f, 8).data = Floats({{0, 7.0f}, {4, std::numeric_limits<float>::quiet_NaN()}}, 8);
    Param(2, "A", 0.5f);
    Param(3, "B", 0.5f);
    auto dispatcher = Make(R"X(<data_dispatcher param="Data"><data_block forward_to="A"/><data_block forward_to="B"/>
                               </data_dispatcher>)X");
    dispatcher->UpdateViewFromModel(kData);
    EXPECT_FLOAT_EQ(generator.mParameters[2].value, 1.0f);
    EXPECT_FLOAT_EQ(generator.mParameters[3].value, 0.0f);
}

TEST_F(DataDispatchers, RebuildOnlyWhenAskedAndNotRedistributed)
{
    Param(kData, "Data", 0.0f, 4).data = Floats({{0, 0.0f}}, 4);
    Param(2, "A", 0.75f);
    auto quiet = Make(R"X(<data_dispatcher param="Data"><data_block forward_to="A"/></data_dispatcher>)X");
    quiet->UpdateViewFromModel(2);
    EXPECT_TRUE(generator.mJournal.empty());

    auto rebuilding = Make(R"X(<data_dispatcher param="Data" build_data_when_children_changed="true">
                               <data_block forward_to="A"/></data_dispatcher>)X");
    rebuilding->UpdateViewFromModel(2);
    EXPECT_EQ(generator.mJournal, std::vector<std::string> {"data Data 4"});
    EXPECT_EQ(Data(), Floats({{0, 0.75f}}, 4));
}

TEST_F(DataDispatchers, NotifiedByteWritesDoNotComeBackIn)
{
    Param(kData, "Data", 0.0f, 1).data = std::string("\x80", 1);
    Param(2, "A");
    auto dispatcher = Make(R"X(<data_dispatcher param="Data" build_data_when_children_changed="1">
                               <data_block forward_to="A" block_size="1"/></data_dispatcher>)X");
    dispatcher->UpdateViewFromModel(kData);
    // The write of A is notified back to the dispatcher, which is busy: no rebuild follows.
    EXPECT_EQ(generator.mJournal, std::vector<std::string> {"set A 0.5020 notify"});
}

TEST_F(DataDispatchers, ForwardModeCopiesWithOffsetsAndConditions)
{
    struct Case
    {
        const char* attributes;
        int sourceIndex;
        int targetIndex;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {R"X(dest_offset="1")X", 2, 0, {"set Target 0.7500"}},
        {R"X(dest_offset="1")X", 2, 3, {}},
        {R"X(if_dest_equals="0")X", 2, 1, {}},
        {R"X(if_dest_equals="1")X", 2, 1, {"set Target 0.5000"}},
        // Past the last value: the last one.
        {R"X(dest_offset="9")X", 2, 0, {"set Target 1.0000"}},
        {R"X(dest_offset="-9")X", 2, 3, {"set Target 0.0000"}},
    };
    for (const Case& c : cases)
    {
        generator.mParameters[kData] = testkit::gui::Items({"0", "1", "2", "3", "4"}, c.sourceIndex);
        generator.mParameters[kData].name = "Source";
        generator.mParameters[2] = testkit::gui::Items({"0", "1", "2", "3", "4"}, c.targetIndex);
        generator.mParameters[2].name = "Target";
        generator.mJournal.clear();
        auto dispatcher = Make(std::string(R"X(<data_dispatcher param="Source" forward_to="Target" )X") + c.attributes +
                               "/>");
        dispatcher->UpdateViewFromModel(kData);
        EXPECT_EQ(generator.mJournal, c.expected) << c.attributes;
    }
}

TEST_F(DataDispatchers, ForwardModeCopiesContinuousValues)
{
    Param(kData, "Source", 0.3f);
    Param(2, "Target", 0.6f);
    auto conditional = Make(R"X(<data_dispatcher param="Source" forward_to="Target" if_dest_equals="0.5"/>)X");
    conditional->UpdateViewFromModel(kData);
    EXPECT_TRUE(generator.mJournal.empty());
    auto plain = Make(R"X(<data_dispatcher param="Source" forward_to="Target"/>)X");
    plain->UpdateViewFromModel(kData);
    EXPECT_EQ(generator.mJournal, std::vector<std::string> {"set Target 0.3000"});
}

TEST_F(DataDispatchers, UnresolvedTargetWritesNothing)
{
    Param(kData, "Source", 0.3f);
    auto dispatcher = Make(R"X(<data_dispatcher param="Source" forward_to="Nowhere"/>)X");
    dispatcher->UpdateViewFromModel(kData);
    EXPECT_TRUE(generator.mJournal.empty());
    EXPECT_FLOAT_EQ(generator.mParameters[kData].value, 0.3f);
}

TEST_F(DataDispatchers, ThrowingWriteIsLogged)
{
    testkit::LogCapture log("gui debug\n");
    Param(kData, "Source", 0.3f);
    Param(2, "Target", 0.6f).throwOnSet = true;
    auto dispatcher = Make(R"X(<data_dispatcher param="Source" forward_to="Target"/>)X");
    dispatcher->UpdateViewFromModel(kData);
    EXPECT_TRUE(log.Contains("set failed for Target"));
    // Not left busy.
    generator.mParameters[2].throwOnSet = false;
    dispatcher->UpdateViewFromModel(kData);
    EXPECT_FLOAT_EQ(generator.mParameters[2].value, 0.3f);
}

TEST_F(DataDispatchers, MalformedElementsFail)
{
    Param(kData, "Data", 0.0f, 8);
    Param(2, "A");
    const std::pair<const char*, const char*> cases[] = {
        {R"X(<data_dispatcher param="Data"><block/></data_dispatcher>)X", "[DATA DISPATCHER] Unknown node block"},
        {R"X(<data_dispatcher param="Data"><data_block forward_to="A" block_size="0"/></data_dispatcher>)X",
         "[DATA DISPATCHER] dd: bad block size 0"},
        {R"X(<data_dispatcher param="Data"><data_block skip="-2"/></data_dispatcher>)X",
         "[DATA DISPATCHER] dd: bad block size -2"},
        {R"X(<data_dispatcher param="Data"><data_block/></data_dispatcher>)X", "No parameter attribute for node dd"},
        {R"X(<data_dispatcher param="Data"/>)X", "No parameter attribute for node dd"},
    };
    for (const auto& [xml, message] : cases)
        EXPECT_EQ(testkit::MessageOf([&] { Make(xml); }), message) << xml;
    EXPECT_THROW(Make(R"X(<data_dispatcher param="Data" forward_to="A" dest_offset="one"/>)X"), std::invalid_argument);
}
