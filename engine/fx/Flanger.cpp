/*
 * Steers an inner chorus: the constructor sets its ranges and fixed switches, DriveChorus turns
 * the two own parameters into its delay and depth, and Process just runs it. DriveChorus runs on
 * reset whatever the dirty flags say, and later when either own parameter is dirty.
 */
#include "engine/fx/Flanger.h"

#include "engine/fx/ModulationFxMath.h"

#include <string>
#include <tuple>
#include <vector>

namespace dsp
{
namespace
{
const std::vector<std::string> kOwnNames = {"MinDelay", "DepthFlanger"};
}

Flanger::Flanger(uint32_t seed)
    : ModuleContainer<Chorus>("Flanger", 5, 2, kOwnNames, std::make_tuple(std::string("Chorus"), seed))
{
    Chorus& chorus = GetChorus();
    using MappingTools::kMappingLinear;
    for (const auto& [index, low, high] : {std::tuple<uint32_t, float, float> {Chorus::kDelay, 0.0f, 30.0f},
                                           {Chorus::kDepth, 0.0f, 10.0f},
                                           {Chorus::kDryWet, 0.0f, 1.0f},
                                           {Chorus::kFeedback, -1.0f, 1.0f}})
    {
        chorus.Parameter(index).SetMapping(kMappingLinear, low, high, 1.0f, 0.5f, false);
        chorus.MarkDirty(index);
    }
    chorus.SetParameterDiscreteRange(Chorus::kVoices, 8, 1.0f, 1.0f);
    chorus.SetParameter(Chorus::kLPFOn, 1.0f);
    chorus.SetParameter(Chorus::kHPFOn, 1.0f);
    chorus.SetParameterPlain(Chorus::kVoices, 1.0f);
}

Flanger::~Flanger() = default;

void Flanger::DriveChorus()
{
    // The enum continues the chorus's numbering while own parameters are indexed from 0, hence the
    // subtraction.
    const float depth = modfx::PlainInRange(OwnParameter(kDepthFlanger - kChildParameterCount));
    const float minimum = modfx::PlainInRange(OwnParameter(kMinDelay - kChildParameterCount));
    Chorus& chorus = GetChorus();
    chorus.SetParameterPlain(Chorus::kDepth, depth);
    // The chorus delay is the centre of the sweep, so adding the depth keeps the lowest point at
    // the minimum: 1 and 2 give a centre of 3, sweeping 1 to 5 ms.
    chorus.SetParameterPlain(Chorus::kDelay, minimum + depth);
}

void Flanger::ResetImpl(bool)
{
    DriveChorus();
}

bool Flanger::UpdateParameters(const ProcessContext&)
{
    if (IsOwnDirty(kMinDelay - kChildParameterCount) || IsOwnDirty(kDepthFlanger - kChildParameterCount))
        DriveChorus();
    return true;
}

bool Flanger::Process(const ProcessContext& context)
{
    RunModule(GetChorus(), context);
    return true;
}
} // namespace dsp
