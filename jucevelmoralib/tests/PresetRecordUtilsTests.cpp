/*
 * Exercises the preset record types in memory, with no library or manager behind them. A record is
 * built field by field, copied, changed in one place and compared through IsDifferent, which also
 * serves as the equality check after a round trip through a stream. The identity part is turned
 * into paths, JSON and a one-line description, and changing its factory flag or instrument number
 * alters what comes out.
 */
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

using namespace JuceVelmoraLib;

TEST(PresetRecordUtils, DifferenceToleranceAndExtraEntries)
{
    PresetData a;
    a.mParamValues = {{"A", 0.5f}};
    PresetData b = a;
    // The gap of 0.000005 counts as equal, while the 0.00002 gap further down counts as different,
    // so the tolerance lies between the two.
    b.mParamValues["A"] = 0.500005f;
    EXPECT_FALSE(a.IsDifferent(b));
    b.mParamValues["A"] = 0.75f;
    // Created after the first comparison, so the capture covers the one that reports a difference.
    testkit::LogCapture log("preset info\n");
    EXPECT_TRUE(a.IsDifferent(b));
    // The write check's read-back comparison names the first pair that differs, the called record's first.
    const auto lines = log.Starting("Preset are different ");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "Preset are different A : 0.5 =/= A : 0.75");
    b.mParamValues["A"] = 0.50002f;
    EXPECT_TRUE(a.IsDifferent(b));
    b = a;
    // A value of zero still makes a difference: a missing key is not read as 0.
    b.mParamValues["B"] = 0.0f;
    EXPECT_TRUE(a.IsDifferent(b));
    b = a;
    b.mChildren.resize(1);
    EXPECT_TRUE(a.IsDifferent(b));
}

TEST(PresetRecordUtils, PathsJsonReservedKeysAndStreams)
{
    PresetDataId id;
    id.mName = "Bass";
    id.mPackName = "Pack";
    id.mType = "Bass";
    id.mInstrumentId = 87;
    // The flag passed in picks the Factory folder here, although the identity itself is still a
    // user one.
    EXPECT_EQ(id.GetFilePath("/root", true), std::filesystem::path("/root/Factory/Pack/Bass"));
    EXPECT_EQ(id.GetRelativePath(), std::filesystem::path("Zorvek/User/Pack/Bass"));
    const nlohmann::json user = id.ToJson();
    EXPECT_EQ(user.at("preset_name"), "Bass");
    EXPECT_EQ(user.at("instrument_name"), "Zorvek");
    id.mIsFactory = true;
    EXPECT_EQ(id.ToJson().size(), 1u);

    PresetData record;
    record.mId = id;
    // The marker counts at the start of a key and in the middle; only "Keep" survives.
    record.mStringValues = {{"__STATE__RESERVED__LIKED", "1"}, {"x__STATE__RESERVED__y", "2"}, {"Keep", "3"}};
    EXPECT_TRUE(record.RemoveReservedStateKeys());
    EXPECT_FALSE(record.RemoveReservedStateKeys());
    EXPECT_EQ(record.mStringValues.size(), 1u);

    std::stringstream stream;
    record.SaveToStream(stream);
    PresetData read;
    read.LoadFromStream(stream);
    EXPECT_FALSE(read.IsDifferent(record));
    // A failed load must throw and leave the earlier contents of the record in place.
    std::istringstream bad("22 serialization::archive 99");
    EXPECT_THROW(read.LoadFromStream(bad), std::exception);
    EXPECT_FALSE(read.IsDifferent(record));
}

TEST(PresetRecordUtils, OneLineDescriptionAndMetadataValues)
{
    PresetDataId id;
    id.mType.clear();
    id.mSubtype.clear();
    EXPECT_EQ(id.ToString(), "p :  sd :  pk :  i :  -1 t :  st :  m : Single c : [] (User)");

    id.mName = "Acid 1";
    id.mPackName = "Bank";
    id.mInstrumentId = 87;
    id.mVariationIndex = 2;
    id.mType = "Bass";
    id.mSubtype = "Sub";
    id.mMode = PresetDataId::eMode_Multi;
    id.mIsFactory = true;
    id.mSoundDesigner = "Ann";
    id.mCharacteristics = {{"Styles", {"Dark", "Warm"}}, {"Empty", {}}};
    EXPECT_EQ(id.ToString(), "p : Acid 1 sd :  pk : Bank i : Zorvek 2 t : Bass st : Sub m : Multi c : [ [Empty, ]  "
                             "[Styles, Dark, Warm] ] (Factory)");
    // An instrument number without a name leaves the name blank, but the variation index 2 is
    // still printed.
    id.mInstrumentId = 200;
    EXPECT_NE(id.ToString().find(" i :  2 t : "), std::string::npos);

    std::map<std::string, std::vector<std::string>> metadata;
    AddMetadataValue("a", "k", metadata);
    // Adding the same value twice keeps both copies.
    AddMetadataValue("a", "k", metadata);
    AddMetadataValue("b", "j", metadata);
    EXPECT_EQ(metadata, (std::map<std::string, std::vector<std::string>> {{"j", {"b"}}, {"k", {"a", "a"}}}));
}
