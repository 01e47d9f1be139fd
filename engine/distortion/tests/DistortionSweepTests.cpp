// Every parameter of the section at its ends and outside them, on every drive type: the output
// stays finite.

#include "engine/distortion/DistortionModule.h"
#include "engine/distortion/tests/DistortionSectionTestSupport.h"
#include "testkit/SignalAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using namespace sectiontest;

// Pushes normalised parameter values to 0 and 1 and beyond, to -1 and 2, while a loud tone runs,
// then checks separately that switches for missing buffers leave the sound alone. The sweep keeps
// one section per drive type and restores each parameter before moving to the next, so a failure
// points at a single index. Changing the preset can replace the drive setting, which is why the
// setting is applied again after preset changes. The second test renders a pair of sections that
// differ in one switch and compares them sample by sample.
TEST(DistortionSweep, NoParameterValueGivesANonFiniteOutput)
{
    drivetest::ScopedFlushDenormals denormals;
    const std::vector<float> tone = Tone(110.0, kBlock * 4, 0.8);
    const float values[] = {0.0f, 1.0f, -1.0f, 2.0f};
    for (uint32_t type = 0; type < MainDistoVariant::kDriveTypeCount; ++type)
    {
        SCOPED_TRACE(testing::Message() << "type " << type);
        Section s;
        s.PrepareSetting(kSettingOfType[type]);
        s.module.SetParameterPlain(DistortionModule::kPreset, 0.0f);
        // One block runs with preset 0 selected before the drive setting is applied again, so the
        // sweep starts from the type under test whatever the preset chose.
        s.RunSilence(1);
        s.module.Disto().ApplyDriveSetting(kSettingOfType[type]);
        // Both equalisers in the path.
        s.module.SetParameterPlain(Processor::EQVariant::kModuleTypeIndex, 1.0f);
        s.module.SetParameterPlain(DistortionModule::kPostEqOffset + Processor::EQVariant::kModuleTypeIndex, 1.0f);
        size_t offset = 0;
        for (uint32_t index = 0; index < DistortionModule::kParameterCount; ++index)
        {
            const float saved = s.module.GetParameter(index);
            for (float value : values)
            {
                s.module.SetParameter(index, value);
                // The first block meets the change itself, the second runs with the value already
                // in place.
                for (uint32_t block = 0; block < 2; ++block)
                {
                    // Input and output share a buffer, so each block needs fresh input. The offset
                    // steps through 0, 44, 88 and 132, then wraps to 0.
                    std::copy_n(tone.begin() + static_cast<std::ptrdiff_t>(offset), kBlock, s.rig.In(0));
                    offset = (offset + kBlock) % tone.size();
                    s.RunBlock();
                    ASSERT_TRUE(testkit::AllFinite(s.rig.Out(0), kBlock))
                        << "index " << index << " value " << value << " block " << block;
                }
            }
            // Without this the extremes would pile up, and a later failure could stem from an
            // earlier index.
            s.module.SetParameter(index, saved);
            if (index == DistortionModule::kPreset)
                s.module.Disto().ApplyDriveSetting(kSettingOfType[type]);
        }
    }
}
} // namespace

namespace
{
// Stereo and feedback switches of the drive types, reached by flat index: the section hands the
// types no right channel and no feedback buffers, which they treat as absent.
TEST(DistortionSweep, StereoAndFeedbackSwitchesFindNoBuffers)
{
    using M = MainDistoVariant;
    struct SwitchCase
    {
        uint32_t type;
        uint32_t local; // index within the type's parameters
    };
    const SwitchCase cases[] = {
        {M::kMultiCurve, dsp::MultiDist::kStereo},
        {M::kMultiCurve, dsp::MultiDist::kConfFeedbackOn},
        {M::kPlate, dsp::PlatePreamp::kConfFeedbackOn},
        {M::kWavefolder, dsp::Wavefolder::kStereo},
        {M::kWavefolder, dsp::Wavefolder::kConfFeedbackOn},
        {M::kRectifier, dsp::Rectifier::kStereo},
        {M::kRectifier, dsp::Rectifier::kConfFeedbackOn},
        {M::kGermanium, dsp::GrampianPreamp::kStereo},
        {M::kGermanium, dsp::GrampianPreamp::kConfFeedbackOn},
        {M::kTransistor, dsp::SEPreamp::kStereo},
        {M::kTransistor, dsp::SEPreamp::kConfFeedbackOn},
        {M::kRampart, dsp::RampartDisto::kConfFeedbackOn},
        {M::kTape, dsp::TapeDistortion::kStereo},
        {M::kTape, dsp::TapeDistortion::kConfFeedbackOn},
    };
    const std::vector<float> tone = Tone(110.0, Samples(0.2), 0.5);
    for (const SwitchCase& c : cases)
    {
        // A flat index is the selector's start in the section, plus the type's start in the
        // selector, plus the type's own index.
        const uint32_t index = DistortionModule::kDistoOffset + M::kTypeOffset[c.type] + c.local;
        SCOPED_TRACE(testing::Message() << "index " << index);
        Section off;
        off.PrepareSetting(kSettingOfType[c.type]);
        Section on;
        on.PrepareSetting(kSettingOfType[c.type]);
        on.module.SetParameter(index, 1.0f);
        const std::vector<float> a = off.Render(tone);
        const std::vector<float> b = on.Render(tone);
        // The first block is left out of the comparison, so a brief difference while the switch
        // takes effect is accepted.
        for (size_t i = kBlock; i < a.size(); ++i)
            ASSERT_NEAR(b[i], a[i], 1e-6f) << i;
    }
}
} // namespace
