// Checks shared by every drive model: the parameter table as the engine binds it, a sweep of every
// parameter over its ends and beyond, absent buffers, and state reset.

#include "engine/core/BoundedString.h"
#include "engine/distortion/BitCrusher.h"
#include "engine/distortion/MultiDist.h"
#include "engine/distortion/RampartAsMultiDist.h"
#include "engine/distortion/TubeScreamer808.h"
#include "engine/distortion/Wavefolder.h"
#include "engine/distortion/Waveshaper.h"
#include "engine/distortion/tests/DriveModelTestKit.h"
#include "testkit/CountingAllocator.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
using dsp::ModuleParameter;
using drivetest::Rig;

// Runs the same checks over a list of drive models through their common module interface. Models()
// supplies factories instead of instances, so each check gets fresh models, calls Init itself and
// builds a Rig with the input and output counts that the model needs. The table tests construct
// the classes directly and so see the values before any owner setup. The signal tests feed loud
// tones through RunModule or Render and look for non-finite samples, leftover state, access to
// absent buffers and heap use.
constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;
// Holds each number from 0 to 15 exactly once, in a different order from the numeric one. Sixteen
// entries also keep the selection range at 0 to 15.
constexpr std::array<int, 16> kSelectorCurves = {1, 2, 0, 3, 4, 5, 6, 8, 10, 11, 12, 15, 14, 13, 7, 9};

// Describes one model for the shared loops: how to build it and how large a rig and parameter
// sweep it needs.
struct Model
{
    // Appears in failure messages and is also the key by which
    // AbsentBuffersAreSilenceAndNotWritten finds its model, so a change here must be made there
    // too.
    std::string label;
    // Returns a configured model on which Init has not been called yet; the caller does that, and
    // may set parameters first.
    std::function<std::unique_ptr<dsp::Module>()> make;
    uint32_t inputs;
    uint32_t outputs;
    uint32_t parameterCount;
};

// Each model as its owner sets it up after construction.
std::vector<Model> Models()
{
    return {
        {"MultiDist",
         [] {
             auto m = std::make_unique<dsp::MultiDist>("MultiDist");
             m->SetCurveList(kSelectorCurves);
             return m;
         },
         5, 4, dsp::MultiDist::kParameterCount},
        {"Wavefolder",
         [] {
             // Drive is an identity parameter from 0 to 1 after construction. With this mapping
             // the top of the sweep means 36 instead of 1.
             auto m = std::make_unique<dsp::Wavefolder>();
             m->Parameter(dsp::Wavefolder::kDrive)
                 .SetMapping(MappingTools::kMappingLinear, 0.0f, 36.0f, 1.0f, 0.5f, false);
             m->MarkDirty(dsp::Wavefolder::kDrive);
             // Wet is 0 after construction, so without this line the checks would mostly hear the
             // dry signal.
             m->SetParameter(dsp::Wavefolder::kWet, 1.0f);
             return m;
         },
         6, 4, dsp::Wavefolder::kParameterCount},
        {"Waveshaper",
         [] {
             auto m = std::make_unique<dsp::Waveshaper>();
             m->Parameter(dsp::Waveshaper::kDrive)
                 .SetMapping(MappingTools::kMappingLinear, 0.0f, 48.0f, 1.0f, 0.5f, false);
             m->Parameter(dsp::Waveshaper::kOutGain)
                 .SetMapping(MappingTools::kMappingLinear, -24.0f, 3.0f, 1.0f, 0.5f, false);
             // Stereo is off after construction; switching it on brings the second channel into
             // the checks.
             m->SetParameter(dsp::Waveshaper::kStereo, 1.0f);
             m->SetParameter(dsp::Waveshaper::kWet, 1.0f);
             return m;
         },
         4, 2, dsp::Waveshaper::kParameterCount},
        {"TS808",
         [] {
             auto m = std::make_unique<dsp::TubeScreamer808>();
             // On the range -40 to 40 this is the normalised value 30 / 80 = 0.375.
             m->SetParameterPlain(dsp::TubeScreamer808::kInGainCompensated, -10.0f);
             m->SetParameter(dsp::TubeScreamer808::kDryWet, 1.0f);
             return m;
         },
         6, 2, dsp::TubeScreamer808::kParameterCount},
        {"BitCrusher",
         [] {
             // The number is the same on each call, so the fresh and the used instance that the
             // reset test compares are constructed alike.
             auto m = std::make_unique<dsp::BitCrusher>("BitCrusher", 1234u);
             m->SetParameter(dsp::BitCrusher::kWet, 1.0f);
             return m;
         },
         10, 4, dsp::BitCrusher::kParameterCount},
        {"RampartAsMultiDist", [] { return std::make_unique<dsp::RampartAsMultiDist>(); }, 5, 4,
         dsp::RampartAsMultiDist::kParameterCount},
    };
}

std::string NameOf(dsp::Module& m, uint32_t index)
{
    // The name is copied into a std::string because the view points into this local buffer. An
    // index past the last parameter is expected to give an empty name.
    dsp::BoundedStringBuffer<256> name;
    m.GetParameterName(index, name);
    return std::string(name.View());
}

// One expected parameter. The default is stored both normalised and plain, so an error in the
// mapping shows even when the range is right.
struct Row
{
    // Without the model's prefix, which ExpectTable puts in front.
    const char* name;
    // Holds either a ModuleParameter kind or a MappingTools mapping, since mKind carries both.
    int32_t kind;
    float minimum;
    float maximum;
    float normalised;
    float plain;
};

constexpr int32_t kId = ModuleParameter::kKindIdentity;
constexpr int32_t kStep = ModuleParameter::kKindStepped;
constexpr int32_t kLin = MappingTools::kMappingLinear;
constexpr int32_t kExp = MappingTools::kMappingExp;
constexpr int32_t kRev = MappingTools::kMappingReverse;

void ExpectTable(dsp::UnitModule& m, const std::vector<Row>& rows)
{
    // A wrong count ends this helper before the loop, so no row is compared with a parameter that
    // does not exist. The calling test carries on with its next table.
    ASSERT_EQ(m.GetParameterCount(), rows.size()) << m.GetName();
    for (uint32_t i = 0; i < rows.size(); ++i)
    {
        const Row& r = rows[i];
        ModuleParameter& p = m.Parameter(i);
        EXPECT_EQ(NameOf(m, i), m.GetName() + "_" + r.name) << i;
        EXPECT_EQ(p.mKind, r.kind) << r.name;
        EXPECT_FLOAT_EQ(p.mMin, r.minimum) << r.name;
        EXPECT_FLOAT_EQ(p.mMax, r.maximum) << r.name;
        // Checking both forms ties value and mapping together: an output gain of 0 on -24 to 3
        // must read 24 / 27 = 0.889.
        EXPECT_NEAR(p.GetNormalized(), r.normalised, 1e-6f) << r.name;
        EXPECT_NEAR(p.GetPlain(), r.plain, 1e-5f) << r.name;
    }
}

TEST(DriveModelTable, LeafParameterTablesAfterConstruction)
{
    dsp::MultiDist multi("MultiDist");
    ExpectTable(multi, {{"Stereo", kStep, 0, 1, 1, 1},
                        {"DistType", kStep, 0, 15, 1.0f / 15.0f, 1},
                        {"Drive", kLin, 0, 60, 0, 0},
                        {"OutputGain", kLin, -24, 3, 24.0f / 27.0f, 0},
                        {"AutoComp", kStep, 0, 1, 1, 1},
                        {"ConfFeedbackOn", kStep, 0, 1, 0, 0},
                        {"ConfGainStagingIn", kLin, -60, 60, 0.5f, 0},
                        {"ConfGainStagingOut", kLin, -60, 60, 0.5f, 0},
                        {"ConfAntiAl", kStep, 0, 1, 0, 0},
                        {"ConfUpsamp", kStep, 0, 1, 1, 1}});
    // Thirteen curves narrow the range to 0 to 12, and the selection moves from its default of 1
    // to 0.
    multi.SetCurveList(std::array<int, 13> {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_FLOAT_EQ(multi.Parameter(dsp::MultiDist::kDistType).mMax, 12.0f);
    EXPECT_EQ(multi.GetParameterPlain(dsp::MultiDist::kDistType), 0.0f);

    dsp::Wavefolder folder;
    ExpectTable(folder, {{"Type", kId, 0, 1, 0, 0},
                         {"Wet", kId, 0, 1, 0, 0},
                         {"Drive", kId, 0, 1, 0, 0},
                         {"OutputGain", kId, 0, 1, 0, 0},
                         {"Overload", kId, 0, 1, 0, 0},
                         {"Stereo", kStep, 0, 1, 0, 0},
                         {"Upsmp", kId, 0, 1, 1, 1},
                         {"AntiAl", kId, 0, 1, 1, 1},
                         {"AutoComp", kId, 0, 1, 0, 0},
                         {"eConfFeedbackOn", kId, 0, 1, 0, 0},
                         {"ConfGainStagingIn", kLin, -60, 60, 0.5f, 0},
                         {"ConfGainStagingOut", kLin, -60, 60, 0.5f, 0}});

    // Drive and OutGain are still identity parameters here; the dB ranges come from the setup in
    // Models().
    dsp::Waveshaper shaper;
    ExpectTable(shaper, {{"Drive", kId, 0, 1, 0, 0},
                         {"OutGain", kId, 0, 1, 0, 0},
                         {"Wet", kId, 0, 1, 0, 0},
                         {"Overload", kId, 0, 1, 0, 0},
                         {"Stereo", kStep, 0, 1, 0, 0},
                         {"AutoComp", kId, 0, 1, 0, 0}});

    dsp::TubeScreamer808 pedal;
    ExpectTable(pedal, {{"DryWet", kId, 0, 1, 0, 0},
                        {"Drive", kId, 0, 1, 0, 0},
                        {"Tone", kId, 0, 1, 0, 0},
                        {"Level", kId, 0, 1, 0, 0},
                        {"Stereo", kId, 0, 1, 1, 1},
                        {"InGainCompensated", kLin, -40, 40, 0.5f, 0},
                        {"ClippingLED", kId, 0, 1, 0, 0}});

    // Two rows are easy to misread. Bitdepth has a reversed mapping, so normalised 1 is the
    // minimum of 1.5. JitterRate starts at 100 on 20 to 3000, which is 80 / 2980.
    dsp::BitCrusher crusher("BitCrusher", 1u);
    ExpectTable(crusher, {{"Wet", kId, 0, 1, 0, 0},
                          {"Bitdepth", kRev, 1.5f, 16, 1, 1.5f},
                          {"Downsample", kExp, 1, 80, 0, 1},
                          {"Frequency", kExp, 200, 44100, 0, 200},
                          {"StereoBC", kId, 0, 1, 1, 1},
                          {"Aliasing", kExp, 0, 1, 0, 0},
                          {"Jitter", kLin, 0, 100, 0, 0},
                          {"JitterRate", kLin, 20, 3000, 80.0f / 2980.0f, 100},
                          {"JitterMode", kStep, 0, 1, 0, 0},
                          {"Mode", kStep, 0, 1, 0, 0},
                          {"Scale", kLin, 0.1f, 255, 0, 0.1f},
                          {"ConfDownSample", kStep, 0, 1, 0, 0},
                          {"ConfAliasing", kId, 0, 1, 0, 0},
                          {"ConfScale", kId, 0, 1, 0, 0},
                          {"ConfFeedbackOn", kId, 0, 1, 0, 0},
                          {"InGainCompensated", kLin, -40, 40, 0.5f, 0}});
}

// The parameters come from three nested modules but share one flat numbering: 0 to 8 belong to the
// innermost drive, 9 to the layer around it, and 10 and 11 to the adapter itself. The names show
// the nesting.
TEST(DriveModelTable, RampartParameterTableAfterConstruction)
{
    dsp::RampartAsMultiDist rampart;
    const std::string drive = "RampartAsMultiDist_RampartDistoWithCurve_RampartDisto_";
    const std::vector<Row> rows = {{"HarmDistGain", kLin, -25, 5, 0, -25},
                                   {"OverdriveGain", kLin, -25, 35, 0, -25},
                                   {"OutputGain", kLin, -30, 12, 30.0f / 42.0f, 0},
                                   {"HarmDistType", kStep, 0, 2, 0, 0},
                                   {"HarmDistTHDLevel", kId, 0, 1, 0, 0},
                                   {"OverdriveTHDLevel", kId, 0, 1, 0, 0},
                                   {"AutoComp", kStep, 0, 1, 1, 1},
                                   {"ConfFeedbackOn", kId, 0, 1, 1, 1},
                                   {"ConfAutoCompAlt", kStep, 0, 1, 0, 0}};
    for (uint32_t i = 0; i < rows.size(); ++i)
    {
        // Kind and range are read from the inner drive, name and value through the adapter's flat
        // index, so the two numberings have to line up.
        ModuleParameter& p = rampart.Drive().Parameter(i);
        EXPECT_EQ(NameOf(rampart, i), drive + rows[i].name);
        EXPECT_EQ(p.mKind, rows[i].kind) << rows[i].name;
        EXPECT_FLOAT_EQ(p.mMin, rows[i].minimum) << rows[i].name;
        EXPECT_FLOAT_EQ(p.mMax, rows[i].maximum) << rows[i].name;
        EXPECT_NEAR(rampart.GetParameter(i), rows[i].normalised, 1e-6f) << rows[i].name;
        EXPECT_NEAR(rampart.GetParameterPlain(i), rows[i].plain, 1e-5f) << rows[i].name;
    }
    EXPECT_EQ(NameOf(rampart, 9), "RampartAsMultiDist_RampartDistoWithCurve_CurveOn");
    EXPECT_EQ(rampart.GetParameter(9), 1.0f);
    EXPECT_EQ(NameOf(rampart, 10), "RampartAsMultiDist_Drive");
    EXPECT_EQ(rampart.GetParameter(10), 0.0f);
    EXPECT_EQ(NameOf(rampart, 11), "RampartAsMultiDist_Type");
    EXPECT_EQ(rampart.GetParameterPlain(11), 0.0f);
    EXPECT_FLOAT_EQ(rampart.OwnParameter(1).mMax, 3.0f);
    // One past the last parameter, where the name must be empty.
    EXPECT_EQ(NameOf(rampart, 12), "");
}

// A loud test signal with a DC offset, on every audio input.
void FillAudio(Rig& rig, uint32_t block, uint32_t audioInputs)
{
    for (uint32_t ch = 0; ch < audioInputs; ++ch)
        for (uint32_t i = 0; i < kBlock; ++i)
        {
            // Time follows from the block number, so the phase continues across blocks: block 2
            // starts at sample 128. Channel 0 carries 110 Hz and channel 1 1110 Hz, and 0.95 plus
            // the offset of 0.05 peaks at full scale.
            const double t = static_cast<double>(block * kBlock + i) / kRate;
            rig.In(ch)[i] = static_cast<float>(0.95 * std::sin(2.0 * drivetest::kPi * (110.0 + 1000.0 * ch) * t) +
                                               0.05);
        }
}

// Runs blocks of the loud signal and reports whether outputs and parameters stayed finite. It
// returns a bool instead of asserting, so callers can name the model and value, or ignore the
// result when they only warm a model up. blockCounter is advanced for the caller, which lets the
// next call continue the tone without a jump.
bool RunChecked(dsp::Module& m, Rig& rig, uint32_t blocks, uint32_t& blockCounter)
{
    bool finite = true;
    for (uint32_t b = 0; b < blocks; ++b)
    {
        FillAudio(rig, blockCounter++, 2);
        dsp::RunModule(m, rig.Context());
        for (uint32_t o = 0; o < rig.Context().mOutputCount; ++o)
            finite = finite && testkit::AllFinite(rig.Out(o), kBlock);
        // Sixteen covers the longest table here, BitCrusher's. A parameter that turned NaN is
        // caught even if the output still looks normal.
        for (uint32_t p = 0; p < 16; ++p)
            finite = finite && std::isfinite(m.GetParameter(p));
    }
    return finite;
}

TEST(DriveModelTable, EveryParameterAtItsEndsAndBeyondStaysFinite)
{
    drivetest::ScopedFlushDenormals denormals;
    const float values[] = {0.0f, 1.0f, -0.5f, 1.5f, 0.5f};
    for (const Model& model : Models())
    {
        for (uint32_t index = 0; index < model.parameterCount; ++index)
        {
            for (float value : values)
            {
                // A new model per value keeps damage done by one extreme from showing up under the
                // next.
                auto m = model.make();
                m->Init(kRate, kBlock);
                Rig rig(model.inputs, model.outputs, kBlock);
                uint32_t counter = 0;
                // Two blocks at the initial values come first, so the change hits a model that is
                // already running.
                RunChecked(*m, rig, 2, counter);
                m->SetParameter(index, value);
                EXPECT_TRUE(RunChecked(*m, rig, 12, counter))
                    << model.label << " " << NameOf(*m, index) << " = " << value;
            }
        }
        // Every parameter at once at each end.
        for (float value : values)
        {
            auto m = model.make();
            m->Init(kRate, kBlock);
            Rig rig(model.inputs, model.outputs, kBlock);
            // Here the values are set before the first block, so the model starts out in the
            // extreme state, and combinations that the single sweep cannot reach are covered.
            for (uint32_t index = 0; index < model.parameterCount; ++index)
                m->SetParameter(index, value);
            uint32_t counter = 0;
            EXPECT_TRUE(RunChecked(*m, rig, 16, counter)) << model.label << " all = " << value;
            // The parameters keep their extreme values through this step, so the restart must cope
            // with them as well.
            m->Reset(true);
            EXPECT_TRUE(RunChecked(*m, rig, 4, counter)) << model.label << " after reset, all = " << value;
        }
    }
}

// A model that has run on a loud signal and is reset renders a probe exactly as a fresh one.
TEST(DriveModelTable, ResetRestoresTheFreshState)
{
    for (const Model& model : Models())
    {
        auto fresh = model.make();
        fresh->Init(kRate, kBlock);
        Rig freshRig(model.inputs, model.outputs, kBlock);
        auto used = model.make();
        used->Init(kRate, kBlock);
        Rig usedRig(model.inputs, model.outputs, kBlock);
        uint32_t counter = 0;
        // The loud run leaves filter memory and other history behind for Reset to clear; its
        // finite result is not of interest here.
        RunChecked(*used, usedRig, 20, counter);
        used->Reset(false);

        const std::vector<float> probe = drivetest::Sine(330.0, kRate, 16 * kBlock, 0.6);
        std::vector<float> freshRight;
        std::vector<float> usedRight;
        // The probe goes into both channels and the right output is collected too, so state left
        // in only one channel is noticed.
        const std::vector<float> expected = drivetest::Render(*fresh, freshRig, probe, &freshRight, &probe);
        const std::vector<float> actual = drivetest::Render(*used, usedRig, probe, &usedRight, &probe);
        // Equality is exact, so even a tiny remainder in a filter or smoother fails the test.
        EXPECT_EQ(actual, expected) << model.label;
        EXPECT_EQ(usedRight, freshRight) << model.label;
    }
}

// Feedback and right channel switched on by flat index while the owner provides no such buffers:
// channel 0 renders exactly as with those switches off.
TEST(DriveModelTable, AbsentBuffersAreSilenceAndNotWritten)
{
    // Pairs a model whose switches ask for buffers it does not get with a reference that has the
    // buffers but leaves the switches off.
    struct Case
    {
        const char* label;
        std::vector<std::pair<uint32_t, float>> switches; // index, normalised value
        // Rig indices of the buffers to take away; input 0 and output 0 stay in each case.
        std::vector<uint32_t> nullInputs;
        std::vector<uint32_t> nullOutputs;
        std::vector<std::pair<uint32_t, float>> reference;
    };
    // The switch indices are positions in the parameter tables above: for MultiDist 0 is Stereo
    // and 5 is ConfFeedbackOn, for BitCrusher 4 is StereoBC and 14 is ConfFeedbackOn.
    const std::vector<Case> cases = {
        {"MultiDist", {{0, 1.0f}, {5, 1.0f}}, {1, 3, 4}, {1, 2, 3}, {{0, 0.0f}, {5, 0.0f}}},
        {"Wavefolder", {{5, 1.0f}, {9, 1.0f}}, {1, 4, 5}, {1, 2, 3}, {{5, 0.0f}, {9, 0.0f}}},
        {"Waveshaper", {{4, 1.0f}}, {1}, {1}, {{4, 0.0f}}},
        {"TS808", {{4, 1.0f}}, {1}, {1}, {{4, 0.0f}}},
        {"BitCrusher", {{4, 1.0f}, {14, 1.0f}}, {1, 8, 9}, {1, 2, 3}, {{4, 0.0f}, {14, 0.0f}}},
        {"RampartAsMultiDist", {{7, 1.0f}}, {1, 2, 3}, {1, 2, 3}, {{7, 0.0f}}},
    };
    // Kept for the whole test because the lookup below stores a pointer into this vector.
    const std::vector<Model> models = Models();
    for (const Case& c : cases)
    {
        const Model* model = nullptr;
        for (const Model& m : models)
            if (m.label == c.label)
                model = &m;
        // A label that matches no model stops the test here, before the pointer is used.
        ASSERT_NE(model, nullptr);
        const std::vector<float> input = drivetest::Sine(440.0, kRate, 32 * kBlock, 0.7);

        // In both models the switches are set before Init, so the two start up in the same order
        // and differ only in switches and buffers.
        auto reference = model->make();
        for (const auto& [index, value] : c.reference)
            reference->SetParameter(index, value);
        reference->Init(kRate, kBlock);
        Rig referenceRig(model->inputs, model->outputs, kBlock);
        const std::vector<float> expected = drivetest::Render(*reference, referenceRig, input);

        auto m = model->make();
        for (const auto& [index, value] : c.switches)
            m->SetParameter(index, value);
        m->Init(kRate, kBlock);
        Rig rig(model->inputs, model->outputs, kBlock);
        // The buffers go before the first block, so the model has no earlier block in which it
        // could have used them.
        for (uint32_t i : c.nullInputs)
            rig.RemoveInput(i);
        for (uint32_t o : c.nullOutputs)
            rig.RemoveOutput(o);
        EXPECT_EQ(drivetest::Render(*m, rig, input), expected) << c.label;
    }
}
// The audio path neither allocates nor frees, parameter changes and resets included.
TEST(DriveModelTable, ProcessingDoesNotAllocate)
{
    for (const Model& model : Models())
    {
        auto m = model.make();
        m->Init(kRate, kBlock);
        Rig rig(model.inputs, model.outputs, kBlock);
        // Modulation on the last input, index 4 of MultiDist's five for example, brings that input
        // into the counted run.
        rig.SetModulation(model.inputs - 1, 0.1f);
        uint32_t counter = 0;
        // Opened after the model, Init and the rig, whose allocations are allowed.
        testkit::ScopedAllocationCounter allocations;
        for (uint32_t b = 0; b < 40; ++b)
        {
            FillAudio(rig, counter++, 2);
            // Walks through the parameters with values 0, 0.5 and 1. MultiDist has ten, so its
            // parameter 0 is set at blocks 0, 10, 20 and 30, to 0, 0.5, 1 and 0.
            m->SetParameter(b % model.parameterCount, (b % 3) * 0.5f);
            // The reset falls between a parameter change and the block that follows, in the middle
            // of the run.
            if (b == 20)
                m->Reset(false);
            dsp::RunModule(*m, rig.Context());
        }
        // Read while model and rig are still alive, so freeing them at the end of the loop body is
        // not counted.
        EXPECT_EQ(allocations.Allocations(), 0u) << model.label;
        EXPECT_EQ(allocations.Deallocations(), 0u) << model.label;
    }
}
} // namespace
