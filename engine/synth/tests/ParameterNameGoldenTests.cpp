/*
 * Checks the parameter names, kinds and data sizes that the built library reports, against a text
 * file and against names put together by rule. The first test to ask for the entries loads the
 * library, creates one processor and reads its parameters; later tests share that cached list, so
 * their order does not matter. When loading or reading fails the list is empty, and the tests then
 * fail on its size or on empty names. With the environment variable set, the first test writes the
 * file instead of comparing with it.
 */
#include "platform/SharedLibrary.h"
#include "processorsdk/IProcessor.h"
#include "processorsdk/IProcessorFactory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// The plug-in binds its parameters to the engine's by name, so the names the built library reports
// are checked against a list kept in the tree. After an intended change of the names, regenerate it:
//   ZORVEK_WRITE_PARAMETER_NAMES=1 engine_synth_tests --gtest_filter='ParameterNames.*'
namespace
{
using GetFactory = Processor::IProcessorFactory* (*)();

constexpr uint32_t kEngineParameters = 4940;
// The two parameters beyond the tree sit at 4940 and 4941 and serve the tool tip.
constexpr uint32_t kInterfaceParameters = 4942;
// Joined by literal concatenation, so the macro has to expand to a string literal.
const char* const kGoldenFile = ZORVEK_ENGINE_GOLDEN_DIR "/engine_parameter_names.txt";

// One parameter's record. The name is held as a string of its own, so entries stay valid after the
// processor is deleted.
struct Entry
{
    uint32_t mIndex = 0;
    std::string mName;
    int32_t mKind = 0;
    uint64_t mDataSize = 0;
};

// One line of the kept list: index, name, kind and data size, separated by tabs. Writing and
// comparing both go through here, so a change of this format makes the existing file mismatch
// until it is regenerated.
std::string Line(const Entry& e)
{
    return std::to_string(e.mIndex) + "\t" + e.mName + "\t" + std::to_string(e.mKind) + "\t" +
           std::to_string(e.mDataSize);
}

// Every parameter as the plug-in reads it: GetParameterInfo of the library's processor, with the
// record preset the way the plug-in presets it.
std::vector<Entry> ReadFromLibrary()
{
    // Opened once and never deleted, so no destructor closes the library while the process shuts
    // down. The result of Open is not looked at here; IsOpen below decides.
    static platform::SharedLibrary* library = [] {
        auto* opened = new platform::SharedLibrary();
        opened->Open(ZORVEK_PROCESSOR_LIBRARY);
        return opened;
    }();
    std::vector<Entry> entries;
    if (!library->IsOpen())
        return entries;
    // The symbol comes back without a type, so GetFactory has to match the signature the library
    // exports.
    auto getFactory = reinterpret_cast<GetFactory>(library->FindSymbol("GetProcessorFactory"));
    if (getFactory == nullptr)
        return entries;
    Processor::IProcessorFactory* factory = getFactory();
    // Without a factory the processor is null as well; the block below is skipped, and deleting
    // null pointers does nothing.
    Processor::IProcessor_V9* processor = factory != nullptr ? factory->CreateProcessor() : nullptr;
    if (processor != nullptr && processor->Init(nullptr))
    {
        // The count comes from the library and not from the constants above, so a changed number
        // shows up as a wrong list size in the tests.
        const uint32_t count = processor->GetInfo()->mParameterNumber;
        for (uint32_t index = 0; index < count; ++index)
        {
            Processor::ParameterInfo info {};
            info.mReserved2 = 1.0f;
            info.mKind = Processor::ParameterInfo::kKindValue;
            // Starts at a value no index reaches, so a call that reports success without writing
            // the id is caught by the comparison with index.
            Processor::EngineParameterId id = ~0u;
            if (!processor->GetParameterInfo(index, &id, &info) || id != index)
            {
                // One bad record drops the whole list: callers see either a complete list or an
                // empty one, never a part that looks valid.
                entries.clear();
                break;
            }
            entries.push_back(Entry {index, std::string(info.mName), info.mKind, info.mDataSize});
        }
        // Terminate pairs with a successful Init; a processor whose Init failed is only deleted.
        processor->Terminate();
    }
    // The processor goes before the factory that created it.
    delete processor;
    delete factory;
    return entries;
}

const std::vector<Entry>& LibraryEntries()
{
    // Filled on the first call, so the library is loaded only when a test asks for entries.
    static const std::vector<Entry> entries = ReadFromLibrary();
    return entries;
}

// Gives an empty string beyond the end or when loading failed, so a comparison reports a mismatch
// instead of reading out of range.
std::string NameAt(uint32_t index)
{
    const auto& entries = LibraryEntries();
    return index < entries.size() ? entries[index].mName : std::string();
}

TEST(ParameterNames, MatchTheListKeptInTheTree)
{
    const auto& entries = LibraryEntries();
    // Has to stay ahead of the write branch: a failed load or a wrong count stops the test here,
    // before the kept file is truncated.
    ASSERT_EQ(entries.size(), kInterfaceParameters);

    // Only the presence of the variable counts; setting it to 0 also rewrites the file.
    if (std::getenv("ZORVEK_WRITE_PARAMETER_NAMES") != nullptr)
    {
        // Binary mode here and in the reader keeps line ends as a single newline on any platform,
        // so the lines compare byte for byte.
        std::ofstream out(kGoldenFile, std::ios::binary | std::ios::trunc);
        for (const Entry& e : entries)
            out << Line(e) << '\n';
        ASSERT_TRUE(out.good()) << kGoldenFile;
        // Leaves the test as skipped, so a run that wrote the list is not taken for one that
        // compared it.
        GTEST_SKIP() << "wrote " << kGoldenFile;
    }

    std::ifstream in(kGoldenFile, std::ios::binary);
    ASSERT_TRUE(in.is_open()) << kGoldenFile;
    std::vector<std::string> golden;
    for (std::string line; std::getline(in, line);)
        golden.push_back(line);
    // Fatal, because the loop below indexes golden up to this count.
    ASSERT_EQ(golden.size(), kInterfaceParameters);
    // Stops after 20 reports: a single inserted name shifts the lines after it and would otherwise
    // produce thousands of failures.
    int mismatches = 0;
    for (uint32_t i = 0; i < kInterfaceParameters && mismatches < 20; ++i)
    {
        if (Line(entries[i]) != golden[i])
        {
            ++mismatches;
            ADD_FAILURE() << "engine: " << Line(entries[i]) << "\nlist:   " << golden[i];
        }
    }
}

TEST(ParameterNames, AreUniqueBoundedAndOnlyTheDataParametersCarryData)
{
    const auto& entries = LibraryEntries();
    ASSERT_EQ(entries.size(), kInterfaceParameters);
    std::set<std::string> seen;
    for (const Entry& e : entries)
    {
        EXPECT_FALSE(e.mName.empty()) << e.mIndex;
        EXPECT_LT(e.mName.size(), 256u) << e.mIndex;
        // Tabs separate the fields of a list line and newlines end it, so a name holding either
        // would break the file's format.
        EXPECT_EQ(e.mName.find_first_of("\t\n\r"), std::string::npos) << e.mIndex;
        EXPECT_TRUE(seen.insert(e.mName).second) << "duplicate " << e.mName << " at " << e.mIndex;
        // A single parameter carries data, with a size of 256 bytes; the others must be plain
        // values of size 0.
        const bool data = e.mName == "ToolTipText";
        EXPECT_EQ(e.mKind, data ? Processor::ParameterInfo::kKindData : Processor::ParameterInfo::kKindValue)
            << e.mName;
        EXPECT_EQ(e.mDataSize, data ? 256u : 0u) << e.mName;
    }
    EXPECT_EQ(NameAt(kEngineParameters), "ToolTipUpdate");
    EXPECT_EQ(NameAt(kEngineParameters + 1), "ToolTipText");
}

// The synth's own parameters, in index order, from 4862.
TEST(ParameterNames, OwnParametersInOrder)
{
    // 17 single names, then 3 * 16 per-channel names, then 13 more make 78, which fills 4862 to
    // 4939.
    std::vector<std::string> expected = {
        "VST3_PitchBend", "VST3_CtrlModWheel", "VST3_CtrlSustainOnOff", "VST3_CtrlAllNotesOff", "VST3_AfterTouch",
        "Panic",          "PresetLoading",     "GUI Visible",           "Synth_Master_Volume",  "MPE_Enabled",
        "MPE_PitchRange", "MPE_SlideMode",     "MPE_GlobalBrightness",  "MTS_HasMaster",        "MTS_Retuning_Mode",
        "VU_LevelLeft",   "VU_LevelRight"};
    // The channel runs fastest, so each group is one run of 16: pitch bend from 4879, aftertouch
    // from 4895, brightness from 4911.
    for (const char* group : {"MPE_PitchBend_", "MPE_Aftertouch_", "MPE_Brightness_"})
        for (int channel = 0; channel < 16; ++channel)
            expected.push_back(group + std::to_string(channel));
    for (const char* name :
         {"Function1_RateType", "Function2_RateType", "Function3_RateType", "Function1_TrigSource",
          "Function2_TrigSource", "Function3_TrigSource", "MasterVolume", "Feedback_Chunk", "ExportSequence",
          "ExportedSequenceData", "SequenceLoading", "Master Tune", "PitchBendRange"})
        expected.push_back(name);
    // Guards the list built here: a name left out would otherwise show up as a shift of the names
    // after it.
    ASSERT_EQ(expected.size(), 78u);
    for (uint32_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(NameAt(4862 + i), expected[i]) << 4862 + i;
}

// The three function generators: the generator base, the function generator and the envelope lists.
TEST(ParameterNames, FunctionGenerators)
{
    // The order is the index order inside one generator: 21 names here, 128 point coordinates, 63
    // tensions, 128 random values and 11 closing names give 351.
    std::vector<std::string> local = {"Mode",
                                      "MidiSync",
                                      "RateUnSynced",
                                      "RateSynced",
                                      "AllRateSynced",
                                      "RateSyncedType",
                                      "PhaseInit",
                                      "KbTracking",
                                      "KbTrackingAmount",
                                      "KbTrackingFreq",
                                      "GateIn",
                                      "ControlRate",
                                      "SppHardFollow",
                                      "Swing",
                                      "LastActivePointIndex",
                                      "RandomAmount",
                                      "Bipolar",
                                      "Scale",
                                      "FeedbackNextPoint",
                                      "FeedbackPositionInSegment",
                                      "TensionMode"};
    for (const char* stem : {"PointX", "PointY"})
        for (int k = 1; k <= 64; ++k)
            local.push_back(stem + std::to_string(k));
    // One fewer than the points, as 64 points have 63 segments between them.
    for (int k = 1; k <= 63; ++k)
        local.push_back("Tension" + std::to_string(k));
    for (const char* stem : {"RandomX", "RandomY"})
        for (int k = 1; k <= 64; ++k)
            local.push_back(stem + std::to_string(k));
    for (const char* name :
         {"CntrlSrc", "OutputValue", "Smooth", "Destination", "Amount", "GateOut", "ConfResetToLastAfterOneIsFinished",
          "LoopOn", "SustainPoint", "LoopStartPoint", "EnvMode"})
        local.push_back(name);
    ASSERT_EQ(local.size(), 351u);
    // The generators follow one another with the same layout: g = 1 and i = 1 give index 352,
    // which must be Function2_MidiSync.
    for (uint32_t g = 0; g < 3; ++g)
        for (uint32_t i = 0; i < local.size(); ++i)
            EXPECT_EQ(NameAt(g * 351 + i), "Function" + std::to_string(g + 1) + "_" + local[i]) << g * 351 + i;
}

// The modulation matrix: 81 amounts and 81 switches of its cells, then the manager's 165.
TEST(ParameterNames, ModulationMatrix)
{
    // The order matters twice: it sets the indices of the manager's names, and the position plus
    // one is the Dst number used for the cells.
    const char* const destinations[27] = {
        "VCO_Freq",        "VCF_Cutoff",     "VCF_Resonance",  "VCF_EnvMod",     "VCF_Decay",
        "VCF_Accent",      "SubOsc_Volume",  "Disto_DryWet",   "Disto_Drive",    "Vibrato_Speed",
        "Vibrato_Amount",  "FX1_DryWet",     "FX1_Param",      "FX2_DryWet",     "FX2_Param",
        "FX3_DryWet",      "FX3_Param",      "FX4_DryWet",     "FX4_Param",      "Sequencer_GateLength",
        "Sequencer_Rate",  "Function1_Rate", "Function2_Rate", "Function3_Rate", "Function1_Scale",
        "Function2_Scale", "Function3_Scale"};
    // The source runs fastest, then the destination, then the suffix: Dst1_Src1_Amount is at 4527,
    // Dst2_Src3_Amount at 4532, and the switches start 81 later at 4608.
    std::vector<std::string> local;
    for (const char* suffix : {"_Amount", "_Activated"})
        for (int d = 0; d < 27; ++d)
            for (int s = 0; s < 3; ++s)
                local.push_back("Dst" + std::to_string(d + 1) + "_Src" + std::to_string(s + 1) + suffix);
    // From 4689 on, two slots per destination: VCO_FreqSource1, VCO_FreqSource2, then
    // VCF_CutoffSource1. 3 * 27 * 2 names and the three switches below make the 165.
    for (const char* suffix : {"Source", "Amount", "OffOn"})
        for (const char* destination : destinations)
            for (int n = 1; n <= 2; ++n)
                local.push_back(destination + std::string(suffix) + std::to_string(n));
    for (const char* name : {"Function1_OffOn", "Function2_OffOn", "Function3_OffOn"})
        local.push_back(name);
    // 162 + 165 = 327, so the block ends at 4853, right before the output analyzer at 4854.
    ASSERT_EQ(local.size(), 327u);
    for (uint32_t i = 0; i < local.size(); ++i)
        EXPECT_EQ(NameAt(4527 + i), "Modulations_" + local[i]) << 4527 + i;
}

// Names the engine and the plug-in address directly, across the voice, sequencer, distortion and
// effect blocks.
TEST(ParameterNames, NamedBlocksOfTheVoiceAndTheChain)
{
    // Sums are block base plus local offset, so a failure tells whether a block moved or a name
    // moved inside it: 3186 + 1166 is Sequencer_OnOff at 4352.
    const struct
    {
        uint32_t mIndex;
        const char* mName;
    } cases[] = {
        {4358, "VCAEnv303_Gate"},
        {4359, "VCAEnv303_Accent"},
        {4360, "VCAEnv303_AccentAmt"},
        {4361, "VCAEnv303_AccentAttack"},
        {4362, "VCAEnv303_TrigIn"},
        {4363 + 5, "Osc303_Frequency"},
        {4363 + 6, "Osc303_Coarse"},
        {4363 + 12, "Osc303_GenerateOutput"},
        {4380, "Filter303_Resonance"},
        {4383, "FilterEnv303_TrigIn"},
        {4384, "FilterEnv303_Decay"},
        {4385, "FilterEnv303_Cutoff"},
        {4386, "FilterEnv303_Resonance"},
        {4387, "FilterEnv303_EnvMod"},
        {4391, "FilterEnv303_Accent"},
        {4392, "FilterEnv303_AccentAttack"},
        {4393, "FilterEnv303_AccentOn"},
        {4395, "VCA303_ConfAmpIn"},
        {4398, "Sub_VCA303_ConfAmpIn"},
        {4404 + 119, "Distortion_DryWet"},
        {1053 + 2128, "FX_Routing"},
        {1053 + 2129, "FX_Enable"},
        {1053 + 2130, "__FX_InGainCompensated"},
        {1053 + 2131, "FX_Bus1_Volume"},
        {1053 + 2132, "FX_Bus2_Volume"},
        {3186 + 1142, "Sequencer_PlayMode"},
        {3186 + 1144, "Sequencer_RateControlType"},
        {3186 + 1145, "Sequencer_GateLength"},
        {3186 + 1146, "Sequencer_PolyMetryOn"},
        {3186 + 1147, "Sequencer_SeqLength"},
        {3186 + 1164, "Sequencer_RateSynced"},
        {3186 + 1166, "Sequencer_OnOff"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameAt(c.mIndex), c.mName) << c.mIndex;

    // These eight fill 4854 to 4861, up to the synth's own parameters at 4862.
    const char* const analyzer[8] = {"Attack",      "Release",     "EnvFolOutL1", "EnvFolOutL2",
                                     "EnvFolOutL3", "EnvFolOutR1", "EnvFolOutR2", "EnvFolOutR3"};
    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(NameAt(4854 + i), std::string("OutputAnalyzer_") + analyzer[i]) << 4854 + i;
}
} // namespace
