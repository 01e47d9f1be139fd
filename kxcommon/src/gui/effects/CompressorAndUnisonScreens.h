#pragma once

// The compressor's static transfer curve (slope 1 below the threshold, 1 / ratio above, optionally raised by
// the make-up gain) over a vertical gradient, and the unison stage as a row of voice bars whose number follows
// the voices, whose spread follows the detune and whose heights rise towards the centre unless blended.

#include "kxcommon/src/gui/effects/IFXScreen.h"

namespace JuceVelmoraLib::KxCommon
{
class CompressorScreen : public IFXScreen
{
public:
    enum Role
    {
        kThresholdView = 0,
        kThresholdControl,
        kRatioView,
        kRatioControl,
        kMakeUp
    };
    static const std::vector<std::string>& Roles();

    CompressorScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);

    void ReadAttributes(const Node* node, DeclarativeUI::SShared& context) override;
    void ComputeCurve() override;
    void DrawCurve(ICanvas& canvas) override;
    int GetHorizontalDragParamIndex() override { return kThresholdControl; }
    int GetVerticalDragParamIndex() override { return kRatioControl; }
    void UpdateViewFromModel(std::int32_t paramId) override;

    float GetThreshold() const { return mThreshold; }
    float GetRatio() const { return mRatio; }

private:
    float mThreshold = 0.0f;
    float mRatio = 1.0f;
    bool mMakeUp = false;
    float mGradientAmount = 0.3f;
};

class UnisonScreen : public IFXScreen
{
public:
    enum Role
    {
        kVoicesView = 0,
        kVoicesControl,
        kDetuneView,
        kDetuneControl,
        kBlendView
    };
    static const std::vector<std::string>& Roles();

    UnisonScreen(const std::string& name, const DeclarativeUI::ParametersAttributes& parameters);

    void SetPadding(float width, float height) override;
    void ComputeCurve() override;
    void DrawCurve(ICanvas&) override {}
    void DrawForeground(ICanvas& canvas) override;
    int GetHorizontalDragParamIndex() override { return kVoicesControl; }
    int GetVerticalDragParamIndex() override { return kDetuneControl; }
    void UpdateViewFromModel(std::int32_t paramId) override;
    std::vector<float> GetGeometry() const override;

    // Left edge x and top y of each bar.
    const Points& GetBars() const { return mBars; }
    // The bars' alphas at the bottom and the top.
    juce::uint8 GetBottomAlpha() const;
    static constexpr juce::uint8 kTopAlpha = 38;

private:
    Points mBars;
    float mBarWidth = 2.0f;
    float mVoices = 0.0f;
    float mDetune = 0.0f;
    float mBlend = 0.0f;
};
} // namespace JuceVelmoraLib::KxCommon
