/*
 * Chains a mono preamp and a DC blocker by giving each child its own view of the caller's buffers.
 */
#include "engine/distortion/Transistor.h"

#include <array>
#include <string>
#include <tuple>
#include <vector>

namespace Processor
{
Transistor::Transistor()
    : dsp::ModuleContainer<dsp::SEPreamp, dsp::DCBlockerN<1>>("", 2, 1, std::vector<dsp::ModuleParameter> {},
                                                              std::tuple<>(), std::make_tuple(std::string("DCBlocker")))
{
    // The preamp is the first child, so its own indices address the container's parameters without
    // an offset.
    SetParameterPlain(dsp::SEPreamp::kConfGainStagingIn, -6.0f);
    SetParameterPlain(dsp::SEPreamp::kConfGainStagingOut, 2.08f);
    // Selects one channel, matching the container's single output.
    SetParameter(dsp::SEPreamp::kStereo, 0.0f);
}

Transistor::~Transistor() = default;

bool Transistor::Process(const dsp::ProcessContext& context)
{
    const auto input = [&](uint32_t i) -> float* {
        return i < context.mInputCount && context.mInputs != nullptr ? context.mInputs[i] : nullptr;
    };
    // Moves the modulation from input 1 to the preamp's slot 2; the right input and feedback
    // returns stay null.
    std::array<float*, 5> preampInputs {input(0), nullptr, input(1), nullptr, nullptr};
    dsp::ProcessContext preampContext = context;
    preampContext.mInputs = preampInputs.data();
    preampContext.mInputCount = static_cast<uint32_t>(preampInputs.size());
    dsp::RunModule(Preamp(), preampContext);

    dsp::ProcessContext blockerContext = context;
    // Filters the preamp's output in place, so it must run second.
    blockerContext.mInputs = context.mOutputs;
    blockerContext.mInputCount = context.mOutputCount;
    dsp::RunModule(DCBlocker(), blockerContext);
    return true;
}
} // namespace Processor
