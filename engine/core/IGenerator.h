#pragma once

#include "engine/core/ChannelBuffers.h"
#include "engine/core/UnitModule.h"
#include "engine/core/WideKernels.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dsp
{
// The phase clock of the periodic control sources. Every block it turns the rate parameters, the host
// tempo and the transport into per-step buffers (phase in [0, 1), a trigger at each cycle start, the
// cycle number) and hands them to Generate. Free rates are in Hz, synced rates are cycle lengths in
// whole notes taken from a table.
class IGenerator : public UnitModule
{
public:
    enum ParameterIndex : uint32_t
    {
        kMode = 0,
        kMidiSync,
        kRateUnSynced,
        kRateSynced,
        kAllRateSynced,
        kRateSyncedType,
        kPhaseInit,
        kKbTracking,
        kKbTrackingAmount,
        kKbTrackingFreq,
        kGateIn,
        kControlRate,
        kSppHardFollow,
        kSwing,
        kGeneratorParameterCount
    };

    static constexpr uint32_t kParameterCount = kGeneratorParameterCount;

    // How a modulation input drives the rate.
    enum RateModulationKind : int
    {
        kRateModulationNone = 0,
        kRateModulationPerSample = 1,
        kRateModulationPerBlock = 2,
    };

    // Room for max(parameterCount, 14) parameters; creates parameters 0 to 13.
    IGenerator(std::string name, int32_t inputCount, int32_t outputCount, uint32_t parameterCount);
    // Parameters 0 to 13, then one identity parameter per extra name from index 14 on.
    IGenerator(std::string name, int32_t inputCount, int32_t outputCount,
               const std::vector<std::string>& extraParameterNames);
    ~IGenerator() override;

    void InitImpl(float sampleRate, int32_t maximumBlockSize) override;
    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    bool Process(const ProcessContext& context) override;

    // Starts the clock over at the next Process: cycle count -1, positions 0, resync pending.
    virtual void Restart();
    // Renders the output from the step buffers; context.mBlockSize is the number of steps.
    virtual bool Generate(const ProcessContext& context) = 0;
    // The unmodulated rate from the rate parameters.
    virtual void UpdateRate();
    // Fills the rate buffer for the context's sample count (its first entry only at control rate).
    virtual void RenderRateBuffer(const ProcessContext& context);

    // Replaces the synced rate table and resizes "RateSynced"; the all-rates table is built from
    // allRatesSource, or from rates when that is empty, and "AllRateSynced" resized to it.
    void SetSyncRateTable(const std::vector<float>& rates, const std::vector<float>& allRatesSource);

    void SetRateModulation(int kind, int inputIndex)
    {
        mRateModKind = kind;
        mRateModInput = inputIndex;
    }

    const std::vector<float>& GetSyncRates() const { return mSyncRates; }
    const std::vector<float>& GetAllSyncRates() const { return mAllSyncRates; }

    // The step buffers of the last block.
    const float* GetPhaseBuffer() const { return mPhaseBuffer; }
    const float* GetTriggerBuffer() const { return mTriggerBuffer; }
    const float* GetCycleBuffer() const { return mCycleBuffer; }

    bool IsHeld() const { return mHeld; }
    int GetMode() const { return mMode; }
    double GetFreePhase() const { return mFreePhase; }

    // Rate type factors indexed by "RateSyncedType": straight, triplet, dotted.
    static constexpr float kRateTypeFactors[3] = {1.0f, 0.6666667f, 1.5f};

protected:
    // The phase of the clock in use (synced or free).
    double& ActivePhase() { return mSynced ? mSyncedPhase : mFreePhase; }
    // Held one-shot: mode 0 and finished.
    bool IsHeldOneShot() const { return mMode == 0 && mHeld; }

    double mFreePhase = 0.0;
    double mSyncedPhase = 0.0;
    double mPrevStepPosition = 0.0;
    double mReferencePosition = 0.0;
    float mLastSongPosition = 0.0f;
    int mMode = 0;
    float mSyncTypeFactor = 1.0f;
    float mSampleRate = 44100.0f;
    uint32_t mBlockSize = 0;
    double mMinutesPerSample = (1.0 / 60.0) / 44100.0;
    float mLastRate = 1.0f;
    float mPhaseInit = 0.0f;
    double mPhaseInitDouble = 0.0;
    double mOneMinusPhaseInit = 1.0;
    float mTempo = 1.0f;
    double mBeatsPerSample = (1.0 / 60.0) / 44100.0;
    float mCycleCount = -1.0f;
    int mRateModKind = kRateModulationNone;
    int mRateModInput = 0;
    std::vector<float> mSyncRates;
    std::vector<float> mAllSyncRates;
    float mSwing = 0.5f;
    bool mSwingOn = false;
    bool mResyncPending = false;
    bool mSynced = false;
    bool mHeld = false;
    bool mWasPlaying = false;
    bool mControlRate = false;
    bool mSppHardFollow = false;
    float mCurrentRate = 1.0f;
    // Set by a resync that placed the clock one step before its start phase: the next step starts a
    // cycle. mStartOffset is the distance of that placement.
    bool mStartPending = false;
    double mStartOffset = 0.0;

    AlignedFloatVector mBufferStorage;
    float* mRateBuffer = nullptr;
    float* mPhaseBuffer = nullptr;
    float* mTriggerBuffer = nullptr;
    float* mCycleBuffer = nullptr;

private:
    // One body, compiled for the baseline and for the wider instruction set (WideKernels.h).
    [[gnu::always_inline]] inline bool ProcessBody(const ProcessContext& context);
    bool ProcessBaseline(const ProcessContext& context);
    ZORVEK_WIDE_KERNEL bool ProcessWide(const ProcessContext& context);

    void AddGeneratorParameters();
    // The phase after the first step of a restarted clock.
    double StartPhase(double increment) const;
    // Index into the synced rate table from a plain "RateSynced" value, kept inside the table.
    float SyncedRateAt(float plainIndex) const;
};
} // namespace dsp
