#pragma once

#include <cstdint>

namespace Processor
{
// The output transistor stage of the germanium drive: a discrete-time germanium-transistor circuit in
// closed form. Linear network states advance with precomputed coefficients; the transistor's two
// junctions are solved explicitly with the fast Wright omega function. One control value sets the
// variable coefficients; it glides towards its target, recomputed every fourth sample while moving.
//
// Constants from the rate and the control value are single precision, coefficients and circuit
// states double precision, as the circuit's solution is sensitive to both.
class GermaniumOutputStage
{
public:
    GermaniumOutputStage() = default;

    // Stores the samples per call and computes the rate constants.
    void SampleRateSetup(float sampleRate, int32_t samplesPerCall);
    // Coefficients for the control target, circuit at its bias point.
    void Reset();
    // Exactly the stored number of samples: main input x, second input z, output y.
    void Process(const float* x, const float* z, float* y);

    void SetControlTarget(float target) { mControlTarget = target; }
    float GetControlValue() const { return mControl; }

private:
    void UpdateControl();

    int32_t mSamplesPerCall = 0;
    float mControlTarget = 0.0f;
    float mControl = 0.0f;
    int32_t mUpdateCounter = 0;

    float mKG = 0.0f;
    float mG[19] = {};   // G1..G18 at their own index
    double mGd[19] = {}; // G widened once, for the per-sample step
    double mJ[39] = {};  // J1..J38 at their own index
    double mX[12] = {};  // X1..X11 at their own index
};
} // namespace Processor
