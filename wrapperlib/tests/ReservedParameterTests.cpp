/*
 * Feeds small generated XML descriptions to ContentLoader and checks which parameters it adds to
 * the declared ones, in what order and with what settings. Tests go through the fixture's Read,
 * which writes a file, loads it under a fresh id and leaves path, id and loader in members; Desc,
 * At and ErrorLine then look at that latest read. Processor registrations live in a shared
 * singleton, so they are destroyed around each test and again between primary reads within one
 * test. Many expectations are absolute indices, so a parameter inserted or removed by the loader
 * shifts everything behind it.
 */
#include "testkit/LogCapture.h"
#include "testkit/TempDir.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/ReservedParameters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <set>

using namespace WrapperLib;

namespace
{
// Nothing marks this processor as the main one, yet descriptions that contain just this one load
// and send their parameters to instance 0. Its libpath64 and libname correspond to the
// "E\\Synth.dll" that the secondary test registers by hand, so the two have to change together.
const char* kProcessor = R"(<processor instance="Zorvek" libname="Synth" libpath="." libpath64="E"/>)";
// A primary read fails unless VST3_CtrlAllNotesOff and VST3_CtrlAllSoundsOff are declared. The
// other two are expected in the channel controller map under channel -1. Together they take up the
// first four VST indices, which the index arithmetic in the tests counts on.
const std::string kMandatory = R"(<param name="VST3_PitchBend"/><param name="VST3_AfterTouch"/>
    <param name="VST3_CtrlAllNotesOff"/><param name="VST3_CtrlAllSoundsOff"/>)";

// Numbering starts at 1 and the elements touch without a separator: Series("NoteColor", 2) gives
// NoteColor1 directly followed by NoteColor2. MandatoryChecks depends on this when it swaps two
// neighbours in the text.
std::string Series(const std::string& prefix, int count)
{
    std::string text;
    for (int i = 1; i <= count; ++i)
        text += "<param name=\"" + prefix + std::to_string(i) + "\"/>";
    return text;
}

class ReservedParameterTest : public ::testing::Test
{
protected:
    // A main processor left over from an earlier test would change the outcome of reads that
    // expect none, so registrations are dropped before and after each test.
    void SetUp() override { ProcessorDescriptors::Destroy(); }
    void TearDown() override { ProcessorDescriptors::Destroy(); }

    // Wraps the fragments into a complete rootnode document and loads it. By default it is a
    // primary description with one processor and no MIDI controllers. Each call replaces mPath,
    // mId and mLoader, so results of an earlier read must be checked before the next one.
    ContentLoader::LoadStatus Read(const std::string& vst, const std::string& internal, bool primary = true,
                                   const std::string& rootAttributes = "", std::vector<std::string> controllers = {},
                                   const std::string& processors = kProcessor)
    {
        // Static, so the count runs on across tests while the fixture is rebuilt for each. No two
        // reads share an id, and Desc cannot return parameters that an earlier read stored under
        // the same one.
        static std::atomic<int32_t> nextId {32000};
        std::string text = "<rootnode version=\"1.0.0\" ";
        text.append(rootAttributes).append(">").append(processors);
        text.append("<vst>").append(vst).append("</vst><internal>").append(internal).append("</internal></rootnode>");
        std::string file = "d";
        // Files are called d0.xml, d1.xml and so on, counted anew in each test. The placeholder
        // test predicts the next name from mCount, so the pattern here and there must stay the
        // same.
        file.append(std::to_string(mCount++)).append(".xml");
        mPath = mDir.Write(file, text).string();
        mId = nextId++;
        mLoader = std::make_unique<ContentLoader>(mId, primary, std::move(controllers));
        return mLoader->Load(mPath, "Host");
    }

    InstrumentParamDesc& Desc() { return InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(mId); }
    const ParamDescriptor& At(const std::string& name)
    {
        // The lookup yields an optional index. Calling value() on an unknown name throws and ends
        // the test, instead of going on with a meaningless index.
        return Desc().GetDescriptor(Desc().FindParamIndexByName(name).value());
    }

    std::string ErrorLine()
    {
        // The prefix contains the path of the latest read, so errors of earlier files in the same
        // test do not match. An empty result means that no parse error was logged, which lets the
        // tests stream this into any assertion.
        const auto lines = mLog.Starting("[XML] Error on parse file " + mPath + " : ");
        return lines.empty() ? std::string() : lines.back().message;
    }

    testkit::LogCapture mLog {"description debug\n"};
    testkit::TempDir mDir;
    int mCount = 0;
    std::string mPath;
    int32_t mId = 0;
    // Declared last and so destroyed first, while mDir and mLog still exist. TearDown runs earlier
    // still, so the processor registrations go before the loader does.
    std::unique_ptr<ContentLoader> mLoader;
};

// Stops at the end of the list, so a list that is too short gives a shorter result and a readable
// mismatch rather than an access out of range.
std::vector<std::string> Names(const std::vector<ParamDescriptor>& list, size_t from, size_t count)
{
    std::vector<std::string> names;
    for (size_t i = from; i < from + count && i < list.size(); ++i)
        names.push_back(list[i].mName);
    return names;
}
} // namespace

TEST_F(ReservedParameterTest, VstParametersOfAPrimaryDescription)
{
    ASSERT_EQ(Read(kMandatory + "<param name=\"Cutoff\"/>", ""), ContentLoader::Loaded) << ErrorLine();
    const InstrumentParamDesc& desc = Desc();
    const auto& vst = desc.mVstParamDescriptors;
    // Declared parameters come first: four from kMandatory plus Cutoff. Indices below are written
    // relative to v, so they describe the added block alone.
    const size_t v = 5;
    // 2174 is 16 program changes, 29 named controls, 3 * 16 + 1 MPE parameters and 16 * 130 MIDI
    // CC helpers: 16 + 29 + 49 + 2080. The first helper therefore sits at v + 94.
    ASSERT_EQ(vst.size(), v + 2174);
    EXPECT_EQ(desc.mFirstMIDIHelper, v + 94);

    for (int n = 0; n < 16; ++n)
    {
        EXPECT_EQ(vst[v + n].mName, "VST_ProgramChange_" + std::to_string(n));
        EXPECT_EQ(vst[v + n].mVstFlags, VstFlags::ProgramChange);
        EXPECT_EQ(vst[v + n].GetItemList().Size(), 128u);
    }
    const std::vector<std::string> named = {"Select Preset Timeout",
                                            "Browse Preset",
                                            "Validate Preset",
                                            "Browse Filter",
                                            "Validate Filter",
                                            "Select Multi Filter",
                                            "Clear Filters",
                                            "Active Filter Preset",
                                            "Active Filter Category",
                                            "Browse Back",
                                            "SendValuesToMIDIController",
                                            "Previous Preset",
                                            "Next Preset",
                                            "HW Controller Shift",
                                            "Select MarlixMk2 Filter",
                                            "Oct Minus",
                                            "Oct Plus",
                                            "HardwareSaveControl",
                                            "HardwareUndoControl",
                                            "HardwareRedoControl",
                                            "HardwareDisplayControl1",
                                            "HardwareDisplayControl2",
                                            "HardwareDisplayControl3",
                                            "HardwareDisplayControl4",
                                            "HardwareDisplayControl5",
                                            "HardwareDisplayControl6",
                                            "HardwareDisplayControl7",
                                            "HardwareDisplayControl8",
                                            "HardwareBackControl"};
    // The named controls follow the 16 program changes and fill v + 16 to v + 44. Order matters as
    // much as spelling, because the rows are addressed by position below.
    EXPECT_EQ(Names(vst, v + 16, 29), named);
    const std::set<std::string> assignable = {"Browse Preset",       "Validate Preset",     "Browse Filter",
                                              "Validate Filter",     "Previous Preset",     "Next Preset",
                                              "HardwareSaveControl", "HardwareUndoControl", "HardwareRedoControl"};
    for (size_t row = 0; row < named.size(); ++row)
    {
        const ParamDescriptor& d = vst[v + 16 + row];
        const uint32_t flags = ParamFlags::IgnoreOnLoad | (assignable.count(d.mName) ? ParamFlags::MidiAssignable : 0);
        EXPECT_EQ(d.mFlags, flags) << d.mName;
        EXPECT_EQ(d.mVstFlags, VstFlags::ReadOnly) << d.mName;
        EXPECT_EQ(d.mTransmission, Transmission::NotTransmitted) << d.mName;
        // The default changes at row 11, "Previous Preset": rows 0 to 10 start at 0.5 and the
        // remaining ones at 0.
        EXPECT_EQ(d.mDefaultValue.GetFloat(), row < 11 ? 0.5f : 0.0f) << d.mName;
    }
    EXPECT_EQ(At("Browse Preset").mDisplayName, "Navigate through presets");
    EXPECT_EQ(At("Validate Filter").mDisplayName, "Add/Remove selected filter");
    EXPECT_EQ(At("HardwareRedoControl").mDisplayName, "Redo the last action");
    EXPECT_EQ(At("Oct Plus").mDisplayName, "Oct Plus");

    // MPE: three series of 16, then the global brightness, all sent to the main processor.
    EXPECT_EQ(vst[v + 45].mName, "MPE_PitchBend_0");
    // Each series takes 16 places: pitch bend from 45, aftertouch from 45 + 16 = 61, brightness
    // from 77 to 92. The global brightness closes the block at 93, directly before the first CC
    // helper.
    EXPECT_EQ(vst[v + 61].mName, "MPE_Aftertouch_0");
    EXPECT_EQ(vst[v + 92].mName, "MPE_Brightness_15");
    EXPECT_EQ(vst[v + 93].mName, "MPE_GlobalBrightness");
    const ParamDescriptor& bend = At("MPE_PitchBend_3");
    EXPECT_EQ(bend.mVstFlags, VstFlags::MidiCcHelper);
    EXPECT_EQ(bend.mTransmission, Transmission::ToProcessor);
    EXPECT_EQ(bend.mProcessorInstance, 0);
    EXPECT_EQ(bend.mProcessorParamName, "MPE_PitchBend_3");
    EXPECT_EQ(bend.mFlags, ParamFlags::IgnoreOnLoad);
    // Pitch bend is bipolar and reaches down to -1, while aftertouch starts at 0. The same range
    // for both would lose downward bends.
    EXPECT_FLOAT_EQ(bend.mMapping.GetMin(), -1.0f);
    EXPECT_FLOAT_EQ(At("MPE_Aftertouch_3").mMapping.GetMin(), 0.0f);
    const auto& cc = desc.mChannelControllerParams;
    // Keys are (channel, controller), with channels counted from 0 and -1 for the parameter that
    // belongs to no single channel. Controllers 128 and 129 lie beyond the 7-bit CC range and
    // stand for aftertouch and pitch bend, which is why there are 130 controllers per channel.
    EXPECT_EQ(cc.at({3, 129}), *desc.FindParamIndexByName("MPE_PitchBend_3"));
    EXPECT_EQ(cc.at({15, 128}), *desc.FindParamIndexByName("MPE_Aftertouch_15"));
    EXPECT_EQ(cc.at({0, 74}), *desc.FindParamIndexByName("MPE_Brightness_0"));
    EXPECT_EQ(cc.at({-1, 74}), *desc.FindParamIndexByName("MPE_GlobalBrightness"));
    EXPECT_EQ(cc.at({-1, 129}), *desc.FindParamIndexByName("VST3_PitchBend"));
    EXPECT_EQ(cc.at({-1, 128}), *desc.FindParamIndexByName("VST3_AfterTouch"));

    // MIDI CC helpers: (channel c, controller k) at first + (c - 1) * 130 + k.
    EXPECT_EQ(vst[desc.mFirstMIDIHelper].mName, "MIDI CC helper 0 [1]");
    // Offset 4 * 130 + 7 is controller 7 on channel 5, as the name shows. The channel in helper
    // names counts from 1, unlike the channels in the map keys above.
    EXPECT_EQ(vst[desc.mFirstMIDIHelper + 4 * 130 + 7].mName, "MIDI CC helper 7 [5]");
    const ParamDescriptor& last = vst.back();
    // The last helper has offset 15 * 130 + 129 = 2079, so nothing may be appended to the VST list
    // after the helpers.
    EXPECT_EQ(last.mName, "MIDI CC helper 129 [16]");
    EXPECT_EQ(last.mDisplayName, last.mName);
    EXPECT_EQ(last.mVstFlags, VstFlags::MidiCcHelper);
    EXPECT_EQ(last.mTransmission, Transmission::NotTransmitted);
    EXPECT_EQ(last.mFlags, 0u);
    EXPECT_EQ(last.mDefaultValue.GetFloat(), -1.0f);
    EXPECT_EQ(last.mResetValue, -1.0f);
}

// The product named by the setting has placeholders in the rows of the preset steps; any other keeps them.
TEST_F(ReservedParameterTest, TheNamedProductsDescriptionHasPlaceholdersForThePresetSteps)
{
    // The setting holds the file name without its extension. With mCount at 0 it becomes "d0",
    // which matches the first read (d0.xml) but not the second (d1.xml), so the two passes of the
    // loop differ only in that match.
    ReservedParameters::PlaceholderRowsProduct() = "d" + std::to_string(mCount);
    for (const bool named : {true, false})
    {
        // SetUp runs once per test, not once per pass, so the registrations of the first read have
        // to be dropped here.
        ProcessorDescriptors::Destroy();
        ASSERT_EQ(Read(kMandatory, ""), ContentLoader::Loaded) << ErrorLine();
        const auto& vst = Desc().mVstParamDescriptors;
        // Four declared parameters, 16 program changes and the 11 named controls before "Previous
        // Preset" put the two preset steps at indices 31 and 32.
        const size_t rows = 4 + 16 + 11;
        ASSERT_GT(vst.size(), rows + 1);
        const std::vector<std::string> expected = named ? std::vector<std::string> {"Unused", "Unused2"}
                                                        : std::vector<std::string> {"Previous Preset", "Next Preset"};
        EXPECT_EQ(Names(vst, rows, 2), expected);
        EXPECT_EQ(vst[rows + 1].mDisplayName, expected[1]);
        // A placeholder keeps its place in the list, so later indices do not move, but it can no
        // longer be assigned to a MIDI controller.
        EXPECT_EQ((vst[rows].mFlags & ParamFlags::MidiAssignable) != 0, !named);
    }
    // The setting is reached by reference and outlives the test. Left filled, it would still apply
    // to a later file that happens to be called d0.xml.
    ReservedParameters::PlaceholderRowsProduct().clear();
}

TEST_F(ReservedParameterTest, InternalParametersInOrderWithTheirSettings)
{
    ASSERT_EQ(Read(kMandatory, "<param name=\"Own\"/>", true, "", {"Pad A", "Pad B"}), ContentLoader::Loaded)
        << ErrorLine();
    const auto& internal = Desc().mInternalParamDescriptors;
    // One declared parameter plus 63 added ones: 5 general, 20 __Mapped__, 20 __HW_Mapped__ and 18
    // more. That places the groups at 1, 6, 26 and 46.
    ASSERT_EQ(internal.size(), 1u + 63u);
    EXPECT_EQ(Names(internal, 1, 5),
              (std::vector<std::string> {"CPU", "MIDI Channel", "MIDI Assign", "ParamIdMidiAssignmentChanged",
                                         "CurrentParamIdSelectedForMidiCCAssignment"}));
    EXPECT_EQ(internal[6].mName, "__Mapped__0");
    EXPECT_EQ(internal[26].mName, "__HW_Mapped__0");
    EXPECT_EQ(internal[45].mName, "__HW_Mapped__19");
    EXPECT_EQ(Names(internal, 46, 18),
              (std::vector<std::string> {"MIDI Controller", "MidiControllerName", "Hardware Display", "Preview Mode",
                                         "Hardware MarlixMk2 Filter Display", "Hardware MarlixMk2 Filter Mode",
                                         "MIDITakeOverMode", "GUI Visible", "PluginHostType", "PolyLimiter",
                                         "PolyBudget", "PolyMaxAllowedCPU", "HardwareMappingChanged",
                                         "EnableAccessibility", "HardwareReceiveSoftConnect", "HardwareSendSoftConnect",
                                         "WarnSafetyClip", "GlobalInputMidiChannel"}));

    using namespace ParamFlags;
    // One expected descriptor. An empty firstLastItems says that the parameter must not be
    // discrete, and a NaN defaultFloat says that its default is a data block of dataSize bytes. In
    // both cases the unused columns are not compared.
    struct Row
    {
        const char* name;
        const char* display;
        int32_t transmission;
        uint32_t flags;
        float defaultFloat; // NaN: data
        size_t dataSize;
        std::vector<std::string> firstLastItems; // empty: not discrete
        size_t itemCount;
    };
    const float data = std::numeric_limits<float>::quiet_NaN();
    const Row rows[] = {
        {"CPU", "CPU", 3, NotSetModified, 0.0f, 0, {}, 0},
        {"MIDI Channel",
         "MIDI Channel",
         3,
         SavedInState | SavedInPrefFile | NotSetModified,
         0.0f,
         0,
         {"All", "16"},
         17},
        {"MIDI Assign", "MIDI Assign", 3, NotSetModified | IgnoreOnLoad, 0.0f, 0, {"Off", "On"}, 2},
        {"ParamIdMidiAssignmentChanged",
         "ParamIdMidiAssignmentChanged",
         3,
         NotSetModified | IgnoreOnLoad,
         data,
         24,
         {},
         0},
        {"CurrentParamIdSelectedForMidiCCAssignment",
         "CurrentParamIdSelectedForMidiCCAssignment",
         3,
         NotSetModified | IgnoreOnLoad,
         -1.0f,
         0,
         {},
         0},
        {"__Mapped__7", "__Mapped__7", 3, SavedInState | SavedInPreset, data, 4, {}, 0},
        {"MIDI Controller", "MIDI Controller", 3, IgnoreOnLoad, 0.5f, 0, {"Pad A", "Pad B"}, 2},
        {"MidiControllerName", "MidiControllerName", 3, SavedInState | NotSetModified, data, 32, {}, 0},
        {"Hardware Display", "Hardware Display", 3, NotSetModified, data, 4096, {}, 0},
        {"Hardware MarlixMk2 Filter Display",
         "Hardware MarlixMk2 Filter Display",
         3,
         NotSetModified,
         0.0f,
         0,
         {"Off", "Btn9"},
         10},
        {"Hardware MarlixMk2 Filter Mode",
         "Hardware MarlixMk2 Filter Mode",
         3,
         NotSetModified,
         0.0f,
         0,
         {"Category", "Preset"},
         2},
        {"MIDITakeOverMode", "Fader Pick-Up Mode", 3, SavedInPrefFile | NotSetModified, 1.0f, 0, {"None", "Scale"}, 3},
        {"GUI Visible", "GUI Visible", 0, NotSetModified, 0.0f, 0, {"Off", "On"}, 2},
        {"PluginHostType", "PluginHostType", 3, NotSetModified, 0.0f, 0, {"Unknown Host", "Waveform"}, 48},
        {"PolyLimiter", "PolyLimiter", 0, NotSetModified, 0.0f, 0, {"None", "512"}, 513},
        {"PolyBudget", "PolyBudget", 0, NotSetModified, 0.0f, 0, {"None", "1000"}, 1001},
        {"PolyMaxAllowedCPU", "PolyMaxAllowedCPU", 0, NotSetModified, 0.0f, 0, {}, 0},
        {"HardwareMappingChanged", "HardwareMappingChanged", 3, SavedInPreset, 0.0f, 0, {"Off", "On"}, 2},
        {"EnableAccessibility", "EnableAccessibility", 3, NotSetModified | IgnoreOnLoad, 0.0f, 0, {"Off", "On"}, 2},
        {"HardwareReceiveSoftConnect",
         "Hardware Receive Soft Connect",
         3,
         NotSetModified | IgnoreOnLoad,
         1.0f,
         0,
         {"Off", "On"},
         2},
        {"HardwareSendSoftConnect",
         "Hardware Send Soft Connect",
         3,
         NotSetModified | IgnoreOnLoad,
         1.0f,
         0,
         {"Off", "On"},
         2},
        {"WarnSafetyClip", "WarnSafetyClip", 3, NotSetModified, 0.0f, 0, {}, 0},
        {"GlobalInputMidiChannel",
         "GlobalInputMidiChannel",
         3,
         SavedInState | SavedInPrefFile | NotSetModified,
         0.0f,
         0,
         {"All", "16"},
         17},
    };
    for (const Row& r : rows)
    {
        const ParamDescriptor& d = At(r.name);
        EXPECT_EQ(d.mDisplayName, r.display) << r.name;
        EXPECT_EQ(d.mTransmission, r.transmission) << r.name;
        EXPECT_EQ(d.mFlags, r.flags) << r.name;
        // NaN compares unequal to everything, itself included, so the marker has to be recognised
        // with isnan and not with ==.
        if (std::isnan(r.defaultFloat))
        {
            ASSERT_TRUE(d.mDefaultValue.IsData()) << r.name;
            EXPECT_EQ(d.mDefaultValue.GetLength(), r.dataSize) << r.name;
        }
        else
            EXPECT_EQ(d.mDefaultValue.GetFloat(), r.defaultFloat) << r.name;
        EXPECT_EQ(d.mIsDiscrete, !r.firstLastItems.empty()) << r.name;
        if (!r.firstLastItems.empty())
        {
            const ItemList& items = d.GetItemList();
            ASSERT_EQ(items.Size(), r.itemCount) << r.name;
            EXPECT_EQ(items.mTexts.front(), r.firstLastItems[0]) << r.name;
            EXPECT_EQ(items.mTexts.back(), r.firstLastItems[1]) << r.name;
            // Item values count up from zero, so the last one is the item count minus 1. For "MIDI
            // Channel", "All" plus 16 channels make 17 items and the last value is 16.
            EXPECT_EQ(items.mValues.back(), static_cast<int32_t>(r.itemCount - 1)) << r.name;
        }
    }
    EXPECT_EQ(At("MIDI Channel").mTextDescription, "Defines the instrument input MIDI channel");
    EXPECT_EQ(At("MIDI Assign").mTextDescription, "Enables the MIDI learn mode");
    EXPECT_EQ(At("MIDI Controller").mTextDescription, "Sets the MIDI Controller type for the MIDI mapping");
    EXPECT_EQ(At("MIDI Controller").mVstFlags, VstFlags::ReadOnly);
    EXPECT_EQ(At("HardwareSendSoftConnect").mVstFlags, VstFlags::ReadOnly);
    // The table compares only the first and last items. A name from the middle shows an entry that
    // was inserted or moved in between.
    EXPECT_EQ(At("PluginHostType").GetItemList().mTexts[38], "Studio One");
    EXPECT_EQ(At("PluginHostType").mProcessorParamName, "PluginHostType");
    EXPECT_EQ(At("EnableAccessibility").mProcessorParamName, "EnableAccessibility");
    EXPECT_EQ(At("PolyBudget").mProcessorParamName, "PolyBudget");
    EXPECT_EQ(At("PolyBudget").mProcessorInstance, 0);
    EXPECT_EQ(At("__HW_Mapped__3").mMappingRoles, 4u);
    const uint8_t* bytes = nullptr;
    uint64_t length = 0;
    At("__Mapped__0").mDefaultValue.GetData(bytes, length);
    // The default of a mapping slot is four bytes of 0xFF and not zeros, unlike the display buffer
    // checked next, which is zero throughout.
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + length), (std::vector<uint8_t> {0xFF, 0xFF, 0xFF, 0xFF}));
    At("Hardware Display").mDefaultValue.GetData(bytes, length);
    EXPECT_EQ(std::count(bytes, bytes + length, 0), 4096);
}

TEST_F(ReservedParameterTest, SecondaryMappingOffDeclaredNamesAndControllers)
{
    // A secondary description adds no helpers and skips the mandatory controllers; it needs the main processor
    // that the primary read registered.
    ProcessorDescriptors::GetInstance()->AddDescriptor("E\\Synth.dll", "Zorvek", true);
    ASSERT_EQ(Read("<param name=\"A\"/>", "", false, "tonarium_params=\"0\""), ContentLoader::Loaded) << ErrorLine();
    // One declared parameter and the same 94 as in a primary description, without the 2080 CC
    // helpers. With no helpers, their first index is 0xFFFFFFFF rather than a valid position.
    EXPECT_EQ(Desc().mVstParamDescriptors.size(), 1u + 94u);
    EXPECT_EQ(Desc().mFirstMIDIHelper, 0xFFFFFFFFu);
    // Setting tonarium_params to 0 leaves out both groups of 20 mapping slots: 63 - 40 = 23.
    EXPECT_EQ(Desc().mInternalParamDescriptors.size(), 23u);
    // Without any controller names the list still gets one item, so the parameter stays discrete
    // with a valid selection.
    EXPECT_EQ(At("MIDI Controller").GetItemList().mTexts, (std::vector<std::string> {"None"}));
    EXPECT_FALSE(Desc().FindParamIndexByName("__Mapped__0"));

    // One of the first five declared in the file: its own descriptor is kept, warned about once.
    ProcessorDescriptors::Destroy();
    mLog.Clear();
    ASSERT_EQ(Read(kMandatory, R"(<param name="CPU" display_name="Mine"/>)"), ContentLoader::Loaded) << ErrorLine();
    EXPECT_EQ(At("CPU").mDisplayName, "Mine");
    // Still 63 and not 64: the declared CPU takes the place of the added one.
    EXPECT_EQ(Desc().mInternalParamDescriptors.size(), 63u);
    EXPECT_EQ(mLog.Starting("Internal parameter CPU is automatically added on the ContentLoader - please remove it "
                            "from the param xml file")
                  .size(),
              1u);

    // Any other reserved name is a duplicate; a missing main processor fails the read.
    struct Case
    {
        std::string vst;
        std::string internal;
        std::string processors;
        std::string message;
    };
    // Two processors, neither marked as the main one. A single processor is accepted without a
    // mark, but with two the loader does not pick one.
    const std::string two = R"(<processor instance="A" libname="S" libpath="." libpath64="E"/>
                               <processor instance="B" libname="T" libpath="." libpath64="F"/>)";
    const Case cases[] = {
        {kMandatory, "<param name=\"GUI Visible\"/>", kProcessor, "GUI Visible: duplicate parameter name."},
        {kMandatory + "<param name=\"Next Preset\"/>", "", kProcessor, "Next Preset: duplicate parameter name."},
        {"", "", two, "No main processor !"},
    };
    for (const Case& c : cases)
    {
        ProcessorDescriptors::Destroy();
        mLog.Clear();
        EXPECT_EQ(Read(c.vst, c.internal, true, "", {}, c.processors), ContentLoader::Failed) << c.message;
        EXPECT_NE(ErrorLine().find(c.message), std::string::npos) << c.message << "\n got: " << ErrorLine();
    }
}

TEST_F(ReservedParameterTest, MandatoryChecks)
{
    const std::string keyboard = "<param name=\"PresetLoading\"/>" + Series("KeyboardNote", 128);
    ASSERT_EQ(Read(kMandatory, keyboard), ContentLoader::Loaded) << ErrorLine();
    for (const char* name : {"PresetLoading", "VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff"})
    {
        // Only bits 0, 1 and 4 are compared. Within them the value has to equal IgnoreOnLoad,
        // although the XML sets no flags at all; other bits are left open.
        EXPECT_EQ(At(name).mFlags & 0x13u, ParamFlags::IgnoreOnLoad) << name;
    }

    struct Case
    {
        std::string vst;
        std::string internal;
        std::string message;
    };
    std::string swapped = Series("NoteColor", 128);
    const std::string n5 = "<param name=\"NoteColor5\"/>";
    const std::string n6 = "<param name=\"NoteColor6\"/>";
    // Exchanges two adjacent elements. The closing quote in n5 keeps the search from stopping at
    // NoteColor50. All 128 names are still present, so the failure expected for this text shows
    // that they must also follow one another in numeric order.
    swapped.replace(swapped.find(n5), n5.size() + n6.size(), n6 + n5);
    // Declaring none of a keyboard series is fine, as the other tests show, but one member calls
    // for all 128. The last two cases each declare one of the two mandatory controls, and the
    // message has to name the one left out.
    const Case cases[] = {
        {kMandatory, Series("KeyboardNote", 127),
         "[XML] One parameter KeyboardNote is defined - 128 need to be defined to handle the keyboard gui "
         "automatically"},
        {kMandatory, swapped,
         "[XML] One parameter NoteColor is defined - 128 need to be defined to handle the keyboard gui "
         "automatically"},
        {R"(<param name="VST3_CtrlAllNotesOff"/>)", "", "[XML] Cannot find mandatory parameter VST3_CtrlAllSoundsOff"},
        {R"(<param name="VST3_CtrlAllSoundsOff"/>)", "", "[XML] Cannot find mandatory parameter VST3_CtrlAllNotesOff"},
    };
    for (const Case& c : cases)
    {
        ProcessorDescriptors::Destroy();
        mLog.Clear();
        EXPECT_EQ(Read(c.vst, c.internal), ContentLoader::Failed) << c.message;
        // Exactly one line per cause, followed by one summary line. The log is cleared for each
        // case because the messages carry no file name.
        EXPECT_EQ(mLog.Starting(c.message).size(), 1u) << c.message;
        EXPECT_EQ(mLog.Starting("[XML] CheckVelmoraMandatoryParameterDescriptors failed, exit.").size(), 1u);
        // A failed check keeps what the read declared.
        EXPECT_FALSE(Desc().mVstParamDescriptors.empty()) << c.message;
    }
}
