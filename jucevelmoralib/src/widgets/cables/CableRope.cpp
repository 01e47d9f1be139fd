/*
 * Simulates a hanging cable as a chain of point masses and decides when its drawing is worth
 * refreshing. Step gathers bend forces, turns forces into velocities and velocities into
 * positions, then calls UpdateIfMoved, which hands the points to the CableStyle component.
 * ResetPoints and MoveFreeEnd place points directly and finish the same way. Neighbours are linked
 * by raw pointers into mPoints, so that vector must keep its storage between resets. The settings
 * are held by reference and must outlive the cable; they are read afresh at each step, except the
 * point mass, which ResetPoints copies.
 */
#include "jucevelmoralib/src/widgets/cables/CableRope.h"

#include "jucevelmoralib/src/widgets/cables/CableStyle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace JuceVelmoraLib
{
namespace
{
// Masses at or below this get an inverse mass of 0, so forces never change their velocity.
constexpr double kTinyMass = 1e-25;
constexpr double kShortVector = 1e-4;
constexpr int32_t kHoverDelayMs = 301;
// The square of 20 pixels, compared with squared distances.
constexpr double kEndClearanceSquared = 400.0;

struct Vec
{
    double x = 0.0;
    double y = 0.0;
};

// The direction from the first point to the second. Points closer than 1e-4 give the zero vector,
// which avoids a division by almost nothing and cancels the bend force built on it.
Vec UnitFrom(double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length < kShortVector)
        return {};
    return {dx / length, dy / length};
}
} // namespace

PatchCable::PatchCable(const std::string& name, double x0, double y0, double x1, double y1,
                       const CablePhysicsSettings& settings)
    : mStyle(std::make_unique<CableStyle>(name)), mSettings(settings)
{
    ResetPoints(x0, y0, x1, y1);
}

// Defined here because unique_ptr needs the complete CableStyle type to delete it.
PatchCable::~PatchCable() = default;

void PatchCable::ResetPoints(double x0, double y0, double x1, double y1)
{
    mPoints.assign(kPointCount, RopePoint());
    const double half = (kPointCount - 1) / 2.0;
    for (int i = 0; i < kPointCount; ++i)
    {
        RopePoint& p = mPoints[static_cast<size_t>(i)];
        const double t = static_cast<double>(i) / (kPointCount - 1);
        p.mX = x0 + (x1 - x0) * t;
        p.mY = y0 + (y1 - y0) * t;
        // q runs from 1 to -1 along the rope, so the depth follows a half circle: 0 at i = 0 and
        // 39, about 49.98 at i = 19. The max guards the square root against rounding below zero.
        const double q = (half - i) / half;
        p.mDepth = 50.0 * std::sqrt(std::max(0.0, 1.0 - q * q));
        p.mMass = mSettings.mPointMass;
        p.mInverseMass = p.mMass <= kTinyMass ? 0.0 : 1.0 / p.mMass;
        p.mPrevious = i > 0 ? &mPoints[static_cast<size_t>(i - 1)] : nullptr;
        p.mNext = i + 1 < kPointCount ? &mPoints[static_cast<size_t>(i + 1)] : nullptr;
    }
    // Integrate skips fixed points, so their velocity stays 0 and Step leaves both ends in place.
    mPoints.front().mMovable = false;
    mPoints.back().mMovable = false;
    mStraightDistance = std::hypot(mPoints.back().mX - mPoints.front().mX, mPoints.back().mY - mPoints.front().mY);
    UpdateIfMoved();
}

void PatchCable::MoveFreeEnd(double x, double y)
{
    if (mPoints.empty())
        return;
    const RopePoint& end = mPoints.back();
    // Inner points share a move truncated to whole pixels, while the end lands exactly on (x, y).
    // From 100.0 to 103.9, dx is 3 and point 13 of 39 moves by 1.
    const double dx = static_cast<double>(static_cast<int>(x - end.mX));
    const double dy = static_cast<double>(static_cast<int>(y - end.mY));
    const size_t last = mPoints.size() - 1;
    for (size_t k = 1; k < last; ++k)
    {
        const double share = static_cast<double>(k) / static_cast<double>(last);
        mPoints[k].mX += dx * share;
        mPoints[k].mY += dy * share;
    }
    mPoints[last].mX = x;
    mPoints[last].mY = y;
    mStraightDistance = std::hypot(mPoints.back().mX - mPoints.front().mX, mPoints.back().mY - mPoints.front().mY);
    UpdateIfMoved();
}

int PatchCable::Step(int32_t now)
{
    const int64_t elapsed = static_cast<int64_t>(now) - mLastStepTime;
    mLastStepTime = now;
    // A 25 ms gap gives 2 sub-steps; the remainder is not carried over. The cap of 100 bounds the
    // work after a long pause, or on a first call with a large clock value.
    const int subSteps = static_cast<int>(
        std::clamp<int64_t>(static_cast<int64_t>(static_cast<double>(elapsed) * 0.1), 1, 100));

    if (!mSettings.mPushEnabled && !mMouseButtonDown)
        FadeUnderMouse(now);

    for (int step = 0; step < subSteps; ++step)
    {
        // Bend forces are written into neighbours, so they must be complete for the whole rope
        // before any point is integrated.
        for (auto& p : mPoints)
            ApplyBendForces(p);
        for (auto& p : mPoints)
            Integrate(p);
        // Positions and accumulated forces are the same as in the first pass; only the damping
        // sees the new velocity. That is why forces are cleared after both passes.
        for (auto& p : mPoints)
            Integrate(p);
        for (auto& p : mPoints)
        {
            p.mForceX = 0.0;
            p.mForceY = 0.0;
            p.mX += mSettings.mTimeStep * p.mVelocityX;
            p.mY += mSettings.mTimeStep * p.mVelocityY;
        }
    }
    UpdateIfMoved();
    return subSteps;
}

// Pushes both neighbours toward a straight line through p, in proportion to the sine of the bend.
// With r (0,0), p (1,0) and s (1,1), b is 1 and s is pushed along +x, toward (2,0). A bend
// stiffness of 0 gives no force.
void PatchCable::ApplyBendForces(RopePoint& p)
{
    // A missing neighbour is a point one pixel below, whose force goes nowhere.
    RopePoint below;
    below.mX = p.mX;
    below.mY = p.mY + 1.0;
    RopePoint& r = p.mPrevious != nullptr ? *p.mPrevious : below;
    RopePoint& s = p.mNext != nullptr ? *p.mNext : below;
    const double c = p.mBendStiffness;

    const Vec u = UnitFrom(p.mX, p.mY, s.mX, s.mY);
    const Vec w = UnitFrom(r.mX, r.mY, p.mX, p.mY);
    const double b = w.x * u.y - u.x * w.y;
    s.mForceX += c * b * u.y;
    s.mForceY += c * b * -u.x;

    const Vec v = UnitFrom(p.mX, p.mY, r.mX, r.mY);
    const Vec z = UnitFrom(s.mX, s.mY, p.mX, p.mY);
    const double b2 = z.x * v.y - v.x * z.y;
    r.mForceX += c * b2 * v.y;
    r.mForceY += c * b2 * -v.x;
}

// Shifts a point away from the perspective centre in proportion to its depth, so the ends, at
// depth 0, stay put.
juce::Point<double> PatchCable::Projected(const RopePoint& p) const
{
    return {p.mX + (p.mX - mSettings.mPerspectiveCentreX) * p.mDepth * mSettings.mPerspectiveFactor,
            p.mY + (p.mY - mSettings.mPerspectiveCentreY) * p.mDepth * mSettings.mPerspectiveFactor};
}

void PatchCable::Integrate(RopePoint& p)
{
    p.mLastForceX = 0.0;
    p.mLastForceY = 0.0;
    if (!p.mMovable || p.mPrevious == nullptr || p.mNext == nullptr)
        return;
    const RopePoint& r = *p.mPrevious;
    const RopePoint& s = *p.mNext;
    const double k = mSettings.mStiffness;
    // The springs have no rest length: they pull toward both neighbours and balance when p is
    // midway between them.
    double fx = p.mForceX + k * (r.mX - p.mX) + k * (s.mX - p.mX);
    double fy = p.mForceY + k * (r.mY - p.mY) + k * (s.mY - p.mY);
    fx -= mSettings.mDamping * p.mVelocityX;
    fy = p.mGravityFactor * mSettings.mGravity * p.mMass + fy - mSettings.mDamping * p.mVelocityY;

    if (mSettings.mPushEnabled)
    {
        const auto projected = Projected(p);
        const double dx = projected.x - mSettings.mMouseX;
        const double dy = projected.y - mSettings.mMouseY;
        const double d2 = dx * dx + dy * dy;
        // The reach grows with the spacing of the neighbours: 9 pixels apart horizontally with a
        // spread of 2 gives 6. At distance 3 the push is then half of mMouseReach, which serves as
        // a force here and as a distance in FadeUnderMouse.
        const double reach = std::sqrt(std::abs(r.mY - s.mY) + std::abs(r.mX - s.mX)) * mSettings.mPushSpread;
        if (d2 > 1e-25 && d2 < reach * reach)
        {
            const double distance = std::sqrt(d2);
            const double f = mSettings.mMouseReach * (1.0 - distance / reach);
            fx += f * dx / distance;
            fy += f * dy / distance;
        }
    }
    p.mLastForceX = fx;
    p.mLastForceY = fy;
    p.mVelocityX += p.mInverseMass * mSettings.mTimeStep * fx;
    p.mVelocityY += p.mInverseMass * mSettings.mTimeStep * fy;
}

// Makes the cable more transparent, by 0.1 per call down to 0.2, once the mouse has rested on it
// for 301 ms, and brings it back up to 0.8 otherwise. A mouse within 20 pixels of either end does
// not count as hovering.
void PatchCable::FadeUnderMouse(int32_t now)
{
    const auto squaredToMouse = [this](const RopePoint& p) {
        const auto q = Projected(p);
        const double dx = q.x - mSettings.mMouseX;
        const double dy = q.y - mSettings.mMouseY;
        return dx * dx + dy * dy;
    };
    double nearest = 2147483648.0;
    for (const auto& p : mPoints)
        nearest = std::min(nearest, std::sqrt(squaredToMouse(p)));
    const bool hovered = !mPoints.empty() && nearest < mSettings.mMouseReach &&
                         squaredToMouse(mPoints.front()) > kEndClearanceSquared &&
                         squaredToMouse(mPoints.back()) > kEndClearanceSquared;

    double alpha = mStyle->getAlpha();
    if (hovered)
    {
        if (static_cast<int64_t>(now) - mMouseAwayTime < kHoverDelayMs)
            return;
        alpha = std::max(0.2, alpha - 0.1);
    }
    else
    {
        mMouseAwayTime = now;
        alpha = std::min(0.8, alpha + 0.1);
    }
    // JUCE components store alpha in steps of 1/255; rounding the same way lets the comparison
    // skip setAlpha once the value has settled.
    const float rounded = static_cast<float>(std::round(255.0 * alpha) / 255.0);
    if (rounded != mStyle->getAlpha())
        mStyle->setAlpha(rounded);
}

void PatchCable::UpdateIfMoved()
{
    const auto& drawn = mStyle->GetLastDrawnPoints();
    int moved = 0;
    for (size_t i = 0; i < mPoints.size(); ++i)
    {
        const juce::Point<int> last = i < drawn.size() ? drawn[i] : juce::Point<int>();
        const int dx = CablePixel(mPoints[i].mX) - last.x;
        const int dy = CablePixel(mPoints[i].mY) - last.y;
        // The root is truncated per point, so moves of 1 to 3 pixels count 1 each: eleven such
        // points trigger a redraw, ten do not. Moves are measured from the last drawing, so slow
        // drift still adds up.
        moved += static_cast<int>(std::sqrt(static_cast<double>(std::abs(dx) + std::abs(dy))));
        if (moved > 10)
        {
            mStyle->UpdatePath(mPoints);
            return;
        }
    }
}
} // namespace JuceVelmoraLib
