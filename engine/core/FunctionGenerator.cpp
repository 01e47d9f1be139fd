/*
 * Turns the clock's phase and trigger buffers into a slew-limited output by evaluating the
 * breakpoint table inherited from FunctionHelper. UpdateParameters rebuilds the table and the
 * limiter's coefficients when their parameters are dirty, and Generate then uses them sample by
 * sample. The helper gets this same object as its owner, so it reads its points from the
 * parameters registered here. The current output carries over between blocks, and slewing goes on
 * from the last value reached.
 */
#include "engine/core/FunctionGenerator.h"

namespace dsp
{
FunctionGenerator::FunctionGenerator(std::string name, const std::vector<float>& rateTable)
    : Observable<IGenerator>(std::move(name), 2, 1, kParameterRoom), FunctionHelper(static_cast<UnitModule&>(*this))
{
    if (!rateTable.empty())
        SetSyncRateTable(rateTable, {});
    for (ModuleParameter& parameter : MakePointParameters())
        AddParameter(std::move(parameter));
    SetParameterPlain(kScale, 1.0f);
    SetParameterPlain(kLastActivePointIndex, 2.0f);
    SetParameterPlain(kRandomAmount, 0.0f);
    SetParameterPlain(kTensionMode, 0.0f);

    // Registration order fixes the indices: the point parameters take 14 to 339, so these seven
    // must follow in enum order to land on 340 to 346.
    AddParameter(ModuleParameter("CntrlSrc"));
    AddParameter(ModuleParameter("OutputValue", MappingTools::kMappingLinear, -1.0f, 1.0f, 1.0f));
    AddParameter(ModuleParameter("Smooth", MappingTools::kMappingLinear, 0.00001f, 1.0f, 1.0f));
    AddParameter(ModuleParameter("Destination"));
    AddParameter(ModuleParameter("Amount", MappingTools::kMappingLinear, -1.0f, 1.0f, 1.0f));
    AddParameter(ModuleParameter("GateOut"));
    AddParameter(ModuleParameter("ConfResetToLastAfterOneIsFinished"));

    SetRateModulation(kRateModulationPerBlock, 0);
    SetParameter(kConfResetToLastAfterOneIsFinished, 1.0f);
    // The table has to be filled before ResetImpl, which evaluates it at phase 0.
    UpdateTable();
    ResetImpl(true);
    SetNeedsUpdate(true);
    SetAllParametersDirty(true);
}

FunctionGenerator::~FunctionGenerator() = default;

void FunctionGenerator::InitImpl(float sampleRate, int32_t maximumBlockSize)
{
    IGenerator::InitImpl(sampleRate, maximumBlockSize);
    mGeneratorSampleRate = sampleRate;
    mGeneratorBlockSize = maximumBlockSize > 0 ? static_cast<uint32_t>(maximumBlockSize) : 0u;
    mSlewLimiter.SetSampleRate(sampleRate);
    // A control rate above 0.5 makes one limiter step stand for a whole block instead of one
    // sample, so the block size must be stored first.
    mSlewLimiter.SetSamplesPerStep(mParameters[kControlRate].GetNormalized() > 0.5f ? mGeneratorBlockSize : 1u);
    mSlewLimiter.UpdateCoefficients();
}

void FunctionGenerator::ResetImpl(bool)
{
    mWasPlaying = false;
    Restart();
    mSlewLimiter.Jump(Evaluate(0.0f, kNoStartValue));
}

void FunctionGenerator::Restart()
{
    IGenerator::Restart();
    mCurrentOutput = mSlewLimiter.GetCurrent();
    SetParameterPlain(kFeedbackNextPoint, 0.0f);
    SetParameterPlain(kFeedbackPositionInSegment, 0.0f);
    PublishOutputValue();
    RefreshSlopes();
}

void FunctionGenerator::PublishOutputValue()
{
    // NaN fails the first comparison and is published as -1. The clamp applies to the published
    // value, while mCurrentOutput itself may lie outside -1..1.
    const float value = mCurrentOutput > -1.0f ? (mCurrentOutput < 1.0f ? mCurrentOutput : 1.0f) : -1.0f;
    SetParameterPlain(kOutputValue, value);
}

bool FunctionGenerator::UpdateParameters(const ProcessContext& context)
{
    if (IsDirty(kSmooth))
    {
        float time = GetParameterPlain(kSmooth) * 0.3f;
        // The parameter's range of 0.00001 to 1 gives times of 0.000003 to 0.3. The negated test
        // also replaces NaN with the floor.
        if (!(time >= 1e-12f))
            time = 1e-12f;
        mSlewLimiter.SetTime(time);
        mSlewLimiter.UpdateCoefficients();
    }
    if (IsDirty(kControlRate))
    {
        mSlewLimiter.SetSamplesPerStep(mParameters[kControlRate].GetNormalized() > 0.5f ? mGeneratorBlockSize : 1u);
        mSlewLimiter.UpdateCoefficients();
    }
    IGenerator::UpdateParameters(context);
    if (IsAnyDirty())
        UpdateTable();
    if (IsDirty(kGateIn) && !(mParameters[kGateIn].GetNormalized() > 0.5f))
    {
        SetParameterPlain(kFeedbackNextPoint, 0.0f);
        SetParameterPlain(kFeedbackPositionInSegment, 0.0f);
    }
    return true;
}

bool FunctionGenerator::Generate(const ProcessContext& context)
{
    const uint32_t n = context.mBlockSize;
    float* out = OutputOf(context); // every step below writes its entry

    bool cycleStarted = false;
    for (uint32_t i = 0; i < n; ++i)
        cycleStarted = cycleStarted || mTriggerBuffer[i] > 0.5f;

    // Replaces the scale read by UpdateTable with this block's modulated one, which ScaleValue
    // applies to the targets below.
    mScale = mParameters[kScale].GetModulatedPlain(context, 1);

    const bool heldOneShot = IsHeldOneShot();
    const bool resetToLast = mParameters[kConfResetToLastAfterOneIsFinished].GetNormalized() > 0.5f;
    for (uint32_t i = 0; i < n; ++i)
    {
        float target;
        // A held one-shot aims at its end point instead of following the phase. Evaluate is not
        // called on this path, so the feedback parameters keep their last values.
        if (heldOneShot && resetToLast)
        {
            const float lastPlain = GetParameterPlain(kLastActivePointIndex);
            // Same conversion and limit as in UpdateTable, which keeps the index inside the table.
            // With last = 2 and points 1 and 2 both at X = 1, the target is point 1's value.
            uint32_t last = lastPlain > 0.0f ? static_cast<uint32_t>(lastPlain) : 0u;
            if (last > kSegmentCount)
                last = kSegmentCount;
            // An ending vertical drop is skipped.
            target = (last == 0 || mX[last] != mX[last - 1]) ? ValueAtPoint(last) : ValueAtPoint(last - 1);
            if (target == mCurrentOutput)
            {
                if (out != nullptr)
                    out[i] = mCurrentOutput;
                continue;
            }
        }
        else
        {
            target = Evaluate(mPhaseBuffer[i], kNoStartValue);
        }
        SlewTowards(target);
        if (out != nullptr)
            out[i] = mCurrentOutput;
    }

    // The gate is 0 for a whole block that contains a trigger and returns to 1 in the next block
    // without one, unless a one-shot is held.
    mParameters[kGateOut].StorePlain((heldOneShot || cycleStarted) ? 0.0f : 1.0f);
    PublishOutputValue();
    return true;
}
} // namespace dsp
