/*
 * Exercises the parameter tables of an instrument, from adding single descriptors to finding them
 * by name, slot, engine index or MIDI controller. InstrumentParamDesc keeps VST and internal
 * descriptors in two vectors and derives further lists from their flags, and those lists point
 * into the vectors. InstrumentParamDescArray is one shared table keyed by instrument id, so tests
 * that use it take new ids and create the entry before filling it. The proxy resolves full
 * parameter ids on top of that table.
 */
#include "basictools/CException.h"
#include "basictools/xml_tools.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Params/ParameterDescriptors.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace WrapperLib;

namespace
{
// The shared table outlives a test, and creating an existing id keeps its old content, so a reused
// id would bring in another test's parameters. An id that is taken but not created serves as an
// unknown instrument. Counting atomically keeps ids distinct.
int32_t FreshInstrumentId()
{
    static std::atomic<int32_t> next {20000};
    return next++;
}

// With the default flags a parameter lands in neither the state-only nor the unsaved set, so tests
// pass other flags to reach those. The display name repeats the name unless a test changes it.
ParamDescriptor Named(const std::string& name, uint32_t flags = 0x10003)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name;
    d.mFlags = flags;
    return d;
}

// The index is the vector's size before the insertion, so it equals the descriptor's position; the
// first one added is 0.
void AddVst(InstrumentParamDesc& desc, ParamDescriptor d)
{
    const auto index = static_cast<uint32_t>(desc.mVstParamDescriptors.size());
    desc.AddDescriptor(desc.mVstParamDescriptors, std::move(d), index);
}

// Internal parameters count from zero on their own, with the top bit added: the second one has
// index 0x80000001.
void AddInternal(InstrumentParamDesc& desc, ParamDescriptor d)
{
    const auto index = static_cast<uint32_t>(desc.mInternalParamDescriptors.size()) | kInternalParamBit;
    desc.AddDescriptor(desc.mInternalParamDescriptors, std::move(d), index);
}
} // namespace

TEST(ParameterDescriptorTest, OutOfRangeGivesTheFallbackDescriptor)
{
    InstrumentParamDesc desc;
    AddVst(desc, Named("Cutoff"));
    EXPECT_EQ(desc.GetDescriptor(0).mName, "Cutoff");
    // Index 1 is one past the only VST parameter, and 0x80000000 is the first internal one, of
    // which there are none.
    for (uint32_t index : {1u, 0x80000000u})
    {
        const ParamDescriptor& d = desc.GetDescriptor(index);
        // Comparing addresses shows that the shared fallback object itself is returned, not a copy
        // that merely looks the same.
        EXPECT_EQ(&d, &desc.mFallbackDescriptor);
        EXPECT_TRUE(d.mName.empty());
        EXPECT_EQ(d.mDefaultValue, ParamValue(0.5f));
    }
    // The mandatory lookup has no fallback: a missing parameter raises an exception.
    EXPECT_THROW(desc.GetDescriptorForVelmoraMandatoryParameter(0x80000000u), Velmora::CException);
    EXPECT_EQ(desc.GetFirstMIDICCHelperVstIndex(), 0xFFFFFFFFu);
}

TEST(ParameterDescriptorTest, DuplicateNameThrowsAndKeepsTheFirst)
{
    InstrumentParamDesc desc;
    ParamDescriptor first = Named("Cutoff");
    // The unit marks the first descriptor, so the last check can tell that the rejected one did
    // not replace it.
    first.mUnit = "Hz";
    AddVst(desc, first);
    try
    {
        // The duplicate goes into the other list on purpose: VST and internal parameters share one
        // set of names.
        AddInternal(desc, Named("Cutoff"));
        FAIL() << "no exception";
    }
    catch (const Velmora::CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("Cutoff: duplicate parameter name."), std::string::npos);
    }
    // The failed call must leave no trace, neither a half-added descriptor nor a name that points
    // to the wrong index.
    EXPECT_TRUE(desc.mInternalParamDescriptors.empty());
    EXPECT_EQ(desc.FindParamIndexByName("Cutoff"), 0u);
    EXPECT_EQ(desc.GetDescriptor(0).mUnit, "Hz");
}

TEST(ParameterDescriptorTest, DerivedListsFollowTheFlagsAndSurviveGrowth)
{
    InstrumentParamDesc desc;
    // Positions matter for the checks below: Mappable is 0, StateOnly 1, Unsaved 2, Pref 3 and
    // NotSent 4, while Data and Ignored are internal 0 and 1.
    ParamDescriptor mappable = Named("Mappable");
    mappable.mMappingRoles = 1;
    AddVst(desc, mappable);
    AddVst(desc, Named("StateOnly", ParamFlags::SavedInState));
    AddVst(desc, Named("Unsaved", 0));
    AddVst(desc, Named("Pref", ParamFlags::SavedInPrefFile));
    ParamDescriptor notSent = Named("NotSent");
    // A listener that is not transmitted must stay out of the engine listener list, so Data is the
    // one entry expected there.
    notSent.mTransmission = Transmission::NotTransmitted;
    notSent.mEngineListener = true;
    AddVst(desc, notSent);
    ParamDescriptor data = Named("Data");
    const uint8_t bytes[] = {1, 2, 3};
    data.mDefaultValue.SetData(bytes, 3);
    data.mIsStream = true;
    data.mEngineListener = true;
    AddInternal(desc, data);
    AddInternal(desc, Named("Ignored", ParamFlags::SavedInState | ParamFlags::IgnoreOnLoad));
    // Enough further descriptors to make both vectors reallocate several times.
    for (int i = 0; i < 200; ++i)
    {
        std::string vstName = "V";
        vstName += std::to_string(i);
        std::string internalName = "I";
        internalName += std::to_string(i);
        AddVst(desc, Named(vstName));
        AddInternal(desc, Named(internalName));
    }

    ASSERT_EQ(desc.mMappableParams.size(), 1u);
    // Adding elements can move a vector's storage. The pointer must match the present address of
    // the element, otherwise the derived lists would dangle.
    EXPECT_EQ(desc.mMappableParams[0].second, &desc.mVstParamDescriptors[0]);
    ASSERT_EQ(desc.mPrefFileParams.size(), 1u);
    EXPECT_EQ(desc.mPrefFileParams[0].second->mName, "Pref");
    // Ignored, at 0x80000001, still counts as state-only even though it is kept out of the load
    // lists.
    EXPECT_EQ(desc.mStateOnlyParams, (std::set<uint32_t> {1u, 0x80000001u}));
    // Pref, at index 3, is in this set too: being saved in the preference file alone does not
    // count as saved here.
    EXPECT_EQ(desc.mUnsavedParams, (std::set<uint32_t> {2u, 3u}));
    EXPECT_EQ(desc.mStreamParams, (std::set<uint32_t> {0x80000000u}));
    ASSERT_EQ(desc.mEngineListenerParams.size(), 1u);
    EXPECT_EQ(desc.mEngineListenerParams[0].second, &desc.mInternalParamDescriptors[0]);

    // Group 1 holds the internal data parameter, without the internal bit.
    ASSERT_EQ(desc.mLoadLists[1][0].size(), 1u);
    EXPECT_EQ(desc.mLoadLists[1][0][0].first, 0u);
    EXPECT_EQ(desc.mLoadLists[1][0][0].second->mName, "Data");
    for (const auto& group : desc.mLoadLists)
        for (const auto& list : group)
            for (const auto& [index, pointer] : list)
                EXPECT_NE(pointer->mName, "Ignored");
    // VST state list: everything transmitted and saved in the state.
    std::vector<std::string> vstState;
    for (const auto& [index, pointer] : desc.mLoadLists[2][0])
    {
        // The index stored beside each pointer has to lead back to the same element.
        EXPECT_EQ(pointer, &desc.mVstParamDescriptors[index]);
        vstState.push_back(pointer->mName);
    }
    ASSERT_GE(vstState.size(), 3u);
    // Unsaved, Pref and NotSent were added between StateOnly and V0, so these neighbours show that
    // all three were left out.
    EXPECT_EQ(vstState[0], "Mappable");
    EXPECT_EQ(vstState[1], "StateOnly");
    EXPECT_EQ(vstState[2], "V0");
}

TEST(ParameterDescriptorTest, MidiChannelParamsAndCcHelperWindow)
{
    InstrumentParamDesc desc;
    AddVst(desc, Named("VST3_PitchBend"));
    AddVst(desc, Named("Channel1_VST3_PitchBend"));
    AddVst(desc, Named("Channel2_VST3_PitchBend"));
    // Registration gathers the plain name and its ChannelN_ variants under one controller number,
    // which makes three entries for 129.
    desc.RegisterMidiChannelParams("VST3_PitchBend", 129);
    // A name that does not exist is passed over without an exception and creates no entry for its
    // controller.
    desc.RegisterMidiChannelParams("Missing", 1);
    ASSERT_EQ(desc.mMidiChannelParams.count(129), 1u);
    EXPECT_EQ(desc.mMidiChannelParams[129].size(), 3u);
    EXPECT_EQ(desc.mMidiChannelParams.count(1), 0u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Registering also changes the descriptors: their VST flags are cleared, and they can no
        // longer be assigned to MIDI.
        EXPECT_EQ(desc.GetDescriptor(i).mVstFlags, 0u);
        EXPECT_EQ(desc.GetDescriptor(i).mFlags & ParamFlags::MidiAssignable, 0u);
        EXPECT_TRUE(desc.GetDescriptor(i).mIsMidiChannelParam);
    }

    // The window covers 2080 indices from its first one, so with a start of 100 the last inside is
    // 2179.
    EXPECT_TRUE(InstrumentParamDesc::IsMIDICCHelperIndex(100, 100 + 2079));
    EXPECT_FALSE(InstrumentParamDesc::IsMIDICCHelperIndex(100, 100 + 2080));
    EXPECT_FALSE(InstrumentParamDesc::IsMIDICCHelperIndex(100, 99));
    // Slot 0 uses the bare name; other slots get a prefix.
    EXPECT_EQ(InstrumentParamDesc::MakeSlotParamName(0, "Cutoff"), "Cutoff");
    EXPECT_EQ(InstrumentParamDesc::MakeSlotParamName(2, "Cutoff"), "_Slot2_Cutoff");
}

TEST(InstrumentParamDescArrayTest, TableByInstrumentIdAndNameResolution)
{
    InstrumentParamDescArray* table = InstrumentParamDescArray::GetInstance();
    const int32_t id = FreshInstrumentId();
    // For an id not in the table, the lookups that can report absence do so quietly, while the one
    // returning a reference has to throw.
    EXPECT_FALSE(table->HasInstrument(id));
    EXPECT_EQ(table->FindInstrumentParamDesc(id), nullptr);
    EXPECT_THROW(table->GetInstrumentParamDesc(id), std::out_of_range);
    EXPECT_EQ(table->GetVstParamCount(id), 0u);
    EXPECT_EQ(table->GetFirstMIDICCHelperVstIndex(id), -1);

    table->CreateInstrumentParamDesc(id);
    InstrumentParamDesc& desc = table->GetInstrumentParamDesc(id);
    AddVst(desc, Named("Cutoff"));
    AddVst(desc, Named("_Slot_Cutoff"));
    AddVst(desc, Named("_SlotX"));
    AddInternal(desc, Named("Hidden"));
    // Creating the same id again must not rebuild the entry, as callers may hold references such
    // as desc.
    table->CreateInstrumentParamDesc(id);
    EXPECT_EQ(&table->GetInstrumentParamDesc(id), &desc) << "an existing descriptor is kept";
    EXPECT_EQ(table->GetVstParamCount(id), 3u);
    EXPECT_EQ(table->GetInternalParamCount(id), 1u);

    struct Case
    {
        const char* name;
        std::optional<ParamId> id;
    };
    // A prefix counts as a slot only when digits and a further name follow, so "_Slot_Cutoff" and
    // "_SlotX" are looked up whole. "_Slot2_Cutoff" gives 2 * 1000000 + 0. "_Slot2" names no
    // parameter, and the number in the last slot name exceeds 32 bits and is refused, not wrapped
    // around.
    const Case cases[] = {
        {"Cutoff", 0u},
        {"_Slot2_Cutoff", 2000000u},
        {"_Slot_Cutoff", 1u},
        {"_SlotX", 2u},
        {"_Slot1_Hidden", 0x80000000u + 1000000u},
        {"_Slot2", std::nullopt},
        {"_Slot99999999999_Cutoff", std::nullopt},
        {"Nope", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table->ResolveParamName(id, c.name), c.id) << c.name;
    EXPECT_EQ(table->FindParamIdByName(id, 1, "Cutoff"), 1000000u);

    // Three VST parameters make index 3 the first bad one. The internal index is passed without
    // its top bit, since the flag chooses the list.
    EXPECT_TRUE(table->IsBadParamIndex(id, 3, true));
    EXPECT_FALSE(table->IsBadParamIndex(id, 0, false));
    EXPECT_TRUE(table->IsBadParamIndex(FreshInstrumentId(), 0, true));

    EXPECT_TRUE(desc.SetDescriptorPlugInsBinding(0x80000000u, std::nullopt, 17));
    // There is no VST parameter 5, so the binding is refused, and engine index 18 must stay
    // unknown in the lookup below.
    EXPECT_FALSE(desc.SetDescriptorPlugInsBinding(5, std::nullopt, 18));
    ParamId out = 0;
    EXPECT_TRUE(table->GetParamIdFromEngineIndex(id, 2, 17, out));
    // The engine index identifies the parameter alone; the slot passed in is added to the id, and
    // the internal bit is kept.
    EXPECT_EQ(out, 0x80000000u | 2000000u);
    EXPECT_FALSE(table->GetParamIdFromEngineIndex(id, 2, 18, out));
    EXPECT_TRUE(desc.SetShouldBeSentToEngine(0));
    EXPECT_EQ(desc.GetDescriptor(0).mTransmission, Transmission::NotTransmitted);
}

TEST(InstrumentParamDescArrayTest, UnknownInstrumentOrControllerIsNotFound)
{
    InstrumentParamDescArray* table = InstrumentParamDescArray::GetInstance();
    const int32_t id = FreshInstrumentId();
    table->CreateInstrumentParamDesc(id);
    InstrumentParamDesc& desc = table->GetInstrumentParamDesc(id);
    // This entry moves the wheel parameters to indices 1 and 2, so a result of 0 cannot be
    // mistaken for a match.
    AddVst(desc, Named("Other"));
    AddVst(desc, Named("VST3_CtrlModWheel"));
    AddVst(desc, Named("Channel1_VST3_CtrlModWheel"));
    AddVst(desc, Named("MPE_Bright"));
    desc.RegisterMidiChannelParams("VST3_CtrlModWheel", 1);
    desc.RegisterChannelControllerParam("MPE_Bright", 0, 74);

    struct Case
    {
        int32_t instrument;
        uint32_t controller;
        uint32_t channel;
        std::optional<uint32_t> index;
    };
    const int32_t unknown = FreshInstrumentId();
    // Channel 0 finds the Channel1_ parameter at index 2. Channels 5 and 17 have no parameter of
    // their own and get the general one at index 1.
    const Case cases[] = {
        {unknown, 1, 0, std::nullopt}, {id, 2, 0, std::nullopt}, {id, 1, 0, 2u}, {id, 1, 5, 1u}, {id, 1, 17, 1u},
    };
    for (const Case& c : cases)
        EXPECT_EQ(table->GetMidiChannelParamIndex(c.instrument, c.controller, c.channel), c.index)
            << c.instrument << " " << c.controller << " " << c.channel;

    // These lookups return 0 when found and 1 when not. The odd starting value shows that a failed
    // lookup leaves the output untouched.
    uint32_t index = 12345;
    EXPECT_EQ(table->FindChannelControllerParam(unknown, 0, 74, index), 1);
    EXPECT_EQ(table->FindChannelControllerParam(id, 1, 74, index), 1);
    EXPECT_EQ(index, 12345u);
    EXPECT_EQ(table->FindChannelControllerParam(id, 0, 74, index), 0);
    EXPECT_EQ(index, 3u);
}

TEST(InstrumentParamDescArrayTest, ParamListFileIsEscapedAndOmitsCcHelpers)
{
    InstrumentParamDescArray* table = InstrumentParamDescArray::GetInstance();
    const int32_t id = FreshInstrumentId();
    table->CreateInstrumentParamDesc(id);
    InstrumentParamDesc& desc = table->GetInstrumentParamDesc(id);
    // The ampersand, the quote and the angle brackets further down are special in XML. Reading the
    // file back must give the same characters.
    ParamDescriptor amp = Named("A & B");
    amp.mDisplayName = "x\"y";
    AddVst(desc, amp);
    ParamDescriptor helper = Named("MIDI CC helper 0 [0]");
    helper.mVstFlags = VstFlags::MidiCcHelper;
    AddVst(desc, helper);
    ParamDescriptor written = Named("Written");
    // The helper flag alone keeps a parameter out of the file; together with CanAutomate it is
    // written.
    written.mVstFlags = VstFlags::MidiCcHelper | VstFlags::CanAutomate;
    AddVst(desc, written);
    AddInternal(desc, Named("<z>"));

    // The directory object has to outlive the reads and writes that use its path.
    testkit::TempDir dir;
    const std::string path = (dir.Path() / "Zorvek_ParamNames.xml").string();
    ASSERT_TRUE(table->WriteParamListXml(path, id));
    std::unique_ptr<xml_tools::XmlDocument> document;
    ASSERT_TRUE(xml_tools::LoadXmlFromFile(path, document));
    const xml_tools::Node* root = document->mRoot;
    ASSERT_NE(root, nullptr);
    std::vector<std::string> names;
    for (const char* section : {"vst", "internal"})
        for (const auto* p = root->first_node(section)->first_node("param"); p; p = p->next_sibling("param"))
            names.push_back(xml_tools::GetRequiredAttribute(p, "name") + "|" +
                            xml_tools::GetRequiredAttribute(p, "display_name"));
    EXPECT_EQ(names, (std::vector<std::string> {"A & B|x\"y", "Written|Written", "<z>|<z>"}));

    // A file that cannot be opened is reported by the return value, whereas an unknown instrument
    // is an exception.
    EXPECT_FALSE(table->WriteParamListXml((dir.Path() / "missing" / "x.xml").string(), id));
    EXPECT_THROW(table->WriteParamListXml(path, FreshInstrumentId()), std::out_of_range);
}

TEST(InstrumentParamDescProxyTest, ResolvesBySlotAndFallsBack)
{
    InstrumentParamDescArray* table = InstrumentParamDescArray::GetInstance();
    const int32_t id = FreshInstrumentId();
    table->CreateInstrumentParamDesc(id);
    InstrumentParamDesc& desc = table->GetInstrumentParamDesc(id);
    AddVst(desc, Named("Cutoff"));
    AddInternal(desc, Named("Hidden"));

    InstrumentParamDescProxy proxy;
    // The starting value matches no slot used here, so the checks show that the output was
    // written.
    uint32_t slot = 99;
    EXPECT_TRUE(proxy.GetSlotIdFromParamId(2000000, slot));
    EXPECT_EQ(slot, 2u);
    EXPECT_FALSE(proxy.GetSlotIdFromParamId(3000000, slot));
    // The slot number is stored even when the call reports that the slot is not available.
    EXPECT_EQ(slot, 3u);
    EXPECT_EQ(proxy.GetDescriptor(2000000, id).mName, "Cutoff");
    EXPECT_EQ(proxy.GetDescriptor(0x80000000u | 1000000u, id).mName, "Hidden");
    // An unavailable slot and an unknown instrument both lead to the proxy's own fallback object,
    // not the one inside the instrument's descriptor table.
    EXPECT_EQ(&proxy.GetDescriptor(3000000, id), &proxy.mFallbackDescriptor);
    EXPECT_EQ(&proxy.GetInstrumentDescriptor(FreshInstrumentId(), 0), &proxy.mFallbackDescriptor);
}
