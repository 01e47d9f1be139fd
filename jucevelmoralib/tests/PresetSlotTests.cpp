/*
 * Checks how a single instrument's preset is moved into one of the two slots of the host preset,
 * instrument 60, and back out, and how slots, macros, variation indices and version stamps are
 * edited. Moving in puts "_Slot1_" or "_Slot2_" before the value names and notes the instrument in
 * the matching part field; moving out undoes both. The tests start from a fresh Single() or a
 * small record of their own, and compare stored hardware ids with the bytes Mapped() builds. One
 * test adds a row to the shared catalogue and has to take it out again.
 */
#include "generated/ProductInfo.h"
#include "jucevelmoralib/src/Preset/PresetCatalog.h"
#include "jucevelmoralib/src/Preset/PresetData.h"
#include "testkit/LogCapture.h"

#include <gtest/gtest.h>

#include <limits>

using namespace JuceVelmoraLib;

namespace
{
// Builds the stored form of an id: four bytes, lowest first, whatever the machine's byte order. 3
// becomes 03 00 00 00 and -1 becomes FF FF FF FF.
std::string Mapped(int32_t value)
{
    std::string bytes(4, '\0');
    // The value is made unsigned before the shift, so a negative id is cut into bytes by its bit
    // pattern.
    for (size_t i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xFF);
    return bytes;
}

PresetData Single()
{
    PresetData record;
    record.mId.mName = "Bass";
    record.mId.mPackName = "Pack";
    record.mId.mInstrumentId = 87;
    record.mId.mInstrumentVersion = "1.0.0";
    record.mId.mVariationIndex = 0;
    record.mParamValues = {{"Cutoff", 0.5f}};
    // The third entry is too short on purpose: "ab" has two bytes where an id takes four.
    record.mStringValues = {{"__HW_Mapped__0", Mapped(-1)}, {"__HW_Mapped__1", Mapped(3)}, {"__HW_Mapped__2", "ab"}};
    return record;
}
} // namespace

TEST(PresetSlots, SingleToSlotTwoAndBack)
{
    PresetData record = Single();
    ASSERT_TRUE(record.ConvertPresetToTonariumSlot(2, PresetDataId::eMode_Single));
    // The record now belongs to the host, and its former instrument 87 moves to the part field of
    // slot 2.
    EXPECT_EQ(record.mId.mInstrumentId, 60);
    EXPECT_EQ(record.mId.mInstrumentVersion, "5");
    EXPECT_EQ(record.mId.mInstrumentPart2, 87);
    EXPECT_EQ(record.mParamValues.count("_Slot2_Cutoff"), 1u);
    // Slot 2 stores hardware ids 20 higher, so -1 becomes 19; the way back takes the 20 off again.
    EXPECT_EQ(record.mStringValues.at("_Slot2___HW_Mapped__0"), Mapped(19));
    // Two bytes cannot be read as an id to shift, so slot 2 drops the entry. Slot 1 shifts nothing
    // and keeps it, as the end of this test shows.
    EXPECT_EQ(record.mStringValues.count("_Slot2___HW_Mapped__2"), 0u);
    EXPECT_EQ(record.GetSlotInstrumentId(2), 87);
    // A slot number that does not exist gives 0, not an error.
    EXPECT_EQ(record.GetSlotInstrumentId(5), 0);
    EXPECT_EQ(record.GetEffectiveInstrument(), std::make_pair(87, 2));

    record.mId.mMode = PresetDataId::eMode_Multi;
    ASSERT_TRUE(record.ConvertTonariumSlotToPluginSingle(2, false));
    EXPECT_EQ(record.mId.mInstrumentId, 87);
    EXPECT_EQ(record.mParamValues, Single().mParamValues);
    EXPECT_EQ(record.mStringValues.at("__HW_Mapped__0"), Mapped(-1));
    EXPECT_EQ(record.mStringValues.at("__HW_Mapped__1"), Mapped(3));

    PresetData slot1 = Single();
    ASSERT_TRUE(slot1.ConvertPresetToTonariumSlot(1, 0));
    EXPECT_EQ(slot1.mStringValues.at("_Slot1___HW_Mapped__2"), "ab");
}

// Both ids pass the int32 limit when slot 2 adds its 20: 2147483647 + 20 is 2147483667. The shift
// and its reverse must wrap alike for the same four bytes to come back.
TEST(PresetSlots, ExtremeHardwareMappedIdsSurviveSlotTwoAndBack)
{
    for (const int32_t id : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max() - 10})
    {
        PresetData record = Single();
        record.mStringValues = {{"__HW_Mapped__0", Mapped(id)}};
        ASSERT_TRUE(record.ConvertPresetToTonariumSlot(2, PresetDataId::eMode_Single));
        record.mId.mMode = PresetDataId::eMode_Multi;
        ASSERT_TRUE(record.ConvertTonariumSlotToPluginSingle(2, false));
        EXPECT_EQ(record.mStringValues.at("__HW_Mapped__0"), Mapped(id)) << id;
    }
}

TEST(PresetSlots, RefusalsLeaveTheRecordUnchanged)
{
    PresetData record = Single();
    // Slots are numbered 1 and 2, so 0 and 3 are the nearest refused values. The three calls after
    // these name a valid slot and are refused because the record is a plain instrument 87 preset.
    EXPECT_FALSE(record.ConvertPresetToTonariumSlot(0, 0));
    EXPECT_FALSE(record.ConvertPresetToTonariumSlot(3, 0));
    EXPECT_FALSE(record.ConvertTonariumSlotToPluginSingle(1, false));
    EXPECT_FALSE(record.RemoveSlot(1));
    EXPECT_FALSE(record.ReplaceTonariumSlotWithPluginSingle(Single(), 1));
    // Compared with a newly built record, so a change made before a refusal would show.
    EXPECT_FALSE(record.IsDifferent(Single()));
}

// Error lines name the operation that logs them and end with the record's description.
TEST(PresetSlots, ErrorLinesNameTheirOperation)
{
    testkit::LogCapture log("preset debug\n");
    PresetData single = Single();
    const std::string description = single.mId.ToString();
    ASSERT_TRUE(single.ConvertPresetToTonariumSlot(1, PresetDataId::eMode_Multi));
    // The host record already has slot 1 filled; the replacement below fills slot 2 and logs under
    // its own name.
    PresetData multi = single;
    ASSERT_TRUE(multi.ReplaceTonariumSlotWithPluginSingle(Single(), 2));
    // Macro indices run from 0 to 3, so 4 is the first one refused.
    EXPECT_FALSE(multi.RemoveMacrosParameters(0, 4));

    EXPECT_EQ(log.Containing("[ConvertPresetToTonariumSlot] VERSION_STRING not defined !").size(), 1u);
    EXPECT_EQ(log.Containing("[ReplaceTonariumSlotWithPluginSingle] VERSION_STRING not defined !").size(), 1u);
    const auto refused = log.Containing("[RemoveMacrosParameters] Cannot remove macro at index 4 ");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].message.find(multi.mId.ToString()), std::string::npos);
    // The version lines carry the name of the calling operation, so this name must not turn up in
    // any line.
    EXPECT_FALSE(log.Contains("[StampHostVersion]"));
}

TEST(PresetSlots, ReplaceRemoveAndMove)
{
    PresetData multi;
    multi.mId.mInstrumentId = 60;
    multi.mId.mMode = PresetDataId::eMode_Multi;
    // One leftover value of slot 1 and one that belongs to no slot. Replacing the slot must clear
    // the first and leave the second.
    multi.mParamValues = {{"_Slot1_Old", 1.0f}, {"Global", 0.5f}};
    ASSERT_TRUE(multi.ReplaceTonariumSlotWithPluginSingle(Single(), 1));
    EXPECT_EQ(multi.mParamValues, (std::map<std::string, float> {{"Global", 0.5f}, {"_Slot1_Cutoff", 0.5f}}));
    EXPECT_EQ(multi.mStringValues.at("_Slot1___HW_Mapped__1"), Mapped(3));
    ASSERT_TRUE(multi.RemoveSlot(1));
    // Removing a slot empties its child but keeps the place, so mChildren[1] still belongs to slot
    // 2.
    EXPECT_EQ(multi.mChildren.size(), 2u);
    EXPECT_EQ(multi.mChildren[0], PresetDataId());
    EXPECT_EQ(multi.mId.mInstrumentPart1, 0);
    EXPECT_EQ(multi.mParamValues.count("_Slot1_Cutoff"), 0u);

    PresetData voices;
    voices.mId.mInstrumentId = 13;
    voices.mParamValues = {{"Voice1_A", 0.1f}, {"Voice2_A", 0.2f}, {"Other", 0.3f}};
    // Children count from 0 and voice names from 1: child 0 is "Voice1_" and child 2 is "Voice3_".
    // The result holds the moved voice alone; the other voice and the unprefixed value are
    // dropped.
    ASSERT_TRUE(voices.ConvertPresetChildXToChildY(0, 2));
    EXPECT_EQ(voices.mParamValues, (std::map<std::string, float> {{"Voice3_A", 0.1f}}));
    EXPECT_FALSE(voices.ConvertPresetChildXToChildY(1, 1));
}

TEST(PresetSlots, KeepIdentityAndFxSelectors)
{
    PresetData multi = Single();
    multi.ConvertPresetToTonariumSlot(1, PresetDataId::eMode_Single);
    multi.mId.mName = "Multi";
    multi.mId.mPackName = "Multis";
    PresetData kept = multi;
    // With true the record keeps the name and bank it had as a host preset.
    ASSERT_TRUE(kept.ConvertTonariumSlotToPluginSingle(1, true));
    EXPECT_EQ(kept.mId.mName, "Multi");
    EXPECT_EQ(kept.mId.mPackName, "Multis");

    multi.mChildren[0].mInstrumentId = 87;
    ASSERT_TRUE(multi.AdjustFxSelectors());
    // at() throws if a selector is missing, so these lines also check that both exist.
    EXPECT_FLOAT_EQ(multi.mParamValues.at("FX1_SELECTOR"), 0.33333334f);
    EXPECT_FLOAT_EQ(multi.mParamValues.at("FX2_SELECTOR"), 7.0f / 12.0f);
}

TEST(PresetSlots, MacroParameters)
{
    PresetData record = Single();
    record.mParamValues["__Macro4"] = 0.5f;
    record.mParamValues["Macro4_Amount3"] = 0.5f;
    record.mParamValues["__Macro1"] = 0.5f;
    record.mStringValues["__Mapped__0"] = Mapped(1);
    // The index counts from 0 and the stored names from 1: index 3 takes away "__Macro4" and its
    // amounts, and 4 is refused.
    EXPECT_FALSE(record.RemoveMacrosParameters(0, 4));
    EXPECT_TRUE(record.RemoveMacrosParameters(0, 3));
    EXPECT_EQ(record.mParamValues.count("__Macro4"), 0u);
    EXPECT_EQ(record.mParamValues.count("Macro4_Amount3"), 0u);
    EXPECT_EQ(record.mParamValues.count("__Macro1"), 1u);
    EXPECT_EQ(record.mStringValues.count("__Mapped__0"), 1u);
    // Without an index all macros go, and the "__Mapped__" strings with them; removing a single
    // macro left those alone.
    EXPECT_TRUE(record.RemoveMacrosParameters(0));
    EXPECT_EQ(record.mStringValues.count("__Mapped__0"), 0u);

    record.SetDefaultMacroNames();
    EXPECT_EQ(record.mStringValues.at("__Macro3_Name"), "Time");
    record.mStringValues["__Macro1_Name"] = "fX";
    record.mStringValues["__Macro2_Name"] = "dEEP tone";
    record.NormalizeMacroNames();
    // "FX" ends up in capitals, while other names get a capital first letter and small letters
    // after it.
    EXPECT_EQ(record.mStringValues.at("__Macro1_Name"), "FX");
    EXPECT_EQ(record.mStringValues.at("__Macro2_Name"), "Deep tone");
}

TEST(PresetSlots, VariationIndexAndVersionStamps)
{
    // This table is shared and outlives the test, so the row for 90 is erased below. The checks in
    // between are EXPECTs, which carry on after a failure and so still reach the erase.
    auto& variations = PresetCatalog::InstrumentVariations();
    variations[90] = {"Mode", {"A", "B", "C"}};
    // With three names the index must stay within 0 to 2: 0.5 gives 1, 1.0 gives 2 and not 3, and
    // a NaN, which compares false with everything, gives 0.
    struct Case
    {
        float value;
        int index;
    };
    // Values from files may lie far outside 0..1.
    for (const Case& c : std::vector<Case> {{0.5f, 1},
                                            {1.0f, 2},
                                            {-0.5f, 0},
                                            {0.0f, 0},
                                            {1e30f, 2},
                                            {-1e30f, 0},
                                            {std::numeric_limits<float>::quiet_NaN(), 0}})
    {
        PresetData record;
        record.mId.mInstrumentId = 90;
        record.mParamValues["Mode"] = c.value;
        EXPECT_TRUE(record.UpdateSlotVariationIndex(0));
        EXPECT_EQ(record.mId.mVariationIndex, c.index) << c.value;
        // Reset first, so that UpdateVariationIndex has to find the index itself and cannot pass
        // on the earlier result.
        record.mId.mVariationIndex = -1;
        record.UpdateVariationIndex();
        EXPECT_EQ(record.mId.mVariationIndex, c.index) << c.value;
    }
    PresetData multi;
    multi.mId.mInstrumentPart1 = 90;
    multi.mChildren.resize(2);
    // The instrument is known but "_Slot1_Mode" is missing: the call fails and the index stays -1.
    EXPECT_FALSE(multi.UpdateSlotVariationIndex(1));
    EXPECT_EQ(multi.mId.mVariationIndexPart1, -1);
    multi.mParamValues["_Slot1_Mode"] = 0.9f;
    EXPECT_TRUE(multi.UpdateSlotVariationIndex(1));
    EXPECT_EQ(multi.mId.mVariationIndexPart1, 2);
    // The index is written twice, to the part field and to the child. Without children, as below,
    // the part field alone is set and the call still succeeds.
    EXPECT_EQ(multi.mChildren[0].mVariationIndex, 2);
    PresetData noChildren;
    noChildren.mId.mInstrumentPart2 = 90;
    noChildren.mParamValues["_Slot2_Mode"] = 0.1f;
    EXPECT_TRUE(noChildren.UpdateSlotVariationIndex(2));
    EXPECT_EQ(noChildren.mId.mVariationIndexPart2, 0);
    PresetData unknown;
    unknown.mId.mInstrumentId = 91;
    // An instrument without a catalogue row has no variations to find, which counts as success.
    EXPECT_TRUE(unknown.UpdateSlotVariationIndex(0));
    EXPECT_EQ(unknown.mId.mVariationIndex, -1);
    variations.erase(90);

    PresetDataId user;
    // A user preset gets the last version only. The factory preset below keeps the first version
    // it already has, and an instrument other than the host gets no stamp at all.
    SetTonariumVersionStamps(60, user, true);
    EXPECT_EQ(user.mHostVersionFirst, "");
    EXPECT_EQ(user.mHostVersionLast, ProductInfo::kVersion);
    PresetDataId factory;
    factory.mIsFactory = true;
    factory.mHostVersionFirst = "1.0";
    SetTonariumVersionStamps(60, factory, false);
    EXPECT_EQ(factory.mHostVersionFirst, "1.0");
    EXPECT_EQ(factory.mHostVersionLast, "");
    PresetDataId other;
    other.mIsFactory = true;
    SetTonariumVersionStamps(87, other, true);
    EXPECT_TRUE(other.mHostVersionFirst.empty() && other.mHostVersionLast.empty());
}
