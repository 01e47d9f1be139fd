// Parameter tables of the reverb and delay effects (the engine binds them by name), and every
// parameter at its extremes and out of range.

#include "engine/core/BoundedString.h"
#include "engine/fx/Delay.h"
#include "engine/fx/OctaverDelay.h"
#include "engine/fx/PitchShiftDelay.h"
#include "engine/fx/Reverb.h"
#include "engine/fx/SpaceEchoLite.h"
#include "engine/fx/tests/DelayReverbTestRig.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using namespace dlyrig;

// Values of ModuleParameter::mKind as the tables expect them. They are written out here, so
// renumbering a kind in the engine fails the tables.
constexpr int kIdentity = 0;
constexpr int kLinear = 1;
constexpr int kPolynomial = 2;
constexpr int kExponential = 4;
constexpr int kBipolarExponential = 5;
constexpr int kBipolarPolynomial = 6;
constexpr int kStepped = 18;

// Expected state of one parameter right after construction, before Init. The tables list rows in
// parameter index order.
struct Row
{
    std::string mName;
    int mKind;
    float mMin;
    float mMax;
    float mPlain;
    // 0 asks for equality within float rounding; a positive value is an absolute tolerance for
    // defaults written with few digits.
    float mTolerance = 0.0f;
};

// The text is copied into a std::string because the view points into the local buffer, which ends
// with this function.
std::string NameOf(const dsp::Module& module, uint32_t index)
{
    dsp::BoundedStringBuffer<256> name;
    module.GetParameterName(index, name);
    return std::string(name.View());
}

// The current value is passed in separately because it is read through the owning module by its
// overall index, while kind and range come from the parameter object.
void ExpectParameter(const std::string& fullName, const dsp::ModuleParameter& parameter, float plain, const Row& row)
{
    // Adds the parameter name to each failure below, which would otherwise name only this helper's
    // line.
    SCOPED_TRACE(fullName);
    EXPECT_EQ(fullName, row.mName);
    EXPECT_EQ(parameter.mKind, row.mKind);
    EXPECT_FLOAT_EQ(parameter.mMin, row.mMin);
    EXPECT_FLOAT_EQ(parameter.mMax, row.mMax);
    if (row.mKind == kStepped)
    {
        // Both ends count as steps: a range of 0 to 8 has 9 of them.
        EXPECT_FLOAT_EQ(parameter.mStepCount, row.mMax - row.mMin + 1.0f);
    }
    // For the predelay default, 3.144e-6 with a tolerance of 2e-8 accepts 3.124e-6 to 3.164e-6.
    // EXPECT_FLOAT_EQ would ask for agreement within 4 units in the last place, more digits than
    // the row holds.
    if (row.mTolerance > 0.0f)
        EXPECT_NEAR(plain, row.mPlain, row.mTolerance);
    else
        EXPECT_FLOAT_EQ(plain, row.mPlain);
}

TEST(DelayReverbParameters, ReverbTableAfterConstruction)
{
    const std::vector<Row> rows = {
        {"Reverb_Predelay", kExponential, 0.0f, 0.2f, 3.144e-6f, 2e-8f},
        {"Reverb_E_Id1", kIdentity, 0.0f, 1.0f, 0.75f},
        {"Reverb_E_Id2", kIdentity, 0.0f, 1.0f, 0.625f},
        {"Reverb_Decay", kLinear, 0.0f, 1.0f, 0.5f},
        {"Reverb_E_Dd1", kIdentity, 0.0f, 1.0f, 0.7f},
        {"Reverb_E_Dd2", kIdentity, 0.0f, 1.0f, 0.5f},
        {"Reverb_Damping", kLinear, 0.0f, 1.0f, 0.0005f},
        {"Reverb_E_Excursion", kIdentity, 0.0f, 1.0f, 0.8f},
        {"Reverb_E_MKFosc", kIdentity, 0.0f, 1.0f, 1.0f},
        {"Reverb_E_MDFosc", kIdentity, 0.0f, 1.0f, 0.02f},
        {"Reverb_E_Size", kLinear, 0.1f, 1.9f, 1.0f},
        {"Reverb_SmoothTimeDelay", kIdentity, 0.0f, 1.0f, 0.5f},
        {"Reverb_Freeze", kStepped, 0.0f, 1.0f, 0.0f},
        {"Reverb_LPBandWith", kExponential, 100.0f, 20000.0f, 19940.0f, 2.0f},
        {"Reverb_HPBandWith", kExponential, 30.0f, 10000.0f, 30.07f, 0.01f},
        {"Reverb_Wet", kLinear, 0.0f, 1.0f, 0.5f},
        {"Reverb_OutputGain", kLinear, -20.0f, 20.0f, 0.0f},
        {"Reverb_MSMix", kLinear, 0.0f, 0.5f, 0.5f},
    };
    dsp::Reverb reverb;
    // Must stop the test on a mismatch, since the loop below uses the row index as parameter
    // index.
    ASSERT_EQ(dsp::Reverb::kParameterCount, rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i)
    {
        // The reverb numbers the tank's parameters first and its own after them, so its own start
        // again from 0 once the tank's count is subtracted.
        const dsp::ModuleParameter& parameter = i < dsp::DattorroCore::kParameterCount
                                                    ? reverb.Tank().Parameter(i)
                                                    : reverb.OwnParameter(i - dsp::DattorroCore::kParameterCount);
        ExpectParameter(NameOf(reverb, i), parameter, reverb.GetParameterPlain(i), rows[i]);
    }
    // Index 18 is one past the last of the 18 rows; the name must come back empty.
    EXPECT_EQ(NameOf(reverb, 18), "");
}

TEST(DelayReverbParameters, DelayTableAfterConstruction)
{
    // Most values start at the lower end of their range. The exceptions are the fine offset, which
    // starts in the middle, and the vibrato amount, which starts at the top.
    const std::vector<Row> rows = {
        {"Delay_DelayTimeMs", kExponential, 2.0f, 2000.0f, 2.0f},
        {"Delay_Feedback", kLinear, 0.0f, 1.0f, 0.0f},
        {"Delay_Wet", kLinear, 0.0f, 1.0f, 0.0f},
        {"Delay_HPFreq", kExponential, 20.0f, 10000.0f, 20.0f},
        {"Delay_LPFreq", kExponential, 250.0f, 20000.0f, 250.0f},
        {"Delay_StereoWidth", kLinear, 0.0f, 0.2f, 0.0f},
        {"Delay_StereoWidthPP", kLinear, 0.0f, 1.0f, 0.0f},
        {"Delay_StereoMode", kStepped, 0.0f, 1.0f, 0.0f},
        {"Delay_MidiSync", kStepped, 0.0f, 1.0f, 0.0f},
        {"Delay_RateSyncedType", kStepped, 0.0f, 2.0f, 0.0f},
        {"Delay_DelayTimeSynced", kStepped, 0.0f, 8.0f, 0.0f},
        {"Delay_DelayFineMs", kBipolarPolynomial, -50.0f, 50.0f, 0.0f},
        {"Delay_VibratoMaxAmount", kLinear, 0.0f, 100.0f, 100.0f},
    };
    dsp::Delay delay;
    ASSERT_EQ(delay.GetParameterCount(), rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i)
        ExpectParameter(NameOf(delay, i), delay.Parameter(i), delay.GetParameterPlain(i), rows[i]);
    // The fine offset sits at the centre of its knob.
    EXPECT_FLOAT_EQ(delay.GetParameter(dsp::Delay::kDelayFineMs), 0.5f);
}

TEST(DelayReverbParameters, TapeEchoTableAfterConstruction)
{
    // The fine time has the same range as in the plain delay but starts at its lower end, -50, not
    // at 0. The low-pass starts fully open at 20000, with a small tolerance for the exponential
    // mapping.
    const std::vector<Row> rows = {
        {"TapeEcho_InputVolume", kLinear, -12.0f, 12.0f, -12.0f},
        {"TapeEcho_DelayTime", kPolynomial, 10.0f, 1000.0f, 10.0f},
        {"TapeEcho_DelayTimeFine", kBipolarPolynomial, -50.0f, 50.0f, -50.0f},
        {"TapeEcho_Intensity", kLinear, 0.0f, 1.2f, 0.0f},
        {"TapeEcho_DryWet", kBipolarExponential, 0.0f, 1.0f, 0.0f},
        {"TapeEcho_DelayTimeType", kStepped, 0.0f, 3.0f, 0.0f},
        {"TapeEcho_DelayTimeSynced", kStepped, 0.0f, 8.0f, 0.0f},
        {"TapeEcho_DelayType", kStepped, 0.0f, 1.0f, 0.0f},
        {"TapeEcho_StereoWidth", kIdentity, 0.0f, 1.0f, 0.0f},
        {"TapeEcho_StereoWidthPP", kIdentity, 0.0f, 1.0f, 0.0f},
        {"TapeEcho_LPFreq", kExponential, 250.0f, 20000.0f, 20000.0f, 0.01f},
        {"TapeEcho_HPFreq", kExponential, 20.0f, 10000.0f, 20.0f},
        {"TapeEcho_PeakMeter", kIdentity, 0.0f, 1.0f, 0.0f},
        {"TapeEcho_ConfInGainCompensated", kLinear, -36.0f, 36.0f, 0.0f},
    };
    dsp::SpaceEchoLite echo;
    ASSERT_EQ(echo.GetParameterCount(), rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i)
        ExpectParameter(NameOf(echo, i), echo.Parameter(i), echo.GetParameterPlain(i), rows[i]);
    // The follower is set for the record-level indicator.
    EXPECT_FLOAT_EQ(echo.Follower().GetParameterPlain(dsp::EnvFollower::kAttack), 0.001f);
    // The release is 500 times the attack, so the level rises quickly and falls slowly.
    EXPECT_FLOAT_EQ(echo.Follower().GetParameterPlain(dsp::EnvFollower::kRelease), 0.5f);
    EXPECT_FLOAT_EQ(echo.Follower().GetParameter(dsp::EnvFollower::kStereoInput), 0.0f);
}

// Builds the 16 rows shared by the standalone shifter and the two inside the octaver. Only the
// name prefix, the initial window and the pitch range differ; the pitch shift starts at the lower
// end of whatever range is given.
std::vector<Row> PitchShiftRows(const std::string& prefix, float window, float pitchMin, float pitchMax)
{
    auto n = [&](const char* name) { return prefix + name; };
    return {
        {n("Stereo"), kStepped, 0.0f, 1.0f, 1.0f},
        {n("DelayTimeMs"), kLinear, 1.0f, 2000.0f, 1.0f},
        {n("DelayTimeSynced"), kStepped, 0.0f, 8.0f, 0.0f},
        {n("Feedback"), kIdentity, 0.0f, 1.0f, 0.0f},
        {n("PitchShift"), kLinear, pitchMin, pitchMax, pitchMin},
        {n("Window"), kStepped, 0.0f, 2.0f, window},
        {n("Spray"), kExponential, 0.0f, 500.0f, 0.0f},
        {n("HPFreq"), kExponential, 20.0f, 10000.0f, 20.0f},
        {n("LPFreq"), kExponential, 250.0f, 20000.0f, 250.0f},
        {n("MidiSync"), kIdentity, 0.0f, 1.0f, 0.0f},
        {n("RateSyncedType"), kStepped, 0.0f, 2.0f, 0.0f},
        {n("DelayOffset"), kLinear, -20.0f, 20.0f, -20.0f},
        {n("Detune"), kLinear, -100.0f, 100.0f, -100.0f},
        {n("ModDelayConnected"), kIdentity, 0.0f, 1.0f, 0.0f},
        {n("ModOffsetConnected"), kIdentity, 0.0f, 1.0f, 0.0f},
        {n("ModPitchShiftConnected"), kIdentity, 0.0f, 1.0f, 0.0f},
    };
}

TEST(DelayReverbParameters, PitchShiftDelayTableAfterConstruction)
{
    const std::vector<Row> rows = PitchShiftRows("PitchShiftDelay_", 0.0f, -24.0f, 24.0f);
    dsp::PitchShiftDelay shifter;
    ASSERT_EQ(shifter.GetParameterCount(), rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i)
        ExpectParameter(NameOf(shifter, i), shifter.Parameter(i), shifter.GetParameterPlain(i), rows[i]);
}

TEST(DelayReverbParameters, OctaverDelayTableAfterConstruction)
{
    // Both inner shifters start with window 1, although the octaver's own Window row below is 0.
    // The second one has the wider pitch range of 36 each way.
    std::vector<Row> rows = PitchShiftRows("OctaverDelay_PitchShiftDelay1_", 1.0f, -24.0f, 24.0f);
    const std::vector<Row> second = PitchShiftRows("OctaverDelay_PitchShiftDelay2_", 1.0f, -36.0f, 36.0f);
    rows.insert(rows.end(), second.begin(), second.end());
    const std::vector<Row> own = {
        {"OctaverDelay_Mode", kStepped, 0.0f, 2.0f, 0.0f},
        {"OctaverDelay_Stereo", kIdentity, 0.0f, 1.0f, 1.0f},
        {"OctaverDelay_DryWet", kIdentity, 0.0f, 1.0f, 0.0f},
        {"OctaverDelay_DelayTimeMs", kLinear, 1.0f, 2000.0f, 1.0f},
        {"OctaverDelay_DelayTimeSynced", kStepped, 0.0f, 8.0f, 0.0f},
        {"OctaverDelay_Feedback", kIdentity, 0.0f, 1.0f, 0.0f},
        {"OctaverDelay_PitchShift", kLinear, -24.0f, 24.0f, -24.0f},
        {"OctaverDelay_Window", kStepped, 0.0f, 2.0f, 0.0f},
        {"OctaverDelay_Spray", kExponential, 0.0f, 500.0f, 0.0f},
        {"OctaverDelay_HPFreq", kExponential, 20.0f, 10000.0f, 20.0f},
        {"OctaverDelay_LPFreq", kExponential, 250.0f, 20000.0f, 250.0f},
        {"OctaverDelay_MidiSync", kIdentity, 0.0f, 1.0f, 0.0f},
        {"OctaverDelay_RateSyncedType", kStepped, 0.0f, 2.0f, 0.0f},
        {"OctaverDelay_DelayOffset", kLinear, -20.0f, 20.0f, -20.0f},
        {"OctaverDelay_Detune", kLinear, -100.0f, 100.0f, -100.0f},
    };
    rows.insert(rows.end(), own.begin(), own.end());

    dsp::OctaverDelay octaver;
    ASSERT_EQ(dsp::OctaverDelay::kParameterCount, rows.size());
    for (uint32_t i = 0; i < rows.size(); ++i)
    {
        // One flat numbering over three owners: 0 to 15 are the first shifter, 16 to 31 the second
        // and 32 to 46 the octaver's own. Index 20 is therefore the second shifter's parameter 4,
        // its pitch shift, and index 40 the octaver's own parameter 8, the spray.
        const dsp::ModuleParameter& parameter = i < 16 ? octaver.First().Parameter(i)
                                                       : (i < 32 ? octaver.Second().Parameter(i - 16)
                                                                 : octaver.OwnParameter(i - 32));
        ExpectParameter(NameOf(octaver, i), parameter, octaver.GetParameterPlain(i), rows[i]);
    }
}

TEST(DelayReverbParameters, OctaverLinksForwardToBothDelays)
{
    // Neither Init nor a block runs here, so the values must reach the shifters within the set
    // call itself. Each value differs from the constructed default (sync 0, rate type 0, stereo
    // 1), so a link that does nothing is noticed.
    dsp::OctaverDelay octaver;
    octaver.SetParameter(dsp::OctaverDelay::kMidiSync, 1.0f);
    octaver.SetParameterPlain(dsp::OctaverDelay::kRateSyncedType, 2.0f);
    octaver.SetParameter(dsp::OctaverDelay::kStereo, 0.0f);
    for (dsp::PitchShiftDelay* child : {&octaver.First(), &octaver.Second()})
    {
        EXPECT_EQ(child->GetParameterPlain(dsp::PitchShiftDelay::kMidiSync), 1.0f);
        EXPECT_EQ(child->GetParameterPlain(dsp::PitchShiftDelay::kRateSyncedType), 2.0f);
        EXPECT_EQ(child->GetParameterPlain(dsp::PitchShiftDelay::kStereo), 0.0f);
    }
}

// ---- Extremes and out-of-range values

struct Effect
{
    const char* mName;
    std::function<std::unique_ptr<dsp::Module>()> mMake;
    uint32_t mParameterCount;
    uint32_t mInputs;
    double mSeconds;
};

// The input counts include the modulation inputs after the two audio ones. The reverb renders for
// twice as long as the others.
std::vector<Effect> Effects()
{
    return {
        {"Reverb", [] { return std::make_unique<dsp::Reverb>(); }, dsp::Reverb::kParameterCount, 11, 0.6},
        {"Delay", [] { return std::make_unique<dsp::Delay>(); }, dsp::Delay::kParameterCount, 10, 0.3},
        {"TapeEcho", [] { return std::make_unique<dsp::SpaceEchoLite>("TapeEcho", 7u); },
         dsp::SpaceEchoLite::kParameterCount, 10, 0.3},
        {"OctaverDelay", [] { return std::make_unique<dsp::OctaverDelay>(); }, dsp::OctaverDelay::kParameterCount, 11,
         0.3},
    };
}

// Sets a value as normalised (or plain) through the module's own interface.
void SetValue(dsp::Module& module, uint32_t index, float value, bool plain)
{
    // Normalised values go through the common base class. Plain ones need the concrete type, so an
    // effect added to Effects() must match one of the casts below for its plain values to arrive.
    if (!plain)
    {
        module.SetParameter(index, value);
        return;
    }
    if (auto* unit = dynamic_cast<dsp::UnitModule*>(&module))
        unit->SetParameterPlain(index, value);
    else if (auto* reverb = dynamic_cast<dsp::Reverb*>(&module))
        reverb->SetParameterPlain(index, value);
    else if (auto* octaver = dynamic_cast<dsp::OctaverDelay*>(&module))
        octaver->SetParameterPlain(index, value);
}

bool RendersFinite(dsp::Module& module, uint32_t inputs, double seconds)
{
    Rig rig(inputs, 2);
    // A burst of 0.05 s in a longer render, so the check also covers what the effect produces
    // after the burst.
    const std::vector<float> noise = Noise(Samples(0.05));
    const auto out = rig.Render(module, noise, Samples(seconds));
    return testkit::AllFinite(out[0]) && testkit::AllFinite(out[1]);
}

TEST(DelayReverbParameters, EveryParameterAtExtremesAndOutOfRangeStaysFinite)
{
    ScopedFlushToZero ftz; // speed only: finiteness does not depend on it
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Value
    {
        float mValue;
        bool mPlain;
    };
    // The two legal ends come first, then normalised values outside 0 to 1, not-a-number and
    // infinity, and last plain values far outside the ranges in the tables.
    const std::vector<Value> values = {{0.0f, false}, {1.0f, false}, {-3.0f, false}, {5.0f, false}, {nan, false},
                                       {inf, false},  {-1e9f, true}, {1e9f, true},   {nan, true}};
    // Each combination gets its own module and render; the octaver's 47 parameters with 9 values
    // make 423 of them. Keep the render times short when adding values.
    for (const Effect& effect : Effects())
        for (uint32_t index = 0; index < effect.mParameterCount; ++index)
            for (const Value& value : values)
            {
                // A new module for each value, so that a bad number left in a filter or delay line
                // cannot spoil the next case.
                auto module = effect.mMake();
                // Init comes first, so the value reaches a module that is already prepared, as a
                // change during playback would.
                module->Init(kRate, static_cast<int32_t>(kBlock));
                SetValue(*module, index, value.mValue, value.mPlain);
                EXPECT_TRUE(RendersFinite(*module, effect.mInputs, effect.mSeconds))
                    << effect.mName << " parameter " << NameOf(*module, index) << " = " << value.mValue
                    << (value.mPlain ? " (plain)" : " (normalised)");
            }
}

TEST(DelayReverbParameters, AllParametersAtOnceAtEitherEndStayFinite)
{
    ScopedFlushToZero ftz;
    for (const Effect& effect : Effects())
        for (float end : {0.0f, 1.0f})
        {
            auto module = effect.mMake();
            module->Init(kRate, static_cast<int32_t>(kBlock));
            // Single extremes do not show how settings act together, such as the reverb's freeze
            // with full decay, or the tape echo's intensity of 1.2 with its filters at their
            // limits.
            for (uint32_t index = 0; index < effect.mParameterCount; ++index)
                module->SetParameter(index, end);
            // 3 s instead of the fractions of a second above, so a slow build-up in a feedback
            // path has time to show.
            EXPECT_TRUE(RendersFinite(*module, effect.mInputs, 3.0)) << effect.mName << " all at " << end;
        }
}
} // namespace

namespace
{
TEST(DelayReverbParameters, SynchronisedTimesSurviveAnyTempo)
{
    ScopedFlushToZero ftz;
    // Taken as beats per minute, a beat lasts 60 / tempo seconds: 0 gives infinity, -120 gives
    // -0.5 s, 1e-30 gives 6e31 s and 1e9 gives 6e-8 s. The delay length derived from it must still
    // lead to finite output.
    for (float tempo :
         {0.0f, -120.0f, 1e-30f, 1e9f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        dsp::Delay delay;
        // Sync has to be on for the tempo to matter, and the synced time is set to its last step,
        // 8. The wet share starts at 0 and is raised so that the delayed signal reaches the
        // outputs.
        delay.SetParameterPlain(dsp::Delay::kMidiSync, 1.0f);
        delay.SetParameterPlain(dsp::Delay::kDelayTimeSynced, 8.0f);
        delay.SetParameterPlain(dsp::Delay::kWet, 0.5f);
        dsp::OctaverDelay octaver;
        octaver.SetParameter(dsp::OctaverDelay::kMidiSync, 1.0f);
        octaver.SetParameterPlain(dsp::OctaverDelay::kDelayTimeSynced, 8.0f);
        octaver.SetParameterPlain(dsp::OctaverDelay::kDryWet, 0.5f);
        dsp::SpaceEchoLite echo("TapeEcho", 3u);
        // The echo's table has no separate sync switch; its time type is a stepped value from 0 to
        // 3, set here to the last one.
        echo.SetParameterPlain(dsp::SpaceEchoLite::kDelayTimeType, 3.0f);
        echo.SetParameterPlain(dsp::SpaceEchoLite::kDelayTimeSynced, 8.0f);
        echo.SetParameterPlain(dsp::SpaceEchoLite::kDryWet, 0.5f);
        // Plain pointers to the three local modules, each with its input count. The modules are
        // rebuilt for each tempo, so nothing carries over from the one before.
        const std::pair<dsp::Module*, uint32_t> modules[] = {{&delay, 10}, {&octaver, 11}, {&echo, 10}};
        for (const auto& [module, inputs] : modules)
        {
            module->Init(kRate, static_cast<int32_t>(kBlock));
            Rig rig(inputs, 2);
            // Set before Render, so the tempo holds from the first block on.
            rig.mTempo = tempo;
            const auto out = rig.Render(*module, Noise(Samples(0.05)), Samples(0.3));
            EXPECT_TRUE(testkit::AllFinite(out[0]) && testkit::AllFinite(out[1])) << tempo;
        }
    }
}
} // namespace
