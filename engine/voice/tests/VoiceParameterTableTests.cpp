// The parameter tables of the filter, envelopes, amplifier, mixer, noise and analyser: the engine binds
// to these names, in this order, with these ranges and starting values.

#include "engine/voice/BandpassTriBank.h"
#include "engine/voice/Filter303.h"
#include "engine/voice/FilterEnv303.h"
#include "engine/voice/OutputMixer.h"
#include "engine/voice/OutputNoise.h"
#include "engine/voice/VCA303.h"
#include "engine/voice/VCAEnv303.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
using dsp::ModuleParameter;
using MappingTools::kMappingExp;
using MappingTools::kMappingLinear;
using MappingTools::kMappingX;

// Widened to int32_t so that these kinds and the MappingTools ones can share the kind column of
// Row.
constexpr int32_t kIdentity = ModuleParameter::kKindIdentity;
constexpr int32_t kStepped = ModuleParameter::kKindStepped;

// A row's position in its list is the parameter index it is checked against, so a row inserted in
// the middle shifts the ones after it. The starting value has its own column because it need not
// be the minimum: NoiseGain spans -100 to -40 and starts at -90.
struct Row
{
    std::string name; // full engine name
    int32_t kind;
    float min;
    float max;
    float initial; // plain value after construction
};

// Owning the module through a unique_ptr makes this type move-only. That is why Cases() builds its
// vector with push_back: an initializer list would have to copy the elements.
struct ModuleCase
{
    std::unique_ptr<dsp::UnitModule> module;
    int32_t inputs;
    int32_t outputs;
    std::vector<Row> rows;
};

std::vector<ModuleCase> Cases()
{
    std::vector<ModuleCase> cases;
    cases.push_back({std::make_unique<Processor::Filter303>(),
                     3,
                     1,
                     {{"Filter303_Resonance", kMappingLinear, 0.0f, 0.945f, 0.0f},
                      {"Filter303_BassBoost", kMappingExp, -0.095f, 3.3f, -0.095f},
                      {"Filter303_ConfMaxResonance", kIdentity, 0.0f, 1.0f, 0.0f}}});
    // Decay has the squared curve and starts at its minimum of -0.025, not at zero.
    cases.push_back({std::make_unique<Processor::FilterEnv303>(),
                     5,
                     2,
                     {{"FilterEnv303_TrigIn", kStepped, 0.0f, 1.0f, 0.0f},
                      {"FilterEnv303_Decay", kMappingX, -0.025f, 0.6071875f, -0.025f},
                      {"FilterEnv303_Cutoff", kMappingLinear, 0.0f, 1.0f, 0.0f},
                      {"FilterEnv303_Resonance", kMappingLinear, 0.0f, 1.0f, 0.0f},
                      {"FilterEnv303_EnvMod", kMappingLinear, 0.0f, 1.0f, 0.0f},
                      {"FilterEnv303_CutoffExtend", kMappingLinear, 0.0f, 1.0f, 0.0f},
                      {"FilterEnv303_AccentFilterCutoff", kMappingLinear, 0.0f, 3.0f, 0.0f},
                      {"FilterEnv303_AccentFilterGain", kMappingLinear, 0.0f, 8.0f, 0.0f},
                      {"FilterEnv303_Accent", kMappingLinear, 0.0f, 1.0f, 0.0f},
                      {"FilterEnv303_AccentAttack", kMappingLinear, 0.0f, 1e-6f, 0.0f},
                      {"FilterEnv303_AccentOn", kStepped, 0.0f, 1.0f, 0.0f}}});
    // TrigIn is an identity parameter here but a stepped one in FilterEnv303, so the kind cannot
    // be carried over from one envelope's table to the other.
    cases.push_back({std::make_unique<Processor::VCAEnv303>(),
                     2,
                     1,
                     {{"VCAEnv303_Gate", kIdentity, 0.0f, 1.0f, 0.0f},
                      {"VCAEnv303_Accent", kIdentity, 0.0f, 1.0f, 0.0f},
                      {"VCAEnv303_AccentAmt", kMappingLinear, 0.0f, 1.0f, 0.0f},
                      {"VCAEnv303_AccentAttack", kMappingLinear, 0.0015f, 0.1f, 0.0015f},
                      {"VCAEnv303_TrigIn", kIdentity, 0.0f, 1.0f, 0.0f}}});
    // One class serves two amplifiers. Apart from the prefix, the tables must agree. Declaring the
    // loop variable as std::string turns the literals into strings, which the + below needs.
    for (const std::string prefix : {"VCA303", "Sub_VCA303"})
        cases.push_back({std::make_unique<Processor::VCA303>(prefix),
                         2,
                         1,
                         {{prefix + "_ConfAmpIn", kMappingLinear, -70.0f, 50.0f, 0.0f},
                          {prefix + "_ConfAmpOut", kMappingLinear, -70.0f, 50.0f, 0.0f},
                          {prefix + "_ConfEnvDisable", kStepped, 0.0f, 1.0f, 0.0f}}});
    cases.push_back({std::make_unique<Processor::OutputMixer>(),
                     1,
                     1,
                     {{"OutputMixer_MixerOnOff", kStepped, 0.0f, 1.0f, 0.0f},
                      {"OutputMixer_MixerInputGain", kMappingLinear, 0.0f, 24.0f, 0.0f},
                      {"OutputMixer_ConfMixerOutputGain", kMappingLinear, -50.0f, 50.0f, 0.0f}}});
    cases.push_back({std::make_unique<Processor::OutputNoise>("OutputNoise", 7u),
                     0,
                     1,
                     {{"OutputNoise_NoiseGain", kMappingLinear, -100.0f, -40.0f, -90.0f}}});
    // No audio outputs: the results are the six EnvFolOut parameters, which the module writes
    // itself. Before any processing they read -60, the bottom of their range.
    cases.push_back({std::make_unique<dsp::BandpassTriBank>(),
                     2,
                     0,
                     {{"OutputAnalyzer_Attack", kMappingLinear, 5.0f, 1000.0f, 5.0f},
                      {"OutputAnalyzer_Release", kMappingLinear, 20.0f, 1000.0f, 20.0f},
                      {"OutputAnalyzer_EnvFolOutL1", kMappingLinear, -60.0f, -9.0f, -60.0f},
                      {"OutputAnalyzer_EnvFolOutL2", kMappingLinear, -60.0f, -9.0f, -60.0f},
                      {"OutputAnalyzer_EnvFolOutL3", kMappingLinear, -60.0f, -9.0f, -60.0f},
                      {"OutputAnalyzer_EnvFolOutR1", kMappingLinear, -60.0f, -9.0f, -60.0f},
                      {"OutputAnalyzer_EnvFolOutR2", kMappingLinear, -60.0f, -9.0f, -60.0f},
                      {"OutputAnalyzer_EnvFolOutR3", kMappingLinear, -60.0f, -9.0f, -60.0f}}});
    return cases;
}

// Returns a copy, because the name is written into a buffer that ends with this call.
std::string NameOf(const dsp::UnitModule& module, uint32_t index)
{
    char buffer[96];
    dsp::BoundedString name(buffer, sizeof(buffer));
    module.GetParameterName(index, name);
    return std::string(name.View());
}
} // namespace

TEST(VoiceParameterTables, NamesKindsRangesAndStartingValues)
{
    // The temporary vector lives until the loop ends, so the references into it stay valid.
    for (ModuleCase& c : Cases())
    {
        dsp::UnitModule& module = *c.module;
        SCOPED_TRACE(module.GetName());
        EXPECT_EQ(module.GetInputCount(), c.inputs);
        EXPECT_EQ(module.GetOutputCount(), c.outputs);
        // Has to be an ASSERT, as the loop below indexes the module by row number and would run
        // past a shorter table. A mismatch ends the whole test, so the modules after it go
        // unchecked.
        ASSERT_EQ(module.GetParameterCount(), c.rows.size());
        for (uint32_t i = 0; i < c.rows.size(); ++i)
        {
            const Row& row = c.rows[i];
            SCOPED_TRACE(row.name);
            EXPECT_EQ(NameOf(module, i), row.name);
            const ModuleParameter& parameter = module.Parameter(i);
            EXPECT_EQ(parameter.mKind, row.kind);
            EXPECT_FLOAT_EQ(parameter.mMin, row.min);
            EXPECT_FLOAT_EQ(parameter.mMax, row.max);
            // Read without a call to Init, so the constructor alone must set up these values.
            EXPECT_FLOAT_EQ(module.GetParameterPlain(i), row.initial);
            // The ends of the knob reach the ends of the range.
            EXPECT_NEAR(parameter.NormalizedToPlain(0.0f), row.min, 1e-6f * (1.0f + std::fabs(row.min)));
            // The tolerance grows with the size of the bound: for a maximum of 50 it is 1e-5 * 51
            // = 5.1e-4, which leaves room for float rounding in the mapping.
            EXPECT_NEAR(parameter.NormalizedToPlain(1.0f), row.max, 1e-5f * (1.0f + std::fabs(row.max)));
        }
        // One index past the last row must give an empty name, not a stale or neighbouring one.
        EXPECT_EQ(NameOf(module, static_cast<uint32_t>(c.rows.size())), "") << "beyond the table";
    }
}

// The ends of a range look the same for any curve, so the shaped kinds are checked at mid-travel,
// where they differ most plainly from a straight line.
TEST(VoiceParameterTables, KnobCurvesOfTheShapedParameters)
{
    Processor::Filter303 filter;
    // (e^(6.5 x) - 1) / (e^6.5 - 1) scaled into -0.095 .. 3.3.
    const double curve = (std::exp(6.5 * 0.5) - 1.0) / (std::exp(6.5) - 1.0);
    // At 0.5 the curve gives 24.79 / 664.1 = 0.0373, so the boost is about 0.032; a linear mapping
    // would give 1.6.
    EXPECT_NEAR(filter.Parameter(Processor::Filter303::kBassBoost).NormalizedToPlain(0.5f), -0.095 + 3.395 * curve,
                1e-5);
    Processor::FilterEnv303 env;
    // x^2 scaled into -0.025 .. 0.6071875.
    EXPECT_NEAR(env.Parameter(Processor::FilterEnv303::kDecay).NormalizedToPlain(0.5f), -0.025 + 0.6321875 * 0.25,
                1e-6);
    // A stepped parameter over 0 to 1 snaps to a whole step, hence the exact comparisons: 0.6 goes
    // up to 1 and 0.4 down to 0.
    EXPECT_EQ(env.Parameter(Processor::FilterEnv303::kTrigIn).NormalizedToPlain(0.6f), 1.0f);
    EXPECT_EQ(env.Parameter(Processor::FilterEnv303::kTrigIn).NormalizedToPlain(0.4f), 0.0f);
}
