// Every modulation effect, every parameter at its extremes and beyond (normalised and plain, NaN
// included), every modulation input driven hard: the output stays finite, and processing allocates
// nothing.

#include "engine/fx/Chorus.h"
#include "engine/fx/Flanger.h"
#include "engine/fx/FlangerBelLite.h"
#include "engine/fx/Juno6Chorus.h"
#include "engine/fx/Phaser.h"
#include "engine/fx/StereoPan.h"
#include "engine/fx/SuperUnison.h"

#include "ModulationFxRig.h"
#include "testkit/CountingAllocator.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace modfxtest;

namespace
{
// One row of the effect table. mSetPlain exists because mMake hands back a plain dsp::Module,
// while SetParameterPlain is reached through the concrete type. Pass it only modules built by the
// mMake of the same row.
struct Effect
{
    const char* mName;
    uint32_t mParameterCount;
    uint32_t mInputCount;
    std::function<std::unique_ptr<dsp::Module>()> mMake;
    std::function<void(dsp::Module&, uint32_t, float)> mSetPlain;
};

// Builds the row for effect type T. The constructor arguments are captured by value, so the row
// can outlive this call and mMake can be called repeatedly, giving a new module each time. The
// static_cast in the setter has no run-time check and relies on the module really being a T.
template <typename T, typename... Args>
Effect Make(const char* name, uint32_t inputs, Args... args)
{
    return Effect {name, T::kParameterCount, inputs,
                   [=]() -> std::unique_ptr<dsp::Module> { return std::make_unique<T>(args...); },
                   [](dsp::Module& m, uint32_t i, float v) { static_cast<T&>(m).SetParameterPlain(i, v); }};
}

// The number after each name is the input count, with the two audio inputs included: SuperUnison's
// 8 leaves inputs 2 to 7 for modulation. The remaining arguments go to the constructor.
std::vector<Effect> Effects()
{
    return {
        Make<dsp::SuperUnison>("SuperUnison", 8, std::string("SuperUnison"), 1u),
        Make<dsp::StereoPan>("StereoPan", 5, std::string("StereoPan")),
        Make<dsp::Juno6Chorus>("Juno6Chorus", 4, true, 512u, 2u),
        Make<dsp::Chorus>("Chorus", 5, std::string("Chorus"), 3u),
        Make<dsp::Flanger>("Flanger", 5, 4u),
        Make<dsp::FlangerBelLite>("FlangerBelLite", 4, std::string("FlangerBelLite"), 5u),
        Make<dsp::Phaser>("Phaser", 6, 6u),
    };
}

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Renders noise into both audio inputs and folds the result into finite, which never returns to
// true once a bad sample has been seen. Each call starts the noise again from its first sample. It
// lasts 64 blocks, 2816 samples, and Render supplies zeros after that.
void FillAudio(Rig& rig, dsp::Module& module, size_t blocks, bool& finite)
{
    static const auto noise = Noise(kBlock * 64, 0.9f, 99u);
    const auto out = rig.Render(module, {noise, noise}, blocks * kBlock);
    for (const auto& channel : out)
        finite = finite && testkit::AllFinite(channel);
}
} // namespace

TEST(ModulationEffects, ParametersAtAndBeyondTheirExtremesStayFinite)
{
    struct Value
    {
        bool mPlain;
        float mValue;
    };
    // Normalised -1 and 2 lie outside the 0 to 1 range, and the plain values do so by a wide
    // margin. The ordinary 0.5 comes last, so the module must also work normally after NaN.
    const Value values[] = {{false, 0.0f}, {false, 1.0f}, {false, -1.0f}, {false, 2.0f}, {true, 1e6f},
                            {true, -1e6f}, {false, kNaN}, {true, kNaN},   {false, 0.5f}};
    for (const Effect& effect : Effects())
    {
        SCOPED_TRACE(effect.mName);
        for (uint32_t p = 0; p < effect.mParameterCount; ++p)
        {
            // The module made here serves only to read the name, which is copied into a string
            // before the temporary is destroyed.
            SCOPED_TRACE(ParameterName(*effect.mMake(), p));
            auto module = effect.mMake();
            module->Init(kRate, static_cast<int32_t>(kBlock));
            Rig rig(effect.mInputCount, 2);
            bool finite = true;
            // The module is kept across all nine values, so each one meets the filter, delay and
            // smoother state left by the one before. A new module is built only for the next
            // parameter.
            for (const Value& v : values)
            {
                if (v.mPlain)
                    effect.mSetPlain(*module, p, v.mValue);
                else
                    module->SetParameter(p, v.mValue);
                FillAudio(rig, *module, 12, finite);
            }
            module->Reset(true);
            FillAudio(rig, *module, 12, finite);
            EXPECT_TRUE(finite);
        }
    }
}

TEST(ModulationEffects, ModulationInputsDrivenHardStayFinite)
{
    for (const Effect& effect : Effects())
    {
        SCOPED_TRACE(effect.mName);
        for (const float drive : {5.0f, -5.0f, kNaN, 1e30f})
        {
            auto module = effect.mMake();
            // Every own parameter at mid travel, so that the modulations have something to move.
            for (uint32_t p = 0; p < effect.mParameterCount; ++p)
                if (p >= dsp::LFO::kParameterCount || effect.mParameterCount < dsp::LFO::kParameterCount)
                    module->SetParameter(p, 0.5f);
            module->Init(kRate, static_cast<int32_t>(kBlock));
            Rig rig(effect.mInputCount, 2);
            // Starts at 2 because SetModulation would turn inputs 0 and 1 from audio into
            // constants. Render refills audio inputs only, so the drive written here holds for
            // every block.
            for (uint32_t i = 2; i < effect.mInputCount; ++i)
                rig.SetModulation(i, drive);
            bool finite = true;
            // The first 64 of the 200 blocks carry noise, and the other 136 run on silence with
            // the modulation still applied, so slow growth in feedback paths has time to show.
            FillAudio(rig, *module, 200, finite);
            EXPECT_TRUE(finite) << drive;
        }
    }
}

TEST(ModulationEffects, AbsentBuffersAndProcessingWithoutAllocation)
{
    for (const Effect& effect : Effects())
    {
        SCOPED_TRACE(effect.mName);
        auto module = effect.mMake();
        // With at least LFO::kParameterCount parameters, an effect keeps its defaults below that
        // index; with fewer, all of them are set to 0.7.
        for (uint32_t p = 0; p < effect.mParameterCount; ++p)
            if (p >= dsp::LFO::kParameterCount || effect.mParameterCount < dsp::LFO::kParameterCount)
                module->SetParameter(p, 0.7f);
        module->Init(kRate, static_cast<int32_t>(kBlock));

        // Inputs present but every modulation connected and inactive, then all of them absent, then no
        // outputs at all.
        Rig rig(effect.mInputCount, 2);
        for (uint32_t i = 2; i < effect.mInputCount; ++i)
            rig.SetModulation(i, 0.3f, false);
        {
            // From the first block on, a reset included.
            testkit::ScopedAllocationCounter counter;
            // RunBlocks is used because Render allocates its result vectors, which the counter
            // would pick up. Nothing has been rendered yet, so the audio buffers still hold zeros.
            rig.RunBlocks(*module, 100);
            module->Reset(true);
            rig.RunBlocks(*module, 100);
            EXPECT_EQ(counter.Allocations(), 0u);
            EXPECT_EQ(counter.Deallocations(), 0u);
        }
        bool finite = true;
        FillAudio(rig, *module, 50, finite);
        // This rig still passes pointer arrays and full counts, but each entry is null. The module
        // is the one already running, so buffers vanish in mid-stream without a reset.
        Rig none(effect.mInputCount, 2);
        for (uint32_t i = 0; i < effect.mInputCount; ++i)
            none.RemoveInput(i);
        none.RemoveOutput(0);
        none.RemoveOutput(1);
        {
            testkit::ScopedAllocationCounter counter;
            none.RunBlocks(*module, 50);
            EXPECT_EQ(counter.Allocations(), 0u);
        }
        // A context with no input or output arrays at all.
        dsp::ProcessContext empty;
        empty.mBlockSize = kBlock;
        for (int b = 0; b < 10; ++b)
            dsp::RunModule(*module, empty);
        // Going back to the first rig shows that the module still renders finite output after the
        // blocks without buffers.
        FillAudio(rig, *module, 10, finite);
        EXPECT_TRUE(finite);
    }
}

TEST(ModulationEffects, ProcessingBeforeInitWritesNothingAndDoesNotCrash)
{
    for (const Effect& effect : Effects())
    {
        SCOPED_TRACE(effect.mName);
        auto module = effect.mMake();
        Rig rig(effect.mInputCount, 2);
        const auto out = rig.Render(*module, {Noise(kBlock * 4), Noise(kBlock * 4)}, kBlock * 4);
        // Render zeroes the output buffers before each block and the inputs carry noise, so a
        // nonzero sample here could only have been written by the module.
        EXPECT_EQ(testkit::Peak(out[0]), 0.0);
    }
}
