#pragma once

#include "engine/core/FunctionGenerator.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dsp
{
// A function generator with an envelope mode: while the gate is on the curve holds at the sustain
// point (or loops between the loop start point and the sustain point); when the gate is released the
// curve runs on from the sustain point through the release segments to its last point. Outside
// envelope mode ("EnvMode" off or "Mode" not one-shot) it renders exactly like FunctionGenerator.
class MultiPointEnvelope : public FunctionGenerator
{
public:
    enum EnvelopeParameterIndex : uint32_t
    {
        kLoopOn = 347,
        kSustainPoint = 348,
        kLoopStartPoint = 349,
        kEnvMode = 350,
        kEnvelopeParameterCount = 351
    };

    static constexpr uint32_t kParameterCount = kEnvelopeParameterCount;
    // Where the end of the curve sits in envelope mode when the last point is at X = 1.
    static constexpr float kEndPull = 0.05f;

    MultiPointEnvelope(std::string name, const std::vector<float>& rateTable);
    ~MultiPointEnvelope() override;

    void ResetImpl(bool resetParameters) override;
    bool UpdateParameters(const ProcessContext& context) override;
    void Restart() override;
    bool Generate(const ProcessContext& context) override;

    bool IsEnvelopeOn() const { return mEnvelopeOn; }
    bool IsReleasing() const { return mReleasing; }
    float GetLastPosition() const { return mLastPosition; }

private:
    // Truncated plain "SustainPoint", 1 .. 64.
    uint32_t SustainPointNumber();
    // X of the sustain point, 0 when it lies beyond the last point in use.
    float SustainX(uint32_t sustainNumber) const;

    bool mEnvelopeOn = false;
    bool mReleasing = false;
    float mReleaseStart = 0.0f;
    float mLastPosition = 0.0f;
    bool mWrapPending = false;
};
} // namespace dsp
