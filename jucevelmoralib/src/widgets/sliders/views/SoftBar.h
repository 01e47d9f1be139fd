#pragma once

// The bar view: a rounded track partly filled from an origin to the value, horizontal or vertical, with two
// background passes, the value bar or its fade, a centre line, the border, shadows and hover zones, and the
// spans, ranges, markers and segments the features draw on it.

#include "jucevelmoralib/src/graphics/ShadowEffect.h"
#include "jucevelmoralib/src/graphics/ShapeTables.h"
#include "jucevelmoralib/src/widgets/sliders/ISlider.h"
#include "jucevelmoralib/src/widgets/sliders/SliderComposer.h"

namespace JuceVelmoraLib
{
class SoftBar : public ISlider
{
public:
    SoftBar(const std::string& name, const ISliderAttribute& attributes,
            DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<std::int32_t>& paramIds);
    ~SoftBar() override;

    // "all" 0, "foreground" 1, "background" 2; anything else throws.
    static int ParseShadowPosition(const std::string& text, const std::string& elementName);

    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintComponent(juce::Graphics& g) override;
    bool IsBipolar(std::int32_t paramId) const override;
    juce::Rectangle<float> GetValueRect(float value, float size) const override;
    void DrawFill(juce::Graphics& g, float start, float length, juce::Colour colour, juce::Colour overlay,
                  bool symmetric) override;
    void DrawRange(juce::Graphics& g, float from, float to, juce::Colour colour, juce::Colour overlay,
                   int flags) override;
    void DrawMarker(juce::Graphics& g, float value, juce::Colour colour, juce::Colour overlay,
                    std::int32_t paramId) override;
    void RepaintRange(float a, float b) override;
    void DrawSegment(juce::Graphics& g, const SliderSegment& segment, juce::Colour colour, juce::Colour overlay,
                     std::int32_t paramId) override;
    void ParseViewAttributes(const Node* node, DeclarativeUI::SShared& shared) override;
    bool HandleMouseEvent(int kind, const juce::MouseEvent& e, std::int32_t& paramId) override;
    bool IsMouseOverSlider() const override;
    const AttributeTable& GetAttributeTable() const override;
    using DeclarativeUI::IViewControlled::CreateSlot;
    bool CreateSlot(const std::string& name) override;

    juce::Rectangle<float> GetMarkerRect(float value) const;
    // The track: centred in the component, mInnerWidth x mInnerHeight of it.
    juce::Rectangle<float> GetTrack() const;

    std::int32_t mHoverZone = 0;
    float mInnerWidth = 1.0f;
    float mInnerHeight = 1.0f;
    float mSpanThickness = 1.0f;
    float mSpanGap = 0.0f;
    float mMarkerSize = 1.0f;
    float mMainParamHandleSize = 0.0f;
    bool mBipolar = false;
    bool mBipolarEqualThickness = false;
    bool mShowSpanOutline = false;
    bool mFullPosition = true;
    juce::Colour mBarHoverColour {kUnsetColour};
    juce::Colour mCenterColour {kUnsetColour};
    bool mInnerCenter = false;
    float mCenterThickness = 1.0f;
    juce::Colour mBorderHoverColour {kUnsetColour};
    std::int32_t mHoverBehavior = 0;
    bool mReverseBarDrawing = false;
    DeclarativeUI::SShared* mBuilderContext = nullptr;
    ShadowEffect mInnerShadow;
    ShadowEffect mDropShadow;
    std::int32_t mInnerShadowPosition = 0;
    std::int32_t mDropShadowPosition = 0;

private:
    void UpdateCursor();
    void DrawTrackRect(juce::Graphics& g, juce::Rectangle<float> r, float corner, bool foreground);
    void DrawBarShadow(juce::Graphics& g, const ShadowEffect& shadow, juce::Rectangle<float> r, float corner);
    void DrawSpan(juce::Graphics& g, float a, float length, float thickness);
    void DrawSpanOutline(juce::Graphics& g, float a, float length);
    void SetForegroundGradientColor(const std::string& text);

    // The track's shape, which moves only with the bar's size.
    ShapeTables mTrackShape;
};

template <>
struct SliderViewKey<SoftBar>
{
    static constexpr std::string_view kKey = "softbar";
};
} // namespace JuceVelmoraLib
