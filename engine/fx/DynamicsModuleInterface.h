#pragma once

#include "engine/core/ModuleContainer.h"
#include "engine/core/ModuleParameter.h"
#include "engine/core/ProcessContext.h"
#include "engine/core/stack_function.h"
#include "engine/fx/DynamicsTools.h"
#include "engine/core/PlainRange.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace dsp
{
// Common base of the compressors. The smoothers of the template list are held by value; they have no
// parameters, so the module's parameter k is own parameter k. Parameter 0 is "ConfOnlyComputeGain";
// the derived module's parameters follow from index 1.
//
// The life-cycle hooks go to the derived class: InitDynamics, ResetDynamics, UpdateDynamics and
// ComputeGain (then FinishBlock). After each parameter update the registered per-parameter callbacks
// run for the dirty parameters; after ComputeGain every output below the channel count is multiplied
// by its input, unless "ConfOnlyComputeGain" is on. A derived class either writes gains and lets the
// base apply them, or writes finished audio and switches the multiplication off.
template <typename... Smoothers>
class DynamicsModuleInterface : public ModuleContainer<>, public DynamicsTools
{
public:
    static constexpr uint32_t kConfOnlyComputeGain = 0;
    static constexpr std::size_t kCallbackBytes = 128;
    using Callback = stlutils::stack_function<void(float), kCallbackBytes>;

    struct ParameterCallback
    {
        int32_t mParameterIndex;
        Callback mFunction;
    };

    // "ConfOnlyComputeGain" (identity, 2 values, 0), then the derived module's parameters in order.
    DynamicsModuleInterface(std::string name, int32_t inputCount, int32_t outputCount,
                            std::vector<ModuleParameter> parameters)
        : ModuleContainer<>(std::move(name), inputCount, outputCount, WithOwnParameter(std::move(parameters)))
    {
    }

    ~DynamicsModuleInterface() override = default;

    // The smoothers get their sample-rate setup, then InitImpl, ResetImpl(true), needs-update and
    // every parameter dirty.
    void Init(float sampleRate, int32_t maximumBlockSize) override
    {
        const ChildSetup setup = GetChildSetup(sampleRate, maximumBlockSize);
        std::apply([&](auto&... smoother) { (SetUpSmoother(smoother, setup.mSampleRate), ...); }, mSmoothers);
        ModuleContainer<>::Init(sampleRate, maximumBlockSize);
    }

    // Smoother states cleared (coefficients kept), ResetImpl(flag), needs-update, parameters dirty when
    // the flag is set.
    void Reset(bool resetParameters) override
    {
        std::apply([](auto&... smoother) { (smoother.Clear(), ...); }, mSmoothers);
        ModuleContainer<>::Reset(resetParameters);
    }

    void InitImpl(float sampleRate, int32_t maximumBlockSize) final
    {
        InitDynamics(sampleRate, maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u);
    }

    void ResetImpl(bool resetParameters) final { ResetDynamics(resetParameters); }

    bool UpdateParameters(const ProcessContext& context) final
    {
        const bool result = UpdateDynamics(context);
        if (IsOwnDirty(kConfOnlyComputeGain))
            mOnlyComputeGain = OwnParameter(kConfOnlyComputeGain).GetNormalized() > 0.5f;
        for (ParameterCallback& callback : mCallbacks)
        {
            const auto index = static_cast<uint32_t>(callback.mParameterIndex);
            if (IsOwnDirty(index))
                callback.mFunction(Plain(index));
        }
        return result;
    }

    bool Process(const ProcessContext& context) final
    {
        ComputeGain(context);
        if (!mOnlyComputeGain && context.mInputs != nullptr && context.mOutputs != nullptr)
        {
            const uint32_t n = context.mBlockSize;
            for (uint32_t c = 0; c < mChannelCount && c < context.mOutputCount; ++c)
            {
                float* output = context.mOutputs[c];
                if (output == nullptr)
                    continue;
                const float* input = c < context.mInputCount ? context.mInputs[c] : nullptr;
                if (input == nullptr)
                {
                    // An absent input is silence.
                    for (uint32_t j = 0; j < n; ++j)
                        output[j] = 0.0f;
                    continue;
                }
                for (uint32_t j = 0; j < n; ++j)
                    output[j] = input[j] * output[j];
            }
        }
        FinishBlock(context);
        return true;
    }

    uint32_t GetChannelCount() const { return mChannelCount; }
    bool IsOnlyComputeGain() const { return mOnlyComputeGain; }
    const std::vector<ParameterCallback>& GetParameterCallbacks() const { return mCallbacks; }

    template <std::size_t I>
    auto& GetSmoother()
    {
        return std::get<I>(mSmoothers);
    }
    template <std::size_t I>
    const auto& GetSmoother() const
    {
        return std::get<I>(mSmoothers);
    }

protected:
    virtual void InitDynamics(float sampleRate, uint32_t maximumBlockSize) = 0;
    virtual void ResetDynamics(bool resetFlag) = 0;
    virtual bool UpdateDynamics(const ProcessContext& context) = 0;
    virtual void ComputeGain(const ProcessContext& context) = 0;
    virtual void FinishBlock(const ProcessContext&) {}

    void SetChannelCount(uint32_t channelCount) { mChannelCount = channelCount; }

    // Registers f(plain value) for parameter index (construction only).
    template <typename F>
    void AddParameterCallback(uint32_t index, F&& function)
    {
        static_assert(Callback::template Fits<F>, "parameter callback does not fit its inline storage");
        mCallbacks.push_back(ParameterCallback {static_cast<int32_t>(index), Callback(std::forward<F>(function))});
    }

    bool IsDirty(uint32_t index) const { return IsOwnDirty(index); }
    float Normalized(uint32_t index) { return OwnParameter(index).GetNormalized(); }
    // Plain values held inside the parameter's range: SetParameterPlain stores whatever it is given.
    float Plain(uint32_t index)
    {
        ModuleParameter& parameter = OwnParameter(index);
        return ClampToParameterRange(parameter, parameter.GetPlain());
    }
    float ModulatedPlain(uint32_t index, const ProcessContext& context, uint32_t inputIndex)
    {
        return ModulatedPlainInRange(OwnParameter(index), context, inputIndex);
    }
    // Output values (meters): stored without marking the parameter dirty.
    void StoreOutputPlain(uint32_t index, float plain) { OwnParameter(index).StorePlain(plain); }
    void StoreOutputNormalized(uint32_t index, float normalized) { OwnParameter(index).StoreNormalized(normalized); }

private:
    static std::vector<ModuleParameter> WithOwnParameter(std::vector<ModuleParameter> parameters)
    {
        std::vector<ModuleParameter> all;
        all.reserve(parameters.size() + 1);
        all.emplace_back("ConfOnlyComputeGain");
        for (ModuleParameter& parameter : parameters)
            all.push_back(std::move(parameter));
        return all;
    }

    static void SetUpSmoother(SmootherFixed& smoother, float sampleRate) { smoother.Init(sampleRate); }
    static void SetUpSmoother(SmootherAR& smoother, float) { smoother.Clear(); }

    std::tuple<Smoothers...> mSmoothers {};
    uint32_t mChannelCount = 2;
    std::vector<ParameterCallback> mCallbacks;
    bool mOnlyComputeGain = false;
};
} // namespace dsp
