#pragma once

// The delay screens. The pitch-shift delay shows its echoes as a row of dots, tilted by the pitch shift over a
// grid of lines, fading with the feedback, each with a halo stretched by the offset. The stereo delay shows
// echo taps standing on a centre line, the left channel's up and the right's down, decaying along the width,
// alternating in ping-pong mode. Horizontal drags change the time (free or synced), vertical drags the pitch
// shift or the feedback.

#include "kxcommon/src/gui/effects/IFXScreen.h"

namespace JuceVelmoraLib::KxCommon
{
class PitchShiftDelayScreen : public IFXScreen
{
public:
    enum Role
    {
        kTimeView = 0,
        kTimeSyncView,
        kTimeControl,
        kTimeSyncControl,
        kSync,
        kFeedback,
        kPitchShift,
        kPitchShiftControl,
        kOffset
    };
    static const std::vector<std::string>& Roles();

    struct Dot
    {
        juce::Point<float> mCentre;
        float mRadius = 0.0f;
        juce::uint8 mAlpha = 0;
    };
    // One grid line: its bottom and top.
    struct GridLine
    {
        float mBottom = 0.0f;
        float mTop = 0.0f;
    };

    PitchShiftDelayScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);

    void SetPadding(float width, float height) override;
    void ComputeCurve() override;
    void DrawCurve(ICanvas&) override {}
    void DrawOutline(ICanvas&) override {}
    void DrawBackground(ICanvas& canvas) override;
    void DrawForeground(ICanvas& canvas) override;
    int GetHorizontalDragParamIndex() override { return mSync ? kTimeSyncControl : kTimeControl; }
    int GetVerticalDragParamIndex() override { return kPitchShiftControl; }
    void UpdateViewFromModel(std::int32_t paramId) override;
    std::vector<float> GetGeometry() const override;

    float GetSteps() const { return mSteps; }
    // The halo's vertical radius.
    float GetHaloHeight() const { return 4.0f * mDotSize * mOffset; }
    const std::vector<Dot>& GetDots() const { return mDots; }
    const std::vector<GridLine>& GetGrid() const { return mGrid; }

private:
    float mTime = 0.0f;
    float mSyncedTime = 0.0f;
    bool mSync = false;
    float mFade = 0.0f;
    float mPitch = 0.0f;
    float mOffset = 0.0f;
    float mSteps = 2.0f;
    float mEchoCount = 2.0f;
    float mBaseY = 0.0f;
    float mSlope = 0.0f;
    float mDotSize = 2.0f;
    std::vector<Dot> mDots;
    std::vector<GridLine> mGrid;
};

class DelayScreen : public IFXScreen
{
public:
    enum Role
    {
        kTimeView = 0,
        kTimeSyncView,
        kTimeControl,
        kTimeSyncControl,
        kSync,
        kFeedbackView,
        kFeedbackControl,
        kLPFreq,
        kStereoSpread,
        kStereoWidth,
        kPingpong
    };
    static const std::vector<std::string>& Roles();
    static DelayScreen* Create(const Node* node, const std::string& name, DeclarativeUI::SShared& context);

    DelayScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);

    void SetPadding(float width, float height) override;
    void ComputeCurve() override;
    void DrawCurve(ICanvas&) override {}
    void DrawOutline(ICanvas&) override {}
    void DrawBackground(ICanvas& canvas) override;
    void DrawForeground(ICanvas& canvas) override;
    int GetHorizontalDragParamIndex() override { return mSynced ? kTimeSyncControl : kTimeControl; }
    int GetVerticalDragParamIndex() override { return kFeedbackControl; }
    void UpdateViewFromModel(std::int32_t paramId) override;
    std::vector<float> GetGeometry() const override;

    // (x, height) of each tap.
    const Points& GetLeftTaps() const { return mLeftTaps; }
    const Points& GetRightTaps() const { return mRightTaps; }
    float GetStepCount() const { return mStepCount; }
    juce::uint8 GetGlowAlpha() const;

private:
    float mTime = 0.0f;
    float mSyncedTime = 0.0f;
    bool mSynced = false;
    float mFeedback = 0.0f;
    float mLowPass = 0.0f;
    float mStereoSpread = 0.0f;
    float mStereoWidth = 0.0f;
    bool mPingPong = true;
    float mStepCount = 10.0f;
    float mTapWidth = 0.0f;
    Points mLeftTaps;
    Points mRightTaps;
};
} // namespace JuceVelmoraLib::KxCommon
