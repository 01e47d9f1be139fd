/*
 * Checks the engine's parameter tree on Zorvek3 objects directly: which name sits at which index,
 * the start values, the step from normalised to plain values, the block sizes at three sample
 * rates, and one parameter that drives two others. Each test builds its own engine, so no state
 * passes between them. Two helpers translate between index and name; looking an index up by name
 * relies on the names being unique, which has its own test.
 */
#include "engine/core/BoundedString.h"
#include "engine/synth/Zorvek3.h"
#include "engine/synth/Zorvek3ProcessorFactory.h"
#include "testkit/EnginePlayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>

namespace
{
// The engine writes the name into a stack buffer through a bounded view, and the returned string
// is a copy that outlives that buffer.
std::string NameOf(const Processor::Zorvek3& engine, uint32_t index)
{
    char buffer[512] = {};
    dsp::BoundedString name(buffer, sizeof(buffer));
    engine.GetParameterName(index, name);
    return std::string(name.View());
}

// The index of a parameter of the tree by its name (the count when there is none).
uint32_t IndexOf(const Processor::Zorvek3& engine, const std::string& name)
{
    // Linear scan that asks the engine for one name after another, so the first match wins and a
    // miss costs 4940 lookups.
    uint32_t index = 0;
    while (index < Processor::Zorvek3::kParameterCount && NameOf(engine, index) != name)
        ++index;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a miss the caller goes on with index 4940.
    EXPECT_LT(index, Processor::Zorvek3::kParameterCount) << "no parameter " << name;
    return index;
}

TEST(EngineTree, ParameterCountsFollowTheChildren)
{
    // The synth's own parameters are the last block of the tree: 4862 + 78 = 4940.
    EXPECT_EQ(Processor::Zorvek3::kParameterCount, 4940u);
    EXPECT_EQ(Processor::Zorvek3::kOwnParameterBase, 4862u);
    testkit::EnginePlayer player(std::make_unique<Processor::Zorvek3ProcessorFactory>());
    ASSERT_TRUE(player.Ready()) << player.Error();
    // The interface reports two parameters more than the tree holds.
    EXPECT_EQ(player.Engine().GetInfo()->mParameterNumber, 4942u);
}

TEST(EngineTree, NamesAtTheRangeBoundaries)
{
    auto engine = std::make_unique<Processor::Zorvek3>();
    // Sums are a block's base plus the offset inside it: 1053 + 2132 is 3185, the last index
    // before the sequencer's block at 3186.
    const struct
    {
        uint32_t mIndex;
        const char* mName;
    } cases[] = {
        {4395, "VCA303_ConfAmpIn"},
        {4398, "Sub_VCA303_ConfAmpIn"},
        {4862, "VST3_PitchBend"},
        {4867, "Panic"},
        {4869, "GUI Visible"},
        {4870, "Synth_Master_Volume"},
        {4879, "MPE_PitchBend_0"},
        {4894, "MPE_PitchBend_15"},
        {4895, "MPE_Aftertouch_0"},
        {4926, "MPE_Brightness_15"},
        {4927, "Function1_RateType"},
        {4932, "Function3_TrigSource"},
        {4933, "MasterVolume"},
        {4934, "Feedback_Chunk"},
        {4936, "ExportedSequenceData"},
        {4937, "SequenceLoading"},
        {4938, "Master Tune"},
        {4939, "PitchBendRange"},
        {4358, "VCAEnv303_Gate"},
        {4362, "VCAEnv303_TrigIn"},
        {4380, "Filter303_Resonance"},
        {4383, "FilterEnv303_TrigIn"},
        {4404 + 119, "Distortion_DryWet"},
        {1053 + 2128, "FX_Routing"},
        {1053 + 2132, "FX_Bus2_Volume"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NameOf(*engine, c.mIndex), c.mName) << c.mIndex;

    // Children keep their prefixes at the edges of their blocks.
    const struct
    {
        // The pairs sit at block edges. A function generator takes 351 indices, so 0 and 350 are
        // the two ends of the first, 351 belongs to the second, and 3 * 351 = 1053 starts the
        // effects.
        uint32_t mIndex;
        const char* mPrefix;
    } prefixes[] = {{0, "Function1_"},        {350, "Function1_"},   {351, "Function2_"},    {1052, "Function3_"},
                    {1053, "FX1_"},           {1053 + 532, "FX2_"},  {1053 + 2127, "FX4_"},  {3186, "Sequencer_"},
                    {4357, "Sequencer_"},     {4363, "Osc303_"},     {4379, "Osc303_"},      {4394, "OutputNoise_"},
                    {4401, "OutputMixer_"},   {4404, "Distortion_"}, {4527, "Modulations_"}, {4854, "OutputAnalyzer_"},
                    {4861, "OutputAnalyzer_"}};
    // rfind with position 0 can match at the very start only, so a result of 0 means the name
    // begins with the prefix.
    for (const auto& p : prefixes)
        EXPECT_EQ(NameOf(*engine, p.mIndex).rfind(p.mPrefix, 0), 0u) << p.mIndex << " " << NameOf(*engine, p.mIndex);
}

TEST(EngineTree, NamesAreUniqueAndBounded)
{
    auto engine = std::make_unique<Processor::Zorvek3>();
    std::set<std::string> names;
    for (uint32_t i = 0; i < Processor::Zorvek3::kParameterCount; ++i)
    {
        const std::string name = NameOf(*engine, i);
        EXPECT_FALSE(name.empty()) << i;
        EXPECT_LT(name.size(), 256u) << i;
        // insert reports false in second when the name is already in the set.
        EXPECT_TRUE(names.insert(name).second) << "duplicate " << name << " at " << i;
    }
}

TEST(EngineTree, OwnParametersStartValues)
{
    auto engine = std::make_unique<Processor::Zorvek3>();
    const auto index = [&](const char* name) { return IndexOf(*engine, name); };
    EXPECT_FLOAT_EQ(engine->GetParameter(index("Synth_Master_Volume")), 1.0f); // 0 dB
    EXPECT_FLOAT_EQ(engine->GetParameter(index("MPE_PitchBend_0")), 0.5f);     // centred
    EXPECT_FLOAT_EQ(engine->GetParameter(index("VST3_PitchBend")), 0.0f);      // at -1
    EXPECT_FLOAT_EQ(engine->GetParameterPlain(index("MasterVolume")), -70.0f);
    // This is 1 / 1.1, not x1: a new engine is tuned low until a session sets the normalised value
    // to 0.5.
    EXPECT_FLOAT_EQ(engine->GetParameterPlain(index("Master Tune")), 0.90909094f);
    EXPECT_FLOAT_EQ(engine->GetParameterPlain(index("PitchBendRange")), 1.0f);

    // The normalised value is scaled by 2 here: 0.5 gives mode 1 and 1.0 gives mode 2.
    const uint32_t slideMode = index("MPE_SlideMode");
    engine->SetParameter(slideMode, 0.5f);
    EXPECT_FLOAT_EQ(engine->GetParameterPlain(slideMode), 1.0f);
    engine->SetParameter(slideMode, 1.0f);
    EXPECT_FLOAT_EQ(engine->GetParameterPlain(slideMode), 2.0f);
    engine->SetParameter(index("PitchBendRange"), 1.0f);
    EXPECT_FLOAT_EQ(engine->GetParameterPlain(index("PitchBendRange")), 12.0f);
    // Nothing beyond the tree.
    EXPECT_EQ(engine->GetParameter(Processor::Zorvek3::kParameterCount), 0.0f);
}

TEST(EngineTree, EngineGainIsTheSettingPlusTenDecibels)
{
    // The gain is 10^((dB + 10) / 20): a setting of 0 gives 10^0.5, about 3.162, and -70 gives
    // 10^-3.
    EXPECT_NEAR(Processor::Zorvek3::EngineGainOf(0.0f), std::sqrt(10.0f), 1e-5);
    EXPECT_NEAR(Processor::Zorvek3::EngineGainOf(-70.0f), 1e-3, 1e-7);
}

TEST(EngineTree, BlockSizesPerRate)
{
    const struct
    {
        float mRate;
        int32_t mBlock;
        // The oversampling factors shrink as the host rate grows: x2 and x4 at 44.1 kHz, x1 and x2
        // at 96 kHz, x1 throughout at 192 kHz.
        uint32_t mBase, mIntermediate, mFull;
    } cases[] = {{44100.0f, 44, 44, 88, 176}, {96000.0f, 96, 96, 96, 192}, {192000.0f, 192, 192, 192, 192}};
    for (const auto& c : cases)
    {
        auto engine = std::make_unique<Processor::Zorvek3>();
        engine->Init(c.mRate, c.mBlock);
        EXPECT_EQ(engine->GetBaseBlockSize(), c.mBase) << c.mRate;
        EXPECT_EQ(engine->GetIntermediateBlockSize(), c.mIntermediate) << c.mRate;
        EXPECT_EQ(engine->GetFullBlockSize(), c.mFull) << c.mRate;
        engine->Terminate();
    }
}

TEST(EngineTree, RateTypeDrivesTheGeneratorsSync)
{
    auto engine = std::make_unique<Processor::Zorvek3>();
    engine->Init(44100.0f, 44);
    dsp::ProcessContext context;
    const uint32_t rateType = IndexOf(*engine, "Function2_RateType");
    const uint32_t midiSync = IndexOf(*engine, "Function2_MidiSync");
    const uint32_t rateSyncedType = IndexOf(*engine, "Function2_RateSyncedType");
    engine->SetParameter(rateType, 1.0f); // 3
    // The dependent parameters are read after this call, which carries the rate type over to them.
    engine->UpdateParameters(context);
    EXPECT_FLOAT_EQ(engine->GetParameterPlain(midiSync), 1.0f);
    EXPECT_FLOAT_EQ(engine->GetParameterPlain(rateSyncedType), 2.0f);
    // Clears the marks of the first pass, so the second one starts from the new rate type alone.
    engine->SetAllParametersDirty(false);
    engine->SetParameter(rateType, 0.0f);
    engine->UpdateParameters(context);
    EXPECT_FLOAT_EQ(engine->GetParameterPlain(midiSync), 0.0f);
    // Rate type 0 switches the sync off but leaves the synced type at the 2 set by the first pass.
    EXPECT_FLOAT_EQ(engine->GetParameterPlain(rateSyncedType), 2.0f);
}
} // namespace
