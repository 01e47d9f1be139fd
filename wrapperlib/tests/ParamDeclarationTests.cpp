/*
 * Feeds short XML texts through the fixture's Read, Error and ReadRoot and checks the
 * ParamDescriptor, or the error text, that comes back. Read's second argument chooses between the
 * vst list, which is its default, and the internal list; this decides which flags a parameter
 * starts with and whether it may hold raw data. Block context and host name are further arguments,
 * while fixture members such as mConstants, mMidiAssignableByDefault and mAllowAssignableInternal
 * have to be set before the read they are meant to affect. The two large tables run one check per
 * case in a loop. The audio sample serializer is reached through ContentLoader itself, so the test
 * that swaps it also puts the earlier one back.
 */
#include "testkit/LogCapture.h"
#include "testkit/ScopedDecimalComma.h"
#include "wrapperlib/tests/ParamReadFixture.h"

#include <cstring>

using namespace WrapperLib;
using paramtest::ParamReadTest;

namespace
{
// Adds nothing to ParamReadTest except a suite name of its own, by which these tests can be
// filtered.
class ParamDeclarationTest : public ParamReadTest
{};
} // namespace

TEST_F(ParamDeclarationTest, OnlyNameGivesTheDefaults)
{
    // The unknown attribute is there to show that it is ignored: the read neither fails nor
    // changes a default.
    const ParamDescriptor d = Read(R"(<param name="Cutoff" unknown_attribute="x"/>)");
    EXPECT_EQ(d.mName, "Cutoff");
    // Display name and processor name both fall back to the name when they are not given.
    EXPECT_EQ(d.mDisplayName, "Cutoff");
    EXPECT_EQ(d.mTransmission, Transmission::ToProcessor);
    EXPECT_EQ(d.mProcessorParamName, "Cutoff");
    EXPECT_EQ(d.mProcessorInstance, 0);
    EXPECT_EQ(d.mVstFlags, VstFlags::CanAutomate);
    // This word is the base for the flag checks in the next test: 0x10003 is 0x10000 for MIDI
    // assignability plus 0x3, and internal parameters start from the bare 0x3.
    EXPECT_EQ(d.mFlags, 0x10003u);
    EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), 0.5f);
    EXPECT_FLOAT_EQ(d.mResetValue, 0.5f);
    EXPECT_FALSE(d.mIsDiscrete);
    // Without mapping attributes the mapping keeps the kind that a default-constructed descriptor
    // has, so the tags are compared instead of naming a kind.
    EXPECT_EQ(d.mMapping.GetTag(), ParamDescriptor().mMapping.GetTag());

    // Turning the default off removes just 0x10000 from the word, 0x10003 becoming 0x3. The member
    // must change before the next Read to count.
    mMidiAssignableByDefault = false;
    EXPECT_EQ(Read(R"(<param name="Cutoff"/>)").mFlags, 0x3u);
}

// Flag words are compared whole, so a case also fails when an attribute disturbs a bit it should
// leave alone. Take savedinpreffile with savedinpreset: 0x10003 becomes 0x1000E, which means 0x1
// is cleared and 0x4 and 0x8 are set. Likewise optimizesaveload gives 0x10C03, the default plus
// 0xC00, and optimizesave together with optimizeload must reach the same value.
TEST_F(ParamDeclarationTest, AttributesLandInTheirFields)
{
    // The attributes are pasted into a param tag after name="Cutoff"; the check then looks only at
    // the fields its case is about.
    struct Case
    {
        std::string attributes;
        std::function<void(const ParamDescriptor&)> check;
    };
    // A mapped default is stored normalized: 150 in the range 100 to 200 gives (150 - 100) / (200
    // - 100) = 0.5, while 7 with no range given ends at 1. The last case repeats the name
    // attribute, so its tag holds both "Cutoff" and "Later", and the later one must win.
    const Case cases[] = {
        {R"(display_name="Cut" short_display_name="C")",
         [](const ParamDescriptor& d) {
             EXPECT_EQ(d.mDisplayName, "Cut");
             EXPECT_EQ(d.mShortDisplayName, "C");
         }},
        {R"(group_name="G" parent_group_name="P" text_desc="T" unit="Hz" midiprefixname="M")",
         [](const ParamDescriptor& d) {
             EXPECT_EQ(d.mGroupName, "G");
             EXPECT_EQ(d.mParentGroupName, "P");
             EXPECT_EQ(d.mTextDescription, "T");
             EXPECT_EQ(d.mUnit, "Hz");
             EXPECT_EQ(d.mMidiPrefixName, "M");
         }},
        {R"(unit="noUnit")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mUnit, ""); }},
        {R"(processor_paramname="Engine")",
         [](const ParamDescriptor& d) { EXPECT_EQ(d.mProcessorParamName, "Engine"); }},
        {R"(transmittedtoprocessor="0" processor_paramname="Engine" updatepresetchangefromengine="1")",
         [](const ParamDescriptor& d) {
             // Not being transmitted overrules the other two attributes: the explicit processor
             // name is dropped to an empty string and the update request is ignored, without an
             // error.
             EXPECT_EQ(d.mTransmission, Transmission::NotTransmitted);
             EXPECT_EQ(d.mProcessorParamName, "");
             EXPECT_FALSE(d.mUpdatePresetChangeFromEngine);
         }},
        {R"(updatepresetchangefromengine="true")",
         [](const ParamDescriptor& d) { EXPECT_TRUE(d.mUpdatePresetChangeFromEngine); }},
        {R"(preprocessor="1" send_to_prepro_during_transition="1" trigger_transition="1")",
         [](const ParamDescriptor& d) {
             // The two transition attributes are legal here because preprocessor="1" stands beside
             // them; the error table below has the same attributes refused without a suitable
             // target.
             EXPECT_EQ(d.mTransmission, Transmission::ToPreProcessor);
             EXPECT_TRUE(d.mSendToPreProDuringTransition);
             EXPECT_TRUE(d.mTriggerTransition);
         }},
        {R"(preprocessor="1" shared_by_pre_and_processor="0")",
         [](const ParamDescriptor& d) { EXPECT_EQ(d.mTransmission, Transmission::ToPreProcessor); }},
        {R"(shared_by_pre_and_processor="1")",
         [](const ParamDescriptor& d) { EXPECT_EQ(d.mTransmission, Transmission::Shared); }},
        {R"(singleid="12")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mSingleId, 12); }},
        {R"(midiassignable="0")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mFlags, 0x3u); }},
        {R"(defaultvalnorm="0.25" resetable="1")",
         [](const ParamDescriptor& d) {
             // With no resetvalnorm the reset value follows the default, so 0.25 shows up in both
             // fields.
             EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), 0.25f);
             EXPECT_FLOAT_EQ(d.mResetValue, 0.25f);
             EXPECT_TRUE(d.mResetable);
         }},
        {R"(defaultvalnormeval="Half / 2" resetvalnorm="0.75")",
         [](const ParamDescriptor& d) {
             // The expression is worked out with the numeric constants: Half is 0.5, and 0.5 / 2
             // gives 0.25. An explicit resetvalnorm then separates the reset value from the
             // default.
             EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), 0.25f);
             EXPECT_FLOAT_EQ(d.mResetValue, 0.75f);
         }},
        {R"(defaultvalmapped="7")",
         [](const ParamDescriptor& d) { EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), 1.0f); }},
        {R"(mapping-min="100" mapping-max="200" defaultvalmapped="150")",
         [](const ParamDescriptor& d) { EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), 0.5f); }},
        {R"(vstnoflag="1")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mVstFlags, 0u); }},
        {R"(bypass="1")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mVstFlags, 0x10001u); }},
        {R"(bypass="1" automatable="0")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mVstFlags, 2u); }},
        {R"(automatable="0")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mVstFlags, 2u); }},
        {R"(midicc="1")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mVstFlags, 0x400u); }},
        {R"(ismetervalue="1")",
         [](const ParamDescriptor& d) {
             // A meter changes both words. In mFlags the default 0x3 gives way to 0x8, the same
             // 0x10008 that notsetmodified produces, while 0x10000 stays.
             EXPECT_EQ(d.mVstFlags, 0x802u);
             EXPECT_EQ(d.mFlags, 0x10008u);
         }},
        {R"(isprogramchange="1")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mVstFlags, 0x8000u); }},
        {R"(host_order="12")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mHostOrder, 12); }},
        {R"(host_automation="0")",
         [](const ParamDescriptor& d) {
             // host_automation="0" leaves the descriptor's own flags alone and takes 0x1 out of
             // what HostVstFlags reports. With bypass the stored 0x10001 is therefore reported as
             // 0x10000: the bypass part survives.
             EXPECT_EQ(d.mVstFlags, 1u);
             EXPECT_EQ(d.HostVstFlags(), 0u);
         }},
        {R"(bypass="1" host_automation="0")", [](const ParamDescriptor& d) { EXPECT_EQ(d.HostVstFlags(), 0x10000u); }},
        {R"(isprogramchange="0")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mVstFlags, 1u); }},
        {R"(savedinpreffile="1" savedinpreset="1")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mFlags, 0x1000Eu); }},
        {R"(notsetmodified="One")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mFlags, 0x10008u); }},
        {R"(savedinstate="0" savedinpresetifuserchangemacro="${One}" historyignorefromUI="1" historyignorefromprocessor="1")",
         [](const ParamDescriptor& d) { EXPECT_EQ(d.mFlags, 0x1E002u); }},
        {R"(ignoreonload="1" resetonload="1" hide-on-mono="1")",
         [](const ParamDescriptor& d) { EXPECT_EQ(d.mFlags, 0x11113u); }},
        {R"(optimizesaveload="1")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mFlags, 0x10C03u); }},
        {R"(optimizesave="1" optimizeload="1")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mFlags, 0x10C03u); }},
        {R"(realtimemidi="1" param-transfer-target="1")",
         [](const ParamDescriptor& d) { EXPECT_EQ(d.mFlags, 0x70003u); }},
        {R"(enginelistener="1" can-lose-message-from-processor="1" stream="64")",
         [](const ParamDescriptor& d) {
             // A stream also gives up being saved. The case after this one asks for saving in
             // state, preset and preference file explicitly, and the bits in 0x8007 must still be
             // clear.
             EXPECT_TRUE(d.mEngineListener);
             EXPECT_TRUE(d.mCanLoseMessageFromProcessor);
             EXPECT_TRUE(d.mIsStream);
             EXPECT_EQ(d.mStreamSize, 64);
         }},
        {R"(stream="2" savedinstate="1" savedinpreset="1" savedinpreffile="1")",
         [](const ParamDescriptor& d) { EXPECT_EQ(d.mFlags & 0x8007u, 0u); }},
        {R"(rpnscalefactor="2.5")", [](const ParamDescriptor& d) { EXPECT_FLOAT_EQ(d.mRpnScaleFactor, 2.5f); }},
        {R"(rpnscalefactor="0")", [](const ParamDescriptor& d) { EXPECT_FLOAT_EQ(d.mRpnScaleFactor, 1.0f); }},
        {R"(is_audio_sample_path="1")",
         [](const ParamDescriptor& d) {
             // Only the one bit is tested here, since the point of the case is the default value:
             // a block of 260 zero bytes, although no datasize is given.
             EXPECT_EQ(d.mFlags & ParamFlags::AudioSamplePath, ParamFlags::AudioSamplePath);
             EXPECT_EQ(Bytes(d.mDefaultValue), std::vector<uint8_t>(260, 0));
         }},
        {R"(sendatendloading="1" is_file_indexer="1" indexer_max_paths_count="3")",
         [](const ParamDescriptor& d) { EXPECT_EQ(d.mFlags, 0x10003u); }},
        {R"(name="Later")", [](const ParamDescriptor& d) { EXPECT_EQ(d.mName, "Later"); }},
    };
    // "Half / 2", "One" and "${One}" in the cases above resolve through these constants, so they
    // must be in place before the loop reads the first case.
    mConstants.mNumericConstants = {{"Half", 0.5}, {"One", 1.0}};
    for (const Case& c : cases)
    {
        // The cases share the same few source lines in a loop; the trace adds the attribute text
        // to a failure, so it shows which case broke.
        SCOPED_TRACE(c.attributes);
        c.check(Read(R"(<param name="Cutoff" )" + c.attributes + "/>"));
    }
}

TEST_F(ParamDeclarationTest, BlockPrefixesAndIndexes)
{
    BlockContext block;
    block.mNamePrefix = "Osc1";
    block.mDisplayNamePrefix = "Oscillator1";
    block.mGroupDefault = "Group";
    block.mParentGroupDefault = "Parent";
    // IDX_Osc is replaced by the number that follows "Osc" in the parameter's full name, here 1
    // from "Osc1_Cut". The display text shows that 1, but the single id comes out one lower, as 0.
    ParamDescriptor d = Read(R"(<param name="Cut" display_name="Cut IDX_Osc" singleid="IDX_Osc"/>)", true, &block);
    EXPECT_EQ(d.mName, "Osc1_Cut");
    EXPECT_EQ(d.mDisplayName, "Oscillator1 Cut 1");
    EXPECT_EQ(d.mSingleId, 0);
    // The group names were not given on the param, so the block's defaults fill them.
    EXPECT_EQ(d.mGroupName, "Group");
    EXPECT_EQ(d.mParentGroupName, "Parent");
    EXPECT_EQ(d.mProcessorParamName, "Osc1_Cut");

    // An empty name yields the bare prefix, with no trailing underscore.
    EXPECT_EQ(Read(R"(<param name=""/>)", true, &block).mName, "Osc1");
    // An explicit processor name is prefixed just like the name itself.
    EXPECT_EQ(Read(R"(<param name="Cut" processor_paramname="E"/>)", true, &block).mProcessorParamName, "Osc1_E");
    // The block is changed step by step from here on, and each setting stays in force for the
    // reads after it. Without the separator the underscore goes from the name, yet the display
    // name keeps its space.
    block.mSeparator = false;
    d = Read(R"(<param name="Cut"/>)", true, &block);
    EXPECT_EQ(d.mName, "Osc1Cut");
    EXPECT_EQ(d.mDisplayName, "Oscillator1 Cut");
    // mNoPrefix stops the name prefix from reaching the processor name, so "E" stays "E".
    block.mNoPrefix = true;
    EXPECT_EQ(Read(R"(<param name="Cut" processor_paramname="E"/>)", true, &block).mProcessorParamName, "E");
    // A prefix meant for the processor name applies even while mNoPrefix is set. It is joined
    // without an underscore, as mSeparator is still false: "Eng" + "E".
    block.mProcessorNamePrefix = "Eng";
    EXPECT_EQ(Read(R"(<param name="Cut" processor_paramname="E"/>)", true, &block).mProcessorParamName, "EngE");

    // The first "Osc" followed by a digit wins, even inside a longer word: "FilterOsc3" supplies 3
    // before "Osc1" is reached.
    EXPECT_EQ(ContentLoader::ResolveBlockIndices("IDX_Osc", "FilterOsc3_Osc1", 0), "3");
    // Two placeholders in one text are looked up separately, whatever their order in the name, and
    // an index of 0 is valid.
    EXPECT_EQ(ContentLoader::ResolveBlockIndices("Env IDX_Env of IDX_Osc", "Osc1_Env0_Attack", 0), "Env 0 of 1");
    // The digits are taken as a number, so the leading zero of "01" disappears.
    EXPECT_EQ(ContentLoader::ResolveBlockIndices("IDX_Osc", "Osc01_X", 0), "1");
    // The search goes on after a whole occurrence, so an occurrence overlapping a rejected one is not seen.
    try
    {
        // In "ABABA1_P" the first "ABA" sits at position 0 and is followed by "B", not a digit.
        // The search resumes at position 3 with "BA1_P", so the "ABA1" starting at position 2 is
        // passed over and the lookup fails.
        ContentLoader::ResolveBlockIndices("IDX_ABA", "ABABA1_P", 0);
        // Reached only if the call returns; without it a missing exception would let the test pass
        // unnoticed.
        ADD_FAILURE() << "an overlapping occurrence was taken";
    }
    catch (const Velmora::CException& e)
    {
        EXPECT_EQ(paramtest::MessageOf(e), "Couldn't find idx in block ABA for parameter ABABA1_P");
    }
}

TEST_F(ParamDeclarationTest, InternalListRulesAndHosts)
{
    // On the internal list the vst flags start at 0, and the MIDI-assignable default is not
    // applied: 0x3 instead of 0x10003.
    ParamDescriptor d = Read(R"(<param name="Hidden"/>)", false);
    EXPECT_EQ(d.mVstFlags, 0u);
    EXPECT_EQ(d.mFlags, 0x3u);
    // Leaving the attribute out is quietly fine for an internal parameter, but asking for MIDI
    // assignment is an error.
    EXPECT_EQ(Error(R"(<param name="Hidden" midiassignable="1"/>)", false),
              "An internal parameter cannot be midiassignable : Hidden");
    // Once allowed, internal parameters take the MIDI-assignable default as well, not just an
    // explicit request; midiassignable="0" still opts out.
    mAllowAssignableInternal = true;
    EXPECT_EQ(Read(R"(<param name="Hidden"/>)", false).mFlags, 0x10003u);
    EXPECT_EQ(Read(R"(<param name="Hidden" midiassignable="0"/>)", false).mFlags, 0x3u);

    // For this host name, automatable="0" no longer yields 0x2, and a bypass parameter keeps
    // 0x10000. With the default host the same attributes gave 2 in the table above.
    EXPECT_EQ(Read(R"(<param name="A" bypass="1" automatable="0"/>)", true, nullptr, "Studio One").mVstFlags, 0x10000u);
    EXPECT_EQ(Read(R"(<param name="A" automatable="0"/>)", true, nullptr, "Studio One").mVstFlags, 0u);

    // The capture has to exist before the read whose message it collects. automatable="2" is
    // accepted as a value, and restating the default is merely logged, once, rather than thrown as
    // an error.
    testkit::LogCapture log;
    Read(R"(<param name="A" automatable="2"/>)");
    EXPECT_EQ(log.Starting("Useless parameters CanAutomate for param A").size(), 1u);
}

TEST_F(ParamDeclarationTest, ProgramChangeParameter)
{
    ParamDescriptor d;
    // This descriptor is built in code, not read from XML; the last argument becomes the suffix of
    // both names.
    ContentLoader::MakeProgramChangeDescriptor(d, mDesc, 5);
    EXPECT_EQ(d.mName, "VST_ProgramChange_5");
    EXPECT_EQ(d.mDisplayName, "VST_ProgramChange_5");
    EXPECT_EQ(d.mVstFlags, 0x8000u);
    EXPECT_EQ(d.mTransmission, Transmission::NotTransmitted);
    EXPECT_EQ(d.mFlags, ParamFlags::IgnoreOnLoad);
    EXPECT_TRUE(d.mIsDiscrete);
    // Stops the test on a null list, because the next checks dereference it.
    ASSERT_NE(d.mItemList, nullptr);
    EXPECT_EQ(d.mItemList->Size(), 128u);
    // The texts count from 0, so the last of the 128 items is "127".
    EXPECT_EQ(d.mItemList->mTexts[127], "127");
    // The start value is the first item, not the 0.5 an ordinary parameter gets.
    EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), 0.0f);
}

TEST_F(ParamDeclarationTest, DataParameters)
{
    // Returns the default value's bytes for a data parameter. It reads on the internal list, since
    // data parameters are refused on the vst list.
    auto data = [&](const std::string& attributes) {
        return Bytes(Read("<param name=\"D\" transmittedtoprocessor=\"0\" " + attributes + "/>", false).mDefaultValue);
    };
    // Without a datainittype the init value is a 4-byte float repeated to fill the size: 8 / 4 = 2
    // copies of 0.5. Copying the bytes of a real float gives the expectation the machine's own
    // byte order.
    std::vector<uint8_t> half(8);
    const float h = 0.5f;
    std::memcpy(half.data(), &h, 4);
    std::memcpy(half.data() + 4, &h, 4);
    EXPECT_EQ(data(R"(datasize="8" datainitval="0.5")"), half);
    // A size that is no multiple of 4 is fine while no init value is given; the data is then
    // zeroed.
    EXPECT_EQ(data(R"(datasize="6")"), std::vector<uint8_t>(6, 0));
    // The empty item between two commas is skipped, which leaves exactly the 3 values that
    // datasize demands.
    EXPECT_EQ(data(R"(datasize="3" datainittype="bytes" datainitval="1,,2,3")"), (std::vector<uint8_t> {1, 2, 3}));
    // Type "byte" takes one value and repeats it over the whole size, unlike "bytes", which lists
    // them one by one.
    EXPECT_EQ(data(R"(datasize="2" datainittype="byte" datainitval="255")"), (std::vector<uint8_t> {255, 255}));
    // A string brings its own length: 3 bytes for "abc", with no terminator and no datasize
    // needed.
    EXPECT_EQ(data(R"(datainittype="string" datainitval="abc")"), (std::vector<uint8_t> {'a', 'b', 'c'}));
    // An unknown type goes unnoticed when there is no init value to convert; with one it is an
    // error, as the "word" case in the error table shows.
    EXPECT_EQ(data(R"(datasize="4" datainittype="other")"), std::vector<uint8_t>(4, 0));
    EXPECT_EQ(data(R"(datasize="20")").size(), 20u);

    // variablesize needs transmittedtoprocessor="0", otherwise the read fails.
    const ParamDescriptor variable = Read(
        R"(<param name="D" transmittedtoprocessor="0" datasize="4" variablesize="1"/>)", false);
    EXPECT_EQ(variable.mFlags & ParamFlags::VariableSize, ParamFlags::VariableSize);
    // Not a data parameter: variablesize is not read.
    EXPECT_EQ(Read(R"(<param name="F" variablesize="1"/>)", false).mFlags & ParamFlags::VariableSize, 0u);
    // A data parameter keeps its data and gets no items; a float default replaces the data.
    const ParamDescriptor withItems = Read(R"(<param name="D" datasize="4"><item text="A"/></param>)", false);
    EXPECT_FALSE(withItems.mIsDiscrete);
    EXPECT_EQ(withItems.mItemList, nullptr);
    EXPECT_TRUE(Read(R"(<param name="D" datasize="4" defaultvalnorm="0.1"/>)", false).mDefaultValue.IsFloat());
}

// Many Linux hosts set a locale with a decimal comma; the description's numbers must still read whole: 0.25
// not 0, a table "1, 2.5, 10" not refused, a float data value 0.5 not 0.
TEST_F(ParamDeclarationTest, NumbersReadTheSameInAHostLocaleWithADecimalComma)
{
    testkit::ScopedDecimalComma comma;
    // Such a locale may not be installed on the machine, in which case the test can prove nothing
    // and is skipped.
    if (!comma.Active())
        GTEST_SKIP() << "no locale with a decimal comma";
    const ParamDescriptor norm = Read(R"(<param name="A" defaultvalnorm="0.25" resetvalnorm="0.75"/>)");
    EXPECT_FLOAT_EQ(norm.mDefaultValue.GetFloat(), 0.25f);
    EXPECT_FLOAT_EQ(norm.mResetValue, 0.75f);
    // The fraction is what matters here: (150.5 - 100) / 100 = 0.505, while a parse stopping at
    // the point would read 150 and give 0.5.
    EXPECT_FLOAT_EQ(Read(R"(<param name="B" mapping-min="100" mapping-max="200" defaultvalmapped="150.5"/>)")
                        .mDefaultValue.GetFloat(),
                    0.505f);
    // The table has to be read first, because the next param refers to it by name. 2.5 is the
    // middle one of three entries, so its normalized value is 0.5.
    ASSERT_NO_THROW(ReadRoot(R"(<mapping-table name="T" values="1, 2.5, 10"/>)"));
    EXPECT_FLOAT_EQ(Read(R"(<param name="C" mapping-table="T" defaultvalmapped="2.5"/>)").mDefaultValue.GetFloat(),
                    0.5f);
    std::vector<uint8_t> half(4);
    const float h = 0.5f;
    std::memcpy(half.data(), &h, 4);
    EXPECT_EQ(Bytes(Read(R"(<param name="D" transmittedtoprocessor="0" datasize="4" datainitval="0.5"/>)", false)
                        .mDefaultValue),
              half);
}

TEST_F(ParamDeclarationTest, MacroAndHardwareRoles)
{
    mConstants.mNumericConstants = {{"Two", 2.0}, {"Three", 3.0}};
    ParamDescriptor d = Read(R"(<param name="A" mappable="1" mapping_param="A_Map"/>)");
    // mappable="1" alone sets two role bits; the next read has to turn off both mappable and
    // map_assignable to arrive at 0.
    EXPECT_EQ(d.mMappingRoles, 0x3u);
    EXPECT_EQ(d.mMappingParamName, "A_Map");
    // One mapping and slot -1 are the values used when nb_mapping and mapped_slot are absent.
    EXPECT_EQ(d.mMappingCount, 1u);
    EXPECT_EQ(d.mMappedSlot, -1);

    // With mappable="0" the related attributes are still read: the count is an expression, "Two*2"
    // = 4, and the slot is taken as given.
    d = Read(
        R"(<param name="A" mappable="0" mapping_param="M" nb_mapping="Two*2" mapped_slot="3" map_assignable="0"/>)");
    EXPECT_EQ(d.mMappingRoles, 0u);
    EXPECT_EQ(d.mMappingCount, 4u);
    EXPECT_EQ(d.mMappedSlot, 3);

    // Without a mappable attribute, mapping_param is ignored, so its name stays empty.
    d = Read(R"(<param name="A" mapping_param="M"/>)");
    EXPECT_EQ(d.mMappingParamName, "");

    // A mapping parameter gets a data default without any datasize: four bytes of 0xFF. An
    // explicit defaultvalnorm replaces them with a float, as the last check of this group shows.
    d = Read(R"(<param name="M" is_mapping_param="1" mappable_param="A" transmittedtoprocessor="0"/>)", false);
    EXPECT_EQ(d.mMappingRoles, 0x4u);
    EXPECT_EQ(d.mMappableParamName, "A");
    EXPECT_EQ(Bytes(d.mDefaultValue), std::vector<uint8_t>(4, 0xFF));
    EXPECT_EQ(d.mFlags & 0x3u, 0x3u);
    EXPECT_TRUE(Read(R"(<param name="M" is_mapping_param="1" mappable_param="A" defaultvalnorm="0"/>)", false)
                    .mDefaultValue.IsFloat());

    // is_mapping_param="0" does not clash with the amount role, because the conflict needs both
    // set to 1. The index is an expression too: Two*Three = 6.
    d = Read(
        R"(<param name="M" is_mapping_param="0" is_mapping_amount_param="1" mappable_param="A" mapping_index="Two*Three"/>)",
        false);
    EXPECT_EQ(d.mMappingRoles, 0x8u);
    EXPECT_EQ(d.mMappingIndex, 6);
    // The order matters: entry bit - 4 must name the role stored in that bit. For bit 6 this is
    // roles[2], is_mapping_totalvalue_param, with the value 1 << 6 = 0x40.
    const char* roles[] = {"is_mapping_amount_env_param", "is_mapping_basevalue_param", "is_mapping_totalvalue_param",
                           "is_mapping_minvalue_param", "is_mapping_maxvalue_param"};
    for (uint32_t bit = 4; bit <= 8; ++bit)
    {
        d = Read("<param name=\"M\" " + std::string(roles[bit - 4]) +
                     "=\"1\" mappable_param=\"A\" mapping_index=\"1\"/>",
                 false);
        EXPECT_EQ(d.mMappingRoles, 1u << bit) << roles[bit - 4];
    }
    // The macro name role requires a data parameter, hence the datasize even in the case that
    // switches the role off.
    d = Read(R"(<param name="N" datasize="8" is_macro_name_param="1"/>)", false);
    EXPECT_EQ(d.mMappingRoles, 0x200u);
    EXPECT_EQ(Read(R"(<param name="N" datasize="8" is_macro_name_param="0"/>)", false).mMappingRoles, 0u);
}

TEST_F(ParamDeclarationTest, EveryErrorHasItsMessage)
{
    // vst selects the list the param is read on, as several rules hold for just one of the two;
    // message is the complete error text.
    struct Case
    {
        std::string param;
        bool vst;
        std::string message;
    };
    // Starts with a space so that it can be appended directly after the preceding attribute.
    const std::string nt = R"( transmittedtoprocessor="0")";
    // Many cases use the value 0 on purpose: for those rules the presence of the attribute is
    // enough to fail, as with preprocessor="0" on an untransmitted parameter. Sizes are
    // expressions, so "2-3" becomes -1 and is refused like a literal negative.
    const Case cases[] = {
        {R"(<param display_name="X"/>)", true, "Attribute (name) required not defined"},
        {R"(<param name="A" processor_instance="Nope"/>)", true, "Processor name not defined Nope"},
        {R"(<param name="A" preprocessor="0")" + nt + "/>", true,
         "A: `preprocessor` param MUST have transmittedtoprocessor=\"1\""},
        {R"(<param name="A" shared_by_pre_and_processor="0")" + nt + "/>", true,
         "A: `shared_by_pre_and_processor` param MUST have transmittedtoprocessor=\"1\""},
        {R"(<param name="A" preprocessor="1" shared_by_pre_and_processor="1"/>)", true,
         "A: `shared_by_pre_and_processor=\"1\"` and `processor=\"1\"` are exclusive"},
        {R"(<param name="A" send_to_prepro_during_transition="0"/>)", true,
         "A: `send_to_prepro_during_transition=\"1\"` requires to have `preprocessor=\"1\"` or "
         "`shared_by_pre_and_processor=\"1\"`"},
        {R"(<param name="A" trigger_transition="0")" + nt + "/>", true,
         "A: `trigger_transition=\"1\"` requires to be sent to processor or preprocessor"},
        {R"(<param name="A" defaultvalnorm="0" defaultvalnormeval="0"/>)", true,
         "Param A: can't have both defaultvalnorm and defaultvalnormeval."},
        {R"(<param name="A" defaultvalnormeval="0" defaultvalmapped="0"/>)", true,
         "Param A: can't have both defaultvalnorm and defaultvalmapped."},
        {R"(<param name="A" automatable="1" bypass="1"/>)", true,
         "Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive."},
        {R"(<param name="A" ismetervalue="1" isprogramchange="0"/>)", true,
         "Attributes vstnoflag, bypass, automatable, midicc, and isprogramchange are exclusive."},
        {R"(<param name="A" vstnoflag="1"/>)", false, "Internal parameter A can't have vst flags."},
        {R"(<param name="A" vstnoflag="true"/>)", true, "Useless parameters vstnoflag"},
        {R"(<param name="A" host_order="-1"/>)", true, "A: `host_order` must be a number from 0 to 999999"},
        {R"(<param name="A" host_order="3"/>)", false, "Internal parameter A can't have a host order."},
        {R"(<param name="A" host_automation="0"/>)", false, "Internal parameter A can't have a host automation flag."},
        {R"(<param name="A" bypass="0"/>)", true, "Useless parameters bypass"},
        {R"(<param name="A" midicc="0"/>)", true, "Useless parameters IsMidiCCHelper"},
        {R"(<param name="A" ismetervalue="0"/>)", true, "Useless parameters metervalue"},
        {R"(<param name="A" optimizesaveload="1" optimizesave="1"/>)", true,
         "A: Can't have optimizesave if optimizesaveload is present."},
        {R"(<param name="A" optimizesaveload="1" optimizeload="1"/>)", true,
         "A: Can't have optimizeload if optimizesaveload is present."},
        {R"(<param name="A" ignoreonload="1" optimizeload="0"/>)", true,
         "A: Can't have optimizeload and ignoreonload on a parameter."},
        {R"(<param name="A" ignoreonload="1" optimizesaveload="0"/>)", true,
         "A: Can't have optimizeload and ignoreonload on a parameter."},
        {R"(<param name="A" is_audio_sample_object="1"/>)", true,
         "A: audio sample object param MUST have processor_paramname=\"DONT_TRANSMIT_TO_ENGINE\""},
        {R"(<param name="A" is_audio_sample_path="1" default_sample_path="x.wav"/>)", true,
         "A: default_sample_path must be on the audio_sample_object, not on the audio_sample_path."},
        {R"(<param name="A" resetable="yes"/>)", true,
         "Invalid argument for attribute resetable in node A: required one of 0, false, 1, true instead of : yes"},
        // Data parameters.
        {R"(<param name="D" datasize="4"/>)", true, "Param Data not allowed in vst params D"},
        {R"(<param name="D" datainittype="string" datainitval="x"/>)", true, "Param Data not allowed in vst params D"},
        {R"(<param name="D" datasize="6" datainitval="1"/>)", false,
         "D: When using datainitval, the datasize should be a multiple of 4"},
        {R"(<param name="D" datasize="1" datainittype="byte" datainitval="-1"/>)", false,
         "D: byte datainitval must be between 0 and 255."},
        {R"(<param name="D" datasize="1" datainittype="byte" datainitval="256"/>)", false,
         "D: byte datainitval must be between 0 and 255."},
        {R"(<param name="D" datasize="3" datainittype="bytes" datainitval="1,2"/>)", false,
         "D: you need to provide as many values as there are bytes in the data. Expected `3` but found `2`"},
        {R"(<param name="D" datasize="2" datainittype="bytes" datainitval="1,300"/>)", false,
         "D: bytes datainitval must be between 0 and 255."},
        {R"(<param name="D" datasize="4" datainittype="word" datainitval="1"/>)", false,
         "D: unknown value `word` for attribute `datainittype`"},
        {R"(<param name="D" datasize="4" variablesize="1"/>)", false,
         "D: variablesize param MUST have transmittedtoprocessor=\"0\""},
        {R"(<param name="D" datainittype="string"/>)", false, "D: datainittype string requires datainitval."},
        {R"(<param name="D" datasize="-1"/>)", false, "D: datasize must not be negative."},
        {R"(<param name="D" datasize="2-3"/>)", false, "D: datasize must not be negative."},
        // Roles.
        {R"(<param name="A" mappable="0"/>)", true, "Attribute (mapping_param) required not defined"},
        {R"(<param name="A" is_mapping_param="0"/>)", true, "Attribute (mappable_param) required not defined"},
        {R"(<param name="A" is_mapping_minvalue_param="0" mapping_index="1"/>)", true,
         "Attribute (mappable_param) required not defined"},
        {R"(<param name="A" is_mapping_minvalue_param="0" mappable_param="B"/>)", true,
         "Attribute (mapping_index) required not defined"},
        {R"(<param name="A" is_mapping_param="1" is_mapping_amount_param="1" mappable_param="B" mapping_index="0"/>)",
         true, "Param A can't have is_mapping_param and is_mapping_amount_param at the same time."},
        {R"(<param name="A" datasize="4" is_macro_name_param="1" is_mapping_amount_param="1" mappable_param="B" mapping_index="0"/>)",
         false,
         "Param A can't have is_macro_name_param and is_mapping_param or is_mapping_amount_param at the same time."},
        {R"(<param name="A" is_macro_name_param="0"/>)", true,
         "Parameter with is_macro_name_param must be a data parameter. (requires attribute datasize)"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the streamed
    // param shows which one it was.
    for (const Case& c : cases)
        EXPECT_EQ(Error(c.param, c.vst), c.message) << c.param;

    // The standard conversions fail with their own exceptions.
    EXPECT_THROW(Read(R"(<param name="A" singleid="x"/>)"), std::invalid_argument);
    // The digits are valid but the value exceeds the 32-bit maximum of 2147483647, so this is a
    // range error, not an invalid argument.
    EXPECT_THROW(Read(R"(<param name="A" stream="99999999999"/>)"), std::out_of_range);
    EXPECT_THROW(Read(R"(<param name="A" mappable="1" mapping_param="M" mapped_slot="s"/>)"), std::invalid_argument);
}

TEST_F(ParamDeclarationTest, AudioSampleObjectUsesTheInstalledSerializer)
{
    // Keeps the installed serializer, since the getter hands out the shared object itself and the
    // assignment below replaces it. The first check expects the error raised while none is
    // installed.
    ContentLoader::AudioSampleSerializer previous = ContentLoader::GetAudioSampleSerializer();
    EXPECT_EQ(Error(R"(<param name="S" is_audio_sample_object="1" transmittedtoprocessor="0"/>)", false),
              "S: audio sample objects are not available.");
    ContentLoader::GetAudioSampleSerializer() = [](const std::string& path, int32_t index) {
        return path + "#" + std::to_string(index);
    };
    ParamDescriptor d = Read(
        R"(<param name="S" is_audio_sample_object="1" default_sample_path="a.wav" transmittedtoprocessor="0"/>)",
        false);
    // Both bits of 0x240, that is 0x200 and 0x40, must be set; other flags are left open.
    EXPECT_EQ(d.mFlags & 0x240u, 0x240u);
    const std::string expected = "a.wav#0";
    EXPECT_EQ(Bytes(d.mDefaultValue), std::vector<uint8_t>(expected.begin(), expected.end()));
    d = Read(R"(<param name="S" is_audio_sample_object="1" transmittedtoprocessor="0"/>)", false);
    // Without a default_sample_path the serializer receives an empty path and index -1, where a
    // given path comes with index 0. That makes the three bytes "#-1".
    EXPECT_EQ(Bytes(d.mDefaultValue), (std::vector<uint8_t> {'#', '-', '1'}));
    // Tests that run later in the same process would otherwise still get the lambda.
    ContentLoader::GetAudioSampleSerializer() = previous;
}
