#pragma once

// The modulated-delay screens: one sine period with shifted copies of itself. The flanger draws the dry wave
// and one delayed copy, shifted by the delay, with a fill whose opacity follows the feedback; the chorus draws
// the dry wave and a fixed second copy surrounded by ten ghosts whose spread follows the depth and whose
// opacity follows the rate. The wave is rebuilt only when the size changes; the shifts move copies of it.

#include "kxcommon/src/gui/effects/IFXScreen.h"

namespace JuceVelmoraLib::KxCommon
{
// The geometry both share.
class ShiftedWaveScreen : public IFXScreen
{
public:
    using IFXScreen::IFXScreen;

    void SetPadding(float width, float height) override;
    void ComputeCurve() override;
    void DrawBackground(ICanvas& canvas) override { DrawCentreLine(canvas); }
    void DrawCurve(ICanvas& canvas) override;

    float GetPeriod() const { return mPeriod; }
    // The x of the two copies of the outline.
    virtual float GetFirstCopy() const = 0;
    virtual float GetSecondCopy() const = 0;
    virtual float GetFillAmount() const = 0;

protected:
    float mLineThickness = 3.0f;
    float mMinimumOffset = 0.0f;
    float mPeriod = 0.0f;
    bool mSizeChanged = false;
};

class FlangerScreen : public ShiftedWaveScreen
{
public:
    enum Role
    {
        kDelayView = 0,
        kDelayControl,
        kFeedbackView,
        kFeedbackControl
    };
    static const std::vector<std::string>& Roles();

    FlangerScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);

    void DrawOutline(ICanvas& canvas) override;
    int GetHorizontalDragParamIndex() override { return kDelayControl; }
    int GetVerticalDragParamIndex() override { return kFeedbackControl; }
    void UpdateViewFromModel(std::int32_t paramId) override;
    float GetBodyShift() const override;
    float GetFirstCopy() const override;
    float GetSecondCopy() const override;
    float GetFillAmount() const override { return 0.1f + 0.3f * mFeedback; }

    void SetLineThickness(float thickness) { mLineThickness = thickness; }
    float GetLineThickness() const { return mLineThickness; }

private:
    float mDelay = 0.0f;
    float mFeedback = 0.0f;
};

class CorlaChorusScreen : public ShiftedWaveScreen
{
public:
    enum Role
    {
        kRateHzView = 0,
        kRateSyncedView,
        kRateHzControl,
        kRateSyncedControl,
        kSync,
        kDepthView,
        kDepthControl
    };
    static const std::vector<std::string>& Roles();
    static constexpr int kGhostCount = 10;

    struct Ghost
    {
        float mX = 0.0f;
        juce::uint8 mAlpha = 0;
    };

    CorlaChorusScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);

    void ReadAttributes(const Node* node, DeclarativeUI::SShared& context) override;
    void SetPadding(float width, float height) override;
    void DrawOutline(ICanvas& canvas) override;
    int GetHorizontalDragParamIndex() override { return mSynced ? kRateSyncedControl : kRateHzControl; }
    int GetVerticalDragParamIndex() override { return kDepthControl; }
    void UpdateViewFromModel(std::int32_t paramId) override;
    float GetBodyShift() const override { return mPeriod; }
    float GetFirstCopy() const override { return mLeftOffset; }
    float GetSecondCopy() const override { return mLeftOffset + mRightOffset; }
    float GetFillAmount() const override { return 0.4f; }

    // The ghosts in drawing order: the left ones from the nearest, then the right ones.
    std::vector<Ghost> GetGhosts() const;
    juce::Colour GetDepthColour() const { return mDepthColour; }

private:
    float mRate = 0.0f;
    float mDepth = 0.0f;
    bool mSynced = false;
    float mLeftOffset = 0.0f;
    float mRightOffset = 0.0f;
    juce::Colour mDepthColour {0xFFFFFFFFu};
};
} // namespace JuceVelmoraLib::KxCommon
