#pragma once

// The processing every selectable module slot shares: one alternative runs, chosen by "ModuleType",
// with a bypass (silence, or a copy of the inputs), an optional 50 ms crossfade into and out of the
// bypass and an optional 25 ms fade-out/fade-in when the alternative changes. A full reset reaches the
// alternative that runs at once and each other one before it next runs.
//
// Inputs: the NumSharedInputs shared inputs, then, for every alternative that declares more inputs,
// its own slice of extra inputs, in alternative order. Outputs: NumChannels audio channels, with
// inputs 0..NumChannels-1 as their dry sources.

#include "basictools/CException.h"
#include "engine/core/ChannelBuffers.h"
#include "engine/core/CrossfadeGain.h"
#include "engine/core/ModuleVariant.h"
#include "engine/core/Smoother.h"
#include "engine/distortion/DistortionHelpers.h"

#include <array>
#include <cstdint>
#include <string>
#include <utility>

namespace engine
{
// The most inputs one alternative may declare.
inline constexpr uint32_t kMaxAlternativeInputs = 64;

template <uint32_t NumSharedInputs, uint32_t NumChannels, typename... Alternatives>
class FadingModuleVariant : public ModuleVariant<NumSharedInputs, NumChannels, Alternatives...>
{
public:
    using Variant = ModuleVariant<NumSharedInputs, NumChannels, Alternatives...>;
    using typename Variant::Container;
    using Variant::kAlternativeCount;
    using Variant::kBypass;
    using Variant::kCopyOnBypass;
    using Variant::kCrossfadeOnBypass;
    using Variant::kFadeOnModuleChange;
    using Variant::kModuleType;

    // extraDeclaredInputs: inputs declared beyond the used ones (an owner that hands one more buffer).
    // childArgs: one tuple of constructor arguments per alternative, or none.
    template <typename... ChildArgs>
    FadingModuleVariant(std::string name, uint32_t extraDeclaredInputs, ChildArgs&&... childArgs)
        : Variant(std::move(name), 0, static_cast<int32_t>(NumChannels), std::forward<ChildArgs>(childArgs)...)
    {
        uint32_t next = NumSharedInputs;
        uint32_t index = 0;
        this->ForEachChild([&](dsp::Module& child) {
            const uint32_t declared = child.GetInputCount() > 0 ? static_cast<uint32_t>(child.GetInputCount()) : 0u;
            if (declared > kMaxAlternativeInputs)
                THROW_CEXCEPTION("FadingModuleVariant: an alternative declares too many inputs");
            mAlternativeInputs[index] = declared;
            mSliceStart[index] = next;
            if (declared > NumSharedInputs)
                next += declared - NumSharedInputs;
            ++index;
        });
        mUsedInputCount = next;
        this->mInputCount = static_cast<int32_t>(next + extraDeclaredInputs);
        mBypassGain.Jump(0.0f);
        mChangeGain.Jump(1.0f);
    }

    uint32_t GetUsedInputCount() const { return mUsedInputCount; }
    // The first variant input of alternative a's extra inputs.
    uint32_t GetSliceStart(uint32_t alternative) const { return mSliceStart[alternative]; }
    const dsp::SmootherSRL& GetBypassGain() const { return mBypassGain; }

    // Resets the active alternative only, then the variant's own state.
    void Reset(bool resetParameters) override
    {
        const uint64_t active = this->UpdateActiveType();
        ResetActiveAlternative(active, resetParameters);
        // The others take the same reset before they next run: values set meanwhile are all applied again,
        // also those a running alternative derived from another value and the new values wrote over.
        if (resetParameters)
            mFullResetOwed = kAllAlternatives & ~AlternativeBit(active);
        ResetImpl(resetParameters);
        this->mNeedsUpdate = true;
        if (resetParameters)
            this->MarkAllOwnDirty();
    }

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override
    {
        mBypassGain.SetSampleRate(sampleRate);
        mBypassGain.UpdateCoefficients();
        mBypassGain.Jump(0.0f);
        mChangeGain.SetSampleRate(sampleRate);
        mChangeGain.UpdateCoefficients();
        mChangeGain.Jump(1.0f);
        this->SetActiveType(this->GetRequestedType());
        mMaximumBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
        dsp::AllocateChannelBuffers(mMaximumBlockSize, mRampStorage, mBypassRamp, mChangeRamp);
    }

    void ResetImpl(bool) override
    {
        mBypassGain.Jump(IsOn(kCrossfadeOnBypass) && !IsOn(kBypass) ? 1.0f : 0.0f);
        mChangeGain.Jump(1.0f);
        this->SetActiveType(this->GetRequestedType());
    }

    bool UpdateParameters(const dsp::ProcessContext&) override
    {
        const bool fade = IsOn(kFadeOnModuleChange);
        if (this->IsOwnDirty(kFadeOnModuleChange) && !fade)
        {
            mChangeGain.Jump(1.0f);
            this->SetActiveType(this->GetRequestedType());
        }
        const bool typeDirty = this->IsOwnDirty(kModuleType);
        if (typeDirty || (this->IsOwnDirty(kBypass) && !IsOn(kBypass)))
        {
            const uint64_t saved = this->GetActiveType();
            const uint64_t requested = this->GetRequestedType();
            if (typeDirty && saved != requested)
            {
                if (fade)
                {
                    mChangeGain.SetTarget(0.0f);
                }
                else
                {
                    this->SetActiveType(requested);
                    mChangeGain.SetTarget(1.0f);
                }
            }
            if (!this->NeedsUpdate() || saved != requested)
                this->ResetModule(requested, false);
        }
        if (IsOn(kCrossfadeOnBypass) && this->IsOwnDirty(kBypass))
            mBypassGain.SetTarget(IsOn(kBypass) ? 0.0f : 1.0f);
        else if (this->IsOwnDirty(kCrossfadeOnBypass) && !IsOn(kCrossfadeOnBypass))
            mBypassGain.Jump(0.0f);
        return true;
    }

    bool Process(const dsp::ProcessContext& context) override
    {
        if (context.mInputCount < mUsedInputCount)
            return false;
        const uint32_t n = context.mBlockSize & ~3u;
        const bool moving = !mBypassGain.IsSettled();
        const bool crossfade = IsOn(kCrossfadeOnBypass);
        const bool bypass = IsOn(kBypass);
        if (crossfade && moving)
            RunActiveAlternative(context);

        if (!IsOn(kCopyOnBypass))
        {
            if (!bypass && !moving)
                return RunActiveAlternative(context);
            ApplyBypassGain(context, n);
            return true;
        }
        if (bypass || moving)
        {
            CrossfadeGain gain;
            gain.Prepare(mBypassGain, &mBypassRamp);
            for (uint32_t c = 0; c < NumChannels; ++c)
            {
                float* out = OutputOf(context, c);
                if (out == nullptr)
                    continue;
                const float* dry = InputOf(context, c);
                if (dry == nullptr)
                    dry = SilentBlock(n);
                CrossfadeBuffers(n, out, dry, out, gain);
            }
            return true;
        }
        return RunActiveAlternative(context);
    }

    // Runs alternative a as a child on its own context (its inputs by the input mapping, the
    // variant's outputs). False when it is skipped or does not exist.
    bool ProcessModule(uint64_t alternative, const dsp::ProcessContext& context)
    {
        if (alternative >= kAlternativeCount)
            return false;
        const auto a = static_cast<uint32_t>(alternative);
        std::array<float*, kMaxAlternativeInputs> inputs {};
        const uint32_t count = mAlternativeInputs[a];
        for (uint32_t i = 0; i < count; ++i)
        {
            const uint32_t source = i < NumSharedInputs ? i : mSliceStart[a] + (i - NumSharedInputs);
            inputs[i] = source < context.mInputCount && context.mInputs != nullptr ? context.mInputs[source] : nullptr;
        }
        dsp::ProcessContext child = context;
        child.mInputs = inputs.data();
        child.mInputCount = count;
        bool result = false;
        uint32_t index = 0;
        this->ForEachChild([&](dsp::Module& module) {
            if (index++ == a)
                result = dsp::RunModule(module, child);
        });
        return result;
    }

protected:
    // The reset of the active alternative that the variant's own Reset performs; a slot may soften it
    // for alternatives that must not restart.
    virtual void ResetActiveAlternative(uint64_t alternative, bool resetParameters)
    {
        this->ResetModule(alternative, resetParameters);
    }

    bool IsOn(uint32_t ownIndex) { return this->OwnParameter(ownIndex).GetPlain() > 0.5f; }

    // Runs one alternative on the context, after the full reset it missed if it did.
    bool RunAlternative(uint64_t alternative, const dsp::ProcessContext& context)
    {
        if ((mFullResetOwed & AlternativeBit(alternative)) != 0)
        {
            mFullResetOwed &= ~AlternativeBit(alternative);
            this->ResetModule(alternative, true);
        }
        return ProcessModule(alternative, context);
    }

    bool RunActiveAlternative(const dsp::ProcessContext& context)
    {
        const uint64_t active = this->UpdateActiveType();
        const bool result = RunAlternative(active, context);
        if (IsOn(kFadeOnModuleChange) && !mChangeGain.IsSettled())
        {
            const uint32_t n = context.mBlockSize & ~3u;
            if (mChangeRamp != nullptr && n != 0)
            {
                mChangeGain.ProcessBlock(mChangeRamp, n);
                for (uint32_t c = 0; c < NumChannels; ++c)
                    if (float* out = OutputOf(context, c))
                        dsp::MultiplyBlock(n, out, out, mChangeRamp);
            }
            if (mChangeGain.IsSettled() && mChangeGain.GetCurrent() == 0.0f)
            {
                this->SetActiveType(this->GetRequestedType());
                mChangeGain.SetTarget(1.0f);
            }
        }
        return result;
    }

private:
    static float* OutputOf(const dsp::ProcessContext& context, uint32_t c)
    {
        return c < context.mOutputCount && context.mOutputs != nullptr ? context.mOutputs[c] : nullptr;
    }
    static const float* InputOf(const dsp::ProcessContext& context, uint32_t c)
    {
        return c < context.mInputCount && context.mInputs != nullptr ? context.mInputs[c] : nullptr;
    }

    // A zeroed block (the change ramp's storage is not needed while the bypass mixes).
    const float* SilentBlock(uint32_t n)
    {
        dsp::FillBlock(mChangeRamp, n, 0.0f);
        return mChangeRamp;
    }

    // Outputs times the bypass gain: two channels with the settled-gain shortcut, one channel always
    // by the rendered ramp.
    void ApplyBypassGain(const dsp::ProcessContext& context, uint32_t n)
    {
        if (n == 0 || mBypassRamp == nullptr)
            return;
        if constexpr (NumChannels == 2)
        {
            CrossfadeGainState<dsp::SmootherSRL> gain;
            gain.Prepare(mBypassGain, &mBypassRamp);
            ApplyCrossfadeGain(n, OutputOf(context, 0), OutputOf(context, 1), gain);
        }
        else
        {
            mBypassGain.ProcessBlock(mBypassRamp, n);
            for (uint32_t c = 0; c < NumChannels; ++c)
                if (float* out = OutputOf(context, c))
                    dsp::MultiplyBlock(n, out, out, mBypassRamp);
        }
    }

    static_assert(kAlternativeCount <= 64);
    static constexpr uint64_t kAllAlternatives = kAlternativeCount == 64 ? ~uint64_t {0}
                                                                         : (uint64_t {1} << kAlternativeCount) - 1;
    static constexpr uint64_t AlternativeBit(uint64_t alternative)
    {
        return alternative < kAlternativeCount ? uint64_t {1} << alternative : 0;
    }

    // The alternatives that missed the last full reset (they did not run then).
    uint64_t mFullResetOwed = 0;
    dsp::SmootherSRL mBypassGain {0.05f, 1.0f, 1};
    dsp::SmootherSRL mChangeGain {0.025f, 1.0f, 1};
    dsp::AlignedFloatVector mRampStorage;
    float* mBypassRamp = nullptr;
    float* mChangeRamp = nullptr;
    uint32_t mMaximumBlockSize = 0;
    uint32_t mUsedInputCount = NumSharedInputs;
    std::array<uint32_t, kAlternativeCount> mAlternativeInputs {};
    std::array<uint32_t, kAlternativeCount> mSliceStart {};
};
} // namespace engine
