/*
 * Checks how preset values travel between the test controller's parameters and a PresetData
 * record, and what a load does with values that are missing, malformed or from an older version.
 * Most tests follow one path: Set puts values on the controller, Build stores them in a record,
 * the test edits the record or the live values, and Apply writes the record back before the
 * parameters are read again. The wrapper remembers the group chosen last, and that group decides
 * which parameters take part, so a direct call on the wrapper depends on the group call before it.
 * Later tests compare two ways of getting the same result, and watch a converter that is hooked
 * into the load.
 */
#include "PresetTestInstrument.h"

#include "jucevelmoralib/src/BasicUI/BasicPresetManager.h"
#include "testkit/LogCapture.h"
#include "wrapperlib/src/Preset/PresetParamWrapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

using namespace presettest;
using JuceVelmoraLib::IPresetParamWrapper;
using JuceVelmoraLib::PresetData;

namespace
{
// Adds the wrapper under test to the controller fixture. Build and Apply each choose their own
// group, so a test that uses them need not choose one, but it finds that group still selected
// afterwards.
class PresetParamWrapperTest : public PresetControllerTest
{
protected:
    void SetUp() override
    {
        // The base has to run first, because the wrapper's second argument is reached through
        // mController.
        PresetControllerTest::SetUp();
        mWrapper = std::make_unique<PresetParamWrapper>(nullptr, &mController->GetPresetPeers());
    }

    // The record of the part's parameters in the save group, read from the given table.
    PresetData Build(unsigned part = 0, int table = IPresetParamWrapper::kNormalTable)
    {
        PresetData record;
        // A name is needed: ReadSlotValues returns false for a record without one. Name and pack
        // also turn up in the log messages that the tests match, as "Lead" and "Mine".
        record.mId.mName = "Lead";
        record.mId.mPackName = "Mine";
        record.mId.mInstrumentId = kInstrument;
        // This is the version a converted record ends up with, so a record straight from Build
        // counts as current. Tests of older versions overwrite it.
        record.mId.mInstrumentVersion = "1.3.0";
        // The group must be set before the ids are asked for, since GetPresetParamIds lists the
        // parameters of the current group.
        mWrapper->UseSavePresetGroup();
        for (const ParamId id : mWrapper->GetPresetParamIds(part, table))
            mWrapper->StoreParameter(record, id, table);
        return record;
    }

    // The record is taken by value because ApplyPresetData may convert it in place, changing
    // values and version; the caller's record stays as it was and can be loaded again. A failing
    // ASSERT_TRUE leaves this helper, not the calling test, which goes on to its own checks.
    void Apply(PresetData record, unsigned part = 0, int table = IPresetParamWrapper::kNormalTable)
    {
        mWrapper->UseLoadPresetGroup();
        ASSERT_TRUE(mWrapper->ApplyPresetData(record, part, table));
    }

    std::unique_ptr<PresetParamWrapper> mWrapper;
};

// Both arrays avoid zero bytes, so a value that was padded or cleared can't be mistaken for them.
const uint8_t kFive[5] = {9, 8, 7, 6, 5};
const uint8_t kFour[4] = {5, 6, 7, 8};
const uint8_t kZeros[4] = {0, 0, 0, 0};

TEST_F(PresetParamWrapperTest, ValuesWrittenToARecordAndBackAreIdentical)
{
    struct Case
    {
        const char* kind;
        ParamId id;
        ParamValue value;
    };
    // The floats are sums of powers of two, such as 0.625 = 1/2 + 1/8, so they are held exactly
    // and the comparison after the round trip can ask for equality, not closeness.
    const std::vector<Case> cases = {
        {"internal float", Internal(kIFloat), ParamValue(0.625f)},
        {"internal data of fixed size", Internal(kIData), ParamValue(kFour, 4)},
        {"internal data of variable size", Internal(kIVar), ParamValue(kFive, 5)},
        {"vst float", Vst(kCutoff), ParamValue(0.8125f)},
        {"vst item list", Vst(kMode), ParamValue(0.5f)},
        {"vst versioned knob", Vst(kKnob), ParamValue(0.375f)},
    };
    for (const Case& c : cases)
        Set(c.id, c.value);
    const PresetData record = Build();

    // Other values in between, so that the load has to write every one.
    for (const Case& c : cases)
        Set(c.id, c.value.IsFloat() ? ParamValue(0.0f) : ParamValue(kZeros, 1));
    Apply(record);
    for (const Case& c : cases)
        EXPECT_EQ(Param(c.id)->GetValue(), c.value) << c.kind;
    // Part 0 uses the bare parameter name as its key. Floats go to mParamValues, while data goes
    // to mStringValues as raw bytes.
    EXPECT_EQ(record.mParamValues.count("Cutoff"), 1u);
    EXPECT_EQ(record.mStringValues.at("IData"), std::string("\x05\x06\x07\x08", 4));
}

TEST_F(PresetParamWrapperTest, ResetOnLoadIsNeverStoredAndAlwaysTakesItsResetValue)
{
    // Three different numbers tell the possible sources apart: 0.4 is the live value, 0.2 is
    // planted in the record, and the 0.9 expected at the end can come from neither.
    Set(Internal(kIReset), ParamValue(0.4f));
    PresetData record = Build();
    EXPECT_EQ(record.mParamValues.count("IReset"), 0u);

    record.mParamValues["IReset"] = 0.2f;
    Apply(record);
    EXPECT_FLOAT_EQ(Float(Internal(kIReset)), 0.9f);
}

TEST_F(PresetParamWrapperTest, OptimizeSaveLeavesOutADefaultAndAMissingValueTakesTheDefault)
{
    // 0.5 is the default of OptSave, so the save drops the key; 0.75 is not, so it is stored.
    Set(Vst(kOptSave), ParamValue(0.5f));
    EXPECT_EQ(Build().mParamValues.count("OptSave"), 0u);
    Set(Vst(kOptSave), ParamValue(0.75f));
    EXPECT_FLOAT_EQ(Build().mParamValues.at("OptSave"), 0.75f);

    // The live 0.9 differs from Cutoff's default of 0.25. With the key erased, the load must still
    // write the parameter; skipping it would leave 0.9 in place.
    Set(Vst(kCutoff), ParamValue(0.9f));
    PresetData record = Build();
    record.mParamValues.erase("Cutoff");
    Apply(record);
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff)), 0.25f);
}

// The fixture's wrapper was made with a null manager, which is the condition this test relies on.
TEST_F(PresetParamWrapperTest, MacroDependentValueIsStoredOnlyAfterAUserMacroChange)
{
    // No mapping manager: no user change.
    EXPECT_EQ(Build().mParamValues.count("Macro"), 0u);
}

TEST_F(PresetParamWrapperTest, DataOfTheWrongSizeIsCutOrPaddedWithAnError)
{
    struct Case
    {
        // Both strings may hold zero bytes, so the cases below pass explicit lengths. Without the
        // 4, "\x07\x08\x00\x00" would end at its first zero and become two bytes long.
        std::string stored;
        std::string written;
        const char* message;
    };
    // IData has a fixed size of four bytes. Six stored bytes lose the last two, two stored bytes
    // gain two zeros, and both are logged. An empty string yields four zeros with no message, and
    // four bytes pass unchanged.
    const std::vector<Case> cases = {
        {std::string("\x01\x02\x03\x04\x05\x06", 6), std::string("\x01\x02\x03\x04", 4),
         "Data size too big for parameter IData"},
        {std::string("\x07\x08", 2), std::string("\x07\x08\x00\x00", 4), "Unexpected data size for parameter IData"},
        {std::string(), std::string(4, '\0'), nullptr},
        {std::string("\x0a\x0b\x0c\x0d", 4), std::string("\x0a\x0b\x0c\x0d", 4), nullptr},
    };
    for (const Case& c : cases)
    {
        // The capture lives for one case, so the count of one below covers that case's load alone.
        testkit::LogCapture log("preset debug\n");
        PresetData record = Build();
        record.mStringValues["IData"] = c.stored;
        Apply(record);
        EXPECT_EQ(Bytes(Internal(kIData)), c.written) << c.stored.size();
        const auto errors = log.Starting("Data size too big");
        const auto shorter = log.Starting("Unexpected data size");
        if (c.message == nullptr)
            EXPECT_TRUE(errors.empty() && shorter.empty()) << c.stored.size();
        else
        {
            const auto lines = log.Starting(c.message);
            ASSERT_EQ(lines.size(), 1u) << c.message;
            // The text is checked up to "received: " because the number after it depends on the
            // case: six bytes in one, two in the other.
            EXPECT_NE(lines[0].message.find("in preset: Lead, in bank: Mine, expected:4, received: "),
                      std::string::npos);
        }
    }
}

TEST_F(PresetParamWrapperTest, OversizedVariableDataIsRefusedAndTakesTheDefault)
{
    testkit::LogCapture log("preset debug\n");
    PresetData record = Build();
    // One byte over the limit is the smallest size that is refused. Unlike fixed-size data, it is
    // not cut to fit: the whole value is dropped.
    record.mStringValues["IVar"] = std::string(PresetParamWrapper::kMaxVariableDataSize + 1, 'x');
    // Five live bytes that differ from the default {1, 2} show that the refused load really writes
    // the default and doesn't just leave the parameter alone.
    Set(Internal(kIVar), ParamValue(kFive, 5));
    Apply(record);
    EXPECT_EQ(Bytes(Internal(kIVar)), std::string("\x01\x02", 2));
    EXPECT_EQ(log.Starting("Data too long for parameter IVar").size(), 1u);
}

TEST_F(PresetParamWrapperTest, NonFiniteAndOutOfRangeStoredFloatsAreSanitised)
{
    struct Case
    {
        float stored;
        float written;
    };
    // NaN and infinity have no usable position in the range, so they give way to Cutoff's default,
    // 0.25. Finite values are clamped to 0..1 instead: -0.5 becomes 0 and 2 becomes 1.
    const std::vector<Case> cases = {
        {std::numeric_limits<float>::quiet_NaN(), 0.25f},
        {std::numeric_limits<float>::infinity(), 0.25f},
        {-0.5f, 0.0f},
        {2.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        PresetData record = Build();
        record.mParamValues["Cutoff"] = c.stored;
        // 0.6 is none of the expected results, so a load that wrote nothing would fail in each
        // case.
        Set(Vst(kCutoff), ParamValue(0.6f));
        Apply(record);
        EXPECT_FLOAT_EQ(Float(Vst(kCutoff)), c.written) << c.stored;
    }
}

TEST_F(PresetParamWrapperTest, ItemsOfOlderVersionsAreFoundByText)
{
    testkit::LogCapture log("preset debug\n");
    // Version 1.0: A, B, C. Now: A, C, D.
    PresetData record = Build();
    record.mId.mInstrumentVersion = "1.0.0";
    record.mParamValues["Mode"] = 0.7f; // item 2 of the old list: "C"
    Apply(record);
    // 0.7 lies in the last third of the old three-item range, which is "C". In the new list "C" is
    // index 1 of 0..2, so its value is 1 / 2 = 0.5. Keeping the number 0.7 would have lost the
    // meaning.
    EXPECT_FLOAT_EQ(Float(Vst(kMode)), 0.5f);

    record.mId.mInstrumentVersion = "1.0.0";
    record.mParamValues["Mode"] = 0.4f; // "B" is gone
    // Starts from the last item, so that the 0.0 expected below has to be written by the load.
    Set(Vst(kMode), ParamValue(1.0f));
    Apply(record);
    EXPECT_FLOAT_EQ(Float(Vst(kMode)), 0.0f);
    const auto lines = log.Starting("This preset [Lead] Had value [B] for parameter [Mode]");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].message.find("] which does not exist anymore."), std::string::npos);
}

TEST_F(PresetParamWrapperTest, ContinuousValuesOfOlderVersionsKeepTheirPlainValue)
{
    testkit::LogCapture log("preset debug\n");
    // 1.2: 0..10, now 0..20. 0.5 of 1.2 is 5, which is 0.25 now.
    PresetData record = Build();
    // Build stamps the current version, so it must be set back by hand before the load will read
    // 0.5 against the old range.
    record.mId.mInstrumentVersion = "1.2.0";
    record.mParamValues["Knob"] = 0.5f;
    Apply(record);
    EXPECT_FLOAT_EQ(Float(Vst(kKnob)), 0.25f);

    // Older than every description: logged, the stored value stays.
    record.mId.mInstrumentVersion = "1.0.0";
    record.mParamValues["Knob"] = 0.5f;
    Apply(record);
    EXPECT_FLOAT_EQ(Float(Vst(kKnob)), 0.5f);
    EXPECT_EQ(log.Starting("Preset [Lead] was saved with version '1.0.0', which is not found in versionned "
                           "descriptor for param Knob")
                  .size(),
              1u);
}

TEST_F(PresetParamWrapperTest, WithoutGroupNothingIsWrittenButVersionsAreConverted)
{
    PresetData record = Build();
    record.mId.mInstrumentVersion = "1.2.0";
    record.mParamValues["Knob"] = 0.5f;
    record.mParamValues["Cutoff"] = 0.9f;
    Set(Vst(kCutoff), ParamValue(0.1f));
    // Build left the save group selected, so this call is what keeps the load from writing.
    mWrapper->UseNoGroup();
    // Calls the wrapper directly, because Apply would select the load group again and would
    // convert a copy. The record itself is inspected below: Knob goes from 5 of 10 to 5 of 20, and
    // its version moves up with it.
    ASSERT_TRUE(mWrapper->ApplyPresetData(record, 0, IPresetParamWrapper::kNormalTable));
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff)), 0.1f);
    EXPECT_FLOAT_EQ(record.mParamValues.at("Knob"), 0.25f);
    EXPECT_EQ(record.mId.mInstrumentVersion, "1.3.0");
}

TEST_F(PresetParamWrapperTest, ARecordIsConvertedToTheInstalledSetWithoutTouchingAnyParameter)
{
    PresetData record = Build();
    record.mId.mInstrumentVersion = "1.2.0";
    record.mParamValues["Knob"] = 0.5f;
    // 0.9 equals neither the stored 0.5 nor the converted 0.25, so a write to the live parameter
    // would show.
    Set(Vst(kKnob), ParamValue(0.9f));
    EXPECT_TRUE(mWrapper->ConvertToCurrentParameterSet(record));
    EXPECT_FLOAT_EQ(record.mParamValues.at("Knob"), 0.25f);
    EXPECT_EQ(record.mId.mInstrumentVersion, "1.3.0");
    EXPECT_FLOAT_EQ(Float(Vst(kKnob)), 0.9f);

    // An instrument nobody describes: nothing to convert it to.
    PresetData foreign = Build();
    foreign.mId.mInstrumentId = 4242;
    foreign.mId.mInstrumentVersion = "1.2.0";
    foreign.mParamValues["Knob"] = 0.5f;
    EXPECT_FALSE(mWrapper->ConvertToCurrentParameterSet(foreign));
    // Value and version must stay together. Raising the version without rescaling would make a
    // later load take 0.5 as 10 of 0..20 instead of 5 of 0..10.
    EXPECT_FLOAT_EQ(foreign.mParamValues.at("Knob"), 0.5f);
    EXPECT_EQ(foreign.mId.mInstrumentVersion, "1.2.0");
}

TEST_F(PresetParamWrapperTest, TheShadowTableIsWrittenOnlyWhenSelected)
{
    // Three values keep the places apart: 0.9 in the record, 0.1 in the normal table and 0.2 in
    // the shadow table. The extra true argument of Set and Float selects the shadow table.
    Set(Vst(kCutoff), ParamValue(0.9f));
    PresetData record = Build();
    Set(Vst(kCutoff), ParamValue(0.1f));
    Set(Vst(kCutoff), ParamValue(0.2f), true);

    Apply(record, 0, IPresetParamWrapper::kShadowTable);
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff), true), 0.9f);
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff), false), 0.1f);

    // The first load left 0.9 in the shadow table, the same as the record's value. Without this
    // reset, a stray write there during the next load would go unnoticed.
    Set(Vst(kCutoff), ParamValue(0.2f), true);
    Apply(record, 0, IPresetParamWrapper::kNormalTable);
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff), false), 0.9f);
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff), true), 0.2f);
}

TEST_F(PresetParamWrapperTest, GroupsSelectTheirParameters)
{
    // IStateOnly tells the groups apart: the state group lists it and the load group does not.
    mWrapper->UseStateGroup();
    const auto state = mWrapper->GetPresetParamIds(0, IPresetParamWrapper::kNormalTable);
    EXPECT_NE(std::find(state.begin(), state.end(), Internal(kIStateOnly)), state.end());
    mWrapper->UseLoadPresetGroup();
    const auto presetIds = mWrapper->GetPresetParamIds(0, IPresetParamWrapper::kNormalTable);
    EXPECT_EQ(std::find(presetIds.begin(), presetIds.end(), Internal(kIStateOnly)), presetIds.end());
    // Internal parameters come first.
    ASSERT_FALSE(presetIds.empty());
    EXPECT_TRUE(IsInternalParam(presetIds.front()));
    // The origin follows the group in force, so it has to be read after the group is chosen.
    EXPECT_EQ(mWrapper->GetApplyOrigin(), PresetParamWrapper::kApplyPresetLoad);
    mWrapper->UseStateGroup();
    EXPECT_EQ(mWrapper->GetApplyOrigin(), PresetParamWrapper::kApplyDirect);
}

TEST_F(PresetParamWrapperTest, PartTwoUsesSlotPrefixedKeys)
{
    // Part 2 gets its own instrument, with the same parameter names as part 0; the key prefix is
    // what keeps the two apart in a record.
    AddInstrument(2, false);
    Set(Vst(kCutoff, 2), ParamValue(0.7f));
    Set(Vst(kCutoff, 0), ParamValue(0.1f));
    PresetData record = Build(2);
    // An empty map would let the loop below pass without checking a single key.
    ASSERT_FALSE(record.mParamValues.empty());
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the key begins with the prefix.
    for (const auto& [key, value] : record.mParamValues)
        EXPECT_EQ(key.rfind("_Slot2_", 0), 0u) << key;
    EXPECT_FLOAT_EQ(record.mParamValues.at("_Slot2_Cutoff"), 0.7f);

    // Clears part 2 before the load, while part 0 keeps 0.1. Afterwards 0.7 must be back in part 2
    // and part 0 must not have moved.
    Set(Vst(kCutoff, 2), ParamValue(0.0f));
    Apply(record, 2);
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff, 2)), 0.7f);
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff, 0)), 0.1f);
}

TEST_F(PresetParamWrapperTest, PartFilterRemovesOnlyThePartsOwnOutOfGroupEntries)
{
    AddInstrument(1, false);
    PresetData record;
    // One entry for each outcome. "_Slot1_IStateOnly" belongs to part 1 but lies outside the save
    // group, so it goes. The bare "IStateOnly" is also outside the group but belongs to part 0, so
    // it stays. "_Slot1_Cutoff" is part 1's and in the group, so it stays too.
    record.mParamValues["_Slot1_IStateOnly"] = 0.5f;
    record.mParamValues["IStateOnly"] = 0.5f;
    record.mParamValues["_Slot1_Cutoff"] = 0.5f;
    mWrapper->UseSavePresetGroup();
    mWrapper->FilterPresetData(record, 1, IPresetParamWrapper::kNormalTable);
    EXPECT_EQ(record.mParamValues.count("_Slot1_IStateOnly"), 0u);
    EXPECT_EQ(record.mParamValues.count("IStateOnly"), 1u);
    EXPECT_EQ(record.mParamValues.count("_Slot1_Cutoff"), 1u);
}

// The record built in one walk of each map equals the one built value by value, for every group, whatever the
// current record held: unknown keys, out-of-group and reset entries, a value at its default, a float parameter
// holding data, another slot's keys.
TEST_F(PresetParamWrapperTest, TheRecordBuiltInOneWalkIsTheOneBuiltValueByValue)
{
    AddInstrument(2, false);
    auto* manager = JuceVelmoraLib::BasicPresetManager::GetInstance();
    // This is a reference into the manager's own current preset, so the assignments below change
    // what the wrapper sees through the manager.
    PresetData& current = manager->GetCurrentPresetForEdit();
    current = PresetData();
    // In byte order the unknown keys lie before and after the known names: "ALeftOver" and "zz"
    // here, "\x01" and "~" among the strings. A walk therefore has leftovers to deal with at both
    // ends. "Mode" is a float parameter with an entry in the string map.
    current.mParamValues = {{"ALeftOver", 0.1f}, {"Cutoff", 0.9f},        {"IFloat", 0.2f},
                            {"IReset", 0.3f},    {"IStateOnly", 0.4f},    {"Macro", 0.6f},
                            {"OptSave", 0.2f},   {"_Slot2_Cutoff", 0.2f}, {"zz", 1.0f}};
    current.mStringValues = {{"IData", "old"}, {"IVar", "x"}, {"Mode", "y"}, {"\x01", "z"}, {"~", "w"}};
    // The fixture's wrapper has no manager and so no current record to start from; this test needs
    // one that has.
    PresetParamWrapper wrapper(manager, &mController->GetPresetPeers());
    Set(Vst(kCutoff), ParamValue(0.7f));
    Set(Vst(kCutoff, 2), ParamValue(0.8f));
    Set(Internal(kIData), ParamValue(kFour, 4));
    // Puts five bytes into a float parameter, so its value belongs in the other map from the 0.2
    // that the current record holds for it.
    Set(Internal(kIFloat), ParamValue(kFive, 5));

    // The first value is OptSave's default, which an optimized save leaves out, and the second is
    // not. The current record's 0.2 matches neither.
    for (const float optSave : {0.5f, 0.75f})
    {
        Set(Vst(kOptSave), ParamValue(optSave));
        for (const int group : {0, 1, 2})
        {
            if (group == 0)
                wrapper.UseStateGroup();
            else if (group == 1)
                wrapper.UseLoadPresetGroup();
            else
                wrapper.UseNoGroup();
            // BuildPresetData gives the reference that BuildRecord is measured against. Both start
            // from an empty record and run under the same group, so a difference can come only
            // from the way they build.
            PresetData expected;
            wrapper.BuildPresetData(expected, 0);
            PresetData built;
            wrapper.BuildRecord(built, 0);
            EXPECT_EQ(built.mParamValues, expected.mParamValues) << "group " << group << ", OptSave " << optSave;
            EXPECT_EQ(built.mStringValues, expected.mStringValues) << "group " << group << ", OptSave " << optSave;
        }
    }
    // The manager is a singleton and outlives this test, so the planted entries must not stay
    // behind for the next one. The checks above use EXPECT, which does not return early, so a
    // mismatch still reaches this line.
    current = PresetData();
}
} // namespace

// Records what the controller's converter is handed and moves one value, as a product's converter would.
class RecordingConverter : public VersionnedPresetConverter
{
public:
    bool ConvertPresetVersion(const PresetSlotView& view) override
    {
        mSeen.push_back({view.mDescriptors, view.mKeyPrefix, view.mPart,
                         view.mPartId != nullptr ? view.mPartId->mName : std::string("<none>")});
        // Writes under the prefix it was handed, so the change lands on the part being loaded:
        // "Cutoff" for part 0, "_Slot2_Cutoff" for part 2.
        view.mRecord->mParamValues[view.mKeyPrefix + "Cutoff"] = 0.6f;
        return true;
    }
    // Prefix and name are copied into strings, so they can be checked after the load has returned.
    // The descriptors pointer is kept just to compare its identity.
    struct Seen
    {
        const InstrumentParamDesc* descriptors;
        std::string prefix;
        uint32_t part;
        std::string partName;
    };
    std::vector<Seen> mSeen;
};

TEST_F(PresetParamWrapperTest, TheControllersConverterSeesThePartAndRunsBeforeTheValuesAreWritten)
{
    AddInstrument(2, false);
    RecordingConverter converter;
    PresetVersionConversion& host = mController->GetPresetConversion();
    host.SetVersionnedPresetConverter(&converter);
    const InstrumentParamDesc* descriptors = InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(
        kInstrument);

    struct Case
    {
        unsigned part;
        const char* prefix;
        const char* partName;
    };
    // Part 0 is expected to report the record's own name, "Lead", and part 2 the name given to the
    // children, "Second".
    for (const Case& c : {Case {0, "", "Lead"}, Case {2, "_Slot2_", "Second"}})
    {
        // Drops the entry of the previous pass, so that a size of one means one converter call for
        // this load.
        converter.mSeen.clear();
        Set(Vst(kCutoff, c.part), ParamValue(0.1f));
        PresetData record = Build(c.part);
        // A record from Build names only the main preset; the children supply the name for part 2.
        record.mChildren.resize(2);
        for (auto& child : record.mChildren)
        {
            child.mName = "Second";
            child.mPackName = "Mine";
        }
        Apply(record, c.part);
        ASSERT_EQ(converter.mSeen.size(), 1u) << c.part;
        EXPECT_EQ(converter.mSeen[0].descriptors, descriptors);
        EXPECT_EQ(converter.mSeen[0].prefix, c.prefix);
        EXPECT_EQ(converter.mSeen[0].part, c.part);
        EXPECT_EQ(converter.mSeen[0].partName, c.partName);
        // The record held 0.1 and the converter changed it to 0.6. Finding 0.6 on the parameter
        // proves the order: a converter that ran after the write would have left 0.1 there.
        EXPECT_FLOAT_EQ(Float(Vst(kCutoff, c.part)), 0.6f) << c.part;
    }

    // The plain converter changes nothing.
    host.SetVersionnedPresetConverter(nullptr);
    // The same 0.1 that was replaced above now survives, and ConvertPresetVersion reports false,
    // meaning that nothing was converted.
    Set(Vst(kCutoff, 0), ParamValue(0.1f));
    PresetData record = Build();
    EXPECT_FALSE(host.ConvertPresetVersion(record, 0, kInstrument));
    Apply(record);
    EXPECT_FLOAT_EQ(Float(Vst(kCutoff, 0)), 0.1f);
}

namespace
{
// Slot 0's values read from a record are those its load into the shadow set writes, each one, for records that
// store values a load changes (out of range, not a number, of the wrong size, too long, of an older version) or
// leaves out; the reading writes no parameter of either set.
TEST_F(PresetParamWrapperTest, SlotValuesReadFromARecordAreTheOnesItsLoadIntoTheShadowSetWrites)
{
    const InstrumentParamDesc& desc = *InstrumentParamDescArray::GetInstance()->FindInstrumentParamDesc(kInstrument);
    struct Case
    {
        const char* kind;
        std::function<void(PresetData&)> edit;
    };
    const std::vector<Case> cases = {
        {"as saved", [](PresetData&) {}},
        {"floats out of range and not a number",
         [](PresetData& r) {
             // A load turns these into 1.0 for Cutoff and the default for IFloat, while IReset
             // ignores the planted 0.2. Reading the values must reach the same results.
             r.mParamValues["Cutoff"] = 2.0f;
             r.mParamValues["IFloat"] = std::numeric_limits<float>::quiet_NaN();
             r.mParamValues["IReset"] = 0.2f;
         }},
        {"values left out",
         [](PresetData& r) {
             r.mParamValues.erase("Cutoff");
             r.mStringValues.erase("IData");
         }},
        {"data of the wrong size",
         [](PresetData& r) {
             // Covers both size rules at once: the short IData is padded with zeros, and the
             // oversized IVar is refused and replaced by its default.
             r.mStringValues["IData"] = std::string("\x07\x08", 2);
             r.mStringValues["IVar"] = std::string(PresetParamWrapper::kMaxVariableDataSize + 1, 'x');
         }},
        {"empty data", [](PresetData& r) { r.mStringValues["IData"] = std::string(); }},
        {"an older version",
         [](PresetData& r) {
             r.mId.mInstrumentVersion = "1.2.0";
             // Becomes 0.25 on conversion, so reading has to convert versions just as loading
             // does.
             r.mParamValues["Knob"] = 0.5f;
         }},
    };
    Set(Vst(kCutoff), ParamValue(0.8f));
    Set(Internal(kIData), ParamValue(kFour, 4));
    Set(Internal(kIVar), ParamValue(kFive, 5));
    // Each case edits a fresh copy of this record, so no edit carries over into the next case.
    const PresetData saved = Build();
    for (const Case& c : cases)
    {
        PresetData record = saved;
        c.edit(record);
        // Values the load changes in both sets, so that neither holds the record's already.
        for (const bool shadow : {false, true})
        {
            Set(Vst(kCutoff), ParamValue(0.0625f), shadow);
            Set(Internal(kIData), ParamValue(kZeros, 4), shadow);
        }
        SlotPresetValues values;
        // Reads from a copy, so that the load further down starts from the record as the case left
        // it, whatever the reading does to its argument.
        PresetData read = record;
        ASSERT_TRUE(mWrapper->ReadSlotValues(read, IPresetParamWrapper::kShadowTable, values)) << c.kind;
        // Checked before the load, since Apply is about to change the shadow set.
        for (const bool shadow : {false, true})
        {
            EXPECT_FLOAT_EQ(Float(Vst(kCutoff), shadow), 0.0625f) << c.kind;
            EXPECT_EQ(Bytes(Internal(kIData), shadow), std::string(4, '\0')) << c.kind;
        }

        Apply(record, 0, IPresetParamWrapper::kShadowTable);
        // The lists have one place per descriptor, including parameters that a load does not
        // touch; for those, Find returns null.
        ASSERT_EQ(values.mInternal.size(), desc.mInternalParamDescriptors.size());
        ASSERT_EQ(values.mVst.size(), desc.mVstParamDescriptors.size());
        // Walks one descriptor list and compares each value read with the one now in the shadow
        // set. The index within the list, together with the internal flag, makes the parameter id
        // for part 0.
        const auto compare = [&](const std::vector<ParamDescriptor>& descriptors, bool internal) {
            for (uint32_t i = 0; i < descriptors.size(); ++i)
            {
                const ParamId id = MakeParamId(0, i, internal);
                // Either flag is enough: a reset-on-load parameter is not stored in a record, yet
                // the load writes its reset value. A parameter with neither flag must not be
                // reported as read.
                const bool loaded = (descriptors[i].mFlags & (ParamFlags::SavedInPreset | ParamFlags::ResetOnLoad)) !=
                                    0;
                // A null result is reported as a failure before the comparison would dereference
                // it, and the loop goes on to the remaining parameters.
                const ParamValue* value = values.Find(id);
                if (!loaded)
                    EXPECT_EQ(value, nullptr) << c.kind << ": " << descriptors[i].mName;
                else if (value == nullptr)
                    ADD_FAILURE() << c.kind << ": " << descriptors[i].mName << " not read";
                else
                    EXPECT_EQ(*value, Param(id, true)->GetValue()) << c.kind << ": " << descriptors[i].mName;
            }
        };
        compare(desc.mInternalParamDescriptors, true);
        compare(desc.mVstParamDescriptors, false);
    }

    PresetData nameless = saved;
    // The name is the only thing removed from an otherwise good record, so the refusal can be due
    // to nothing else.
    nameless.mId.mName.clear();
    SlotPresetValues values;
    EXPECT_FALSE(mWrapper->ReadSlotValues(nameless, IPresetParamWrapper::kShadowTable, values));
}
} // namespace
