/*
 * Wraps the child drive so that one "Drive" value steers whichever of its two stages "Type"
 * selects. ApplyType parks the other stage at its minimum and records the steered parameter in
 * mDriveTarget, which ResetImpl and UpdateParameters then write. Process only forwards the block
 * to the child.
 */
#include "engine/distortion/RampartAsMultiDist.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace dsp
{
namespace
{
std::vector<ModuleParameter> OwnParameters()
{
    std::vector<ModuleParameter> parameters;
    parameters.emplace_back("Drive");
    parameters.emplace_back("Type", 4u, 0.0f, 1.0f);
    return parameters;
}
} // namespace

RampartAsMultiDist::RampartAsMultiDist(std::string name)
    : ModuleContainer<RampartDistoWithCurve>(std::move(name), 5, 4, OwnParameters(),
                                             std::make_tuple(std::string("RampartDistoWithCurve")))
{
    RampartDisto& drive = Drive();
    const float overdriveMinimum = drive.Parameter(RampartDisto::kOverdriveGain).mMin;
    // The range becomes 60 dB wide from the child's minimum; a minimum of -25 dB gives -25..35 dB.
    // The minima are read after this, so they reflect the mapping.
    SetParameterMapping(RampartDisto::kOverdriveGain, MappingTools::kMappingLinear, overdriveMinimum,
                        overdriveMinimum + 60.0f, 1.0f, 0.5f, false);
    mHarmonicMinimum = drive.Parameter(RampartDisto::kHarmDistGain).mMin;
    mOverdriveMinimum = drive.Parameter(RampartDisto::kOverdriveGain).mMin;
    drive.SetParameterPlain(RampartDisto::kAutoComp, 1.0f);
    drive.SetParameterPlain(RampartDisto::kConfFeedbackOn, 1.0f);
}

RampartAsMultiDist::~RampartAsMultiDist() = default;

void RampartAsMultiDist::ApplyType()
{
    const float plain = OwnParameter(kType - kChildParameterCount).GetPlain();
    // Capping at 8 keeps the cast in range. Negative values and NaN become -1, which matches
    // neither branch and leaves the child as it was.
    const int type = plain >= 0.0f ? static_cast<int>(std::min(plain, 8.0f)) : -1;
    RampartDisto& drive = Drive();
    if (type >= 0 && type <= 2)
    {
        drive.SetParameterPlain(RampartDisto::kOverdriveGain, mOverdriveMinimum);
        drive.SetParameterPlain(RampartDisto::kHarmDistType, static_cast<float>(type));
        mDriveTarget = RampartDisto::kHarmDistGain;
    }
    else if (type == 3)
    {
        drive.SetParameterPlain(RampartDisto::kHarmDistGain, mHarmonicMinimum);
        mDriveTarget = RampartDisto::kOverdriveGain;
    }
}

void RampartAsMultiDist::ResetImpl(bool)
{
    // ApplyType must come first, since it decides which parameter the next line writes.
    ApplyType();
    Drive().SetParameter(mDriveTarget, OwnParameter(kDrive - kChildParameterCount).GetNormalized());
}

bool RampartAsMultiDist::UpdateParameters(const ProcessContext& context)
{
    if (IsOwnDirty(kType - kChildParameterCount))
        ApplyType();
    float d = OwnParameter(kDrive - kChildParameterCount).GetNormalized();
    if (context.mInputCount > 4)
        if (const float* modulation = context.ActiveInput(4))
            d = std::min(1.0f, std::max(0.0f, d + modulation[0]));
    Drive().SetParameter(mDriveTarget, d);
    return true;
}

bool RampartAsMultiDist::Process(const ProcessContext& context)
{
    ProcessContext inner = context;
    // Hides the modulation input, which the child does not take, while the buffer pointers stay
    // shared.
    inner.mInputCount = std::min(context.mInputCount, 4u);
    return RunModule(WithCurve(), inner);
}
} // namespace dsp
