#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/CrossfadeGain.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Smoother.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace engine
{
// Slots run one after the other in a stored processing order, each slot's output feeding the next.
// A pending order is taken over while the order fade rests (the slots are then reset and the output
// fades in over 5 ms). The derived container runs each slot in ProcessSlot.
template <typename... Slots>
class OrderableBus : public dsp::ModuleContainer<Slots...>
{
public:
    using Container = dsp::ModuleContainer<Slots...>;
    static constexpr uint32_t kSlotCount = sizeof...(Slots);
    static_assert(kSlotCount >= 1 && kSlotCount <= 255);

    using Order = std::array<uint8_t, kSlotCount>;

    template <typename... Args>
    OrderableBus(Args&&... args) : Container(std::forward<Args>(args)...)
    {
        for (uint32_t i = 0; i < kSlotCount; ++i)
            mOrder[i] = mPendingOrder[i] = static_cast<uint8_t>(i);
        mFade.Jump(0.0f);
    }

    const Order& GetProcessingOrder() const { return mOrder; }

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override
    {
        mMaximumBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
        float* pointers[5] = {};
        dsp::AllocateChannelBuffers(mMaximumBlockSize, mOrderStorage, pointers);
        mPairA[0] = pointers[0];
        mPairA[1] = pointers[1];
        mPairB[0] = pointers[2];
        mPairB[1] = pointers[3];
        mFadeRamp = pointers[4];
        mFade.SetSampleRate(sampleRate);
        mFade.UpdateCoefficients();
    }

    void ResetImpl(bool) override
    {
        mFade.Jump(1.0f);
        TakePendingOrder();
    }

    bool UpdateParameters(const dsp::ProcessContext&) override { return true; }

    // Runs the slots in the processing order: the first reads the context's inputs 0 and 1, the last
    // writes its outputs 0 and 1, and the ones between use the two intermediate pairs in turn.
    bool Process(const dsp::ProcessContext& context) override
    {
        if (mPairA[0] == nullptr || context.mInputs == nullptr || context.mOutputs == nullptr ||
            context.mInputCount < 2 || context.mOutputCount < 2)
            return false;
        std::array<float*, 2> inputs = {context.mInputs[0], context.mInputs[1]};
        for (uint32_t p = 0; p < kSlotCount; ++p)
        {
            std::array<float*, 2> outputs;
            if (p + 1 == kSlotCount)
                outputs = {context.mOutputs[0], context.mOutputs[1]};
            else if (p % 2 == 0)
                outputs = {mPairA[0], mPairA[1]};
            else
                outputs = {mPairB[0], mPairB[1]};
            ProcessSlot(context, mOrder[p], inputs, outputs);
            inputs = outputs;
        }

        if (!mPendingFlag && mFade.IsSettled())
            return true;
        if (mFade.IsSettled())
        {
            TakePendingOrder();
            this->ForEachChild([](dsp::Module& slot) { slot.Reset(false); });
            mFade.SetTarget(1.0f);
        }
        CrossfadeGainState<dsp::SmootherSRL> gain;
        gain.Prepare(mFade, &mFadeRamp);
        ApplyCrossfadeGain(context.mBlockSize & ~3u, context.mOutputs[0], context.mOutputs[1], gain);
        return true;
    }

    // Runs slot `slot` from the input pair into the output pair.
    virtual void ProcessSlot(const dsp::ProcessContext& context, uint32_t slot, const std::array<float*, 2>& inputs,
                             const std::array<float*, 2>& outputs) = 0;

protected:
    void TakePendingOrder()
    {
        if (!mPendingFlag)
            return;
        mOrder = mPendingOrder;
        mPendingFlag = false;
    }

    Order mOrder {};
    Order mPendingOrder {};
    bool mPendingFlag = false;
    dsp::SmootherSRL mFade {0.005f, 1.0f, 1};
    dsp::AlignedFloatVector mOrderStorage;
    float* mPairA[2] = {};
    float* mPairB[2] = {};
    float* mFadeRamp = nullptr;
    uint32_t mMaximumBlockSize = 0;
};
} // namespace engine
