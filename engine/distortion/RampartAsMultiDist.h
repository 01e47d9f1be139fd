#pragma once

#include "engine/core/ModuleContainer.h"
#include "engine/distortion/RampartDistoWithCurve.h"

#include <cstdint>
#include <string>

namespace dsp
{
// The emphasis-curve Rampart drive as a drive model with the two controls of the multi-curve drive:
// "Type" 0..2 drives the harmonic stage with that curve type, 3 the overdrive stage; "Drive" 0..1
// follows the selected stage's drive gain (the other stage is parked at its minimum).
// Parameters: 0..9 those of the drive with emphasis, 10 "Drive", 11 "Type".
// Inputs: 0/1 audio, 2/3 feedback returns, 4 "Drive" modulation. Outputs: 0/1 audio, 2/3 feedback sends.
class RampartAsMultiDist : public ModuleContainer<RampartDistoWithCurve>
{
public:
    static constexpr uint32_t kDrive = kChildParameterCount;
    static constexpr uint32_t kType = kChildParameterCount + 1;
    static constexpr uint32_t kParameterCount = kChildParameterCount + 2;

    explicit RampartAsMultiDist(std::string name = "RampartAsMultiDist");
    ~RampartAsMultiDist() override;

    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    RampartDistoWithCurve& WithCurve() { return Child<0>(); }
    RampartDisto& Drive() { return Child<0>().Drive(); }

private:
    void ApplyType();

    uint32_t mDriveTarget = RampartDisto::kHarmDistGain;
    float mHarmonicMinimum = -25.0f;
    float mOverdriveMinimum = -25.0f;
};
} // namespace dsp
