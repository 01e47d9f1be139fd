#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/ModuleContainer.h"
#include "engine/core/Smoother.h"
#include "engine/fx/PitchShiftDelay.h"

#include <cstdint>
#include <string>

namespace dsp
{
// An echo whose repeats are pitch-shifted: two pitch-shift delays driven from one parameter set. In the
// octave modes the second delay, a further octave up or down, feeds the first, so that each round trip
// climbs or falls by an octave. The wet sum is mixed with the dry input.
// Inputs: 0 left, 1 right; modulation of 2 "DryWet", 3 the delay time, 4 "Feedback", 5 "HPFreq",
// 6 "LPFreq", 7 "PitchShift", 8 "Spray", 9 "DelayOffset", 10 "Detune". Outputs: 0 left, 1 right.
// Parameters 0 to 15 are "PitchShiftDelay1"'s, 16 to 31 "PitchShiftDelay2"'s, 32 to 46 the octaver's.
class OctaverDelay : public ModuleContainer<PitchShiftDelay, PitchShiftDelay>
{
public:
    static constexpr uint32_t kParameterCount = kChildParameterCount + 15;
    static constexpr uint32_t kSecondChild = kChildOffsets[1];

    enum ParameterIndex : uint32_t
    {
        kMode = kChildParameterCount,
        kStereo,
        kDryWet,
        kDelayTimeMs,
        kDelayTimeSynced,
        kFeedback,
        kPitchShift,
        kWindow,
        kSpray,
        kHPFreq,
        kLPFreq,
        kMidiSync,
        kRateSyncedType,
        kDelayOffset,
        kDetune,
    };

    enum Input : uint32_t
    {
        kInLeft = 0,
        kInRight = 1,
        kInDryWet = 2,
        kInTime = 3,
        kInFeedback = 4,
        kInHPFreq = 5,
        kInLPFreq = 6,
        kInPitchShift = 7,
        kInSpray = 8,
        kInDelayOffset = 9,
        kInDetune = 10,
    };

    explicit OctaverDelay(std::string name = "OctaverDelay");
    ~OctaverDelay() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    // The memory of both pitch-shift delays' lines (DelayLineMemory), the first delay's first.
    template <typename F>
    void ForEachLineMemory(F&& f)
    {
        Child<0>().ForEachLineMemory(f);
        Child<1>().ForEachLineMemory(f);
    }
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    PitchShiftDelay& First() { return Child<0>(); }
    PitchShiftDelay& Second() { return Child<1>(); }
    int GetMode() const { return mMode; }

private:
    float Own(uint32_t index);
    float OwnModulated(const ProcessContext& context, uint32_t index, uint32_t input);

    int mMode = 0;
    uint32_t mCapacity = 0;
    bool mFirstBlock = true;
    SmootherInterpLPF mWetSmoother {0.01, 1};
    SmootherInterpLPF mFeedbackSmoother {0.05, 1};

    AlignedFloatVector mBufferStorage;
    float* mWetGain = nullptr;
    float* mDryGain = nullptr;
    float* mFeedbackGain = nullptr;
    float* mFirstIn[2] = {};
    float* mFirstOut[2] = {};
    float* mSecondIn[2] = {};
    float* mSecondOut[2] = {};
    float* mSilence = nullptr;
};
} // namespace dsp
