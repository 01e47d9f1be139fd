#pragma once

#include "engine/core/ModuleAdapters.h"
#include "engine/distortion/FadingModuleVariant.h"
#include "engine/distortion/MultiDist.h"
#include "engine/distortion/TubeScreamer808.h"
#include "engine/distortion/Wavefolder.h"
#include "engine/distortion/Waveshaper.h"

#include <array>
#include <cstdint>
#include <string>

namespace Processor
{
// The drive selector of the distortion effect: waveshaper, overdrive pedal, wavefolder and multi-curve
// drive, chosen from one of 16 distortion types ("InternalDistoType"), with shared "Drive", "AutoGain"
// and "OutputGain" knobs that reach every model.
//
// Inputs: 0/1 audio, 2 the models' dry/wet modulation, 3 drive modulation, 4/5 the pedal's tone and
// level modulation, 6/7 unused by the models. Outputs: 0/1 audio.
// Parameters: 0-5 waveshaper, 6-12 pedal, 13-24 wavefolder, 25-34 multi-curve drive, 35-39 the variant's
// five, 40 "InternalDistoType", 41 "Drive", 42 "AutoGain", 43 "OutputGain".
class DistoVariant : public engine::FadingModuleVariant<8, 2, dsp::Waveshaper, dsp::TubeScreamer808,
                                                        engine::IOSubset<dsp::Wavefolder, 6, 2>,
                                                        engine::IOSubset<engine::IgnoreInputs<dsp::MultiDist, 2>, 6, 2>>
{
public:
    using Base = engine::FadingModuleVariant<8, 2, dsp::Waveshaper, dsp::TubeScreamer808,
                                             engine::IOSubset<dsp::Wavefolder, 6, 2>,
                                             engine::IOSubset<engine::IgnoreInputs<dsp::MultiDist, 2>, 6, 2>>;

    enum Model : uint32_t
    {
        kWaveshaperModel = 0,
        kPedalModel = 1,
        kWavefolderModel = 2,
        kMultiDistModel = 3,
    };

    static constexpr uint32_t kWaveshaperFirst = kChildOffsets[kWaveshaperModel];
    static constexpr uint32_t kPedalFirst = kChildOffsets[kPedalModel];
    static constexpr uint32_t kWavefolderFirst = kChildOffsets[kWavefolderModel];
    static constexpr uint32_t kMultiDistFirst = kChildOffsets[kMultiDistModel];

    static constexpr uint32_t kModuleTypeIndex = kChildParameterCount + kModuleType;
    static constexpr uint32_t kInternalDistoTypeIndex = kChildParameterCount + kVariantParameterCount;
    static constexpr uint32_t kDriveIndex = kInternalDistoTypeIndex + 1;
    static constexpr uint32_t kAutoGainIndex = kInternalDistoTypeIndex + 2;
    static constexpr uint32_t kOutputGainIndex = kInternalDistoTypeIndex + 3;
    static constexpr uint32_t kParameterCount = kOutputGainIndex + 1;

    static constexpr uint32_t kDistoTypeCount = 16;
    // The multi-curve drive's curve of each distortion type, -1 for the types of the other models.
    static constexpr std::array<float, kDistoTypeCount> kCurveOfType = {-1, 0,  1, -1, 2, 3,  4,  5,
                                                                        6,  -1, 7, 8,  9, 10, 11, 12};
    // The model (ModuleType) of a distortion type.
    static uint32_t ModelOfType(uint32_t type);

    // linkOutputGain: "OutputGain" drives every model's output level.
    DistoVariant(std::string name, bool linkOutputGain);
    ~DistoVariant() override;

    bool UpdateParameters(const dsp::ProcessContext& context) override;
    bool Process(const dsp::ProcessContext& context) override;

    dsp::MultiDist& MultiDist() { return Child<kMultiDistModel>(); }
};
} // namespace Processor
