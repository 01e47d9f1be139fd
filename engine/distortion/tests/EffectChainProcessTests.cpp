/*
 * Renders test signals through the distortion effect alone, through one effect slot and through
 * the whole chain, and compares the samples with the input, with another render or with a formula.
 * The usual path is a fresh bench, parameters set by name, Init, then Render; later Render calls
 * carry on from the same module state. Several chain tests take their expected signal from
 * stand-alone slots configured by the same lambda as the slot in the chain, so the effect's own
 * sound cancels out of the comparison. Equality is exact where samples must pass untouched, and
 * has a small tolerance where gains round.
 */
#include "engine/distortion/tests/EffectChainTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace fxtest;

namespace
{
using Disto = Processor::DistoContainer<Processor::DistoDefaultFilterModes>;

// 44 * 1002 = 44088 samples, about one second: room for the four parts of 11000 samples that the
// click test cuts from it.
constexpr size_t kSecond = 44 * 1002;

// A distorting setting of the slot's distortion: multi-curve curve 0 at 24 dB drive, +3 dB out.
void SetDistortion(FXVariant& slot, float dryWet)
{
    // The two types are choices and are set by their plain number; drive, gain and mix are
    // normalised positions. Dry_Wet is the slot's own mix, a separate parameter from
    // Distortion_DryWet inside the effect.
    slot.SetParameterPlain(IndexOf(slot, "ModuleType"), FXVariant::kDistortion);
    slot.SetParameterPlain(IndexOf(slot, "Distortion_Type"), 1.0f);
    slot.SetParameter(IndexOf(slot, "Distortion_Drive"), 0.5f);
    slot.SetParameter(IndexOf(slot, "Distortion_OutputGain"), 1.0f);
    slot.SetParameter(IndexOf(slot, "Dry_Wet"), dryWet);
}

// Copies the half-open range [from, to), so Slice(x, 0, part) and Slice(x, part, 3 * part) join
// without a gap or overlap. The caller keeps from <= to <= x.size().
std::vector<float> Slice(const std::vector<float>& x, size_t from, size_t to)
{
    return std::vector<float>(x.begin() + static_cast<std::ptrdiff_t>(from),
                              x.begin() + static_cast<std::ptrdiff_t>(to));
}
} // namespace

TEST(DistortionEffect, DryIsTheInputAndWetIsDriven)
{
    drivetest::ScopedFlushDenormals ftz;
    Bench<Disto> bench(8, "Distortion", "", "Filter");
    bench.module->SetParameterPlain(Disto::kType, 1.0f);
    bench.module->SetParameter(IndexOf(*bench.module, "Drive"), 0.5f);
    bench.module->SetParameter(IndexOf(*bench.module, "OutputGain"), 1.0f);
    bench.Init();
    const std::vector<float> x = Sine(220.0, 4400, 0.5);
    EXPECT_EQ(bench.Render(x), x); // "DryWet" 0, 0 dB staging: exactly the input

    // Set after Init, so the mix glides from dry to wet, on a module that still holds its state
    // from the dry render.
    bench.module->SetParameter(Disto::kDryWet, 1.0f);
    const std::vector<float> y = bench.Render(x);
    double difference = 0.0;
    // Leaves out the first 2200 samples so that the glide, about 220 samples for this type, is
    // over. The other 2200 give the mean absolute difference, to be read against an input peak of
    // 0.5.
    for (size_t i = 2200; i < x.size(); ++i)
        difference += std::fabs(y[i] - x[i]);
    EXPECT_GT(difference / 2200.0, 0.05);
    EXPECT_TRUE(AllFinite(y));
}

TEST(DistortionEffect, PedalAutoGainIsTwelveDecibelsDown)
{
    drivetest::ScopedFlushDenormals ftz;
    std::vector<float> outputs[2];
    for (int autoGain = 0; autoGain < 2; ++autoGain)
    {
        Bench<Disto> bench(8, "Distortion", "", "Filter");
        bench.module->SetParameter(Disto::kDryWet, 1.0f);
        bench.module->SetParameter(IndexOf(*bench.module, "Drive"), 0.3f);
        bench.module->SetParameter(IndexOf(*bench.module, "OutputGain"), 1.0f);
        bench.module->SetParameter(IndexOf(*bench.module, "AutoGain"), static_cast<float>(autoGain));
        bench.Init();
        outputs[autoGain] = bench.Render(Sine(220.0, 8800, 0.5));
    }
    // 10^(-12 / 20) = 0.251189. A constant ratio between the two outputs also shows that the gain
    // acts after the drive: ahead of a non-linear stage it would change the shape of the wave too.
    // The first half is left out as settling time.
    for (size_t i = 4400; i < outputs[0].size(); ++i)
        ASSERT_NEAR(outputs[1][i], outputs[0][i] * 0.251189f, 1e-5f) << i;
}

TEST(DistortionEffect, FilterPlacementAndDarkLowPass)
{
    drivetest::ScopedFlushDenormals ftz;
    const std::vector<float> x = Sine(3000.0, 8800, 0.5);
    std::vector<float> out[3];
    for (int variant = 0; variant < 3; ++variant)
    {
        Bench<Disto> bench(8, "Distortion", "", "Filter");
        bench.module->SetParameterPlain(Disto::kType, 1.0f);
        bench.module->SetParameter(IndexOf(*bench.module, "Drive"), 0.6f);
        bench.module->SetParameter(IndexOf(*bench.module, "OutputGain"), 1.0f);
        bench.module->SetParameter(Disto::kDryWet, 1.0f);
        // Variants 0 and 1 run the filter with routing 0 and 1. Variant 2 turns it off and turns
        // on the dark low-pass instead, with routing 2.
        bench.module->SetParameter(Disto::kFilterOnOff, variant < 2 ? 1.0f : 0.0f);
        bench.module->SetParameterPlain(Disto::kFilterRouting, static_cast<float>(variant));
        bench.module->SetParameter(IndexOf(*bench.module, "Filter_Freq"), 0.5f);
        bench.module->SetParameter(Disto::kFilterDarkOn, variant == 2 ? 1.0f : 0.0f);
        bench.Init();
        out[variant] = bench.Render(x);
        EXPECT_TRUE(AllFinite(out[variant]));
    }
    // Filtering and distorting do not commute, so the two placements must give different samples
    // once settled. Variant 2 takes part in the finite check alone.
    EXPECT_NE(Slice(out[0], 4400, 8800), Slice(out[1], 4400, 8800));
}

TEST(DistortionEffect, InputGainIsUndoneOnTheWetPathAndDarkFiltersOnlyTheWet)
{
    drivetest::ScopedFlushDenormals ftz;
    const std::vector<float> x = Sine(2500.0, 4400, 0.5);
    // Builds a new bench for each call, so no filter or glide state passes from one render to the
    // next and the results can be compared from sample 0.
    const auto render = [](const std::vector<float>& input, float dryWet, float compensationDb, bool dark) {
        Bench<Disto> bench(8, "Distortion", "", "Filter");
        bench.module->SetParameterPlain(Disto::kType, 1.0f);
        bench.module->SetParameter(IndexOf(*bench.module, "Drive"), 0.5f);
        bench.module->SetParameter(Disto::kDryWet, dryWet);
        bench.module->SetParameterPlain(Disto::kInGainCompensated, compensationDb);
        bench.module->SetParameter(Disto::kFilterDarkOn, dark ? 1.0f : 0.0f);
        bench.Init();
        return bench.Render(input);
    };

    // At -18 dB the drive hears the input 18 dB lower and the wet result comes back 18 dB louder.
    const float g = std::pow(10.0f, -18.0f * 0.05f);
    // g is 10^(-18 / 20), about 0.126, so the 0.5 peak becomes about 0.063. Feeding this with no
    // compensation reproduces by hand what the drive should hear in the staged render.
    std::vector<float> quieter(x.size());
    for (size_t i = 0; i < x.size(); ++i)
        quieter[i] = x[i] * g;
    const std::vector<float> staged = render(x, 1.0f, -18.0f, false);
    const std::vector<float> plain = render(quieter, 1.0f, 0.0f, false);
    // Dividing by g brings the reference back up by 18 dB. Without that undo in the effect, the
    // staged output would be about eight times too quiet.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(staged[i], plain[i] / g, 1e-5f) << i;

    // The dark low-pass (6 kHz, Q 1) acts on the wet signal only.
    EXPECT_EQ(render(x, 0.0f, 0.0f, true), x);
    // The two renders differ in the dark switch alone, so bright is the very signal that enters
    // the low-pass.
    const std::vector<float> bright = render(x, 1.0f, 0.0f, false);
    const std::vector<float> dark = render(x, 1.0f, 0.0f, true);
    const double w0 = 2.0 * 3.14159265358979 * 6000.0 / kRate;
    // The usual second-order low-pass design, where alpha is sin(w0) / (2 Q) and Q is 1. Dividing
    // the coefficients by a0 gives a gain of exactly 1 at DC.
    const double alpha = std::sin(w0) / 2.0;
    const double a0 = 1.0 + alpha;
    const double b1 = (1.0 - std::cos(w0)) / a0, b0 = b1 / 2.0, b2 = b0;
    const double a1 = -2.0 * std::cos(w0) / a0, a2 = (1.0 - alpha) / a0;
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double in = bright[i];
        // Transposed direct form II, starting from rest like the effect. s1 has to be updated
        // before s2, because it needs the s2 of the previous sample.
        const double y = b0 * in + s1;
        s1 = b1 * in - a1 * y + s2;
        s2 = b2 * in - a2 * y;
        ASSERT_NEAR(dark[i], y, 1e-4) << i;
    }
}

TEST(DistortionEffect, DryWetGlideTimeFollowsTheType)
{
    drivetest::ScopedFlushDenormals ftz;
    const size_t half = kBlock * 40;
    const std::vector<float> x = Sine(330.0, 2 * half, 0.5);
    const std::vector<float> before(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(half));
    const std::vector<float> after(x.begin() + static_cast<std::ptrdiff_t>(half), x.end());
    // "DryWet" goes from 0 to 1: a one-block linear ramp into a one-pole glide of the type's time.
    const auto expectedWet = [](double time, size_t sample) {
        // The factor 5 makes time the point where e^-5, about 0.7 %, of the distance is left. The
        // time constant is a fifth of it: 10 ms for 0.05, 1 ms for 0.005 and 0.4 ms for 0.002.
        const double a = std::exp(-5.0 / (time * kRate));
        double w = 0.0;
        // The glide chases the ramp, not the final value: (n + 1) / kBlock climbs to 1 over the
        // first block and stays there. Starting from w = 0 matches a mix that has settled at dry.
        for (size_t n = 0; n <= sample; ++n)
            w = a * w + (1.0 - a) * std::min(static_cast<double>(n + 1) / kBlock, 1.0);
        return w;
    };
    struct Case
    {
        float mType;
        double mTime;
    };
    const Case kCases[] = {{0.0f, 0.05}, {1.0f, 0.005}, {3.0f, 0.002}, {9.0f, 0.05}, {15.0f, 0.005}};
    for (const Case& c : kCases)
    {
        std::vector<float> outputs[2];
        // Run 0 starts dry and glides; run 1 is wet from the start, so its output is the pure wet
        // signal. Both play the same first half, so that the distortion is in the same state when
        // the change comes.
        for (int reference = 0; reference < 2; ++reference)
        {
            Bench<Disto> bench(8, "Distortion", "", "Filter");
            bench.module->SetParameterPlain(Disto::kType, c.mType);
            bench.module->SetParameter(IndexOf(*bench.module, "Drive"), 0.5f);
            bench.module->SetParameter(Disto::kDryWet, static_cast<float>(reference));
            bench.Init();
            bench.Render(before);
            bench.module->SetParameter(Disto::kDryWet, 1.0f);
            outputs[reference] = bench.Render(after);
        }
        // The wet amount w from out = (1 - w) x + w wet, at samples 1, 2 and 5 ms after the change.
        for (size_t from : {44u, 88u, 220u})
        {
            // The division below needs wet and dry well apart, so the search moves on to a sample
            // where they differ by at least 0.2. There an output error of 1e-4 shifts w by 5e-4 at
            // most, inside the 2e-3 allowed.
            size_t i = from;
            while (i < from + 40 && std::fabs(outputs[1][i] - after[i]) < 0.2f)
                ++i;
            ASSERT_LT(i, from + 40) << c.mType;
            const double w = (outputs[0][i] - after[i]) / (outputs[1][i] - after[i]);
            EXPECT_NEAR(w, expectedWet(c.mTime, i), 2e-3) << "type " << c.mType << " sample " << i;
        }
    }
}

TEST(EffectSlot, EmptySlotPassesItsInput)
{
    SlotBench bench(108, "FX1");
    bench.Init();
    const std::vector<float> x = Sine(440.0, 2200, 0.7);
    std::vector<float> right;
    // Both channels must return x bit for bit, so an empty slot may not apply even a gain that
    // rounds.
    EXPECT_EQ(bench.Render(x, &right), x);
    EXPECT_EQ(right, x);
}

TEST(EffectSlot, TypeChangeWithFadeAndBypassCrossfadeMakeNoClick)
{
    drivetest::ScopedFlushDenormals ftz;
    const std::vector<float> x = Sine(220.0, kSecond, 0.5);
    const size_t part = 44 * 250;
    // A loud equaliser: +15 dB below 500 Hz. Switching it in or out without a fade jumps by about 2.
    const auto loudEq = [](FXVariant& slot) {
        slot.SetParameterPlain(IndexOf(slot, "ModuleType"), FXVariant::kParamEq);
        slot.SetParameter(IndexOf(slot, "ParamEq_Cutoff1"), 1.0f);
        slot.SetParameter(IndexOf(slot, "ParamEq_Gain1"), 1.0f);
        // Addressed by slot number. Normalised 0.5 is the middle of the gain range, 0 dB, so these
        // gains add nothing to the boost of band 1.
        for (uint32_t gain = 358; gain <= 361; ++gain)
            slot.SetParameter(gain, 0.5f); // 0 dB
        slot.SetParameter(IndexOf(slot, "Dry_Wet"), 1.0f);
    };

    // Type changes with the module-change fade: empty -> equaliser -> empty.
    {
        SlotBench bench(108, "FX1");
        bench.module->SetParameter(IndexOf(*bench.module, "FadeOnModuleChange"), 1.0f);
        bench.Init();
        std::vector<float> out = bench.Render(Slice(x, 0, part));
        loudEq(*bench.module);
        // Two parts long: the fade-in falls in the first, and the second gives the settled level.
        std::vector<float> loud = bench.Render(Slice(x, part, 3 * part));
        bench.module->SetParameterPlain(IndexOf(*bench.module, "ModuleType"), FXVariant::kNone);
        const std::vector<float> back = bench.Render(Slice(x, 3 * part, 4 * part));
        // A 220 Hz sine of peak 0.5 moves about 0.016 per sample at 44.1 kHz. With +15 dB, a
        // factor of 5.6, this grows to about 0.09, the yardstick for the switching.
        const float loudStep = MaxStep(Slice(loud, part, 2 * part));
        // Proves that the equaliser is really in the path; otherwise the click check would pass on
        // an unchanged signal.
        EXPECT_GT(loudStep, 2.0f * MaxStep(x));
        out.insert(out.end(), loud.begin(), loud.end());
        out.insert(out.end(), back.begin(), back.end());
        // The pieces are joined first so that the steps across their seams count too. A hard
        // switch of about 2 would be some twenty times the limit.
        EXPECT_LT(MaxStep(out), 1.1f * loudStep);
    }

    // Bypass crossfade in both directions.
    {
        // CrossfadeOnBypass is left at its default, which is on. The equaliser is set before Init
        // here, as the bypass is the change under test.
        SlotBench bench(108, "FX1");
        loudEq(*bench.module);
        bench.Init();
        std::vector<float> out = bench.Render(Slice(x, 0, 2 * part));
        const float loudStep = MaxStep(Slice(out, part, 2 * part));
        bench.module->SetParameter(IndexOf(*bench.module, "Bypass"), 1.0f);
        std::vector<float> piece = bench.Render(Slice(x, 2 * part, 3 * part));
        // Settled in bypass: the input itself.
        EXPECT_EQ(Slice(piece, piece.size() - 440, piece.size()), Slice(x, 3 * part - 440, 3 * part));
        out.insert(out.end(), piece.begin(), piece.end());
        bench.module->SetParameter(IndexOf(*bench.module, "Bypass"), 0.0f);
        piece = bench.Render(Slice(x, 3 * part, 4 * part));
        out.insert(out.end(), piece.begin(), piece.end());
        EXPECT_LT(MaxStep(out), 1.1f * loudStep);
    }
}

TEST(EffectSlot, EveryEffectStaysFiniteAtParameterExtremes)
{
    drivetest::ScopedFlushDenormals ftz;
    const std::vector<float> x = Sine(110.0, 44 * 60, 0.9);
    // Starts at 1 because type 0 is the empty slot.
    for (uint32_t type = 1; type < FXVariant::kEffectTypeCount; ++type)
    {
        const uint32_t first = FXVariant::kTypeOffset[type];
        // A type's parameters end where the next type's begin; those of the last type end at 515,
        // the slot's first own parameter.
        const uint32_t last = type + 1 < FXVariant::kEffectTypeCount ? FXVariant::kTypeOffset[type + 1] : 515u;
        for (float extreme : {0.0f, 1.0f})
        {
            SlotBench bench(108, "FX1");
            bench.module->SetParameterPlain(IndexOf(*bench.module, "ModuleType"), static_cast<float>(type));
            bench.module->SetParameter(IndexOf(*bench.module, "Dry_Wet"), 1.0f);
            bench.Init();
            // Runs the effect at its defaults first, so the extremes arrive as a sudden change on
            // filters and delays that already hold signal.
            bench.Render(x);
            // Stays below 515, so the slot's Dry_Wet keeps its value of 1 and the effect remains
            // audible even when all its own parameters are at 0.
            for (uint32_t i = first; i < last; ++i)
                bench.module->SetParameter(i, extreme);
            std::vector<float> right;
            const std::vector<float> left = bench.Render(x, &right);
            EXPECT_TRUE(AllFinite(left)) << "type " << type << " at " << extreme;
            EXPECT_TRUE(AllFinite(right)) << "type " << type << " at " << extreme;
        }
    }
}

TEST(EffectSlot, SendGainFollowsSendLevelAndBypass)
{
    SlotBench bench(108, "FX1");
    bench.module->SetParameterPlain(IndexOf(*bench.module, "ModuleType"), FXVariant::kDelay);
    bench.module->SetParameterPlain(IndexOf(*bench.module, "RoutingMode"), 1.0f);
    bench.Init();
    // One block has to run before the send state is read.
    dsp::RunModule(*bench.module, bench.rig.Context());
    EXPECT_TRUE(bench.module->IsSendActive());
    // -70 dB at normalised 0: about 3.2e-4, not silence.
    EXPECT_NEAR(bench.module->GetSendGain(bench.rig.Context()), 3.1623e-4, 1e-7);

    // Bypassed without crossfade: gain 1 and no send.
    bench.module->SetParameter(IndexOf(*bench.module, "CrossfadeOnBypass"), 0.0f);
    // With the crossfade off, a single block is enough for the send to end.
    bench.module->SetParameter(IndexOf(*bench.module, "Bypass"), 1.0f);
    dsp::RunModule(*bench.module, bench.rig.Context());
    EXPECT_FALSE(bench.module->IsSendActive());
    EXPECT_EQ(bench.module->GetSendGain(bench.rig.Context()), 1.0f);
}

TEST(EffectChain, PassThroughCases)
{
    const std::vector<float> x = Sine(330.0, 4400, 0.5);
    struct Case
    {
        const char* mName;
        float mEnable, mRouting, mCompensationDb;
        bool mExact;
    };
    // With 0 dB, or with the chain disabled, no rounding is allowed. At +12 or -12 dB the input is
    // scaled and scaled back, which may cost the last bits, hence 1e-6. Two equal buses stay exact
    // because 0.5 * x + 0.5 * x is x in binary floating point.
    const Case kCases[] = {
        {"disabled", 0.0f, 0.0f, 12.0f, true},
        {"serial, empty slots", 1.0f, 0.0f, 0.0f, true},
        {"serial, +12 dB compensation", 1.0f, 0.0f, 12.0f, false},
        {"two buses, empty slots", 1.0f, 1.0f, 0.0f, true},
        {"two buses, -12 dB compensation", 1.0f, 1.0f, -12.0f, false},
    };
    for (const Case& c : kCases)
    {
        ChainBench bench(10, true);
        bench.module->SetParameter(IndexOf(*bench.module, "FX_Enable"), c.mEnable);
        bench.module->SetParameterPlain(IndexOf(*bench.module, "FX_Routing"), c.mRouting);
        bench.module->SetParameterPlain(IndexOf(*bench.module, "__FX_InGainCompensated"), c.mCompensationDb);
        bench.Init();
        std::vector<float> right;
        const std::vector<float> y = bench.Render(x, &right);
        for (size_t i = 0; i < x.size(); ++i)
        {
            if (c.mExact)
                ASSERT_EQ(y[i], x[i]) << c.mName << " " << i;
            else
                ASSERT_NEAR(y[i], x[i], 1e-6f) << c.mName << " " << i;
        }
        EXPECT_EQ(right, y) << c.mName;
    }
}

TEST(EffectChain, BusTwoAtMinusEightyIsQuietNotSilent)
{
    ChainBench bench(10, true);
    bench.module->SetParameter(IndexOf(*bench.module, "FX_Enable"), 1.0f);
    bench.module->SetParameterPlain(IndexOf(*bench.module, "FX_Routing"), 1.0f);
    bench.module->SetParameterPlain(IndexOf(*bench.module, "FX_Bus2_Volume"), -80.0f);
    bench.Init();
    const std::vector<float> x = Sine(330.0, 4400, 0.5);
    const std::vector<float> y = bench.Render(x);
    // Each bus enters the mix at half level, and -80 dB is a factor of 1e-4, so bus 2 leaves
    // 0.5e-4. At a peak of 0.5 this is 2.5e-5, well above the 1e-6 tolerance, so a muted bus 2
    // would be noticed.
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], x[i] * (0.5f + 0.5e-4f), 1e-6f) << i;
}

TEST(EffectChain, SerialOrderIsFX1ToFX4)
{
    drivetest::ScopedFlushDenormals ftz;
    const std::vector<float> x = Sine(220.0, 8800, 0.5);
    // The first slot distorts and the second equalises. One of the two has to be non-linear, or
    // swapping them would give nearly the same output and the order would go untested.
    const auto configureFirst = [](FXVariant& slot) { SetDistortion(slot, 0.8f); };
    const auto configureSecond = [](FXVariant& slot) {
        slot.SetParameterPlain(IndexOf(slot, "ModuleType"), FXVariant::kParamEq);
        slot.SetParameter(IndexOf(slot, "ParamEq_Gain1"), 1.0f); // band 1 +15 dB
        slot.SetParameter(IndexOf(slot, "Dry_Wet"), 1.0f);
    };

    ChainBench chain(10, true);
    chain.module->SetParameter(IndexOf(*chain.module, "FX_Enable"), 1.0f);
    configureFirst(chain.module->Slot(0));
    configureSecond(chain.module->Slot(1));
    chain.Init();
    const std::vector<float> y = chain.Render(x);

    SlotBench first(108, "FX1");
    configureFirst(*first.module);
    first.Init();
    SlotBench second(108, "FX2");
    configureSecond(*second.module);
    second.Init();
    // Running one bench into the other spells out the expected order by hand. Slots 3 and 4 stay
    // empty in the chain and must add nothing.
    const std::vector<float> expected = second.Render(first.Render(x));
    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], expected[i], 1e-6f) << i;
}

TEST(EffectChain, SendSlotFeedsTheSendBusAndPassesItsInput)
{
    drivetest::ScopedFlushDenormals ftz;
    const std::vector<float> x = Sine(220.0, 8800, 0.5);
    const auto configure = [](FXVariant& slot) {
        slot.SetParameterPlain(IndexOf(slot, "ModuleType"), FXVariant::kDelay);
        slot.SetParameterPlain(IndexOf(slot, "RoutingMode"), 1.0f);
        slot.SetParameter(IndexOf(slot, "SendLevel"), 1.0f); // 0 dB send
        slot.SetParameter(IndexOf(slot, "Delay_DelayTimeMs"), 0.3f);
    };
    ChainBench chain(10, true);
    chain.module->SetParameter(IndexOf(*chain.module, "FX_Enable"), 1.0f);
    configure(chain.module->Slot(1));
    chain.Init();
    const std::vector<float> y = chain.Render(x);

    SlotBench alone(108, "FX2");
    configure(*alone.module);
    alone.Init();
    // In send mode a slot on its own returns just what it would send, without the dry input. At 0
    // dB the send gain is 1, so it leaves the comparison unchanged.
    const std::vector<float> send = alone.Render(x);
    double sendEnergy = 0.0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_NEAR(y[i], x[i] + send[i], 1e-5f) << i;
        sendEnergy += static_cast<double>(send[i]) * send[i];
    }
    // Guards against an empty success: with a silent send, the sum above would hold for a plain
    // pass-through.
    EXPECT_GT(sendEnergy, 1.0);
}

TEST(EffectChain, SwitchingOffClearsTails)
{
    drivetest::ScopedFlushDenormals ftz;
    ChainBench chain(10, true);
    chain.module->SetParameter(IndexOf(*chain.module, "FX_Enable"), 1.0f);
    FXVariant& slot = chain.module->Slot(0);
    slot.SetParameterPlain(IndexOf(slot, "ModuleType"), FXVariant::kReverb);
    slot.SetParameter(IndexOf(slot, "Dry_Wet"), 1.0f);
    slot.SetParameter(IndexOf(slot, "Reverb_Decay"), 1.0f); // long decay
    chain.Init();
    chain.Render(Sine(220.0, 8800, 0.5));
    const std::vector<float> silence(4400, 0.0f);
    std::vector<float> tail = chain.Render(silence);
    // A tail must exist before its removal means anything. A non-zero step during silent input
    // shows that the reverb is still ringing.
    EXPECT_GT(MaxStep(tail), 0.0f);

    chain.module->SetParameter(IndexOf(*chain.module, "FX_Enable"), 0.0f);
    // Lets the chain run while disabled before it is switched on again.
    chain.Render(Slice(silence, 0, 44));
    chain.module->SetParameter(IndexOf(*chain.module, "FX_Enable"), 1.0f);
    // Exact zeros are required: a tail that was just muted while off, rather than cleared, would
    // come back here.
    tail = chain.Render(silence);
    for (float v : tail)
        ASSERT_EQ(v, 0.0f);
}

TEST(EffectChain, SendModeOnlyInTheSerialRouting)
{
    drivetest::ScopedFlushDenormals ftz;
    const std::vector<float> x = Sine(220.0, 8800, 0.5);
    // timeMs goes to SetParameter, so it is a normalised position such as 0.3, not a number of
    // milliseconds.
    const auto configureSend = [](FXVariant& slot, float timeMs) {
        slot.SetParameterPlain(IndexOf(slot, "ModuleType"), FXVariant::kDelay);
        slot.SetParameterPlain(IndexOf(slot, "RoutingMode"), 1.0f);
        slot.SetParameter(IndexOf(slot, "SendLevel"), 1.0f);
        slot.SetParameter(IndexOf(slot, "Delay_DelayTimeMs"), timeMs);
    };
    // Renders x through a new slot outside the chain, giving the expected contribution of that
    // slot.
    const auto alone = [&x](const char* name, const auto& configure) {
        SlotBench bench(108, name);
        configure(*bench.module);
        bench.Init();
        return bench.Render(x);
    };

    // Two sends: each hears the chain signal unchanged, and the send bus is added once.
    {
        ChainBench chain(10, true);
        chain.module->SetParameter(IndexOf(*chain.module, "FX_Enable"), 1.0f);
        configureSend(chain.module->Slot(0), 0.3f);
        // The two delay times differ, so neither send can stand in for the other in the sum below.
        configureSend(chain.module->Slot(2), 0.5f);
        chain.Init();
        const std::vector<float> y = chain.Render(x);
        const std::vector<float> first = alone("FX1", [&](FXVariant& s) { configureSend(s, 0.3f); });
        const std::vector<float> third = alone("FX3", [&](FXVariant& s) { configureSend(s, 0.5f); });
        // Had the second send heard the first one's output, its echoes of those echoes would
        // appear as an extra term. Adding the bus twice would double both sends.
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(y[i], x[i] + first[i] + third[i], 1e-5f) << "two sends " << i;
    }

    // Send mode on an effect that cannot be a send: the slot runs in line.
    {
        const auto configureEq = [](FXVariant& slot) {
            slot.SetParameterPlain(IndexOf(slot, "ModuleType"), FXVariant::kParamEq);
            slot.SetParameterPlain(IndexOf(slot, "RoutingMode"), 1.0f);
            slot.SetParameter(IndexOf(slot, "ParamEq_Gain1"), 1.0f);
            slot.SetParameter(IndexOf(slot, "Dry_Wet"), 1.0f);
        };
        ChainBench chain(10, true);
        chain.module->SetParameter(IndexOf(*chain.module, "FX_Enable"), 1.0f);
        configureEq(chain.module->Slot(1));
        chain.Init();
        const std::vector<float> y = chain.Render(x);
        const std::vector<float> eq = alone("FX2", configureEq);
        // In line, the equalised signal replaces the input. Treated as a send, it would be added
        // to x and miss by a full input level.
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(y[i], eq[i], 1e-6f) << "in line " << i;
    }

    // Two buses: the send slot sits in bus 1 like any other slot; bus 2 passes the input.
    {
        ChainBench chain(10, true);
        chain.module->SetParameter(IndexOf(*chain.module, "FX_Enable"), 1.0f);
        chain.module->SetParameterPlain(IndexOf(*chain.module, "FX_Routing"), 1.0f);
        configureSend(chain.module->Slot(0), 0.3f);
        chain.Init();
        const std::vector<float> y = chain.Render(x);
        const std::vector<float> first = alone("FX1", [&](FXVariant& s) { configureSend(s, 0.3f); });
        // Bus 1 carries the slot's output with no dry signal added, since the send bus plays no
        // part in this routing. In serial routing the same slot would give x + first.
        for (size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(y[i], 0.5f * first[i] + 0.5f * x[i], 1e-5f) << "two buses " << i;
    }
}

TEST(EffectChain, BusOneLevelGlidesOverFiveMilliseconds)
{
    ChainBench bench(10, true);
    bench.module->SetParameter(IndexOf(*bench.module, "FX_Enable"), 1.0f);
    bench.module->SetParameterPlain(IndexOf(*bench.module, "FX_Routing"), 1.0f);
    bench.Init();
    // A constant input of 1 makes the output equal to the sum of the bus gains, so the glide can
    // be read directly from the samples.
    const std::vector<float> dc(kBlock * 20, 1.0f);
    // Settles the level at 0 dB before the change, so that the fall starts from 0.5.
    bench.Render(std::vector<float>(kBlock, 1.0f));
    bench.module->SetParameterPlain(IndexOf(*bench.module, "FX_Bus1_Volume"), -80.0f);
    const std::vector<float> y = bench.Render(dc);
    // Bus 2 adds 0.5; bus 1 falls from 0.5 towards 0.5e-4 with a one-pole time of 5 ms.
    const size_t oneMs = 44;
    const size_t fiveMs = 220;
    EXPECT_NEAR(y[0] - 0.5f, 0.5f, 0.02f);
    // As in the mix glide, 5 ms is five time constants: after 1 ms, 0.5 * e^-1 = 0.184 is left,
    // and after 5 ms, 0.5 * e^-5 = 0.0034.
    EXPECT_NEAR(y[oneMs] - 0.5f, 0.5f * std::exp(-1.0f), 0.01f);
    EXPECT_NEAR(y[fiveMs] - 0.5f, 0.5f * std::exp(-5.0f), 0.001f);
    EXPECT_NEAR(y.back() - 0.5f, 0.5e-4f, 1e-4f);
    // The level may hold but must not rise, which rules out overshoot and jumps back at block
    // borders.
    for (size_t i = 1; i < y.size(); ++i)
        ASSERT_LE(y[i], y[i - 1]) << i;
}
