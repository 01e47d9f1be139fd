/*
 * Maps a phase to a function value through a table of breakpoints built from the owner's
 * parameters. UpdateTable copies points and tensions into arrays and precomputes widths and
 * slopes; Evaluate finds the segment around the phase, interpolates by tension and mode, and
 * passes the result through ScaleValue. mCount is the index of the last point, so mCount segments
 * join mCount + 1 points. UpdateTable has to run again after a point changes, since Evaluate reads
 * the arrays and not the point parameters.
 */
#include "engine/core/FunctionHelper.h"

#include "engine/core/FunctionSegments.h"
#include "engine/core/ModuleParameterFactory.h"

#include <cmath>
#include <string>

namespace dsp
{
namespace
{
using dsp::parameters::Linear;

void AddNumbered(std::vector<ModuleParameter>& parameters, const char* stem, uint32_t count)
{
    for (uint32_t k = 1; k <= count; ++k)
        parameters.emplace_back(std::string(stem) + std::to_string(k));
}
} // namespace

FunctionHelper::FunctionHelper(UnitModule& owner) : mOwner(owner) {}

// The order must match ParameterIndex, because these entries are found by position: 7 + 64 + 64 +
// 63 + 64 + 64 = 326 parameters, from index 14 to 339.
std::vector<ModuleParameter> FunctionHelper::MakePointParameters()
{
    std::vector<ModuleParameter> parameters;
    parameters.reserve(kPointParametersEnd - kLastActivePointIndex);
    parameters.emplace_back("LastActivePointIndex", kPointCount, 0.0f, 1.0f);
    parameters.emplace_back("RandomAmount");
    parameters.emplace_back("Bipolar", 2u, 0.0f, 1.0f);
    parameters.push_back(Linear("Scale", -1.0f, 1.0f));
    parameters.emplace_back("FeedbackNextPoint", kPointCount, 0.0f, 1.0f);
    parameters.emplace_back("FeedbackPositionInSegment");
    parameters.emplace_back("TensionMode", 2u, 0.0f, 1.0f);
    AddNumbered(parameters, "PointX", kPointCount);
    AddNumbered(parameters, "PointY", kPointCount);
    for (uint32_t k = 1; k <= kSegmentCount; ++k)
        parameters.push_back(Linear("Tension" + std::to_string(k), -1000.0f, 1000.0f));
    AddNumbered(parameters, "RandomX", kPointCount);
    AddNumbered(parameters, "RandomY", kPointCount);
    return parameters;
}

float FunctionHelper::ScaleValue(float value) const
{
    const float s = mScale;
    if (mOwner.GetParameterPlain(kBipolar) >= 0.5f)
        return (2.0f * value - 1.0f) * s;
    if (s >= 0.0f)
        return value * s;
    // A negative scale flips the curve but keeps it at or above 0: with s = -0.5, a value of 0
    // gives 0.5 and a value of 1 gives 0.
    return value * s - s;
}

float FunctionHelper::Evaluate(float phase, float startValue)
{
    const uint32_t count = mCount;
    float x = phase > 0.0f ? phase : 0.0f;
    if (x > mX[count])
        x = mX[count];

    // Finds the first point strictly beyond x. Points sharing one X are passed together, so at a
    // vertical step the later point's Y counts.
    uint32_t i = 1;
    while (i <= count && !(mX[i] > x))
        ++i;

    float value;
    float position;
    uint32_t nextPoint;
    if (i > count)
    {
        // x has reached the last point, or count is 0 and the function is the constant mY[0]. A
        // start value has no effect here.
        value = mY[count];
        position = 1.0f;
        nextPoint = count;
    }
    else
    {
        const uint32_t j = i - 1;
        const bool hasStart = startValue != kNoStartValue;
        const float y0 = hasStart ? startValue : mY[j];
        const float y1 = mY[i];
        const float x0 = mX[j];
        const float x1 = mX[i];
        if (x1 != x0)
        {
            if (mOwner.GetParameterPlain(kTensionMode) < 1.0f)
            {
                // Near zero tension the segment is a straight line. mSlope was computed from the
                // points' own Y values, so a start value needs its own rise times the inverse
                // width.
                const float tension = mTensions[j];
                if (std::fabs(tension) >= 0.0001f)
                    value = ExponentialSegment(x0, y0, x1, y1, x, tension);
                else if (hasStart)
                    value = y0 + (x - x0) * ((mY[i] - startValue) * mInvWidth[j]);
                else
                    value = y0 + (x - x0) * mSlope[j];
            }
            else
            {
                value = RaisedCosineSegment(x0, y0, x1, y1, x, mTensions[j]);
            }
        }
        else
        {
            value = y0;
        }
        const float width = x1 - x0;
        if (width > 0.0f)
        {
            position = (x - x0) / width;
            position = position > 0.0f ? (position < 1.0f ? position : 1.0f) : 0.0f;
        }
        else
        {
            position = 1.0f;
        }
        nextPoint = i < 1 ? 1 : (i > count ? count : i);
    }

    mOwner.SetParameterPlain(kFeedbackPositionInSegment, position);
    mOwner.SetParameterPlain(kFeedbackNextPoint, static_cast<float>(nextPoint));
    return ScaleValue(value);
}

float FunctionHelper::ValueAtPoint(uint32_t k) const
{
    if (k > mCount)
        return 0.0f;
    return ScaleValue(mY[k]);
}

void FunctionHelper::UpdateTable()
{
    if (mOwner.IsDirty(kScale))
        mScale = mOwner.GetParameterPlain(kScale);

    const float last = mOwner.GetParameterPlain(kLastActivePointIndex);
    // A value of 2 puts points 0, 1 and 2 in use. The cap at 63 keeps k + 2 below within the 64
    // point parameters.
    uint32_t count = last > 0.0f ? static_cast<uint32_t>(last) : 0u;
    if (count > kSegmentCount)
        count = kSegmentCount;
    mCount = count;

    for (uint32_t k = 0; k < count; ++k)
    {
        if (k == 0)
        {
            mX[0] = 0.0f;
        }
        else
        {
            const float px = PointX(k + 1);
            // Positions may not run backwards: X values of 0.5 then 0.3 become 0.5 and 0.5, a
            // vertical step.
            mX[k] = px > mX[k - 1] ? px : mX[k - 1];
        }
        mY[k] = PointY(k + 1);
        mTensions[k] = Tension(k + 1);
        mWidth[k] = PointX(k + 2) - PointX(k + 1);
        mRise[k] = PointY(k + 2) - PointY(k + 1);
        // A zero width gets an inverse of 0, and so a slope of 0, instead of a division by zero.
        mInvWidth[k] = mWidth[k] != 0.0f ? 1.0f / mWidth[k] : 0.0f;
        mSlope[k] = mRise[k] * mInvWidth[k];
    }

    mX[count] = mForceLastXToOne ? 1.0f : PointX(count + 1);
    // Pulling the end point in lets phases just below 1 reach the final value. Earlier points at
    // or past the new end move too: a pull of 0.01 turns X values 0, 1, 1 into 0, 0.99, 0.99.
    if (mEndPull != 0.0f && mX[count] == 1.0f)
    {
        mX[count] = 1.0f - mEndPull;
        int32_t j = static_cast<int32_t>(count) - 1;
        if (j >= 0 && !(mX[j] < mX[count]))
        {
            do
            {
                mX[j] -= mEndPull;
                --j;
            } while (j >= 0 && !(mX[j + 1] > mX[j]));
        }
    }
    mY[count] = PointY(count + 1);
}

// Works from the widths and rises that UpdateTable stored, without reading the parameters again.
void FunctionHelper::RefreshSlopes()
{
    for (uint32_t k = 0; k < mCount; ++k)
    {
        mInvWidth[k] = mWidth[k] != 0.0f ? 1.0f / mWidth[k] : 0.0f;
        mSlope[k] = mRise[k] * mInvWidth[k];
    }
}
} // namespace dsp
