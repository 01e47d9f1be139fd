#pragma once

// The reverb's decay envelope: full level at the left of the curve area falling to silence at a time set by
// the decay, steeper for smaller sizes, over a vertical gradient whose opacity follows the damping.
// Horizontal drags change the size, vertical drags the decay control.

#include "kxcommon/src/gui/effects/IFXScreen.h"

namespace JuceVelmoraLib::KxCommon
{
class ReverbScreen : public IFXScreen
{
public:
    enum Role
    {
        kSize = 0,
        kDecayView,
        kDecayControl,
        kDamping
    };
    static const std::vector<std::string>& Roles();

    ReverbScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);

    void SetPadding(float width, float height) override;
    void ComputeCurve() override;
    void DrawCurve(ICanvas& canvas) override;
    int GetHorizontalDragParamIndex() override { return kSize; }
    int GetVerticalDragParamIndex() override { return kDecayControl; }
    void UpdateViewFromModel(std::int32_t paramId) override;

    float GetSize() const { return mSize; }
    float GetDamping() const { return mDamping; }
    // The gradient's alpha at the top of the curve area.
    juce::uint8 GetTopAlpha() const;

private:
    float mSize = 0.0f;
    float mDecay = 0.0f;
    float mDamping = 0.0f;
};

// The stereo spread as a wedge of an ellipse opening around the vertical axis, from a narrow slice to a
// half-ellipse. Vertical drags change the control.
class StereoPanScreen : public IFXScreen
{
public:
    enum Role
    {
        kView = 0,
        kControl
    };
    static const std::vector<std::string>& Roles();

    StereoPanScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);

    void SetPadding(float width, float height) override;
    void ComputeCurve() override;
    void DrawCurve(ICanvas& canvas) override;
    void DrawBackground(ICanvas& canvas) override;
    int GetVerticalDragParamIndex() override { return kControl; }
    void UpdateViewFromModel(std::int32_t paramId) override;

    float GetValue() const { return mValue; }
    // The rim of the wedge, from the right over the top to the left.
    const Points& GetArc() const { return mArc; }

private:
    float mValue = 0.0f;
    float mTheta = 0.015707964f;
    Points mArc;
};
} // namespace JuceVelmoraLib::KxCommon
