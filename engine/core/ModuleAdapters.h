#pragma once

// Channel adapters: a module given a smaller channel interface than it was built with (IOSubset),
// and a module with one input removed (IgnoreInputs). Neither holds processing state; every
// operation but UpdateParameters and Process is the wrapped module's.

#include "engine/core/Module.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/ProcessContext.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace engine
{
// The most channels an adapter hands on; the wrapped modules of the drive and effect slots have far
// fewer.
inline constexpr uint32_t kMaxAdaptedChannels = 32;

// Declares NIn inputs and NOut outputs to its owner and hands the wrapped module its native counts:
// inputs 0..NIn-1 and outputs 0..NOut-1 are the owner's (null when the owner has fewer), the rest
// null. Every other field of the context is copied.
template <typename Wrapped, uint32_t NIn, uint32_t NOut>
class IOSubset : public Wrapped
{
    static_assert(NIn <= kMaxAdaptedChannels && NOut <= kMaxAdaptedChannels);

public:
    static constexpr uint32_t kParameterCount = dsp::kParameterCountOf<Wrapped>;

    template <typename... Args>
    explicit IOSubset(Args&&... args)
        : Wrapped(std::forward<Args>(args)...), mNativeInputCount(ClampCount(this->mInputCount)),
          mNativeOutputCount(ClampCount(this->mOutputCount))
    {
        this->mInputCount = static_cast<int32_t>(NIn);
        this->mOutputCount = static_cast<int32_t>(NOut);
    }

    bool UpdateParameters(const dsp::ProcessContext& context) override
    {
        std::array<float*, kMaxAdaptedChannels> inputs {};
        std::array<float*, kMaxAdaptedChannels> outputs {};
        const dsp::ProcessContext adapted = Adapt(context, inputs, outputs);
        return Wrapped::UpdateParameters(adapted);
    }

    bool Process(const dsp::ProcessContext& context) override
    {
        std::array<float*, kMaxAdaptedChannels> inputs {};
        std::array<float*, kMaxAdaptedChannels> outputs {};
        const dsp::ProcessContext adapted = Adapt(context, inputs, outputs);
        return Wrapped::Process(adapted);
    }

    uint32_t GetNativeInputCount() const { return mNativeInputCount; }

private:
    static uint32_t ClampCount(int32_t count)
    {
        return count > 0 ? std::min(static_cast<uint32_t>(count), kMaxAdaptedChannels) : 0u;
    }

    dsp::ProcessContext Adapt(const dsp::ProcessContext& context, std::array<float*, kMaxAdaptedChannels>& inputs,
                              std::array<float*, kMaxAdaptedChannels>& outputs) const
    {
        for (uint32_t i = 0; i < NIn && i < mNativeInputCount; ++i)
            inputs[i] = i < context.mInputCount && context.mInputs != nullptr ? context.mInputs[i] : nullptr;
        for (uint32_t i = 0; i < NOut && i < mNativeOutputCount; ++i)
            outputs[i] = i < context.mOutputCount && context.mOutputs != nullptr ? context.mOutputs[i] : nullptr;
        dsp::ProcessContext adapted = context;
        adapted.mInputs = inputs.data();
        adapted.mInputCount = mNativeInputCount;
        adapted.mOutputs = outputs.data();
        adapted.mOutputCount = mNativeOutputCount;
        return adapted;
    }

    uint32_t mNativeInputCount;
    uint32_t mNativeOutputCount;
};

// Removes input N (counted from 0) from what the wrapped module sees; the inputs after it move down by
// one. Declares one input more than the wrapped module.
template <typename Wrapped, uint32_t N>
class IgnoreInputs : public Wrapped
{
public:
    static constexpr uint32_t kParameterCount = dsp::kParameterCountOf<Wrapped>;

    template <typename... Args>
    explicit IgnoreInputs(Args&&... args) : Wrapped(std::forward<Args>(args)...)
    {
        this->mInputCount += 1;
    }

    bool UpdateParameters(const dsp::ProcessContext& context) override
    {
        std::array<float*, kMaxAdaptedChannels> inputs {};
        return Wrapped::UpdateParameters(Adapt(context, inputs));
    }

    bool Process(const dsp::ProcessContext& context) override
    {
        std::array<float*, kMaxAdaptedChannels> inputs {};
        return Wrapped::Process(Adapt(context, inputs));
    }

private:
    static dsp::ProcessContext Adapt(const dsp::ProcessContext& context,
                                     std::array<float*, kMaxAdaptedChannels>& inputs)
    {
        uint32_t count = 0;
        const uint32_t available = context.mInputs != nullptr ? context.mInputCount : 0u;
        for (uint32_t i = 0; i < available && count < kMaxAdaptedChannels; ++i)
            if (i != N)
                inputs[count++] = context.mInputs[i];
        dsp::ProcessContext adapted = context;
        adapted.mInputs = inputs.data();
        adapted.mInputCount = count;
        return adapted;
    }
};
} // namespace engine
