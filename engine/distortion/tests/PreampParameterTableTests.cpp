// The parameter tables of the preamp-family drive models as the engine binds them by name: names,
// order, kinds, ranges and values after construction.

#include "engine/fx/EnvFollower.h"
#include "engine/distortion/GrampianPreamp.h"
#include "engine/distortion/PlatePreamp.h"
#include "engine/distortion/Rectifier.h"
#include "engine/distortion/SEPreamp.h"
#include "engine/distortion/TapeDistortion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
// The kinds are written as plain numbers and compared with mKind, so renumbering them in the
// module code makes the table test fail.
constexpr int32_t kIdentity = 0;
constexpr int32_t kLinear = 1;
constexpr int32_t kExponential = 4;
constexpr int32_t kStepped = 18;

// Describes one parameter as it stands right after construction, before Init or any setter has
// run.
struct Row
{
    const char* name;
    int32_t kind;
    float minimum;
    float maximum;
    // The same default value in two scales, so the mapping between them is checked too. For a
    // linear range normalized = (plain - minimum) / (maximum - minimum): Attack is (0.005 - 0.001)
    // / (5 - 0.001) = 0.004 / 4.999, and 0 within -60..60 is 0.5.
    float normalized;
    float plain;
};

// Ties a way to build a module to all that is expected of it. The factory hands over ownership, so
// each run gets its own new module.
struct Table
{
    // Appears only in failure messages; moduleName is the one compared with the module and used as
    // the prefix of full parameter names.
    const char* label;
    std::function<std::unique_ptr<dsp::UnitModule>()> make;
    const char* moduleName;
    int32_t inputs;
    int32_t outputs;
    std::vector<Row> rows;
};

// The position of a row is the parameter's index, so the order of the rows is part of the check:
// moving a parameter in a constructor, or adding one, needs the same change here.
std::vector<Table> Tables()
{
    return {
        {"PlatePreamp",
         [] { return std::make_unique<dsp::PlatePreamp>(); },
         "PlatePreamp",
         3,
         2,
         {{"Gain", kLinear, 0, 60, 0, 0},
          {"Asymmetry", kIdentity, 0, 1, 0, 0},
          {"MeterValue", kIdentity, 0, 1, 0, 0},
          {"AutoComp", kStepped, 0, 1, 1, 1},
          {"ConfFeedbackOn", kStepped, 0, 1, 0, 0},
          {"ConfGainStagingIn", kLinear, -60, 60, 0.5f, 0},
          {"ConfGainStagingOut", kLinear, -60, 60, 0.5f, 0}}},
        {"SEPreamp",
         [] { return std::make_unique<dsp::SEPreamp>(); },
         "SEPreamp",
         5,
         4,
         {{"Gain", kLinear, 0, 60, 0, 0},
          {"Stereo", kStepped, 0, 1, 0, 0},
          {"ConfAutoComp", kStepped, 0, 1, 0, 0},
          {"ConfFeedbackOn", kStepped, 0, 1, 0, 0},
          {"ConfGainStagingIn", kLinear, -60, 60, 0.5f, 0},
          {"ConfGainStagingOut", kLinear, -60, 60, 0.5f, 0}}},
        {"GrampianPreamp",
         [] { return std::make_unique<dsp::GrampianPreamp>("GrampianPreamp"); },
         "GrampianPreamp",
         5,
         4,
         {{"PreampType", kStepped, 0, 1, 0, 0},
          {"Gain", kLinear, 0, 60, 0, 0},
          {"Stereo", kIdentity, 0, 1, 1, 1},
          {"ConfGainSmoother", kStepped, 0, 1, 0, 0},
          {"ConfFeedbackOn", kStepped, 0, 1, 0, 0},
          {"ConfGainStagingIn", kLinear, -60, 60, 0.5f, 0}}},
        {"Rectifier",
         [] { return std::make_unique<dsp::Rectifier>("Rectifier"); },
         "Rectifier",
         8,
         4,
         {{"Gain", kLinear, 0, 60, 0, 0},
          {"Center", kExponential, 0, 0.75f, 0, 0},
          {"Slope", kIdentity, 0, 1, 0, 0},
          {"Knee", kExponential, 0, 0.1f, 0, 0},
          {"Stereo", kIdentity, 0, 1, 1, 1},
          {"AutoComp", kStepped, 0, 1, 1, 1},
          {"ConfFeedbackOn", kStepped, 0, 1, 0, 0},
          {"ConfGainStagingIn", kLinear, -60, 60, 0.5f, 0},
          {"ConfGainStagingOut", kLinear, -60, 60, 0.5f, 0}}},
        {"TapeDistortion",
         [] { return std::make_unique<dsp::TapeDistortion>("TapeDistortion"); },
         "TapeDistortion",
         5,
         4,
         {{"Stereo", kStepped, 0, 1, 1, 1},
          {"Drive", kLinear, -30, 30, 0.5f, 0},
          {"OutputGain", kLinear, -30, 30, 0.5f, 0},
          {"ConfFeedbackOn", kStepped, 0, 1, 0, 0}}},
        {"EnvFollower",
         [] { return std::make_unique<dsp::EnvFollower>(); },
         "EnvFollower",
         3,
         1,
         {{"Attack", kLinear, 0.001f, 5, 0.004f / 4.999f, 0.005f},
          {"Release", kLinear, 0.001f, 5, 0.009f / 4.999f, 0.01f},
          {"RMSWindowDurationMs", kLinear, 0, 100, 0.1f, 10},
          {"FixedLinearGain", kLinear, 0, 100, 0.014142135f, 1.4142135f},
          {"Gain", kLinear, -24, 24, 0.5f, 0},
          {"StereoInput", kIdentity, 0, 1, 0, 0},
          {"Threshold", kLinear, -120, 0, 0, -120},
          {"ThresholdActive", kIdentity, 0, 1, 0, 0},
          {"Source", kIdentity, 0, 1, 0, 0},
          {"ConfClipOutput", kIdentity, 0, 1, 0, 0},
          {"EnableFeedbacks", kIdentity, 0, 1, 0, 0},
          {"ConfCntrlRateOutput", kIdentity, 0, 1, 0, 0}}},
    };
}

TEST(PreampParameterTables, AsBuiltByTheConstructors)
{
    for (const Table& table : Tables())
    {
        SCOPED_TRACE(table.label);
        const auto module = table.make();
        EXPECT_EQ(module->GetName(), table.moduleName);
        EXPECT_EQ(module->GetInputCount(), table.inputs);
        EXPECT_EQ(module->GetOutputCount(), table.outputs);
        // Must stop the test on a mismatch: the loop uses one index for both rows and parameters,
        // and with fewer parameters than rows it would ask the module for one it does not have.
        ASSERT_EQ(module->GetParameterCount(), table.rows.size());
        for (uint32_t i = 0; i < table.rows.size(); ++i)
        {
            const Row& row = table.rows[i];
            // Nested inside the table's trace, so a failure names both the module and the
            // parameter.
            SCOPED_TRACE(row.name);
            dsp::ModuleParameter& parameter = module->Parameter(i);
            EXPECT_EQ(parameter.GetName(), row.name);
            EXPECT_EQ(parameter.mKind, row.kind);
            EXPECT_FLOAT_EQ(parameter.mMin, row.minimum);
            EXPECT_FLOAT_EQ(parameter.mMax, row.maximum);
            EXPECT_NEAR(parameter.GetNormalized(), row.normalized, 1e-6f);
            EXPECT_NEAR(parameter.GetPlain(), row.plain, 1e-6f);
            dsp::BoundedStringBuffer<64> name;
            // The full name joins module and parameter name with an underscore, such as
            // PlatePreamp_Gain, whereas GetName above returns the bare parameter name.
            module->GetParameterName(i, name);
            EXPECT_EQ(std::string(name.View()), std::string(table.moduleName) + "_" + row.name);
        }
    }
}

// Covers mappings away from the defaults, which the table test cannot tell apart: at normalized 0
// a linear and an exponential range both give the minimum.
TEST(PreampParameterTables, MappingsGiveThePrintedPlainValues)
{
    dsp::Rectifier rectifier("Rectifier");
    // Exponential curve k: min + (max - min) (e^(k v) - 1) / (e^k - 1).
    rectifier.SetParameter(dsp::Rectifier::kCenter, 0.5f);
    // With k = 3.7 the midpoint gives 0.75 * 5.36 / 39.45, about 0.102, where a linear range would
    // give 0.375.
    EXPECT_NEAR(rectifier.GetParameterPlain(dsp::Rectifier::kCenter),
                0.75 * (std::exp(3.7 * 0.5) - 1.0) / (std::exp(3.7) - 1.0), 1e-5);
    rectifier.SetParameter(dsp::Rectifier::kKnee, 1.0f);
    // At 1 the fraction is 1 whatever k is, so this checks the upper end of the range alone.
    EXPECT_NEAR(rectifier.GetParameterPlain(dsp::Rectifier::kKnee), 0.1f, 1e-6f);

    dsp::TapeDistortion tape("TapeDistortion");
    tape.SetParameter(dsp::TapeDistortion::kDrive, 0.75f);
    // Linear over -30..30: -30 + 0.75 * 60 = 15.
    EXPECT_NEAR(tape.GetParameterPlain(dsp::TapeDistortion::kDrive), 15.0f, 1e-5f);
    tape.SetParameter(dsp::TapeDistortion::kStereo, 0.4f);
    // A stepped 0..1 parameter takes whole values only, so 0.4 must land on 0 and not come back as
    // 0.4.
    EXPECT_EQ(tape.GetParameterPlain(dsp::TapeDistortion::kStereo), 0.0f);
}
} // namespace
