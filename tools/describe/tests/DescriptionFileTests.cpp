// The committed instrument description, read by the description reader as the controller reads it.
#include "testkit/LogCapture.h"
#include "basictools/xml_tools.h"
#include "generated/ProductInfo.h"
#include "processorsdk/IProcessor.h"
#include "testkit/TempDir.h"
#include "tools/describe/DescriptionWriter.h"
#include "tools/describe/EngineParameters.h"
#include "wrapperlib/src/Params/ContentLoader.h"
#include "wrapperlib/src/Params/ParameterValueText.h"
#include "wrapperlib/src/Params/ProcessorDescriptors.h"
#include "wrapperlib/src/Params/ReservedParameters.h"
#include "wrapperlib/src/Params/VstParam.h"
#include "wrapperlib/src/VelmoraProcessor/PlugInHandler.h"
#include "wrapperlib/src/VelmoraProcessor/ProcessorLibraryLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>

using namespace WrapperLib;

namespace
{
// Key under which InstrumentParamDescArray holds the description these tests share. The test with
// the broken copy loads under this number plus 1000, because a load under an id that is already
// read answers Loaded without opening its file.
constexpr int32_t kInstrumentId = 87;

// The status is stored rather than checked on the spot: a fatal gtest assertion needs a function
// that returns void, and the lambda that fills this struct returns it. The loader stays alive for
// the whole program because one test asks it for the processor instance it read.
struct SharedDescription
{
    std::unique_ptr<ContentLoader> mLoader;
    ContentLoader::LoadStatus mStatus = ContentLoader::NotLoaded;
};

// Read once for the whole program, as the first plug-in instance of a process reads it.
const SharedDescription& Shared()
{
    // A function-local static is built on the first call and then kept, so the load happens once
    // whichever test runs first, also when a filter picks a single test.
    static const SharedDescription shared = [] {
        SharedDescription s;
        s.mLoader = std::make_unique<ContentLoader>(kInstrumentId, true, std::vector<std::string> {});
        s.mStatus = s.mLoader->Load(ZORVEK_DESCRIPTION_FILE, "TestHost");
        return s;
    }();
    return shared;
}

// The descriptors live in the process-wide array, not in the loader. They are filled by the load
// inside Shared(), so this is of use only after Shared() has run; the fixture's SetUp sees to that
// before a test body starts.
InstrumentParamDesc& Desc()
{
    return InstrumentParamDescArray::GetInstance()->GetInstrumentParamDesc(kInstrumentId);
}

const std::vector<describe::EngineParameter>& Engine()
{
    // Kept for the whole program, so the two tests that need the engine's list read the processor
    // library for it once. Each of them builds its own index by name from the result.
    static const std::vector<describe::EngineParameter> engine = describe::ReadEngineParameters(
        ZORVEK_PROCESSOR_LIBRARY);
    return engine;
}

class DescriptionFileTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body. When the description does not load,
    // each test therefore reports the status and none goes on to read an unfilled description.
    void SetUp() override { ASSERT_EQ(Shared().mStatus, ContentLoader::Loaded); }

    // Looks a descriptor up by its declared name. The index keeps its internal bit on the way into
    // GetDescriptor, so one call serves both lists. An unknown name records a failure without
    // stopping the test and yields the fallback descriptor, so the loops that call this go on to
    // their other rows.
    const ParamDescriptor& At(const std::string& name)
    {
        const std::optional<uint32_t> index = Desc().FindParamIndexByName(name);
        if (!index)
        {
            ADD_FAILURE() << name << " is not declared";
            return Desc().mFallbackDescriptor;
        }
        return Desc().GetDescriptor(*index);
    }
};

// A descriptor without an item list gives an empty vector, which lets the tables below write a
// continuous or data parameter as {} and compare it like any other.
std::vector<std::string> Texts(const ParamDescriptor& d)
{
    return d.mItemList ? d.mItemList->mTexts : std::vector<std::string> {};
}

// The settings of the four effect slots and of the drive section.
std::vector<const ParamDescriptor*> EffectAndDriveSettings()
{
    // Anchored at the start, so FX1_ to FX4_ count only as prefixes. The pointers collected here
    // point into the descriptor vectors themselves and hold as long as those vectors are not
    // changed; VST parameters come before internal ones.
    static const std::regex effect("^(FX[1-4]_|Distortion_)");
    std::vector<const ParamDescriptor*> settings;
    for (const auto* list : {&Desc().mVstParamDescriptors, &Desc().mInternalParamDescriptors})
        for (const ParamDescriptor& d : *list)
            if (std::regex_search(d.mName, effect))
                settings.push_back(&d);
    return settings;
}

// The text a host shows for the value, and the value it reads back from that text.
std::string HostText(const VstParam& param, double normalized)
{
    // The buffer starts zeroed, so the copy loop finds an end even if toString writes nothing; the
    // result is then an empty string. The characters are copied one at a time into a char16_t
    // string, which is the type the UTF-8 conversion is given.
    Steinberg::Vst::String128 text {};
    param.toString(normalized, text);
    std::u16string wide;
    for (size_t i = 0; text[i] != 0; ++i)
        wide.push_back(static_cast<char16_t>(text[i]));
    return xml_tools::WideToUtf8(wide);
}

bool FromHostText(const VstParam& param, const std::string& text, double& normalized)
{
    const std::u16string wide(text.begin(), text.end()); // the texts are plain ASCII
    return param.fromString(reinterpret_cast<const Steinberg::Vst::TChar*>(wide.c_str()), normalized);
}
} // namespace

TEST_F(DescriptionFileTest, IsReadOncePerProcessAndShared)
{
    // Taken before the second load, so that a reading which appended the parameters again would
    // show as a larger count at the end.
    const size_t vstCount = Desc().mVstParamDescriptors.size();
    // This loader has the shared id, so its Load answers Loaded from the description already in
    // place. Its own instance name stays empty, while the loader that did the reading holds
    // "Zorvek"; that difference is how the test tells a real reading from a shared one.
    ContentLoader second(kInstrumentId, true, {});
    EXPECT_EQ(second.Load(ZORVEK_DESCRIPTION_FILE, "TestHost"), ContentLoader::Loaded);
    EXPECT_EQ(second.GetMainProcessorInstance(), "") << "the second loader must not read the file again";
    EXPECT_EQ(Shared().mLoader->GetMainProcessorInstance(), "Zorvek");
    EXPECT_EQ(Desc().mVstParamDescriptors.size(), vstCount);

    const ProcessorDescriptors* processors = ProcessorDescriptors::GetInstance();
    ASSERT_EQ(processors->Size(), 1u);
    EXPECT_TRUE(processors->GetDescriptor(0).mIsMain);
    EXPECT_EQ(processors->GetDescriptor(0).mName, "Zorvek");
    // Both versions come from the committed description and are compared with the product's, so
    // raising the product version without writing the description again fails here.
    EXPECT_EQ(Desc().mVersion, (std::array<uint8_t, 3> {ProductInfo::kVersionMajor, ProductInfo::kVersionMinor,
                                                        ProductInfo::kVersionPatch}));
    EXPECT_EQ(Desc().mInstrumentVersionGenerated, ProductInfo::kVersion);
}

TEST_F(DescriptionFileTest, ABrokenCopyFailsNamingTheFileAndThePlace)
{
    testkit::LogCapture log("description debug\n");
    testkit::TempDir dir;
    const std::string text = xml_tools::ReadWholeFile(std::string(ZORVEK_DESCRIPTION_FILE));
    // Half of the text leaves the root element open, and "<<" is not well-formed markup, so the
    // parse cannot succeed wherever the cut falls. The copy goes to a temporary directory and the
    // committed description is left as it is.
    const std::string path = dir.Write("zorvek3_vst3.xml", text.substr(0, text.size() / 2) + "<<").string();
    ContentLoader loader(kInstrumentId + 1000, false, {});
    EXPECT_EQ(loader.Load(path, "TestHost"), ContentLoader::Failed);
    // Exactly one line may start this way, so a failure logged twice is caught too. The place is
    // looked for separately, as only its label is fixed and not the position after it.
    const auto lines = log.Starting("[XML] Error on parse file " + path + " : Failed to parse file: " + path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].message.find("at location: "), std::string::npos) << lines[0].message;
}

TEST_F(DescriptionFileTest, HasTheListsTheHostAndTheReaderExpect)
{
    const std::string text = xml_tools::ReadWholeFile(std::string(ZORVEK_DESCRIPTION_FILE));
    // The names are taken straight from the text, without the loader. The checks below can thus
    // tell what the description declares from what the reader appends behind it.
    const describe::ParameterOrder declared = describe::ReadParameterOrder(text);
    const InstrumentParamDesc& desc = Desc();
    // With N declared VST parameters, the reserved ones start at index N, the MIDI helpers at N +
    // 94, and the list ends at N + 2174, which leaves 2080 entries from the first MIDI helper on.
    // A change to what the reader appends has to be followed in these numbers.
    EXPECT_EQ(desc.mVstParamDescriptors.size(), declared.mVst.size() + 2174);
    EXPECT_EQ(desc.mFirstMIDIHelper, declared.mVst.size() + 94);
    EXPECT_EQ(desc.mFirstReservedVstIndex, declared.mVst.size());
    EXPECT_EQ(desc.mFirstReservedInternalIndex, declared.mInternal.size());

    // Automatable parameters first, then none.
    size_t firstFixed = 0;
    // The walk has no bound of its own and relies on the list holding an entry without the flag;
    // VST3_PitchBend, whose flags are 0, is one. It leaves firstFixed at the first such entry.
    while ((desc.mVstParamDescriptors[firstFixed].mVstFlags & VstFlags::CanAutomate) != 0)
        ++firstFixed;
    // Covers the rest of the list, the reader's appended parameters included, so a single
    // automatable entry behind the first fixed one fails with its index.
    for (size_t i = firstFixed; i < desc.mVstParamDescriptors.size(); ++i)
        EXPECT_EQ(desc.mVstParamDescriptors[i].mVstFlags & VstFlags::CanAutomate, 0u) << i;

    // The file leaves the reader's own names alone; nothing is declared twice.
    std::set<std::string> names;
    for (const auto* list : {&declared.mVst, &declared.mInternal})
        for (const std::string& name : *list)
        {
            // One set serves both lists, so a name declared once as a VST parameter and once as an
            // internal one also counts as a duplicate.
            EXPECT_TRUE(names.insert(name).second) << name << " declared twice";
            EXPECT_LE(name.size(), 255u) << name;
        }
    for (const std::string& name : ReservedParameters::AppendedVstParameterNames(true))
        EXPECT_EQ(names.count(name), 0u) << name;
    for (const std::string& name : ReservedParameters::AppendedInternalParameterNames(true))
        EXPECT_EQ(names.count(name), 0u) << name;
    // An index by name has one entry for a name. Its size equals the sum of the two lists only if
    // no two descriptors share a name, including declared against appended ones.
    EXPECT_EQ(desc.mParamNameIndex.size(), desc.mVstParamDescriptors.size() + desc.mInternalParamDescriptors.size());
}

TEST_F(DescriptionFileTest, RepresentativeParametersOfEachKind)
{
    // One expected descriptor. With a null text the display check is left out and the value is not
    // used. The engine name is given apart from the name because they can differ:
    // VST3_CtrlAllSoundsOff drives the engine's "Panic", and KeyboardNote64 has an empty one.
    struct Row
    {
        const char* name;
        bool internal;
        int32_t transmission;
        uint32_t vstFlags;
        std::vector<std::string> items; // empty: continuous or data
        float defaultValue;             // NaN: data
        float value;                    // with its display text
        const char* text;
        const char* engineName;
    };
    // NaN marks a data parameter since no real default can be mistaken for it. It compares unequal
    // even to itself, so the loop has to ask with isnan.
    const float kData = std::nanf("");
    // Defaults and values are normalized. For a list of n items, item k sits at k / (n - 1):
    // "Rampart" is item 6 of 8 and has the default 6/7, "Tape" is item 7 and sits at 1.0, and "-1"
    // is the middle one of three octaves at 0.5.
    const std::vector<Row> rows = {
        {"Osc303_Coarse", false, 0, 0x1, {}, 0.5f, 0.75f, "6 st", "Osc303_Coarse"},
        {"Synth_Master_Volume", false, 0, 0x1, {}, 1.0f, 1.0f, "0.0 dB", "Synth_Master_Volume"},
        {"Distortion_Disto_ModuleType",
         false,
         0,
         0x1,
         {"Multi Curve", "Plate", "Wavefolder", "Rectifier", "Germanium", "Transistor", "Rampart", "Tape"},
         6.0f / 7.0f,
         1.0f,
         "Tape",
         "Distortion_Disto_ModuleType"},
        // The distortion section's start preset (Rampart, +6 dB in, -6 dB out) is the session's start.
        {"Distortion_ConfInputGain", false, 0, 0x1, {}, 0.56f, 0.5f, nullptr, "Distortion_ConfInputGain"},
        {"Distortion_ConfOutputGain", false, 0, 0x1, {}, 0.44f, 0.5f, nullptr, "Distortion_ConfOutputGain"},
        {"Distortion_Disto_FadeOnModuleChange",
         false,
         0,
         0x1,
         {"Off", "On"},
         1.0f,
         0.0f,
         "Off",
         "Distortion_Disto_FadeOnModuleChange"},
        {"Osc303_SubOsc_Octave", false, 0, 0x1, {"-2", "-1", "0"}, 0.0f, 0.5f, "-1", "Osc303_SubOsc_Octave"},
        {"VU_LevelLeft", false, 0, 0x802, {}, 0.0f, 0.0f, nullptr, "VU_LevelLeft"},
        {"VST3_CtrlAllSoundsOff", false, 0, 0x0, {}, 0.5f, 0.0f, nullptr, "Panic"},
        {"VST3_PitchBend", false, 0, 0x0, {}, 0.5f, 0.25f, "-0.50", "VST3_PitchBend"},
        {"ToolTipText", true, 0, 0x0, {}, kData, 0.0f, nullptr, "ToolTipText"},
        {"ToolTipUpdate", true, 0, 0x0, {}, 0.0f, 0.0f, nullptr, "ToolTipUpdate"},
        {"Sequencer_ArpSeq_CurrentStep1", true, 0, 0x0, {}, 0.0f, 0.0f, nullptr, "Sequencer_ArpSeq_CurrentStep1"},
        {"PresetLoading", true, 0, 0x0, {"Off", "On"}, 0.0f, 1.0f, "On", "PresetLoading"},
        {"KeyboardNote64", true, 3, 0x0, {}, 0.0f, 0.0f, nullptr, ""},
        {"GUI Visible", true, 0, 0x1, {"Off", "On"}, 0.0f, 1.0f, "On", "GUI Visible"},
        {"MPE_PitchBend_3", false, 0, 0x400, {}, 0.5f, 0.0f, nullptr, "MPE_PitchBend_3"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const std::optional<uint32_t> index = Desc().FindParamIndexByName(row.name);
        ASSERT_TRUE(index.has_value());
        EXPECT_EQ((*index & kInternalParamBit) != 0, row.internal);
        // Slot 2's id is 2,000,000 + index, with bit 31 for an internal parameter.
        const std::optional<ParamId> id = InstrumentParamDescArray::GetInstance()->ResolveParamName(
            kInstrumentId, std::string("_Slot2_") + row.name);
        ASSERT_TRUE(id.has_value());
        // MakeParamId takes the internal mark as an argument of its own, so the bit is cleared
        // from the index first; otherwise it would be added into the slot arithmetic. Index 5 of
        // the VST list becomes 2,000,005 in slot 2.
        EXPECT_EQ(*id, MakeParamId(2, *index & ~kInternalParamBit, row.internal));
        EXPECT_EQ(GetParamSlot(*id), 2u);
        EXPECT_EQ(IsInternalParam(*id), row.internal);

        const ParamDescriptor& d = At(row.name);
        EXPECT_EQ(d.mTransmission, row.transmission);
        EXPECT_EQ(d.mVstFlags, row.vstFlags);
        EXPECT_EQ(d.mProcessorParamName, row.engineName);
        EXPECT_EQ(d.mIsDiscrete, !row.items.empty());
        EXPECT_EQ(Texts(d), row.items);
        // Only the length of the default is checked, not its bytes. The 256 holds for ToolTipText,
        // the one data row in the table; a data row of another size would need the size as a
        // column of its own.
        if (std::isnan(row.defaultValue))
        {
            const uint8_t* bytes = nullptr;
            uint64_t length = 0;
            d.mDefaultValue.GetData(bytes, length);
            EXPECT_EQ(length, 256u);
            EXPECT_NE(d.mFlags & ParamFlags::IgnoreOnLoad, 0u);
        }
        else
            EXPECT_FLOAT_EQ(d.mDefaultValue.GetFloat(), row.defaultValue);
        // Leaves out rows without a text, which also keeps a null pointer from being compared with
        // a string.
        if (row.text)
        {
            EXPECT_EQ(FormatParamValueText(d, ParamValue(row.value), true), row.text);
        }
    }

    // The keyboards' LEDs, with the level counts the hardware output manager checks.
    const std::vector<std::pair<const char*, size_t>> leds = {
        {"HardwarePartLEDControl", 7}, {"HardwareDisplayLEDControl1", 4}, {"HardwareDisplayLEDControl4", 4},
        {"HardwareSaveLEDControl", 3}, {"HardwareUndoLEDControl", 3},     {"HardwareRedoLEDControl", 3},
        {"HWOctaveMinusLEDColor", 4},  {"HWTransposePlusLEDColor", 4}};
    for (const auto& [name, count] : leds)
    {
        EXPECT_EQ(Texts(At(name)).size(), count) << name;
        // The mask joins both flags, so the result is 0 only if the colour is stored neither in
        // the state nor in a preset.
        EXPECT_EQ(At(name).mFlags & (ParamFlags::SavedInState | ParamFlags::SavedInPreset), 0u) << name;
    }

    // The keyboards' part settings: their item counts and defaults (transposes and octaves at their "0" item),
    // kept in the plug-in's state and never in presets; the controlled part and the split and shortcut modes are
    // kept nowhere.
    struct PartSetting
    {
        // The kept column speaks of the plug-in's state alone. That a setting is absent from
        // presets is asserted for each row, whatever the column says.
        const char* name;
        size_t count;
        const char* defaultText;
        bool kept;
    };
    // The note defaults are the two ends of the 128 note names: C-2 for note 0 and G8 for note
    // 127, which is ten octaves and seven semitones higher. A part thus starts with the whole
    // keyboard.
    const PartSetting settings[] = {{"Slot1_LowNote", 128, "C-2", true},     {"Slot2_HighNote", 128, "G8", true},
                                    {"Slot1_MidiChannel", 16, "1", true},    {"Slot2_Transpose", 25, "0", true},
                                    {"Slot1_TransposeOctave", 7, "0", true}, {"MapControllerTab", 3, "Live", false},
                                    {"SplitPointMode", 2, "Off", false},     {"ControlPartShortcuts", 2, "Off", false}};
    for (const PartSetting& setting : settings)
    {
        const ParamDescriptor& d = At(setting.name);
        EXPECT_EQ(Texts(d).size(), setting.count) << setting.name;
        EXPECT_EQ(FormatParamValueText(d, d.mDefaultValue, true), setting.defaultText) << setting.name;
        EXPECT_EQ((d.mFlags & ParamFlags::SavedInState) != 0, setting.kept) << setting.name;
        EXPECT_EQ(d.mFlags & ParamFlags::SavedInPreset, 0u) << setting.name;
    }

    // Engine read-backs are never stored; engine commands are never stored or sent on load.
    for (const char* name : {"Sequencer_ArpSeq_CurrentStep1", "ToolTipText", "PresetLoading", "VST3_CtrlAllNotesOff"})
    {
        EXPECT_EQ(At(name).mFlags & (ParamFlags::SavedInState | ParamFlags::SavedInPreset), 0u) << name;
    }
    EXPECT_TRUE(At("Sequencer_ArpSeq_CurrentStep1").mEngineListener);
    // Together with the "6 st" row above this pins the range: 0.75 of the travel from -12 reads 6,
    // and -12 + 0.75 * 24 = 6, so the upper end is 12.
    EXPECT_EQ(At("Osc303_Coarse").mMapping.GetMin(), -12.0f);
    EXPECT_EQ(At("Osc303_Coarse").mUnit, "st");
    EXPECT_EQ(At("Osc303_Coarse").mDisplayName, "Tuning");
    EXPECT_EQ(At("Function1_Mode").mDisplayName, "F1 Mode");
    // The lookup returns an optional, and an empty one does not equal 0. The line therefore fails
    // both when the name is missing and when another parameter has moved to the front.
    EXPECT_EQ(Desc().FindParamIndexByName("Function1_Mode"), 0u) << "host ids start with the engine's first";
}

// Every engine parameter is reached by a declared parameter; the declared ones the engine lacks are exactly the
// reserved ones the binding leaves untransmitted.
TEST_F(DescriptionFileTest, EveryEngineParameterIsBoundByName)
{
    // emplace drops a name that is already there, so two engine parameters of one name would make
    // the map smaller than the count asserted below. The count also fails when the engine gains or
    // loses a parameter.
    std::map<std::string, uint32_t> engine;
    for (const describe::EngineParameter& p : Engine())
        engine.emplace(p.mName, p.mIndex);
    ASSERT_EQ(engine.size(), 4942u);

    std::set<std::string> bound;
    std::set<std::string> missing;
    const InstrumentParamDesc& desc = Desc();
    // Walks one list and sorts its transmitted parameters into bound and missing. The bit turns a
    // position in the internal list back into a full index, without which IsReservedParamIndex
    // would judge the VST parameter at the same position. Several descriptors may name one engine
    // parameter; the set counts it once.
    auto visit = [&](const std::vector<ParamDescriptor>& list, uint32_t bit) {
        for (size_t i = 0; i < list.size(); ++i)
        {
            const ParamDescriptor& d = list[i];
            if (d.mTransmission == Transmission::NotTransmitted)
                continue;
            if (engine.count(d.mProcessorParamName))
                bound.insert(d.mProcessorParamName);
            else
            {
                missing.insert(d.mName);
                EXPECT_TRUE(desc.IsReservedParamIndex(static_cast<uint32_t>(i) | bit)) << d.mName;
            }
        }
    };
    visit(desc.mVstParamDescriptors, 0);
    visit(desc.mInternalParamDescriptors, kInternalParamBit);
    for (const auto& [name, index] : engine)
        EXPECT_EQ(bound.count(name), 1u) << "engine parameter " << index << " " << name << " is not bound";
    // Compares the whole set, so it fails when a further parameter loses its engine counterpart
    // and also when the engine starts to offer one of these three.
    EXPECT_EQ(missing, (std::set<std::string> {"PolyBudget", "PolyLimiter", "PolyMaxAllowedCPU"}));
}

// Each item of a discrete parameter maps to a value the engine takes, and the engine's value maps back to the
// same item. (The engine reports no step counts, so item counts are checked in the table above.)
TEST_F(DescriptionFileTest, DiscreteItemsRoundTripThroughTheEngine)
{
    // Declared before everything that comes out of the library, so it is destroyed last. An early
    // return from an assertion then still releases the processor and the factories while the
    // library's code is loaded.
    Velmora::DynamicLibrary library;
    ProcessorFactories factories = LoadProcessorLibrary(library, ZORVEK_PROCESSOR_LIBRARY);
    ASSERT_TRUE(factories.mProcessorFactory);
    std::unique_ptr<Processor::IProcessor_V9> processor(factories.mProcessorFactory->CreateProcessor());
    ASSERT_TRUE(processor && processor->Init(nullptr));
    std::map<std::string, uint32_t> engine;
    for (const describe::EngineParameter& p : Engine())
        engine.emplace(p.mName, p.mIndex);

    size_t checked = 0;
    for (const auto* list : {&Desc().mVstParamDescriptors, &Desc().mInternalParamDescriptors})
        for (const ParamDescriptor& d : *list)
        {
            if (!d.mIsDiscrete || d.mTransmission == Transmission::NotTransmitted)
                continue;
            const auto found = engine.find(d.mProcessorParamName);
            // A name the engine lacks is passed over here, as the test before this one settles
            // which names may be missing.
            if (found == engine.end())
                continue;
            const size_t n = d.GetItemList().Size();
            for (size_t k = 0; k < n; ++k)
            {
                // The guard avoids a division by zero for a list with a single item, which sits at
                // 0. With eight items, item 6 gives 6/7.
                const float normalized = n > 1 ? static_cast<float>(k) / static_cast<float>(n - 1) : 0.0f;
                float sent = 0.0f;
                ASSERT_TRUE(PlugInHandler::ScaleParamValueToIProcessor(d, normalized, 0, &sent)) << d.mName;
                ASSERT_TRUE(processor->SetParameterValue(found->second, sent)) << d.mName;
                // Starts outside the normalized range, so that a getter which reports success but
                // writes nothing is unlikely to pass for item 0.
                float back = -1.0f;
                ASSERT_TRUE(processor->GetParameterValue(found->second, &back)) << d.mName;
                // The comparison allows a few units in the last place, because fractions such as
                // 6/7 are rounded on the way to the engine's scale and back.
                EXPECT_FLOAT_EQ(PlugInHandler::ScaleIProcessorValueToParam(d, back, 0), normalized)
                    << d.mName << " item " << k;
            }
            ++checked;
        }
    // Keeps the test from passing on an empty walk, for example if no descriptor were marked
    // discrete or no engine name were found.
    EXPECT_GT(checked, 20u);
    // The order matters: the processor is terminated, then destroyed, then the factories are
    // dropped, and only at the end of the scope does the library itself go.
    processor->Terminate();
    processor.reset();
    factories = {};
}

// Every setting of the effects and the drive section shows its value in a unit or by an item's name, never as the
// bare 0 to 1 number the host stores (a filter's Q, a plain number, keeps its curve instead); a share of travel
// covers the whole 0 to 100. The values read as the engine's ranges give them.
TEST_F(DescriptionFileTest, EveryEffectAndDriveSettingReadsInAUnitOrByItsItems)
{
    // Accepts _Q or _Q with one digit at the very end of a name, so _Q2 passes and a longer word
    // that starts with Q does not.
    static const std::regex quality("_Q[0-9]?$");
    std::string bare;
    std::string shares;
    const std::vector<const ParamDescriptor*> settings = EffectAndDriveSettings();
    ASSERT_GT(settings.size(), 2000u) << "the walk missed the slots";
    for (const ParamDescriptor* d : settings)
    {
        // A list with a single item does not count as named, so such a setting still needs a unit.
        const bool named = d->mIsDiscrete && d->GetItemList().Size() > 1;
        // True if the range differs from the plain 0 to 1, which is what excuses a Q without a
        // unit: its number is then a real one and not the host's.
        const bool mapped = d->mMapping.GetMin() != 0.0f || d->mMapping.GetMax() != 1.0f;
        if (!named && d->mUnit.empty() && !(std::regex_search(d->mName, quality) && mapped))
            bare += "  " + d->mName + " shows " + FormatParamValueText(*d, d->mDefaultValue, true) + "\n";
        // The limit of 2 lies between a range of 0 to 1, which would end at "1 %", and a real
        // percentage: 0 to 100 spans 100, and a pan from -100 to 100 spans 200.
        if (!named && d->mUnit == "%" && std::fabs(d->mMapping.GetMax() - d->mMapping.GetMin()) < 2.0f)
            shares += "  " + d->mName + " shows " + FormatParamValueText(*d, ParamValue(1.0f), true) + "\n";
    }
    EXPECT_EQ(bare, "") << "settings that show a bare number";
    EXPECT_EQ(shares, "") << "shares of travel that end at 1 %";

    struct Case
    {
        const char* name;
        float value;
        const char* text;
    };
    // Many values sit at 0 or 1, where the text shows an end of the range or the first or last
    // item. Those in between, such as 0.56 for 6.0 dB, also pin the mapping inside the range.
    const Case cases[] = {
        {"FX2_Reverb_Predelay", 1.0f, "200.0 ms"},
        {"FX1_ParamEq_Gain3", 1.0f, "15.0 dB"}, // the slot gives its bands 15 dB either way
        {"FX3_Compressor_Ratio", 0.0f, "1.0 :1"},
        {"FX4_BitCrusher_Bitdepth", 0.0f, "16.0 bit"},
        {"FX1_Phaser_LFO_RateSynced", 0.0f, "4/1"},
        {"FX1_StereoPan_LFO_RateSynced", 0.0f, "8/1"},
        {"FX2_Delay_DelayTimeSynced", 0.625f, "1/1"},
        {"FX1_Juno6Chorus_ModeSelector", 1.0f, "Custom"},
        {"FX1_Delay_RateType", 1.0f, "Dotted"},
        {"FX1_OctaverDelay_PitchShiftDelay2_PitchShift", 1.0f, "36.0 st"},
        {"FX1_Phaser_Stereo", 0.5f, "90 deg"},
        {"FX1_StereoPan_Pan", 0.0f, "-100 %"},
        {"FX1_MultiModeFilter_MultiModeFilter_Mode", 1.0f, "Feed-Forward Comb"},
        {"FX1_SendLevel", 1.0f, "0.0 dB"},
        {"Distortion_ConfInputGain", 0.56f, "6.0 dB"},
        {"Distortion_PreEQ_ParamEq_Mode2", 0.8f, "Bell"},
        {"Distortion_Disto_TapeDistortion_Drive", 0.5f, "50 %"},
        {"Distortion_Preset", 1.0f, "Preset 14"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatParamValueText(At(c.name), ParamValue(c.value), true), c.text) << c.name;
}

// A host's text for an effect or drive setting reads back as the same value: an item as itself, a continuous
// value within half of the text's last digit, across the whole range.
TEST_F(DescriptionFileTest, EffectAndDriveSettingsRoundTripThroughTheHostsText)
{
    std::string failures;
    for (const ParamDescriptor* d : EffectAndDriveSettings())
    {
        const VstParam param(0, d->mIsDiscrete, d->mDisplayName, d->mUnit, d->mDefaultValue.GetFloat(), 1,
                             &d->GetItemList(), 0, d->mMapping, nullptr);
        // The step count is one less than the number of items, so the loop below includes it:
        // seven steps visit eight items. With no steps the single value is 0, which avoids the
        // division.
        const int32_t steps = param.GetStepCount();
        std::vector<double> values;
        if (d->mIsDiscrete)
            for (int32_t k = 0; k <= steps; ++k)
                values.push_back(steps > 0 ? static_cast<double>(k) / steps : 0.0);
        else
            values = {0.0, 0.013, 0.1, 0.25, 0.5, 0.61, 0.9, 1.0};
        for (const double value : values)
        {
            const std::string text = HostText(param, value);
            double back = -1.0;
            const bool read = FromHostText(param, text, back);
            const size_t point = text.find('.');
            // Counts the characters after the point as digits, so it depends on a text without a
            // unit behind the number. "12.5" has one decimal and allows 0.05; a text without a
            // point allows 0.5. The second term of the tolerance below adds slack for rounding,
            // 0.002 at a plain value of 200.
            const int decimals = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
            const double plain = param.toPlain(value);
            const double step = 0.5 * std::pow(10.0, -decimals) + 1e-5 * std::max(1.0, std::fabs(plain));
            // Items must come back exactly, being k / steps on both sides. Continuous values are
            // compared in plain units, since the text is rounded there and a curved mapping would
            // stretch the same error differently along the normalized range.
            const bool same = d->mIsDiscrete ? back == value : std::fabs(param.toPlain(back) - plain) <= step;
            if (!read || !same)
            {
                failures += "  " + d->mName + " at " + std::to_string(value) + " reads \"" + text + "\", back " +
                            std::to_string(back) + " \"" + HostText(param, back) + "\"\n";
                // One report for a setting is enough; the walk goes on with the next one, so a
                // single run lists all settings that fail.
                break;
            }
        }
    }
    EXPECT_EQ(failures, "");
}
