/*
 * Checks an effect that wraps a MultiModeFilter behind six parameters of its own. Freq, Q and
 * CombFreq are linked to filter parameters and reach them as soon as they are set, while Mode and
 * Slope together select a filter mode that is read back after a block has run. Wet blends the dry
 * input with the filter output. The tests go from the parameter table through mode selection and
 * links to the rendered mix, and end with absent buffers and extreme values.
 */
#include "engine/fx/MultiModeFilterPresetOchreFX.h"

#include "engine/fx/tests/FilterTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using dsp::MultiModeFilter;
using Effect = dsp::MultiModeFilterPresetOchreFX;
using filtertest::Rig;

constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 64;

// Five inputs and two outputs with the modulations disconnected. ftz is declared before rig, so it
// is constructed first and destroyed last, and covers the rig's whole life.
struct Harness
{
    Harness() : rig(5, 2, kBlock) { filtertest::DisconnectModulations(rig); }
    filtertest::ScopedFlushDenormals ftz;
    Rig rig;
};

TEST(MultiModeFilterPresetOchreFX, ParameterTableAndFilterSetUp)
{
    Effect fx;
    EXPECT_EQ(Effect::kParameterCount, 18u);
    EXPECT_EQ(fx.GetInputCount(), 5);
    EXPECT_EQ(fx.GetOutputCount(), 2);
    struct Row
    {
        // Rows follow the order of the effect's own parameters, so row i is also parameter kWet +
        // i in the full numbering. Each parameter starts at its minimum.
        const char* name;
        int kind;
        float minimum, maximum, plain;
    } rows[] = {{"Wet", 0, 0, 1, 0},      {"Mode", 18, 0, 4, 0},     {"Freq", 4, 20, 20000, 20},
                {"Q", 4, 0.5f, 15, 0.5f}, {"Slope", 18, 12, 36, 12}, {"CombFreq", 4, 20, 2000, 20}};
    for (uint32_t i = 0; i < 6; ++i)
    {
        const dsp::ModuleParameter& p = fx.OwnParameter(i);
        EXPECT_EQ(p.GetName(), rows[i].name);
        EXPECT_EQ(p.mKind, rows[i].kind) << rows[i].name;
        EXPECT_EQ(p.mMin, rows[i].minimum) << rows[i].name;
        EXPECT_EQ(p.mMax, rows[i].maximum) << rows[i].name;
        EXPECT_EQ(fx.GetParameterPlain(Effect::kWet + i), rows[i].plain) << rows[i].name;
    }
    // Own parameters 2, 3 and 5 each drive one filter parameter. Wet, Mode and Slope have no link.
    const std::vector<uint32_t> links[] = {
        {}, {}, {MultiModeFilter::kFreq}, {MultiModeFilter::kQ}, {}, {MultiModeFilter::kCombFreq}};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(std::vector<uint32_t>(fx.OwnParameterLinks(i).begin(), fx.OwnParameterLinks(i).end()), links[i]);

    // The filter's kMode parameter holds a position in this list, not an ID: ID 5 is index 3 and
    // ID 19 is index 9. Reordering the list changes what a stored index means.
    EXPECT_EQ(fx.Filter().GetModeList(), (std::vector<int32_t> {1, 2, 3, 5, 6, 7, 9, 10, 11, 19, 20}));
    EXPECT_EQ(fx.GetParameter(MultiModeFilter::kStereo), 1.0f);
    EXPECT_EQ(fx.GetParameter(MultiModeFilter::kFMAmount), 0.0f);
    EXPECT_EQ(fx.GetParameterPlain(MultiModeFilter::kMode), 0.0f);
    // The effect's own Freq starts at 20 while the filter's starts at 20000, so construction alone
    // does not push a value through the link.
    EXPECT_EQ(fx.GetParameterPlain(MultiModeFilter::kFreq), 20000.0f);

    // A child parameter's full name carries the prefix twice, once for the effect and once for the
    // filter inside it.
    dsp::BoundedStringBuffer<96> own, child;
    fx.GetParameterName(Effect::kWet, own);
    fx.GetParameterName(MultiModeFilter::kFreq, child);
    EXPECT_EQ(std::string(own.View()), "MultiModeFilter_Wet");
    EXPECT_EQ(std::string(child.View()), "MultiModeFilter_MultiModeFilter_Freq");
}

TEST(MultiModeFilterPresetOchreFX, FrontPanelChoosesTheFilterMode)
{
    // Rows are the Mode values and columns the slopes 12, 24 and 36. Mode 1 at slope 36 gives ID
    // 7, while modes 3 and 4 give the same ID at every slope.
    const int32_t expected[5][3] = {{1, 2, 3}, {5, 6, 7}, {9, 10, 11}, {19, 19, 19}, {20, 20, 20}};
    for (int32_t mode = 0; mode < 5; ++mode)
        for (int32_t slope = 0; slope < 3; ++slope)
        {
            Harness h;
            Effect fx;
            fx.Init(kRate, kBlock);
            fx.SetParameterPlain(Effect::kMode, static_cast<float>(mode));
            fx.SetParameterPlain(Effect::kSlope, 12.0f * static_cast<float>(slope + 1));
            ASSERT_TRUE(h.rig.Run(fx));
            EXPECT_EQ(fx.Filter().GetModeId(), expected[mode][slope]) << mode << " " << slope;
            // Compares the parameter with the list position of the ID: mode 2 at slope 24 selects
            // ID 10, which is index 7.
            EXPECT_EQ(fx.GetParameterPlain(MultiModeFilter::kMode), fx.Filter().GetModeIndex(expected[mode][slope]));
        }
    // Band-pass at 36 dB/oct is filter ID 11, list index 8, compensated by the third table row.
    Harness h;
    Effect fx;
    fx.Init(kRate, kBlock);
    fx.SetParameterPlain(Effect::kMode, 2.0f);
    fx.SetParameterPlain(Effect::kSlope, 36.0f);
    fx.SetParameterPlain(Effect::kQ, 2.5f);
    h.rig.Run(fx);
    EXPECT_EQ(fx.GetParameterPlain(MultiModeFilter::kMode), 8.0f);
    // The expected compensation is -3 dB, a factor of about 0.708.
    EXPECT_NEAR(fx.Filter().ComputeGainCompensation(), std::pow(10.0f, -3.0f / 20.0f), 1e-4f);
}

TEST(MultiModeFilterPresetOchreFX, LinkedParametersCarryTheNormalisedValue)
{
    // No Init and no processing here: the links act inside the setters.
    Effect fx;
    fx.SetParameter(Effect::kFreq, 0.4f);
    EXPECT_EQ(fx.GetParameter(MultiModeFilter::kFreq), 0.4f);
    // Since the link passes the normalised value, the plain values agree only while both
    // parameters have the same range and curve. Changing the range on one side breaks this.
    EXPECT_FLOAT_EQ(fx.GetParameterPlain(MultiModeFilter::kFreq), fx.GetParameterPlain(Effect::kFreq));
    fx.SetParameterPlain(Effect::kQ, 6.0f);
    EXPECT_NEAR(fx.GetParameterPlain(MultiModeFilter::kQ), 6.0f, 1e-4f);
    fx.SetParameterPlain(Effect::kCombFreq, 300.0f);
    EXPECT_NEAR(fx.GetParameterPlain(MultiModeFilter::kCombFreq), 300.0f, 0.01f);
}

TEST(MultiModeFilterPresetOchreFX, WetMixesDryAndFiltered)
{
    const auto x = filtertest::Sine(kBlock * 16, 3000.0, kRate);
    // Wet 0 (the default) passes the dry input.
    {
        Harness h;
        Effect fx;
        fx.Init(kRate, kBlock);
        fx.SetParameterPlain(Effect::kFreq, 200.0f);
        const auto out = filtertest::Render(fx, h.rig, x, &x);
        // At wet 0 the output must equal the input exactly, with no tolerance, although the filter
        // is set to 200 Hz.
        EXPECT_EQ(out[0], x);
        EXPECT_EQ(out[1], x);
    }
    // Wet 1 gives the filter alone: the same as a bare filter set up alike.
    Harness h, bare;
    Effect fx, reference;
    // The reference effect is never run itself; it only supplies a filter that received the same
    // Freq and Q through the links. Its filter stays at mode index 0, ID 1, which is also what the
    // default Mode and Slope select in fx.
    for (Effect* e : {&fx, &reference})
    {
        e->SetParameterPlain(Effect::kFreq, 200.0f);
        e->SetParameterPlain(Effect::kQ, 2.0f);
        e->Init(kRate, kBlock);
    }
    fx.SetParameter(Effect::kWet, 1.0f);
    fx.Reset(false); // the wet smoother starts at its value
    const auto wet = filtertest::Render(fx, h.rig, x, &x);
    // The filter on its own takes seven inputs, two more than the effect around it.
    filtertest::Rig filterRig(7, 2, kBlock);
    filtertest::DisconnectModulations(filterRig);
    const auto filtered = filtertest::Render(reference.Filter(), filterRig, x, &x);
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_FLOAT_EQ(wet[0][i], filtered[0][i]) << i;
    EXPECT_LT(testkit::Rms(wet[0]), 0.05);

    // A modulated wet glides from dry to wet over about a block and 10 ms.
    Effect modulated;
    modulated.Init(kRate, kBlock);
    modulated.SetParameterPlain(Effect::kFreq, 200.0f);
    Harness m;
    // Wet itself stays at 0 and there is no Reset, so the mix starts dry and the modulation alone
    // moves it.
    m.rig.Modulate(Effect::kInputWet, 1.0f);
    const auto out = filtertest::Render(modulated, m.rig, x, &x);
    EXPECT_NEAR(out[0][0], x[0], 1e-3f);
    // The render lasts 1024 samples, about 21.3 ms at 48 kHz. The last block starts at 20 ms, well
    // after the glide of roughly 11.3 ms has ended.
    EXPECT_LT(testkit::Rms(out[0].data() + out[0].size() - kBlock, kBlock), 0.05);
}

TEST(MultiModeFilterPresetOchreFX, AbsentBuffersAndExtremeValues)
{
    Harness h;
    Effect fx;
    fx.Init(kRate, kBlock);
    fx.SetParameter(Effect::kWet, 0.5f);
    h.rig.Disconnect(1);
    h.rig.DisconnectOutput(0);
    h.rig.mInputs[0].Fill(0.5f);
    ASSERT_TRUE(h.rig.Run(fx));
    // Output 1 has lost its input, so it must stay silent even though input 0 carries 0.5; one
    // channel must not leak into the other.
    EXPECT_EQ(testkit::Peak(h.rig.mOutputs[1].Data(), kBlock), 0.0);

    const auto x = filtertest::Sine(kBlock * 32, 200.0, kRate);
    for (float plain : {-1e9f, 1e9f, std::nanf("")})
        for (float mode : {0.0f, 3.0f, 4.0f})
        {
            Harness e;
            Effect extreme;
            extreme.Init(kRate, kBlock);
            // Sets all of the effect's own parameters, Mode and Slope included, so those two must
            // be set again afterwards. At slope 24 the modes 0, 3 and 4 then select IDs 2, 19 and
            // 20.
            for (uint32_t i = Effect::kWet; i < Effect::kParameterCount; ++i)
                extreme.SetParameterPlain(i, plain);
            extreme.SetParameterPlain(Effect::kMode, mode);
            extreme.SetParameterPlain(Effect::kSlope, 24.0f);
            // Freq is pushed up and Q down on top of the extreme base values, so both the
            // parameter and its modulation are out of the ordinary at once.
            e.rig.Modulate(Effect::kInputFreq, 2.0f);
            e.rig.Modulate(Effect::kInputQ, -2.0f);
            extreme.Reset(true);
            const auto out = filtertest::Render(extreme, e.rig, x, &x);
            ASSERT_TRUE(testkit::AllFinite(out[0]) && testkit::AllFinite(out[1])) << plain << " " << mode;
        }
}
} // namespace
