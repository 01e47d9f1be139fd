#include "engine/voice/VCA303.h"

#include "engine/voice/ParameterRange.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Processor
{
VCA303::VCA303(std::string name) : dsp::UnitModule(std::move(name), 2, 1, kParameterCount)
{
    AddParameter(dsp::ModuleParameter("ConfAmpIn", MappingTools::kMappingLinear, -70.0f, 50.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("ConfAmpOut", MappingTools::kMappingLinear, -70.0f, 50.0f, 1.0f));
    AddParameter(dsp::ModuleParameter("ConfEnvDisable", 2, 0.0f, 1.0f));
    SetParameterPlain(kConfAmpIn, 0.0f);
    SetParameterPlain(kConfAmpOut, 0.0f);
}

VCA303::~VCA303() = default;

void VCA303::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    // First-order high-pass from an angle of 20 / fs. In single precision 1 - cos of so small an angle
    // is 0 from about 57 kHz on (the blocker would pass DC), so the coefficient is derived in double.
    const double k = 1.0 - std::cos(20.0 / static_cast<double>(sampleRate));
    mP = static_cast<float>(1.0 + k - std::sqrt((k + 2.0) * k));
    const uint32_t blockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 4u;
    mCapacity = dsp::RoundUpToMultipleOf4(blockSize);
    dsp::AllocateChannelBuffers(blockSize, mStorage, mBuffer);
}

void VCA303::ResetImpl(bool)
{
    mBlockerState = 0.0f;
}

bool VCA303::UpdateParameters(const dsp::ProcessContext&)
{
    if (IsDirty(kConfAmpIn))
        mInputGain = std::pow(10.0f, PlainInRange(*this, kConfAmpIn) / 20.0f);
    if (IsDirty(kConfAmpOut))
        mOutputGain = std::pow(10.0f, PlainInRange(*this, kConfAmpOut) / 20.0f);
    if (IsDirty(kConfEnvDisable))
        mEnvelopeDisabled = Parameter(kConfEnvDisable).GetNormalized() > 0.5f;
    return true;
}

bool VCA303::Process(const dsp::ProcessContext& context)
{
    const uint32_t blockSize = std::min(context.mBlockSize, mCapacity);
    if (blockSize == 0 || context.mOutputs == nullptr || context.mOutputCount == 0 || context.mOutputs[0] == nullptr)
        return true;
    float* out = context.mOutputs[0];
    const float* in = context.mInputs != nullptr && context.mInputCount > kInSignal ? context.mInputs[kInSignal]
                                                                                    : nullptr;
    const float* envelope = context.mInputs != nullptr && context.mInputCount > kInEnvelope
                                ? context.mInputs[kInEnvelope]
                                : nullptr;

    // The blocker, then the gains, one sample at a time. An unconnected envelope closes the amplifier.
    Chain chain = BeginChain();
    for (uint32_t i = 0; i < blockSize; ++i)
        out[i] = chain.Next(in != nullptr ? in[i] : 0.0f, envelope != nullptr ? envelope[i] : 0.0f);
    EndChain(chain);
    for (uint32_t i = blockSize; i < context.mBlockSize; ++i)
        out[i] = 0.0f;
    return true;
}
} // namespace Processor
