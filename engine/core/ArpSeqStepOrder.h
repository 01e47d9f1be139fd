#pragma once

#include "engine/core/ModuleParameter.h"

#include <cstdint>

namespace Processor
{
// The ranking of the sequencer's steps behind its "Density" control: gated steps first, then the
// others, each group in a random order weighted by the step's place, velocity, slide and the scale
// weight of its pitch. Every step of the sequence gets a position in (0, 1], one step apart, so that a
// density value always selects the same steps until the ranking is rebuilt.
class ArpSeqStepOrder
{
public:
    static constexpr uint32_t kStepCount = 64;
    // Sequencer parameters read (flat numbering of the sequencer).
    static constexpr uint32_t kSeqLengthIndex = 41;   // "SeqLength1"
    static constexpr uint32_t kFirstStateIndex = 973; // "State1" .. "State64"
    static constexpr uint32_t kDensityIndex = 1037;   // "Density"

    // The sequencer's per-step values and the weights of the twelve pitch classes of its scale.
    struct StepCaches
    {
        const float* mPitch;          // 64 entries
        const float* mVelocity;       // 64 entries
        const float* mSlide;          // 64 entries
        const uint32_t* mNoteWeights; // 12 entries
    };

    // Ranks the steps. plainOf(index) returns the plain value of a sequencer parameter; parameterCount
    // is the number of parameters the sequencer has. Advances randomState by one draw per step.
    template <typename PlainReader>
    void UpdateStepOrder(uint32_t parameterCount, PlainReader&& plainOf, uint32_t& randomState,
                         const StepCaches& caches)
    {
        const float length = parameterCount > kSeqLengthIndex ? plainOf(kSeqLengthIndex) : 0.0f;
        bool gates[kStepCount] = {};
        for (uint32_t i = 0; i < kStepCount && static_cast<float>(i) < length; ++i)
            gates[i] = plainOf(kFirstStateIndex + i) > 0.5f;
        RankSteps(length, gates, randomState, caches);
    }

    // The share of gated steps of the sequence, stored silently as the normalised value of "Density"
    // (newer than its plain value, no dirty flag); sets densityWritten.
    template <typename PlainReader>
    static void UpdateGateDensity(uint32_t parameterCount, PlainReader&& plainOf, dsp::ModuleParameter& density,
                                  bool& densityWritten)
    {
        float d = 0.0f;
        if (parameterCount > kSeqLengthIndex)
        {
            const float lengthPlain = plainOf(kSeqLengthIndex);
            const int32_t n = lengthPlain > 0.0f ? static_cast<int32_t>(lengthPlain < 64.0f ? lengthPlain : 64.0f) : 0;
            const float s = 1.0f / static_cast<float>(n);
            for (int32_t i = 0; i < n; ++i)
                if (plainOf(kFirstStateIndex + static_cast<uint32_t>(i)) > 0.5f)
                    d += s;
        }
        densityWritten = true;
        density.StoreNormalized(d > 0.0f ? (d < 1.0f ? d : 1.0f) : 0.0f);
    }

    // The ranking from a sequence length and the gates of its steps.
    void RankSteps(float length, const bool* gates, uint32_t& randomState, const StepCaches& caches);

    float mStepKeys[kStepCount] = {};
    uint32_t mStepOrder[kStepCount] = {};
    int32_t mStepGateFlags[kStepCount] = {};
    float mStepPositions[kStepCount] = {};
};
} // namespace Processor
