#pragma once

#include "engine/core/ModuleParameter.h"
#include "engine/core/UnitModule.h"

#include <cstdint>
#include <vector>

namespace dsp
{
// The breakpoint table of a function generator and its evaluation: up to 64 points (X position in the
// cycle, Y value, both 0..1) and a tension per segment. The table reads its parameters (from index 14
// on) from the owning module and writes the feedback parameters back through it.
class FunctionHelper
{
public:
    static constexpr uint32_t kPointCount = 64;
    static constexpr uint32_t kSegmentCount = kPointCount - 1;

    enum ParameterIndex : uint32_t
    {
        kLastActivePointIndex = 14,
        kRandomAmount = 15,
        kBipolar = 16,
        kScale = 17,
        kFeedbackNextPoint = 18,
        kFeedbackPositionInSegment = 19,
        kTensionMode = 20,
        kPointX = 21,   // "PointX1" .. "PointX64"
        kPointY = 85,   // "PointY1" .. "PointY64"
        kTension = 149, // "Tension1" .. "Tension63"
        kRandomX = 212, // "RandomX1" .. "RandomX64"
        kRandomY = 276, // "RandomY1" .. "RandomY64"
        kPointParametersEnd = 340
    };

    // "No start value" for Evaluate.
    static constexpr float kNoStartValue = -1.0f;

    explicit FunctionHelper(UnitModule& owner);

    // Parameters 14 to 339 in index order.
    static std::vector<ModuleParameter> MakePointParameters();

    // The function's value at the phase (scaled like an output), starting the segment from
    // startValue unless it is kNoStartValue; publishes the position in the segment and the next point.
    float Evaluate(float phase, float startValue);
    // Y of point k scaled like an output; 0 when k is beyond the last point in use.
    float ValueAtPoint(uint32_t k) const;
    // Rebuilds the table from the parameters (run whenever a parameter is dirty).
    void UpdateTable();
    // Recomputes the inverse widths and slopes of the segments in use.
    void RefreshSlopes();
    // Output scaling: bipolar (2v - 1) s, else v s for s >= 0 and v s - s for s < 0.
    float ScaleValue(float value) const;

    uint32_t GetCount() const { return mCount; }
    float GetX(uint32_t k) const { return k <= kPointCount ? mX[k] : 0.0f; }
    float GetY(uint32_t k) const { return k <= kPointCount ? mY[k] : 0.0f; }

protected:
    float PointX(uint32_t k) const { return mOwner.GetParameterPlain(kPointX + k - 1); }
    float PointY(uint32_t k) const { return mOwner.GetParameterPlain(kPointY + k - 1); }
    float Tension(uint32_t k) const { return mOwner.GetParameterPlain(kTension + k - 1); }

    UnitModule& mOwner;
    float mScale = 1.0f;
    uint32_t mCount = 2;
    float mX[kPointCount + 1] = {};
    float mY[kPointCount + 1] = {};
    float mTensions[kSegmentCount] = {};
    float mWidth[kSegmentCount] = {};
    float mRise[kSegmentCount] = {};
    float mInvWidth[kSegmentCount] = {};
    float mSlope[kSegmentCount] = {};
    bool mForceLastXToOne = true;
    float mEndPull = 0.0f;
};
} // namespace dsp
