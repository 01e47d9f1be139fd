/*
 * Adds a gated envelope on top of the function generator's curve. UpdateParameters settles whether
 * envelope mode is on and, when the gate falls, moves the phase to the sustain point and stores
 * the level to release from. Generate relies on that: it walks the phase buffer, holds or loops
 * positions that reach the sustain point, and slews the output towards the curve. mLastPosition
 * carries the final position of one block into the next update. With envelope mode off, both
 * methods defer to the base class.
 */
#include "engine/core/MultiPointEnvelope.h"

namespace dsp
{
namespace
{
// Truncates towards zero and caps at last, so 2.9 gives 2. The negated comparison also sends NaN
// to 0, before the integer conversion.
uint32_t TruncatedIndex(float plain, uint32_t last) noexcept
{
    if (!(plain > 0.0f))
        return 0;
    const uint32_t index = static_cast<uint32_t>(plain);
    return index < last ? index : last;
}
} // namespace

MultiPointEnvelope::MultiPointEnvelope(std::string name, const std::vector<float>& rateTable)
    : FunctionGenerator(std::move(name), rateTable)
{
    // Added in the order of EnvelopeParameterIndex, 347 to 350.
    AddParameter(ModuleParameter("LoopOn", 2u, 0.0f, 1.0f));
    AddParameter(ModuleParameter("SustainPoint", kPointCount, 1.0f, 1.0f));
    AddParameter(ModuleParameter("LoopStartPoint", kPointCount, 1.0f, 1.0f));
    AddParameter(ModuleParameter("EnvMode", 2u, 0.0f, 1.0f));
    mForceLastXToOne = false;
    ResetImpl(true);
    SetNeedsUpdate(true);
    SetAllParametersDirty(true);
    SetParameterPlain(kMode, 0.0f);
    SetParameterPlain(kEnvMode, 1.0f);
}

MultiPointEnvelope::~MultiPointEnvelope() = default;

uint32_t MultiPointEnvelope::SustainPointNumber()
{
    // Point numbers count from 1 while mX is indexed from 0: point s sits at mX[s - 1], and mX[s]
    // is the point after it.
    const uint32_t s = TruncatedIndex(GetParameterPlain(kSustainPoint), kPointCount);
    return s < 1 ? 1 : s;
}

float MultiPointEnvelope::SustainX(uint32_t sustainNumber) const
{
    // Needs a number of at least 1, or the unsigned subtraction wraps. mCount itself still counts
    // as a valid index.
    return sustainNumber - 1 > mCount ? 0.0f : mX[sustainNumber - 1];
}

void MultiPointEnvelope::ResetImpl(bool resetParameters)
{
    FunctionGenerator::ResetImpl(resetParameters);
    // While this flag stands, Generate treats the curve as finished and sets the gate output to 0.
    mHeld = true;
}

void MultiPointEnvelope::Restart()
{
    FunctionGenerator::Restart();
    mReleaseStart = 0.0f;
    mLastPosition = 0.0f;
    mWrapPending = false;
    // If this stayed set, a new run would start its early positions from the old release level.
    mReleasing = false;
}

bool MultiPointEnvelope::UpdateParameters(const ProcessContext& context)
{
    if (IsDirty(kEnvMode) || IsDirty(kMode))
    {
        mEnvelopeOn = GetParameterPlain(kEnvMode) > 0.5f && TruncatedIndex(GetParameterPlain(kMode), 2) == 0;
        mEndPull = mEnvelopeOn ? kEndPull : 0.0f;
    }
    if (!mEnvelopeOn)
        return FunctionGenerator::UpdateParameters(context);

    const uint32_t s = SustainPointNumber();
    const float sx = SustainX(s);
    const float sustainParameterX = PointX(s);
    // The exact comparison works because a held step in Generate stores sx itself in
    // mLastPosition. With a pull of 0.05, a point at 0.9 is followed but one at 0.96 is not.
    if (sustainParameterX != sx && GetParameterPlain(kGateIn) > 0.5f && mLastPosition == sx && mLastPosition != 0.0f &&
        sx + mEndPull < 1.0f)
        mLastPosition = sustainParameterX; // a phase parked on the sustain point follows the point

    FunctionGenerator::UpdateParameters(context);

    if (IsDirty(kGateIn) && !(GetParameterPlain(kGateIn) > 0.5f))
    {
        const float firstPhase = mPhaseBuffer != nullptr ? mPhaseBuffer[0] : 0.0f;
        // With sx at 0.5, a first phase of 0.2 jumps ahead to 0.5, while 0.7 simply runs on. A
        // synced generator skips this test and takes the release step in both cases.
        if (!mSynced && !(sx > firstPhase))
            return true; // already at or past the sustain point
        // No segment follows the highest point number, so the curve counts as finished at once.
        if (s == kPointCount)
            mHeld = true;
        else
            ActivePhase() = sx;
        mReleasing = true;
        // Stores the level on a 0 to 1 scale; a bipolar output of -0.5 becomes 0.25.
        mReleaseStart = GetParameterPlain(kBipolar) < 0.5f ? mCurrentOutput : (mCurrentOutput + 1.0f) * 0.5f;
    }
    return true;
}

bool MultiPointEnvelope::Generate(const ProcessContext& context)
{
    if (!mEnvelopeOn)
        return FunctionGenerator::Generate(context);

    const uint32_t n = context.mBlockSize;
    float* out = OutputOf(context); // every step below writes its entry
    mScale = mParameters[kScale].GetModulatedPlain(context, 1);

    const uint32_t s = SustainPointNumber();
    const float sx = SustainX(s);
    const uint32_t loopStart = TruncatedIndex(GetParameterPlain(kLoopStartPoint), kPointCount);
    // Turns the point number into an index; 0 and 1 both select the first point.
    const uint32_t ls = loopStart > 0 ? loopStart - 1 : 0;
    const uint32_t e = TruncatedIndex(GetParameterPlain(kLastActivePointIndex), kPointCount - 1);
    const float ex = e > mCount ? 0.0f : mX[e];
    const float afterSustainX = s > mCount ? 0.0f : mX[s];
    const bool gateOn = mParameters[kGateIn].GetNormalized() > 0.5f;
    const bool loopOn = mParameters[kLoopOn].GetNormalized() > 0.5f;
    // Lasts for this block only, whereas mWrapPending survives into the next one; the two together
    // tell a fresh wrap from a postponed one.
    bool looped = false;
    bool rewritten = false;

    for (uint32_t i = 0; i < n; ++i)
    {
        float p = mPhaseBuffer[i];
        bool hold = false;
        if (gateOn && p >= sx)
        {
            if (!loopOn)
            {
                hold = true;
                p = sx;
            }
            else
            {
                // The overshoot is kept across the wrap so the loop does not lose time: with sx at
                // 0.6 and the loop start at 0.2, a position of 0.63 continues at 0.23.
                const float d = p - sx;
                // Loop start and sustain point coincide, so the loop has no length and the
                // position is pinned.
                if (ls == s - 1)
                {
                    p = sx;
                }
                else
                {
                    bool wrap = true;
                    // With sx equal to 0.95f, the first step to arrive sets mWrapPending, and
                    // later arrivals in this block take the second branch and also stay unwrapped.
                    // In the next block looped is false again while mWrapPending is still true, so
                    // neither branch applies and the wrap happens.
                    if (!looped && !mWrapPending)
                    {
                        if (sx == 0.95f)
                        {
                            mWrapPending = true; // the wrap waits one block
                            p -= 0.05f;
                            looped = true;
                            wrap = false;
                        }
                    }
                    else if (looped && mWrapPending)
                    {
                        p -= 0.05f;
                        wrap = sx != 0.95f;
                    }
                    if (wrap)
                    {
                        p = ls > mCount ? d : mX[ls] + d;
                        mWrapPending = false;
                        looped = true;
                    }
                }
            }
            rewritten = true;
        }
        if (p > ex)
        {
            p = ex;
            mHeld = true;
        }
        const bool finished = mHeld;
        if (!hold && !mWrapPending)
        {
            if (!finished)
            {
                // The first release segment starts from the stored level instead of the sustain
                // point's value, so a gate that falls early causes no jump.
                const float start = (mReleasing && p < afterSustainX) ? mReleaseStart : kNoStartValue;
                SlewTowards(Evaluate(p, start));
            }
            else
            {
                const float target = Evaluate(s - 1 == kPointCount - 1 ? p : ex, kNoStartValue);
                if (target != mCurrentOutput)
                    SlewTowards(target);
            }
        }
        else
        {
            // Reached by held steps and by steps waiting for a wrap; both aim at the sustain
            // point's value, but only a held step has its position set to sx.
            SlewTowards(ValueAtPoint(s - 1));
            if (!mWrapPending)
                p = sx;
            // s is already the index of the following point; the highest number wraps to 0.
            SetParameterPlain(kFeedbackNextPoint, static_cast<float>(s % kPointCount));
            SetParameterPlain(kFeedbackPositionInSegment, 0.0f);
        }
        if (out != nullptr)
            out[i] = mCurrentOutput;
        mLastPosition = p;
    }

    mParameters[kGateOut].StorePlain(mHeld ? 0.0f : 1.0f);
    PublishOutputValue();
    // Writes the phase back only if a step was held or looped, so that the generator continues
    // from there; clamping at ex alone does not count.
    if (rewritten)
        ActivePhase() = mLastPosition;
    return true;
}
} // namespace dsp
