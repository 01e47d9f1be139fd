#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/Smoother.h"
#include "engine/core/UnitModule.h"
#include "engine/distortion/GrampianStages.h"

#include <cstdint>
#include <string>

namespace dsp
{
// A two-stage germanium-transistor preamp simulated sample by sample: a smoothed input gain in dB
// drives one of two input stages ("PreampType"), both feeding a common second stage.
//
// Inputs: 0/1 left/right, 2 modulation of "Gain", 3/4 feedback returns. Outputs: 0/1 the second
// stage's main output, 2/3 its auxiliary output. The block length must equal the maximum block size
// given to Init (the gain ramp and the stages are sized by it).
class GrampianPreamp : public UnitModule
{
public:
    static constexpr uint32_t kParameterCount = 6;

    enum Parameter : uint32_t
    {
        kPreampType = 0,
        kGain,
        kStereo,
        kConfGainSmoother,
        kConfFeedbackOn,
        kConfGainStagingIn,
    };

    explicit GrampianPreamp(std::string name);
    ~GrampianPreamp() override;

    // The level compensation in dB for a smoothed gain of g dB.
    static float Poly(float g);

    // State that the owning container reads and advances.
    bool HasTypeChanged() const { return mTypeChanged; }
    const float* GetGainRampDb() const { return mGainRampDb; }
    float GetInvMaximumBlockSize() const { return mInvMaximumBlockSize; }
    float GetCompensationState() const { return mCompensationDb; }
    void SetCompensationState(float dB) { mCompensationDb = dB; }
    // An output stage the owner runs on the main output of channel 0: when set, the next Process
    // runs it in its stage loop into out where it can (see ProcessStagesACOutput) and tells so.
    void SetOutputStage(Processor::GermaniumOutputStage* stage, float* out)
    {
        mOutputStage = stage;
        mOutputStageOut = out;
        mOutputStageRan = false;
    }
    bool HasRunOutputStage() const { return mOutputStageRan; }

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

private:
    uint32_t mMaximumBlockSize = 0;
    float mInvMaximumBlockSize = 1.0f;
    GrampianStageA mStageA[2];
    GrampianStageB mStageB[2];
    GrampianStageC mStageC[2];
    SmootherSRL mGainSlew {1.0f, 60.0f, 1};
    SmootherInterpLPF mGainLowPass {0.03, 1};
    int32_t mPreampType = 0;
    bool mTypeChanged = false;
    int32_t mGainSmootherSelector = 0;
    bool mFeedback = false;
    float mStagingIn = 0.0f;
    float mCompensationDb = 1.0f;
    Processor::GermaniumOutputStage* mOutputStage = nullptr;
    float* mOutputStageOut = nullptr;
    bool mOutputStageRan = false;
    AlignedFloatVector mBufferStorage;
    float* mGainRampDb = nullptr;
    float* mGainLinear = nullptr;
    // Stand-ins for outputs the owner leaves absent (the second stage needs both buffers).
    float* mScratchMain = nullptr;
    float* mScratchAux = nullptr;
};
} // namespace dsp
