/*
 * Checks the parameter tables of Sequencer303 and its Core: indices, names, kinds, ranges and the
 * values held right after construction. The first test looks at a Core built on its own, the
 * second at the whole module, whose constructor reconfigures its children, so one core index can
 * have different expectations in the two. CheckRows expands compact rows into families of step or
 * lane parameters. The second test ends by writing module parameters and reading the linked core
 * parameters; those writes must stay last, since they change values that the earlier checks read.
 */
#include "engine/core/BoundedString.h"
#include "engine/core/NoteValueTables.h"
#include "engine/voice/Sequencer303.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using Processor::Sequencer303;

namespace
{
using Core = Sequencer303::Core;
using dsp::ModuleParameter;

constexpr int32_t kIdentity = ModuleParameter::kKindIdentity;
// These two kinds are given as plain numbers and compared directly with mKind, so they must follow
// any renumbering of the kinds in ModuleParameter.
constexpr int32_t kLinear = 1;
constexpr int32_t kExp = 4;
constexpr int32_t kStepped = ModuleParameter::kKindStepped;

// Returns the full name as the module reports it, with its prefixes, unlike GetName() on a single
// parameter, which CheckRows compares without any prefix. The text is copied into a string because
// the buffer is local to this call.
std::string NameOf(const dsp::Module& module, uint32_t index)
{
    dsp::BoundedStringBuffer<256> name;
    module.GetParameterName(index, name);
    return std::string(name.View());
}

// A parameter family (or a single parameter when count is 1) with its kind, range and value.
struct Row
{
    // Index of the family's first member, counted over the whole core with the clock's parameters
    // in front.
    uint32_t first;
    uint32_t count;
    const char* name; // the family's name; steps and lanes append their number
    int32_t kind;
    float minimum;
    float maximum;
    float plain;
};

// Resolves a core index to the object that holds the parameter. The clock's parameters take the
// lowest indices; for the rest, the clock's count is subtracted, because OwnParameter counts from
// the core's first own parameter.
const ModuleParameter& ParameterOf(const Core& core, uint32_t index)
{
    return index < Core::kClockParameterCount ? core.Clock().Parameter(index)
                                              : core.OwnParameter(index - Core::kClockParameterCount);
}

// Checks each parameter of each row. The label in what is only used in failure messages, where it
// tells the bare core from the configured one.
void CheckRows(const Core& core, std::initializer_list<Row> rows, const char* what)
{
    for (const Row& row : rows)
        for (uint32_t k = 0; k < row.count; ++k)
        {
            const ModuleParameter& p = ParameterOf(core, row.first + k);
            // Numbering starts at 1 while k starts at 0: the row {76, 64, "Pitch"} expects
            // "Pitch1" at index 76 and "Pitch64" at index 139. A single parameter gets no number.
            const std::string expected = row.count == 1 ? row.name : row.name + std::to_string(k + 1);
            EXPECT_EQ(p.GetName(), expected) << what << " " << row.first + k;
            EXPECT_EQ(p.mKind, row.kind) << what << " " << expected;
            // The range of an identity row is not compared; the 0 and 1 in those rows only fill
            // the columns.
            if (row.kind != kIdentity)
            {
                EXPECT_FLOAT_EQ(p.mMin, row.minimum) << what << " " << expected;
                EXPECT_FLOAT_EQ(p.mMax, row.maximum) << what << " " << expected;
            }
            if (row.kind == kStepped)
            {
                // Both ends of the range count as steps, hence the + 1: a range of 1 to 64 with a
                // step of 1 has 64 steps. The step size is read from the parameter itself, as the
                // rows have no column for it.
                EXPECT_FLOAT_EQ(p.mStepCount, (row.maximum - row.minimum) / p.mStep + 1.0f) << what << " " << expected;
            }
            // The parameter is reached through a const core, so GetPlain() is called on a copy
            // that can be modified freely.
            ModuleParameter copy = p;
            EXPECT_FLOAT_EQ(copy.GetPlain(), row.plain) << what << " " << expected;
        }
}
} // namespace

TEST(Sequencer303Parameters, CoreTableAfterConstruction)
{
    const Core core("ArpSeq", 1);
    // The rows below cover indices 14 to 1115 without a gap, so a parameter inserted in the core
    // moves this count and the first index of every row after it.
    EXPECT_EQ(Core::kParameterCount, 1116u);
    // The values are those of a core on which nothing has been called since its constructor. Rows
    // rest at their minimum, even where that is -1 as in the Dev families, except for Mode,
    // AllowDuplicatedNotes, VelocityAmount, Realign, SeqLength and TrigProba.
    CheckRows(core,
              {
                  {14, 1, "ArpSeqMode", kStepped, 0, 2, 0},
                  {15, 1, "ArpMode", kStepped, 0, 6, 0},
                  {16, 1, "PlayMode", kStepped, 0, 2, 0},
                  {17, 1, "PlaybackMode", kStepped, 0, 3, 0},
                  {18, 1, "AllowDuplicatedNotes", kStepped, 0, 1, 1},
                  {19, 1, "GateClockOut", kIdentity, 0, 1, 0},
                  {20, 1, "GateStartOut", kIdentity, 0, 1, 0},
                  {21, 1, "Hold", kStepped, 0, 1, 0},
                  {22, 1, "PitchScale", kStepped, 0, 24, 0},
                  {23, 1, "PitchScaleTranspose", kIdentity, 0, 1, 0},
                  {24, 1, "UserScale", kStepped, 0, 4095, 0},
                  {25, 12, "UserScaleWeight", kStepped, 0, 5, 0},
                  {37, 1, "VelocityAmount", kIdentity, 0, 1, 1},
                  {38, 1, "PolyRhythm", kStepped, 0, 1, 0},
                  {39, 1, "Realign", kStepped, 0, 16, 16},
                  {40, 1, "RealignFeedback", kIdentity, 0, 1, 0},
                  {41, 8, "SeqLength", kStepped, 1, 64, 64},
                  {49, 8, "UpdateGUI", kIdentity, 0, 1, 0},
                  {57, 1, "RandomizeRate", kStepped, 0, 8, 0},
                  {58, 1, "RandomizeMode", kStepped, 0, 1, 0},
                  {59, 1, "RandomFeedback", kIdentity, 0, 1, 0},
                  {60, 8, "ClockDivider", kStepped, 1, 16, 1},
                  {68, 8, "CurrentStep", kStepped, 0, 63, 0},
                  {76, 64, "Pitch", kStepped, 0, 11, 0},
                  {140, 64, "PitchDev", kLinear, -1, 1, -1},
                  {204, 64, "Octave", kLinear, -1, 1, -1},
                  {268, 64, "OctaveDev", kLinear, -1, 1, -1},
                  {332, 64, "Velocity", kStepped, 1, 127, 1},
                  {396, 64, "VelocityDev", kLinear, -1, 1, -1},
                  {460, 64, "TrigProba", kIdentity, 0, 1, 1},
                  {524, 64, "TrigProbaDev", kLinear, -1, 1, -1},
                  {588, 64, "GateLength", kExp, 0.05f, 4, 0.05f},
                  {652, 64, "GateLengthDev", kLinear, -1, 1, -1},
                  {716, 64, "Slide", kIdentity, 0, 1, 0},
                  {780, 64, "SlideDev", kLinear, -1, 1, -1},
                  {844, 1, "OctaveRepeat", kStepped, 1, 4, 1},
                  {845, 64, "ColumnLocked", kIdentity, 0, 1, 0},
                  {909, 64, "Chord", kIdentity, 0, 1, 0},
                  {973, 64, "State", kIdentity, 0, 1, 0},
                  {1037, 1, "Density", kIdentity, 0, 1, 0},
                  {1038, 1, "Spread", kLinear, 0.025f, 1, 0.025f},
                  {1039, 64, "Vibrato", kStepped, 0, 1, 0},
                  {1103, 1, "TransposeUp", kStepped, 0, 1, 0},
                  {1104, 1, "TransposeDown", kStepped, 0, 1, 0},
                  {1105, 1, "ClearSeq", kIdentity, 0, 1, 0},
                  {1106, 1, "Generate", kIdentity, 0, 1, 0},
                  {1107, 1, "RandomizePitch", kIdentity, 0, 1, 0},
                  {1108, 1, "RandomizeOctave", kIdentity, 0, 1, 0},
                  {1109, 1, "RandomizeSlide", kIdentity, 0, 1, 0},
                  {1110, 1, "RandomizeAccent", kIdentity, 0, 1, 0},
                  {1111, 1, "RandomizeVibrato", kIdentity, 0, 1, 0},
                  {1112, 1, "RandomizeOctaveAmount", kIdentity, 0, 1, 0},
                  {1113, 1, "RandomizeSlideAmount", kIdentity, 0, 1, 0},
                  {1114, 1, "RandomizeAccentAmount", kIdentity, 0, 1, 0},
                  {1115, 1, "RandomizeVibratoAmount", kIdentity, 0, 1, 0},
                  // The clock: continuous mode, exponential free rate, the core's own sync table.
                  {0, 1, "Mode", kStepped, 0, 2, 1},
                  {2, 1, "RateUnSynced", kExp, 0.4666f, 40, 0.4666f},
                  {3, 1, "RateSynced", kStepped, 0, 5, 0},
              },
              "core");
    // This is the table of a core built on its own; the module's constructor replaces it, as the
    // next test checks.
    EXPECT_EQ(core.Clock().GetSyncRates(), dsp::ArpSyncRateNoteValues);
}

TEST(Sequencer303Parameters, ModuleTableLinksAndConfiguration)
{
    Sequencer303 sequencer("Sequencer", 1);
    // The module numbers its children first: the core has 0 to 1115, the vibrato 1116 to 1140, and
    // the module's own parameters follow from 1141 to 1171. That makes 1116 + 25 + 31 = 1172.
    EXPECT_EQ(Sequencer303::kParameterCount, 1172u);
    EXPECT_EQ(sequencer.GetOwnParameterCount(), 31u);

    // Like Row but without a count, since each of the module's own parameters is listed singly.
    struct Own
    {
        // Index in the whole module, not among its own parameters.
        uint32_t index;
        const char* name;
        int32_t kind;
        float minimum;
        float maximum;
        float plain;
    };
    // Some names also occur in the core, such as PlayMode, SeqLength and RateSynced; the prefixes
    // keep the full names apart. Each value here is the minimum of its range.
    const Own own[] = {
        {1141, "IsPlaying", kStepped, 0, 1, 0},
        {1142, "PlayMode", kStepped, 0, 1, 0},
        {1143, "ExtMidiAccentVelocityThreshold", kStepped, 0, 127, 0},
        {1144, "RateControlType", kStepped, 0, 3, 0},
        {1145, "GateLength", kLinear, -0.5f, 0.5f, -0.5f},
        {1146, "PolyMetryOn", kStepped, 0, 1, 0},
        {1147, "SeqLength", kStepped, 1, 64, 1},
        {1148, "PolyMetrySeqLengthPitch", kStepped, 1, 16, 1},
        {1149, "PolyMetrySeqLengthOctave", kStepped, 1, 16, 1},
        {1150, "PolyMetrySeqLengthSlide", kStepped, 1, 16, 1},
        {1151, "PolyMetrySeqLengthAccent", kStepped, 1, 16, 1},
        {1152, "PolyMetrySeqLengthVibrato", kStepped, 1, 16, 1},
        {1153, "PolyMetrySeqLengthState", kStepped, 1, 16, 1},
        {1154, "PolyMetryCurrentStepPitch", kStepped, 0, 15, 0},
        {1155, "PolyMetryCurrentStepOctave", kStepped, 0, 15, 0},
        {1156, "PolyMetryCurrentStepSlide", kStepped, 0, 15, 0},
        {1157, "PolyMetryCurrentStepAccent", kStepped, 0, 15, 0},
        {1158, "PolyMetryCurrentStepVibrato", kStepped, 0, 15, 0},
        {1159, "PolyMetryCurrentStepState", kStepped, 0, 15, 0},
        {1160, "RotateForward", kStepped, 0, 1, 0},
        {1161, "RotateBackward", kStepped, 0, 1, 0},
        {1162, "DuplicateLoop", kStepped, 0, 1, 0},
        {1163, "VibratoOnFeedback", kStepped, 0, 1, 0},
        {1164, "RateSynced", kStepped, 0, 5, 0},
        {1165, "RateUnsynced", kIdentity, 0, 1, 0},
        {1166, "OnOff", kStepped, 0, 1, 0},
        {1167, "DrawSteps", kIdentity, 0, 1, 0},
        {1168, "ForceSlide", kStepped, 0, 1, 0},
        {1169, "ForceAccent", kStepped, 0, 1, 0},
        {1170, "ForceVibrato", kStepped, 0, 1, 0},
        {1171, "OutputPitch", kStepped, 0, 12, 0},
    };
    for (const Own& row : own)
    {
        // OwnParameter counts from the module's first own parameter, so the base is subtracted;
        // the name and value lookups below take the full index.
        const ModuleParameter& p = sequencer.OwnParameter(row.index - Sequencer303::kOwnBase);
        EXPECT_EQ(NameOf(sequencer, row.index), std::string("Sequencer_") + row.name);
        EXPECT_EQ(p.mKind, row.kind) << row.name;
        if (row.kind != kIdentity)
        {
            EXPECT_FLOAT_EQ(p.mMin, row.minimum) << row.name;
            EXPECT_FLOAT_EQ(p.mMax, row.maximum) << row.name;
        }
        EXPECT_FLOAT_EQ(sequencer.GetParameterPlain(row.index), row.plain) << row.name;
    }

    // Composite names of the children; every name is unique.
    EXPECT_EQ(NameOf(sequencer, 0), "Sequencer_ArpSeq_Mode");
    // The indices from here on sit at the edges of blocks: 1115 is the core's last, 1116 the
    // vibrato's first and 1140 its last.
    EXPECT_EQ(NameOf(sequencer, 13), "Sequencer_ArpSeq_Swing");
    EXPECT_EQ(NameOf(sequencer, 76), "Sequencer_ArpSeq_Pitch1");
    EXPECT_EQ(NameOf(sequencer, 1115), "Sequencer_ArpSeq_RandomizeVibratoAmount");
    EXPECT_EQ(NameOf(sequencer, 1116), "Sequencer_Vibrato_Mode");
    EXPECT_EQ(NameOf(sequencer, 1130), "Sequencer_Vibrato_Waveform");
    EXPECT_EQ(NameOf(sequencer, 1140), "Sequencer_Vibrato_CurrentValueLFeedback");
    std::set<std::string> names;
    for (uint32_t i = 0; i < Sequencer303::kParameterCount; ++i)
        names.insert(NameOf(sequencer, i));
    // The set drops duplicates, so it only reaches the full count when no two names are equal.
    EXPECT_EQ(names.size(), Sequencer303::kParameterCount);
    // The first index past the end gives an empty name.
    EXPECT_EQ(NameOf(sequencer, Sequencer303::kParameterCount), "");

    // What the constructor configures on its children.
    Core& core = sequencer.GetCore();
    // Compared with the bare core, PlayMode now starts at 1, Pitch reaches 12 instead of 11,
    // Octave is stepped from -0.5 to 1 instead of linear from -1 to 1, and GateLength is linear
    // from 0.01 to 1 instead of exponential from 0.05 to 4. Only the listed rows are checked
    // again.
    CheckRows(core,
              {
                  {0, 1, "Mode", kStepped, 0, 2, 1},
                  {2, 1, "RateUnSynced", kExp, 0.4666f, 40, 0.4666f},
                  {3, 1, "RateSynced", kStepped, 0, 5, 0},
                  {13, 1, "Swing", kLinear, 50, 75, 50},
                  {16, 1, "PlayMode", kStepped, 0, 2, 1},
                  {57, 1, "RandomizeRate", kStepped, 0, 8, 0},
                  {76, 64, "Pitch", kStepped, 0, 12, 0},
                  {204, 64, "Octave", kStepped, -0.5f, 1, -0.5f},
                  {588, 64, "GateLength", kLinear, 0.01f, 1, 0.01f},
              },
              "configured core");
    EXPECT_EQ(core.Clock().GetSyncRates(), dsp::SequencerSyncRateNoteValues);
    dsp::LFO& lfo = sequencer.GetVibrato();
    EXPECT_FLOAT_EQ(lfo.GetParameterPlain(dsp::IGenerator::kMode), 1.0f);
    EXPECT_FLOAT_EQ(lfo.GetParameterPlain(dsp::LFO::kWaveform), 0.0f);
    // GetParameter returns the normalised value, so 0 means the switch is off, whereas the two
    // checks above read plain values.
    EXPECT_FLOAT_EQ(lfo.GetParameter(dsp::IGenerator::kMidiSync), 0.0f);
    EXPECT_FLOAT_EQ(lfo.GetParameter(dsp::LFO::kStereo), 0.0f);
    // The vibrato's free rate is linear from 0.1 to 50, unlike the exponential free rate of the
    // core's clock.
    EXPECT_EQ(lfo.Parameter(dsp::IGenerator::kRateUnSynced).mKind, kLinear);
    EXPECT_FLOAT_EQ(lfo.Parameter(dsp::IGenerator::kRateUnSynced).NormalizedToPlain(1.0f), 50.0f);
    EXPECT_FLOAT_EQ(lfo.Parameter(dsp::IGenerator::kRateUnSynced).NormalizedToPlain(0.0f), 0.1f);

    // Links forward the new normalised value to the child.
    sequencer.SetParameter(Sequencer303::kPolyMetryOn, 1.0f);
    EXPECT_FLOAT_EQ(core.GetParameter(Core::kPolyRhythm), 1.0f);
    // Both sides are stepped from 0 to 5, so the normalised value that means 4 in the module means
    // 4 in the clock as well.
    sequencer.SetParameterPlain(Sequencer303::kRateSynced, 4.0f);
    EXPECT_FLOAT_EQ(core.GetParameterPlain(Processor::ArpSeqPhaseHelper::kRateSynced), 4.0f);
    // The module's rate runs from 0 to 1 and the clock's from 0.4666 to 40. Passing on the
    // normalised 1 lands on the clock's maximum of 40; passing on the plain value would have given
    // 1.
    sequencer.SetParameter(Sequencer303::kRateUnsynced, 1.0f);
    EXPECT_FLOAT_EQ(core.GetParameterPlain(Processor::ArpSeqPhaseHelper::kRateUnSynced), 40.0f);
}
