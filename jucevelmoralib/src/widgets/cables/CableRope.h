#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace JuceVelmoraLib
{
class CableStyle;

// A rope coordinate as a drawn pixel: 0.5 added, then truncated.
inline int CablePixel(double v)
{
    return static_cast<int>(v + 0.5);
}

// The physics shared by every cable of a cable manager, owned by the manager.
struct CablePhysicsSettings
{
    double mGravity = 0.0;
    double mDamping = 0.0;
    double mStiffness = 0.0;
    double mTimeStep = 0.0;
    double mPointMass = 1.0;
    bool mPushEnabled = false;
    double mMouseX = 0.0;
    double mMouseY = 0.0;
    double mMouseReach = 0.0;
    double mPushSpread = 0.0;
    double mPerspectiveFactor = 0.0;
    double mPerspectiveCentreX = 0.0;
    double mPerspectiveCentreY = 0.0;
};

// One simulated point of a rope, in the cable manager's coordinates (pixels).
struct RopePoint
{
    double mForceX = 0.0;
    double mForceY = 0.0;
    double mLastForceX = 0.0;
    double mLastForceY = 0.0;
    double mGravityFactor = 1.0;
    double mBendStiffness = 0.0;
    double mX = 0.0;
    double mY = 0.0;
    // A pseudo depth for mouse tests: 0 at the ends, 50 in the middle.
    double mDepth = 0.0;
    double mVelocityX = 0.0;
    double mVelocityY = 0.0;
    double mMass = 1.0;
    double mInverseMass = 1.0;
    bool mMovable = true;
    RopePoint* mPrevious = nullptr;
    RopePoint* mNext = nullptr;
};

// A patch cable: a rope of 40 points hanging between two fixed ends, moved by a mass-spring simulation
// stepped by the cable manager's clock, and drawn by its CableStyle component.
class PatchCable
{
public:
    static constexpr int kPointCount = 40;

    PatchCable(const std::string& name, double x0, double y0, double x1, double y1,
               const CablePhysicsSettings& settings);
    ~PatchCable();
    PatchCable(const PatchCable&) = delete;
    PatchCable& operator=(const PatchCable&) = delete;

    // Lays the points out on the straight line between the ends, at rest.
    void ResetPoints(double x0, double y0, double x1, double y1);
    // Advances the rope to now (milliseconds of a monotonic clock): one sub-step per 10 ms elapsed, 1 to
    // 100 of them; answers how many ran. Then redraws when the rope moved enough.
    int Step(int32_t now);
    // Rebuilds the drawn polyline once the points moved more than 10 (summed square roots of each point's
    // Manhattan move since the last drawing).
    void UpdateIfMoved();
    // Moves the last point to (x, y) and every inner point k by the same move times k / (N - 1).
    void MoveFreeEnd(double x, double y);

    void SetMouseButtonDown(bool down) { mMouseButtonDown = down; }
    const std::vector<RopePoint>& GetPoints() const { return mPoints; }
    CableStyle& GetStyle() { return *mStyle; }
    double GetStraightDistance() const { return mStraightDistance; }

private:
    void ApplyBendForces(RopePoint& point);
    void Integrate(RopePoint& point);
    void FadeUnderMouse(int32_t now);
    // Where a point shows with the perspective of the settings.
    juce::Point<double> Projected(const RopePoint& point) const;

    std::unique_ptr<CableStyle> mStyle;
    std::vector<RopePoint> mPoints;
    const CablePhysicsSettings& mSettings;
    int32_t mLastStepTime = 0;
    int32_t mMouseAwayTime = 0;
    bool mMouseButtonDown = false;
    double mStraightDistance = 0.0;
};
} // namespace JuceVelmoraLib
